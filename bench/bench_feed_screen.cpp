// Opening the feed on 2,000 posts in one answer (the "community-many"
// scenario of the in-process development service), offscreen at 1280 x 800:
// from constructing the screen to its first painted frame with the grid
// filled (the read over loopback HTTP, the visible cards built and painted).
// The anchor (`BM_BareListView`) builds a bare QListView over 2,000 titles
// and paints it once; the counter `vs_bare_list` is our time divided by the
// anchor's in the same run. Target: under 300 ms.
#include "community_state.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/community/feed_screen.h"
#include "ui/kit/card_grid.h"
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
constexpr int kPosts = 2004;  // the scenario's 2,000 and the demo teacher's four

struct World {
  World() : env(TestEnv::signedIn()) { dev::applyCommunityScenario(env->service(), "community-many"); }
  std::unique_ptr<TestEnv> env;
};

World& world() {
  static World w;
  return w;
}

double anchorSeconds = 0;

void BM_BareListView(benchmark::State& state) {
  QStringList names;
  for (int i = 1; i <= 2000; ++i) names << QStringLiteral("Lesson %1: a scene from everyday life").arg(i);
  anchorSeconds = timeBareListView(state, kWindow, names);
}
BENCHMARK(BM_BareListView)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_FeedFirstFrame2000(benchmark::State& state) {
  world();
  KitWindow window(kWindow);
  QImage frame(kWindow * window.devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
  double total = 0;
  int built = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    auto* screen = new FeedScreen;
    window.setPage(screen);
    window.show();
    const bool filled = spinUntil(
        [&] { return screen->bodyState() == QLatin1String("grid") && screen->grid()->builtCount() > 0; },
        std::chrono::seconds(20));
    window.render(&frame);
    const double seconds = timer.nsecsElapsed() / 1e9;
    state.SetIterationTime(seconds);
    total += seconds;
    built = screen->grid()->builtCount();
    if (!filled || screen->grid()->count() != kPosts) {
      static std::string why;
      why = QStringLiteral("the grid did not fill: %1, %2 of %3 built")
                .arg(screen->bodyState())
                .arg(screen->grid()->builtCount())
                .arg(screen->grid()->count())
                .toStdString();
      state.SkipWithError(why.c_str());
      break;
    }
    window.setPage(new QWidget);
  }
  const double mean = total / double(std::max<benchmark::IterationCount>(1, state.iterations()));
  state.counters["cards_built"] = built;
  if (anchorSeconds > 0) state.counters["vs_bare_list"] = mean / anchorSeconds;
}
BENCHMARK(BM_FeedFirstFrame2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) { return runViewBenchmarks(argc, argv); }
