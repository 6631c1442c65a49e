// Opening the practice page on 10,000 cards ("practice-many" on the
// in-process development service), offscreen at 1280 x 800, the cards
// already in the offline state and GET "/reviews/all" delayed: from
// constructing the screen to the first painted frame whose Today tab holds
// the cached cards. The anchor (`BM_BareListView`) builds a bare QListView
// of the 10,000 front texts and paints it once; `vs_bare_list` is our time
// divided by the anchor's in the same run. Target: under 300 ms.
// `BM_SetCards10000`: `_setCards` plus `_allCards` over the 10,000 cards,
// which run on every change of the page. Target: under 5 ms.
#include "core/auth/auth_provider.h"
#include "core/practice/practice_cards.h"
#include "core/review/review_repository.h"
#include "practice_scenarios.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/practice/suggested_cards_view.h"
#include "ui/practice/review_screen.h"
#include "ui/practice/review_screen_view_model.h"
#include "ui/practice/review_today_view.h"
#include "view_bench_main.h"
#include "view_timing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QListView>
#include <QStringListModel>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr QSize kWindow(1280, 800);

struct World {
  World() : env(TestEnv::signedIn()) {
    dev::applyPracticeScenario(env->service(), "practice-many");
    awaitTask(AuthProvider::instance().loadUser());
    userId = QString::fromStdString(env->userId());
    const ReviewRepository repository;
    cards = awaitTask(repository.refreshCards(userId)).get();
    dev::Fault slow;
    slow.method = "GET";
    slow.pathRegex = "/api/v1/reviews/all";
    slow.status = 0;
    slow.delayMs = 3000;
    env->service().addFault(slow);
  }
  std::unique_ptr<TestEnv> env;
  QString userId;
  QList<ReviewCard> cards;
};

World& world() {
  static World w;
  return w;
}

double anchorSeconds = 0;

void BM_BareListView(benchmark::State& state) {
  QStringList fronts;
  for (const ReviewCard& card : world().cards) fronts << card.frontText;
  anchorSeconds = timeBareListView(state, kWindow, fronts);
}
BENCHMARK(BM_BareListView)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_PracticePageOpen10000(benchmark::State& state) {
  world();
  KitWindow window(kWindow);
  QImage frame(kWindow * window.devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
  double total = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    auto* screen = new ReviewScreen;
    window.setPage(screen);
    window.show();
    const bool shown = spinUntil([&] { return screen->todayView() && screen->todayView()->args().cards.size() == 10000; },
                                 std::chrono::seconds(20));
    window.render(&frame);
    const double seconds = timer.nsecsElapsed() / 1e9;
    state.SetIterationTime(seconds);
    total += seconds;
    if (!shown) {
      state.SkipWithError("the Today tab did not show the cached cards");
      break;
    }
    window.setPage(new QWidget);
  }
  const double mean = total / double(std::max<benchmark::IterationCount>(1, state.iterations()));
  if (anchorSeconds > 0) state.counters["vs_bare_list"] = mean / anchorSeconds;
}
BENCHMARK(BM_PracticePageOpen10000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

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

int main(int argc, char** argv) { return runViewBenchmarks(argc, argv); }
