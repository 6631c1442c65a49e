// The offline review store with a large state: load 10,000 cards and 500
// pending grades, grade one card, persist. This is what every grade does
// before the practice page shows its feedback.
#include "core/base/json.h"
#include "core/platform/clock.h"
#include "core/platform/key_value_store.h"
#include "core/review/review_local_store.h"
#include "core/review/review_state_changes.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

const QString kUser = QStringLiteral("user_bench");
const QDateTime kNow(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);

ReviewLocalState bigState() {
  ReviewLocalState state;
  for (int i = 0; i < 10000; ++i) {
    Json card{
        {"id", "rev_" + std::to_string(i)},
        {"highlight_id", "hl_" + std::to_string(i)},
        {"card_type", "highlight"},
        {"back_text", "a short translation of the word"},
        {"state_version", i % 7},
        {"bucket", 1 + i % 5},
        {"due_at", json::toStd(json::formatTime(kNow.addSecs((i % 200 - 100) * 3600)))},
        {"is_due", i % 3 == 0},
        {"word_ref", "word" + std::to_string(i)},
        {"label_id", std::to_string(i % 6)},
        {"label", "Vocabulary"},
        {"subtitle_context",
         {{"id", "ctx_" + std::to_string(i)},
          {"text", "A sentence of ordinary length in which the saved word appears."}}},
        {"video", {{"id", "vid_" + std::to_string(i % 40)}, {"title", "Episode " + std::to_string(i % 40)}}},
        {"timestamp", 12.5 + i}};
    state.cards.push_back(ReviewCard::fromJson(card));
  }
  for (int i = 0; i < 500; ++i) {
    // Copied first: the state is moved into the grade.
    const ReviewCard card = state.cards[i * 7];
    state =
        review_changes::grade(std::move(state), card, i % 2 == 0, 1500, kNow,
                              QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0')))
            .state;
  }
  return state;
}

struct Fixture {
  Fixture() {
    KeyValueStore::setInstance(
        std::make_unique<SettingsKeyValueStore>(dir.filePath(QStringLiteral("prefs.ini"))));
    Clock::setInstance(std::make_unique<SettableClock>(kNow));
    const ReviewLocalState state = bigState();
    text = QString::fromUtf8(state.encode());
    KeyValueStore::instance().setString(KeyValueReviewLocalStore::keyFor(kUser), text);
    card = state.cards[1234];
  }
  void restore() { KeyValueStore::instance().setString(KeyValueReviewLocalStore::keyFor(kUser), text); }

  QTemporaryDir dir;
  QString text;
  ReviewCard card;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// The first grade after start: the stored text is decoded.
void BM_ColdLoadGradePersist(benchmark::State& st) {
  Fixture& f = fixture();
  KeyValueReviewLocalStore store;
  for (auto _ : st) {
    auto graded =
        review_changes::grade(store.read(kUser), f.card, true, 900, kNow, QStringLiteral("bench-event"));
    store.write(kUser, graded.state);
    st.PauseTiming();
    f.restore();  // other text than the store wrote last: the next read decodes again
    st.ResumeTiming();
  }
  st.counters["state_bytes"] = static_cast<double>(f.text.size());
}

// Every later grade: the store reads back the text it wrote last.
void BM_LoadGradePersist(benchmark::State& st) {
  Fixture& f = fixture();
  f.restore();
  KeyValueReviewLocalStore store;
  store.write(kUser, store.read(kUser));
  for (auto _ : st) {
    auto graded =
        review_changes::grade(store.read(kUser), f.card, true, 900, kNow, QStringLiteral("bench-event"));
    store.write(kUser, graded.state);
  }
}

void BM_Decode(benchmark::State& st) {
  Fixture& f = fixture();
  const QByteArray utf8 = f.text.toUtf8();
  for (auto _ : st) benchmark::DoNotOptimize(ReviewLocalState::decode(utf8, kNow));
}

// The anchor: the general reader (the JSON tree first, then the records),
// which read every stored state before the store's own layout was read
// directly.
void BM_DecodeGeneral(benchmark::State& st) {
  Fixture& f = fixture();
  const QByteArray utf8 = f.text.toUtf8();
  for (auto _ : st) {
    benchmark::DoNotOptimize(
        ReviewLocalState::fromJson(Json::parse(utf8.constBegin(), utf8.constEnd()), kNow));
  }
}

void BM_Encode(benchmark::State& st) {
  Fixture& f = fixture();
  const ReviewLocalState state = ReviewLocalState::decode(f.text.toUtf8(), kNow);
  for (auto _ : st) benchmark::DoNotOptimize(state.encode());
}

}  // namespace

BENCHMARK(BM_LoadGradePersist)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ColdLoadGradePersist)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeGeneral)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encode)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
