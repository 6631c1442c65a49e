#pragma once

// The first-frame benchmarks of the screens. A screen is opened in a kit
// window offscreen at 1280 x 800 on a scenario of the in-process development
// service and timed from its construction to the first painted frame that
// holds the scenario's rows (the reads over loopback HTTP, the visible cards
// built and painted). The anchor, `BM_BareListView`, builds a bare QListView
// over as many texts and paints it once per iteration, in the same run; the
// screen's counter `vs_bare_list` is its mean time divided by the anchor's,
// the figure that stays comparable on a busy machine.

#include "core/auth/auth_provider.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "view_bench_main.h"
#include "view_timing.h"

#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

// A screen just constructed, and how to read what it shows.
struct OpenedScreen {
  QWidget* page = nullptr;
  std::function<QString()> state;  // the body's state, e.g. "content"
  std::function<int()> rows;       // the rows or cards it holds
  std::function<int()> built;      // the cards built so far; empty when it builds none of its own
};

// A screen whose body state and card grid the benchmark reads.
template <typename Screen>
OpenedScreen openedGrid(Screen* screen) {
  return {screen, [screen] { return screen->bodyState(); }, [screen] { return screen->grid()->count(); },
          [screen] { return screen->grid()->builtCount(); }};
}

// `count` texts of `pattern` numbered from 1, the number `width` digits wide.
inline QStringList numberedTexts(const QString& pattern, int count, int width = 0) {
  QStringList texts;
  for (int i = 1; i <= count; ++i) texts << pattern.arg(i, width, 10, QLatin1Char('0'));
  return texts;
}

// The development service in the named scenario (`apply` is one of the
// service's apply...Scenario), the account `email` signed in and loaded.
inline std::shared_ptr<TestEnv> scenarioEnv(bool (*apply)(dev::DevService&, const std::string&),
                                            const std::string& name,
                                            const std::string& email = dev::DevService::demoEmail()) {
  auto env = std::make_shared<TestEnv>();
  apply(env->service(), name);
  env->signIn(email);
  awaitTask(AuthProvider::instance().loadUser());
  return env;
}

struct FirstFrameBenchmark {
  const char* name = "";
  // The development service in the scenario's state, the account signed in;
  // made once, before the anchor and the screen are measured.
  std::function<std::shared_ptr<TestEnv>()> scenario;
  std::function<QStringList(TestEnv&)> anchorTexts;
  std::function<OpenedScreen()> open;
  // The frame is due when the screen is in this state with `rows` rows (and
  // at least one card built).
  QString shownState;
  int rows = 0;
  std::chrono::seconds patience{20};
};

namespace first_frame {

inline constexpr QSize kWindow(1280, 800);

inline double& anchorSeconds() {
  static double seconds = 0;
  return seconds;
}

inline TestEnv& environment(const FirstFrameBenchmark& bench) {
  static std::shared_ptr<TestEnv> env = bench.scenario();
  return *env;
}

inline void measureAnchor(benchmark::State& state, const FirstFrameBenchmark& bench) {
  anchorSeconds() = timeBareListView(state, kWindow, bench.anchorTexts(environment(bench)));
}

inline void measureScreen(benchmark::State& state, const FirstFrameBenchmark& bench) {
  environment(bench);
  KitWindow window(kWindow);
  QImage frame(kWindow * window.devicePixelRatio(), QImage::Format_ARGB32_Premultiplied);
  double total = 0;
  int built = -1;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    const OpenedScreen screen = bench.open();
    window.setPage(screen.page);
    window.show();
    const bool shown = spinUntil(
        [&] {
          return screen.state() == bench.shownState && screen.rows() == bench.rows &&
                 (!screen.built || screen.built() > 0);
        },
        bench.patience);
    window.render(&frame);
    const double seconds = timer.nsecsElapsed() / 1e9;
    state.SetIterationTime(seconds);
    total += seconds;
    if (screen.built) built = screen.built();
    if (!shown) {
      static std::string why;
      why = QStringLiteral("the screen did not show its %1 rows: %2 with %3 rows, %4 built")
                .arg(bench.rows)
                .arg(screen.state())
                .arg(screen.rows())
                .arg(std::max(built, 0))
                .toStdString();
      state.SkipWithError(why.c_str());
      break;
    }
    window.setPage(new QWidget);
  }
  const double mean = total / double(std::max<benchmark::IterationCount>(1, state.iterations()));
  if (built >= 0) state.counters["cards_built"] = built;
  if (anchorSeconds() > 0) state.counters["vs_bare_list"] = mean / anchorSeconds();
}

}  // namespace first_frame

// The main() of a first-frame benchmark: the anchor, then the screen, ten
// openings; other benchmarks the program registers itself run before them.
inline int runFirstFrameBenchmarks(int argc, char** argv, const FirstFrameBenchmark& bench) {
  benchmark::RegisterBenchmark("BM_BareListView",
                               [bench](benchmark::State& state) { first_frame::measureAnchor(state, bench); })
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->MinTime(1.0);
  benchmark::RegisterBenchmark(bench.name,
                               [bench](benchmark::State& state) { first_frame::measureScreen(state, bench); })
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(10);
  return runViewBenchmarks(argc, argv);
}
