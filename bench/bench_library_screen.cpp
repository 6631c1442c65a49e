// Opening the library screen on 2,000 top-level folders and 5,000 videos
// (the "library-many" scenario of the in-process development service),
// offscreen at 1280 x 800: from constructing the screen to its first painted
// frame with the grid filled (both reads over loopback HTTP, the counts, the
// visible cards built and painted). The anchor (`BM_BareListView`) builds a
// bare QListView over the same 2,000 titles and paints it once; the counter
// `vs_bare_list` is our time divided by the anchor's in the same run.
// Target: under 300 ms.
#include "core/auth/auth_provider.h"
#include "library_scenarios.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/kit/card_grid.h"
#include "ui/library/my_library_screen.h"
#include "ui/library/my_library_view_model.h"
#include "view_bench_main.h"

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
    dev::applyLibraryScenario(env->service(), "library-many");
    awaitTask(AuthProvider::instance().loadUser());
  }
  std::unique_ptr<TestEnv> env;
};

World& world() {
  static World w;
  return w;
}

QStringList titles() {
  QStringList out;
  for (int i = 1; i <= 2000; ++i) out << QStringLiteral("Folder %1").arg(i, 4, 10, QLatin1Char('0'));
  return out;
}

double anchorSeconds = 0;

void BM_BareListView(benchmark::State& state) {
  const QStringList names = titles();
  QImage frame(kWindow, QImage::Format_ARGB32_Premultiplied);
  double total = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    {
      QWidget window;
      window.resize(kWindow);
      auto* list = new QListView(&window);
      list->resize(kWindow);
      auto* model = new QStringListModel(names, list);
      list->setModel(model);
      window.render(&frame);
      const double seconds = timer.nsecsElapsed() / 1e9;
      state.SetIterationTime(seconds);
      total += seconds;
    }
  }
  anchorSeconds = total / double(state.iterations());
}
BENCHMARK(BM_BareListView)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_LibraryScreenFirstFrame(benchmark::State& state) {
  world();
  KitWindow window(kWindow);
  QImage frame(kWindow * window.devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
  double total = 0;
  int built = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    auto* screen = new MyLibraryScreen;
    window.setPage(screen);
    window.show();
    const bool filled = spinUntil(
        [&] { return screen->bodyState() == QLatin1String("content") && screen->grid()->builtCount() > 0; },
        std::chrono::seconds(20));
    window.render(&frame);
    const double seconds = timer.nsecsElapsed() / 1e9;
    state.SetIterationTime(seconds);
    total += seconds;
    built = screen->grid()->builtCount();
    if (!filled || screen->grid()->count() != 2000) {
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
BENCHMARK(BM_LibraryScreenFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) { return runViewBenchmarks(argc, argv); }
