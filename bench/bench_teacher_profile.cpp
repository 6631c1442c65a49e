// Opening the profile of a teacher with 2,000 top-level collections
// ("user_many_teacher" of the "community-many" scenario of the in-process
// development service), offscreen at 1280 x 800: from constructing the
// screen to its first painted frame with the header and the visible cards
// built, both reads over loopback HTTP included. The anchor
// (`BM_BareListView`) builds a bare QListView over the same 2,000 titles and
// paints it once; the counter `vs_bare_list` is our time divided by the
// anchor's in the same run. Target: under 300 ms.
#include "community_state.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/community/teacher_profile_screen.h"
#include "ui/community/teacher_profile_view_model.h"
#include "ui/kit/card_grid.h"
#include "view_bench_main.h"
#include "view_timing.h"

#include <QElapsedTimer>
#include <QImage>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr QSize kWindow(1280, 800);
constexpr int kCollections = 2000;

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
  for (int i = 1; i <= kCollections; ++i) names << QStringLiteral("Collection %1: English in everyday scenes").arg(i);
  anchorSeconds = timeBareListView(state, kWindow, names);
}
BENCHMARK(BM_BareListView)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_TeacherProfileFirstFrame2000(benchmark::State& state) {
  world();
  KitWindow window(kWindow);
  QImage frame(kWindow * window.devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
  double total = 0;
  int built = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    auto* screen = new TeacherProfileScreen(QStringLiteral("user_many_teacher"));
    window.setPage(screen);
    window.show();
    const bool ok = spinUntil(
        [&] { return screen->bodyState() == QLatin1String("page") && screen->grid()->builtCount() > 0; },
        std::chrono::seconds(20));
    window.render(&frame);
    const double seconds = timer.nsecsElapsed() / 1e9;
    state.SetIterationTime(seconds);
    total += seconds;
    built = screen->grid()->builtCount();
    if (!ok || screen->grid()->count() != kCollections) {
      state.SkipWithError("the profile's grid was not filled with 2,000 collections");
      break;
    }
    window.setPage(new QWidget);
  }
  const double mean = total / double(std::max<benchmark::IterationCount>(1, state.iterations()));
  state.counters["built"] = built;
  if (anchorSeconds > 0) state.counters["vs_bare_list"] = mean / anchorSeconds;
}
BENCHMARK(BM_TeacherProfileFirstFrame2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) { return runViewBenchmarks(argc, argv); }
