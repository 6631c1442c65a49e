// Opening the AI suggestions on 500 pending suggestions ("practice-many" on
// the in-process development service: Markdown backs, every other one with
// examples), offscreen at 1280 x 800: from constructing the view to the first
// painted frame with the list shown, the read over loopback included. The
// anchor (`BM_BareList500`) builds a bare QListView of the 500 fronts and
// paints it once; `vs_bare_list` is our time divided by the anchor's in the
// same run. Target: under 300 ms.
#include "core/ai_cards/ai_card_service.h"
#include "practice_scenarios.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/practice/suggested_cards_view.h"
#include "ui/practice/suggested_cards_view_model.h"
#include "view_bench_main.h"
#include "view_timing.h"

#include <QElapsedTimer>
#include <QImage>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

namespace {

constexpr QSize kWindow(1280, 800);
constexpr int kSuggestions = 500;

struct World {
  World() : env(TestEnv::signedIn()) {
    dev::applyPracticeScenario(env->service(), "practice-many");
    const auto listed = awaitTask(AICardService().listCards());
    for (const AISuggestedCard& card : listed.get()) fronts << card.frontText;
  }
  std::unique_ptr<TestEnv> env;
  QStringList fronts;
};

World& world() {
  static World w;
  return w;
}

double anchorSeconds = 0;

void BM_BareList500(benchmark::State& state) {
  anchorSeconds = timeBareListView(state, kWindow, world().fronts);
}
BENCHMARK(BM_BareList500)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_SuggestedCardsOpen500(benchmark::State& state) {
  if (world().fronts.size() != kSuggestions) {
    state.SkipWithError("the scenario does not hold 500 suggestions");
    return;
  }
  KitWindow window(kWindow);
  QImage frame(kWindow * window.devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
  window.show();
  double total = 0;
  int built = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    auto* view = new SuggestedCardsView;
    window.setPage(view);
    const bool shown = spinUntil(
        [&] { return !view->viewModel()->isLoading() && view->builtTileCount() > 0; }, std::chrono::seconds(20));
    window.render(&frame);
    const double seconds = timer.nsecsElapsed() / 1e9;
    state.SetIterationTime(seconds);
    total += seconds;
    built = view->builtTileCount();
    if (!shown || view->viewModel()->cards().size() != kSuggestions) {
      state.SkipWithError("the list of 500 suggestions was not shown");
      break;
    }
    window.setPage(new QWidget);
  }
  state.counters["tiles_built"] = built;
  const double mean = total / double(std::max<benchmark::IterationCount>(1, state.iterations()));
  if (anchorSeconds > 0) state.counters["vs_bare_list"] = mean / anchorSeconds;
}
BENCHMARK(BM_SuggestedCardsOpen500)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) { return runViewBenchmarks(argc, argv); }
