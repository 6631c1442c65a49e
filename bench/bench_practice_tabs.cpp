// The practice tabs over 10,000 cards ("practice-many" on the in-process
// development service), offscreen.
// `BM_TabsUpdate10000`: one grade moves a due card to the next box, due
// later; from the page's change to the three tabs updated and the shown one
// repainted by the event loop (the others paint when shown). Target: under 16 ms
// (a frame).
// `BM_ManualSearch2000`: one keystroke in the "My flashcards" search over
// 2,000 manual cards until the list has painted again. The anchor
// (`BM_ProxyFilterAnchor`) filters the same texts with a
// QSortFilterProxyModel substring filter under a QListView and paints it;
// `vs_proxy_filter` is our time divided by the anchor's. Target: at most 2.
#include "core/auth/auth_provider.h"
#include "practice_scenarios.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/kit/expandable_search_field.h"
#include "ui/practice/manual_flashcards_section.h"
#include "ui/practice/review_decks_view.h"
#include "ui/practice/review_screen.h"
#include "ui/practice/review_screen_view_model.h"
#include "ui/practice/review_today_view.h"
#include "view_bench_main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QSortFilterProxyModel>
#include <QStringListModel>
#include <QTest>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr QSize kWindow(1280, 800);
constexpr int kManualCards = 2000;

struct World {
  World() : env(TestEnv::signedIn()) {
    dev::applyPracticeScenario(env->service(), "practice-many");
    awaitTask(AuthProvider::instance().loadUser());
  }
  std::unique_ptr<TestEnv> env;
};

World& world() {
  static World w;
  return w;
}

// Counts the widgets painted, to tell a frame from an update that drew nothing.
class PaintCounter final : public QObject {
 public:
  int count = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return QObject::eventFilter(watched, event);
  }
};

void BM_TabsUpdate10000(benchmark::State& state) {
  world();
  KitWindow window(kWindow);
  auto* screen = new ReviewScreen;
  window.setPage(screen);
  window.show();
  ReviewScreenViewModel* vm = screen->viewModel();
  if (!spinUntil([&] { return screen->todayView() && screen->todayView()->args().cards.size() == 10000; },
                 std::chrono::seconds(30))) {
    state.SkipWithError("the Today tab did not show the cards");
    return;
  }
  // Every tab built, Today in front, as after a visit to each.
  for (int tab : {1, 2, 0}) vm->_tabController()->animateTo(tab);
  QApplication::processEvents();
  if (!screen->decksView() || !screen->manualSection()) {
    state.SkipWithError("a tab was not built");
    return;
  }
  QList<ReviewCard> cards = screen->todayView()->args().cards;
  PaintCounter paints;
  qApp->installEventFilter(&paints);
  QApplication::processEvents();
  const QDateTime now = QDateTime::currentDateTimeUtc();
  qsizetype next = 0;
  std::vector<double> times;
  for (auto _ : state) {
    // The next due card is answered correctly: one box on, due later.
    while (next < cards.size() && !cards[next].isDueAt(now)) ++next;
    if (next == cards.size()) {
      state.SkipWithError("no due card left to grade");
      break;
    }
    ReviewCard& graded = cards[next];
    graded.bucket = std::min(5, graded.bucket + 1);
    graded.dueAt = now.addDays(3);
    QElapsedTimer timer;
    timer.start();
    vm->_setCards(cards);
    Q_EMIT vm->changed();
    // The event loop's turn: layouts, the widgets the update replaced, and
    // the repaint of what changed on screen.
    paints.count = 0;
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    const double seconds = timer.nsecsElapsed() / 1e9;
    state.SetIterationTime(seconds);
    times.push_back(seconds);
    if (paints.count == 0) {
      state.SkipWithError("the update painted nothing");
      break;
    }
  }
  if (!times.empty()) {
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    state.counters["median_ms"] = times[times.size() / 2] * 1000;
  }
}
BENCHMARK(BM_TabsUpdate10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

QList<ReviewCard> manualCards() {
  QList<ReviewCard> out;
  out.reserve(kManualCards);
  for (int i = 0; i < kManualCards; ++i) {
    ReviewCard card;
    card.id = QStringLiteral("m%1").arg(i);
    card.cardType = QStringLiteral("manual");
    card.bucket = i % 5 + 1;
    card.frontText = QStringLiteral("front word %1 of the manual list").arg(i);
    card.backText = QStringLiteral("the meaning of word %1").arg(i);
    out << card;
  }
  return out;
}

// Two queries typed one after the other: each keystroke narrows or widens the
// list, so that every iteration changes the rows shown.
const QStringList kQueries = {QStringLiteral("word 1"), QStringLiteral("word 12")};

double anchorSeconds = 0;

void BM_ProxyFilterAnchor(benchmark::State& state) {
  QStringList texts;
  for (const ReviewCard& card : manualCards()) texts << card.frontText + u' ' + card.backText.value_or(QString());
  QWidget window;
  window.resize(900, 800);
  auto* column = new QVBoxLayout(&window);
  auto* list = new QListView;
  column->addWidget(list);
  auto* proxy = new QSortFilterProxyModel(list);
  proxy->setSourceModel(new QStringListModel(texts, list));
  proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
  list->setModel(proxy);
  QImage frame(window.size(), QImage::Format_ARGB32_Premultiplied);
  window.render(&frame);
  double total = 0;
  int step = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    proxy->setFilterFixedString(kQueries.at(step++ % 2));
    window.render(&frame);
    const double seconds = timer.nsecsElapsed() / 1e9;
    state.SetIterationTime(seconds);
    total += seconds;
  }
  anchorSeconds = total / double(state.iterations());
}
BENCHMARK(BM_ProxyFilterAnchor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

void BM_ManualSearch2000(benchmark::State& state) {
  KitWindow window(QSize(900, 800));
  auto* page = new QScrollArea;
  page->setWidgetResizable(true);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  auto* section = new ManualFlashcardsSection;
  column->addWidget(section);
  column->addStretch(1);
  page->setWidget(content);
  window.setPage(page);
  ManualFlashcardsSectionArgs args;
  args.cards = manualCards();
  section->setArgs(args);
  window.show();
  auto* field = section->findChild<ExpandableSearchField*>(QStringLiteral("manual-cards-search-field"));
  QLineEdit* edit = field->lineEdit();
  QTest::keyClicks(edit, kQueries.at(0));
  QApplication::processEvents();
  QImage frame(window.size() * window.devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
  window.render(&frame);
  double total = 0;
  for (auto _ : state) {
    const bool widen = edit->text() == kQueries.at(1);
    QElapsedTimer timer;
    timer.start();
    if (widen) {
      QTest::keyClick(edit, Qt::Key_Backspace);
    } else {
      QTest::keyClick(edit, Qt::Key_2);
    }
    QApplication::processEvents();
    window.render(&frame);
    const double seconds = timer.nsecsElapsed() / 1e9;
    state.SetIterationTime(seconds);
    total += seconds;
  }
  const double mean = total / double(std::max<benchmark::IterationCount>(1, state.iterations()));
  if (anchorSeconds > 0) state.counters["vs_proxy_filter"] = mean / anchorSeconds;
}
BENCHMARK(BM_ManualSearch2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(100);

}  // namespace

int main(int argc, char** argv) { return runViewBenchmarks(argc, argv); }
