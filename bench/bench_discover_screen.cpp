// Opening Discover on 2,000 collections in one answer and a teacher's
// collection "many-lessons" with 2,000 lessons (the "community-many" scenario
// of the in-process development service), offscreen at 1280 x 800: from
// constructing the screen to its first painted frame with the visible cards
// or lesson rows built (the reads over loopback HTTP included; the
// collection's panel is the stand-in). The anchor (`BM_BareListView`)
// builds a bare QListView over 2,000 titles and paints it once; the counter
// `vs_bare_list` is our time divided by the anchor's in the same run.
// Target: under 300 ms each.
#include "community_state.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/community/teacher_content_screen.h"
#include "ui/community/teacher_content_views.h"
#include "ui/community/teachers_screen.h"
#include "ui/kit/card_grid.h"
#include "view_bench_main.h"
#include "view_timing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

namespace {

constexpr QSize kWindow(1280, 800);
constexpr int kCollections = 2006;  // the scenario's 2,001 and the demo's five
constexpr int kLessons = 2000;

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
  for (int i = 1; i <= 2000; ++i) names << QStringLiteral("Collection %1: English in everyday scenes").arg(i);
  anchorSeconds = timeBareListView(state, kWindow, names);
}
BENCHMARK(BM_BareListView)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Shows the screen that `make` builds until `filled` holds, then paints the
// window once; `built` and `count` report what was made of how many.
void timeFirstFrame(benchmark::State& state, const std::function<QWidget*()>& make,
                    const std::function<bool(QWidget*)>& filled, const std::function<int(QWidget*)>& built,
                    const std::function<int(QWidget*)>& count, int expected) {
  world();
  KitWindow window(kWindow);
  QImage frame(kWindow * window.devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
  double total = 0;
  int made = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    QWidget* screen = make();
    window.setPage(screen);
    window.show();
    const bool ok = spinUntil([&] { return filled(screen); }, std::chrono::seconds(20));
    window.render(&frame);
    const double seconds = timer.nsecsElapsed() / 1e9;
    state.SetIterationTime(seconds);
    total += seconds;
    made = built(screen);
    if (!ok || count(screen) != expected) {
      static std::string why;
      why = QStringLiteral("not filled: %1 of %2 built, %3 expected")
                .arg(made)
                .arg(count(screen))
                .arg(expected)
                .toStdString();
      state.SkipWithError(why.c_str());
      break;
    }
    window.setPage(new QWidget);
  }
  const double mean = total / double(std::max<benchmark::IterationCount>(1, state.iterations()));
  state.counters["built"] = made;
  if (anchorSeconds > 0) state.counters["vs_bare_list"] = mean / anchorSeconds;
}

void BM_DiscoverFirstFrame2000(benchmark::State& state) {
  auto grid = [](QWidget* w) { return static_cast<TeachersScreen*>(w)->grid(); };
  timeFirstFrame(
      state, [] { return new TeachersScreen; },
      [grid](QWidget* w) {
        return static_cast<TeachersScreen*>(w)->bodyState() == QLatin1String("results") &&
               grid(w)->builtCount() > 0;
      },
      [grid](QWidget* w) { return grid(w)->builtCount(); }, [grid](QWidget* w) { return grid(w)->count(); },
      kCollections);
}
BENCHMARK(BM_DiscoverFirstFrame2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_TeacherCollectionFirstFrame2000(benchmark::State& state) {
  auto list = [](QWidget* w) { return static_cast<TeacherContentScreen*>(w)->contentList(); };
  timeFirstFrame(
      state,
      [] {
        return new TeacherContentScreen(QStringLiteral("user_teacher2"), QStringLiteral("many-lessons"));
      },
      [list](QWidget* w) {
        auto* screen = static_cast<TeacherContentScreen*>(w);
        return screen->bodyState() == QLatin1String("content") && list(w) && list(w)->builtRowCount() > 0 &&
               screen->isPanelShown();
      },
      [list](QWidget* w) { return list(w) ? list(w)->builtRowCount() : 0; },
      [list](QWidget* w) { return list(w) ? list(w)->rowCount() : 0; }, kLessons);
}
BENCHMARK(BM_TeacherCollectionFirstFrame2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) { return runViewBenchmarks(argc, argv); }
