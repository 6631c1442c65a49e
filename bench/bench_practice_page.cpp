// Opening the practice page on 10,000 cards ("practice-many"), the cards
// already in the offline state and GET "/reviews/all" delayed: the frame is
// the first whose Today tab holds the cached cards (first_frame_bench.h).
// The anchor lists the 10,000 front texts. Target: under 300 ms.
// `BM_SetCards10000`: `_setCards` plus `_allCards` over the 10,000 cards,
// which run on every change of the page. Target: under 5 ms.
#include "core/practice/practice_cards.h"
#include "core/review/review_repository.h"
#include "first_frame_bench.h"
#include "practice_scenarios.h"
#include "support/core/await.h"
#include "ui/practice/review_screen.h"
#include "ui/practice/review_today_view.h"

namespace {

struct World {
  World() : env(scenarioEnv(dev::applyPracticeScenario, "practice-many")) {
    const ReviewRepository repository;
    cards = awaitTask(repository.refreshCards(QString::fromStdString(env->userId()))).get();
    dev::Fault slow;
    slow.method = "GET";
    slow.pathRegex = "/api/v1/reviews/all";
    slow.status = 0;
    slow.delayMs = 3000;
    env->service().addFault(slow);
  }
  std::shared_ptr<TestEnv> env;
  QList<ReviewCard> cards;
};

World& world() {
  static World w;
  return w;
}

void BM_SetCards10000(benchmark::State& state) {
  const QList<ReviewCard>& cards = world().cards;
  practice::CardBoxes boxes;
  for (auto _ : state) {
    boxes._setCards(cards);
    benchmark::DoNotOptimize(boxes._allCards());
  }
}
BENCHMARK(BM_SetCards10000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return runFirstFrameBenchmarks(
      argc, argv,
      {.name = "BM_PracticePageOpen10000",
       .scenario = [] { return world().env; },
       .anchorTexts =
           [](TestEnv&) {
             QStringList fronts;
             for (const ReviewCard& card : world().cards) fronts << card.frontText;
             return fronts;
           },
       // The Today tab is the frame's content; the page builds no cards of its own to count.
       .open =
           [] {
             auto* screen = new ReviewScreen;
             return OpenedScreen{
                 screen,
                 [screen] { return screen->todayView() ? QStringLiteral("today") : QString(); },
                 [screen] { return screen->todayView() ? int(screen->todayView()->args().cards.size()) : 0; },
                 {}};
           },
       .shownState = QStringLiteral("today"),
       .rows = 10000});
}
