// The practice page's flashcard and deck changes over 10,000 cards
// ("practice-many" on the in-process development service), offscreen.
// `BM_UpsertCardInView10000`: an edited manual card put into the page's
// lists (`_upsertCardInView`): the cards by box and every deck rebuilt, the
// page's change reaching Today, Decks and "My flashcards", and the event
// loop repainting what changed on the shown tab (the others catch up and
// paint when shown). Target: median under 16 ms (a frame).
// `BM_AddCardsDialog10000`: "Add practice cards" for a deck that holds
// none of the 10,000 cards directly: the candidates with their subtitles,
// the dialog built, laid out and painted once. The anchor
// (`BM_BareCheckListAnchor`) builds and paints a bare `QListView` over a
// `QStandardItemModel` of as many checkable rows; `vs_bare_list` is our
// time divided by the anchor's. Target: under 300 ms.
#include "core/auth/auth_provider.h"
#include "practice_scenarios.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/kit/alert_dialog.h"
#include "ui/practice/management_dialogs.h"
#include "ui/practice/review_screen.h"
#include "ui/practice/review_screen_view_model.h"
#include "ui/practice/review_today_view.h"
#include "view_bench_main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QListView>
#include <QStandardItemModel>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr QSize kWindow(1280, 800);
constexpr int kCards = 10000;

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

class PaintCounter final : public QObject {
 public:
  int count = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++count;
    return QObject::eventFilter(watched, event);
  }
};

void BM_UpsertCardInView10000(benchmark::State& state) {
  world();
  KitWindow window(kWindow);
  auto* screen = new ReviewScreen;
  window.setPage(screen);
  window.show();
  ReviewScreenViewModel* vm = screen->viewModel();
  if (!spinUntil([&] { return screen->todayView() && screen->todayView()->args().cards.size() == kCards; },
                 std::chrono::seconds(30)) ||
      !spinUntil([&] { return !vm->isDecksLoading() && !vm->decks().isEmpty(); }, std::chrono::seconds(30))) {
    state.SkipWithError("the page did not show the cards and decks");
    return;
  }
  for (int tab : {1, 2, 0}) vm->_tabController()->animateTo(tab);
  // The tab changes animate: let them end so that their frames are not
  // counted as the edit's.
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 1000) QApplication::processEvents(QEventLoop::AllEvents, 50);
  const QList<ReviewCard> manual = vm->manualCards();
  if (manual.isEmpty()) {
    state.SkipWithError("no manual card");
    return;
  }
  ReviewCard card = manual.first();
  const QString front = card.frontText;
  PaintCounter paints;
  qApp->installEventFilter(&paints);
  QApplication::processEvents();
  // Tiles and rows repaint only where what they show changed, so an edit
  // that changes no count paints nothing on Today: the check is that the
  // shown tab holds the edited card, and `paints` reports what was painted.
  auto todayHolds = [&](const ReviewCard& edited) {
    for (const ReviewCard& c : screen->todayView()->args().cards)
      if (c.id == edited.id) return c.frontText == edited.frontText;
    return false;
  };
  std::vector<double> times;
  int totalPaints = 0;
  int n = 0;
  for (auto _ : state) {
    card.frontText = front + QStringLiteral(" (edit %1)").arg(++n);
    QElapsedTimer timer;
    timer.start();
    vm->_upsertCardInView(card, {});
    paints.count = 0;
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    const double seconds = timer.nsecsElapsed() / 1e9;
    state.SetIterationTime(seconds);
    times.push_back(seconds);
    totalPaints += paints.count;
    if (!todayHolds(card)) {
      state.SkipWithError("the shown tab did not get the change");
      break;
    }
  }
  qApp->removeEventFilter(&paints);
  state.counters["paints"] = double(totalPaints) / double(std::max<std::size_t>(times.size(), 1));
  if (!times.empty()) {
    std::nth_element(times.begin(), times.begin() + times.size() / 2, times.end());
    state.counters["median_ms"] = times[times.size() / 2] * 1000;
  }
}
BENCHMARK(BM_UpsertCardInView10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50);

QList<ReviewCard> allCards() {
  world();
  ReviewScreenViewModel vm;
  awaitTask(vm._loadAllReviews());
  return vm._allCards();
}

double anchorSeconds = 0;

void BM_BareCheckListAnchor(benchmark::State& state) {
  const QList<ReviewCard> cards = allCards();
  double total = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    QListView list;
    auto* model = new QStandardItemModel(&list);
    for (const ReviewCard& card : cards) {
      auto* item = new QStandardItem(card.frontText);
      item->setCheckable(true);
      model->appendRow(item);
    }
    list.setModel(model);
    list.resize(560, 420);
    QImage frame(list.size(), QImage::Format_ARGB32_Premultiplied);
    list.render(&frame);
    const double seconds = timer.nsecsElapsed() / 1e9;
    state.SetIterationTime(seconds);
    total += seconds;
  }
  anchorSeconds = total / double(std::max<benchmark::IterationCount>(1, state.iterations()));
}
BENCHMARK(BM_BareCheckListAnchor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_AddCardsDialog10000(benchmark::State& state) {
  const QList<ReviewCard> cards = allCards();
  if (cards.size() != kCards) {
    state.SkipWithError("the cards did not load");
    return;
  }
  DeckDetail deck;
  deck.id = QStringLiteral("deck_bench");
  // Half of them through a label hint, none direct.
  deck.cards = cards.mid(0, kCards / 2);
  double total = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    std::unique_ptr<AlertDialog> dialog(
        buildAddCardsDialog(practice_management::addCardCandidates(cards, deck)));
    dialog->resize(dialog->sizeHint());
    QImage frame(dialog->size(), QImage::Format_ARGB32_Premultiplied);
    dialog->render(&frame);
    const double seconds = timer.nsecsElapsed() / 1e9;
    state.SetIterationTime(seconds);
    total += seconds;
  }
  const double mean = total / double(std::max<benchmark::IterationCount>(1, state.iterations()));
  if (anchorSeconds > 0) state.counters["vs_bare_list"] = mean / anchorSeconds;
}
BENCHMARK(BM_AddCardsDialog10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) { return runViewBenchmarks(argc, argv); }
