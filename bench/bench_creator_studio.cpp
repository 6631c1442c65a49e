// Creator Studio on the "studio-many" scenario of the in-process
// development service (2,000 top-level collections and "studio-many-lessons"
// of 2,000 lessons beside them, 2,000 pending requests beside the demo's
// three), offscreen at 1280 x 800, with
// the application's lesson card and subscribers dialog in the Studio's slots.
//
// BM_StudioRootFirstFrame2000: from constructing the screen to its first
// painted frame with the grid filled (the collections and the requests read
// over loopback HTTP, the visible cards built and painted; the counts may
// still be arriving). The counter `counts_ms` is the time until the counts
// of all 2,000 show, for information.
// BM_StudioCollectionFirstFrame2000: from `_openFolder` of the collection of
// 2,000 lessons to the first painted frame with its lesson grid filled, the
// collection's read over loopback included.
// BM_SubscribersDialog2000: from the Studio menu's choice to the first
// painted frame of the dialog over the 2,000 pending requests.
// Each has an anchor (`BM_BareList*`): a bare QListView over the same 2,000
// texts built and painted once; the counter `vs_bare_list` is our time
// divided by the anchor's in the same run. Target: under 300 ms each.
#include "library_scenarios.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/app/app_studio_content.h"
#include "ui/kit/app_dialog.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/overlay_host.h"
#include "ui/studio/studio_collections_view.h"
#include "ui/studio/studio_widgets.h"
#include "ui/studio/subscribers_tab.h"
#include "ui/studio/teacher_dashboard_screen.h"
#include "ui/studio/teacher_dashboard_view_model.h"
#include "view_bench_main.h"
#include "view_timing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QListView>
#include <QMenu>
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
    installAppStudioContent();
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
    QSignalSpy counts(screen->viewModel(), &TeacherDashboardViewModel::countsRead);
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
    // The 2,000 and the collection of lessons.
    if (!filled || grid()->count() != kCollections + 1) {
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

double lessonsAnchorSeconds = 0;
double requestsAnchorSeconds = 0;

void BM_BareListLessons(benchmark::State& state) {
  QStringList names;
  for (int i = 1; i <= kCollections; ++i)
    names << QStringLiteral("Lesson %1: a short scene").arg(i, 4, 10, QLatin1Char('0'));
  lessonsAnchorSeconds = timeBareListView(state, kWindow, names);
}
BENCHMARK(BM_BareListLessons)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The screen shown and loaded at the root, outside the timing.
TeacherDashboardScreen* loadedScreen(KitWindow& window) {
  auto* screen = new TeacherDashboardScreen;
  window.setPage(screen);
  window.show();
  spinUntil([screen] { return screen->bodyState() == QLatin1String("root-grid"); }, std::chrono::seconds(20));
  return screen;
}

void BM_StudioCollectionFirstFrame2000(benchmark::State& state) {
  world();
  KitWindow window(kWindow);
  QImage frame(kWindow * window.devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
  TeacherDashboardScreen* screen = loadedScreen(window);
  TeacherDashboardViewModel* vm = screen->viewModel();
  TeacherFolder lessons;
  for (const TeacherFolder& folder : vm->allFolders())
    if (folder.id == QLatin1String("studio-many-lessons")) lessons = folder;
  double total = 0;
  int built = 0;
  for (auto _ : state) {
    vm->_goRoot();
    QApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    vm->_openFolder(lessons);
    const auto section = [screen] { return screen->collections()->lessonSection(); };
    const bool filled =
        spinUntil([&] { return section() && section()->builtCount() > 0; }, std::chrono::seconds(20));
    window.render(&frame);
    const double seconds = timer.nsecsElapsed() / 1e9;
    state.SetIterationTime(seconds);
    total += seconds;
    if (!filled || section()->count() != kCollections) {
      state.SkipWithError("the lesson grid did not fill");
      break;
    }
    built = section()->builtCount();
  }
  const double runs = double(std::max<benchmark::IterationCount>(1, state.iterations()));
  state.counters["cards_built"] = built;
  if (lessonsAnchorSeconds > 0) state.counters["vs_bare_list"] = total / runs / lessonsAnchorSeconds;
  window.setPage(new QWidget);
}
BENCHMARK(BM_StudioCollectionFirstFrame2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_BareListRequests(benchmark::State& state) {
  QStringList names;
  for (int i = 1; i <= kCollections; ++i)
    names << QStringLiteral("Learner %1 @many-learner-%1").arg(i, 4, 10, QLatin1Char('0'));
  requestsAnchorSeconds = timeBareListView(state, kWindow, names);
}
BENCHMARK(BM_BareListRequests)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_SubscribersDialog2000(benchmark::State& state) {
  world();
  KitWindow window(kWindow);
  QImage frame(kWindow * window.devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
  TeacherDashboardScreen* screen = loadedScreen(window);
  double total = 0;
  int built = 0;
  for (auto _ : state) {
    QMenu* menu = screen->buildStudioMenu();
    QElapsedTimer timer;
    timer.start();
    menu->actions().first()->trigger();
    const auto dialog = [&window] {
      ModalRoute* route = window.host()->topRoute();
      return route ? qobject_cast<SubscribersDialog*>(route->content()) : nullptr;
    };
    const bool filled =
        spinUntil([&] { return dialog() && dialog()->tab()->cardAt(0); }, std::chrono::seconds(20));
    window.render(&frame);
    const double seconds = timer.nsecsElapsed() / 1e9;
    state.SetIterationTime(seconds);
    total += seconds;
    delete menu;
    // The 2,000 and the demo's three.
    if (!filled || !dialog()->tab()->list() || dialog()->tab()->list()->count() != kCollections + 3) {
      state.SkipWithError("the requests did not show");
      break;
    }
    built = dialog()->tab()->list()->builtCount();
    closeAppDialog(dialog());
    waitForOverlaysIdle(window.host());
  }
  const double runs = double(std::max<benchmark::IterationCount>(1, state.iterations()));
  state.counters["cards_built"] = built;
  if (requestsAnchorSeconds > 0) state.counters["vs_bare_list"] = total / runs / requestsAnchorSeconds;
  window.setPage(new QWidget);
}
BENCHMARK(BM_SubscribersDialog2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) { return runViewBenchmarks(argc, argv); }
