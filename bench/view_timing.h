#pragma once

// The measured loop of the view benchmarks: build a view, lay it out at a
// size and paint it into an image, timed by hand per iteration.

#include <QElapsedTimer>
#include <QImage>
#include <QLayout>
#include <QListView>
#include <QSize>
#include <QStringList>
#include <QStringListModel>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>

// The mean seconds of one iteration.
template <typename Build>
double timeBuildAndPaint(benchmark::State& state, QSize size, Build build) {
  QImage frame(size, QImage::Format_ARGB32_Premultiplied);
  double total = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    {
      QWidget* widget = build();
      widget->resize(size);
      if (widget->layout()) widget->layout()->activate();
      widget->render(&frame);
      delete widget;
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    state.SetIterationTime(seconds);
    total += seconds;
  }
  return total / double(std::max<benchmark::IterationCount>(1, state.iterations()));
}

// The anchor of the first-frame benchmarks: a bare QListView of `texts`
// built and painted once per iteration. The mean seconds of one iteration.
inline double timeBareListView(benchmark::State& state, QSize size, const QStringList& texts) {
  QImage frame(size, QImage::Format_ARGB32_Premultiplied);
  double total = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    {
      QWidget window;
      window.resize(size);
      auto* list = new QListView(&window);
      list->resize(size);
      list->setModel(new QStringListModel(texts, list));
      window.render(&frame);
      const double seconds = timer.nsecsElapsed() / 1e9;
      state.SetIterationTime(seconds);
      total += seconds;
    }
  }
  return total / double(std::max<benchmark::IterationCount>(1, state.iterations()));
}
