#pragma once

// The main() of the benchmarks that draw with the widgets: offscreen, the
// kit's theme applied, then Google Benchmark with the command line's flags.

#include "support/ui/ui_harness.h"

#include <QApplication>
#include <QByteArray>

#include <benchmark/benchmark.h>

inline int runViewBenchmarks(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  applyKitTheme();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
