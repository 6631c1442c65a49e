// Opening Creator Studio on 2,000 top-level collections (the "studio-many"
// scenario of the in-process development service), offscreen at 1280 x 800:
// from constructing the screen to its first painted frame with the grid
// filled (the collections and the requests read over loopback HTTP, the
// visible cards built and painted; the counts may still be arriving). The
// counter `counts_ms` is the time until the counts of all 2,000 show, for
// information. The anchor (`BM_BareListView`) builds a bare QListView over
// 2,000 titles and paints it once; the counter `vs_bare_list` is our time
// divided by the anchor's in the same run. Target: under 300 ms.
#include "library_scenarios.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/kit/card_grid.h"
#include "ui/studio/studio_collections_view.h"
#include "ui/studio/teacher_dashboard_screen.h"
#include "ui/studio/teacher_dashboard_view_model.h"
#include "view_bench_main.h"
#include "view_timing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QListView>
#include <QSignalSpy>
#include <QStringListModel>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr QSize kWindow(1280, 800);
constexpr int kCollections = 2000;

struct World {
  World() : env(TestEnv::signedIn()) {
    dev::applyLibraryScenario(env->service(), "studio-many");
    env->signIn(dev::DevService::teacherEmail());
  }
  std::unique_ptr<TestEnv> env;
};

World& world() {
  static World w;
  return w;
}

double anchorSeconds = 0;

void BM_BareListView(benchmark::State& state) {
  QStringList names;
  for (int i = 1; i <= kCollections; ++i)
    names << QStringLiteral("Collection %1").arg(i, 4, 10, QLatin1Char('0'));
  anchorSeconds = timeBareListView(state, kWindow, names);
}
BENCHMARK(BM_BareListView)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_StudioRootFirstFrame2000(benchmark::State& state) {
  world();
  KitWindow window(kWindow);
  QImage frame(kWindow * window.devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
  double total = 0;
  double countsTotal = 0;
  int built = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    auto* screen = new TeacherDashboardScreen;
    QSignalSpy counts(screen->viewModel(), &TeacherDashboardViewModel::countsChanged);
    window.setPage(screen);
    window.show();
    const auto grid = [screen] { return screen->collections()->rootGrid(); };
    const bool filled = spinUntil(
        [&] {
          return screen->bodyState() == QLatin1String("root-grid") && grid() && grid()->builtCount() > 0;
        },
        std::chrono::seconds(20));
    window.render(&frame);
    const double seconds = timer.nsecsElapsed() / 1e9;
    state.SetIterationTime(seconds);
    total += seconds;
    if (!filled || grid()->count() != kCollections) {
      static std::string why;
      why = QStringLiteral("the grid did not fill: %1").arg(screen->bodyState()).toStdString();
      state.SkipWithError(why.c_str());
      break;
    }
    built = grid()->builtCount();
    spinUntil([&] { return counts.count() > 0; }, std::chrono::seconds(60));
    countsTotal += timer.nsecsElapsed() / 1e9;
    window.setPage(new QWidget);
  }
  const double runs = double(std::max<benchmark::IterationCount>(1, state.iterations()));
  state.counters["cards_built"] = built;
  state.counters["counts_ms"] = countsTotal / runs * 1000;
  if (anchorSeconds > 0) state.counters["vs_bare_list"] = total / runs / anchorSeconds;
}
BENCHMARK(BM_StudioRootFirstFrame2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) { return runViewBenchmarks(argc, argv); }
