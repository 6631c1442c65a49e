// The dependency tree of a 60-token line at 18 px, offscreen, painted into
// an image. `BM_TreeBuild60`: build, lay out and paint the tree; its anchor
// `BM_LabelRowReference60` (same run) lays out and paints a row of 60 plain
// labels with the same texts; `vs_label_row` is the tree's time over the
// anchor's. Target: at most 2x. `BM_TreeHover60`: the pointer moves to the
// next chip and the tree is painted again; target under 2 ms, with
// `vs_plain_repaint` its ratio to `BM_TreeRepaint60`, a paint alone.
#include "support/ui/ui_harness.h"
#include "ui/player/dependency_tree_widget.h"
#include "view_bench_main.h"
#include "view_timing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLayout>

#include <benchmark/benchmark.h>

namespace {

constexpr int kTokens = 60;
constexpr double kFontSize = 18;
constexpr QSize kSize(1280, 260);

SubtitleLine line() {
  static const char* words[] = {"The", "plane", "will", "take", "off", "in", "ten", "minutes", "from", "the",
                                "old", "station", "near", "our", "quiet", "town"};
  static const char* tags[] = {"DET", "NOUN", "AUX", "VERB", "ADP", "ADP", "NUM", "NOUN",
                               "ADP", "DET", "ADJ", "NOUN", "ADP", "PRON", "ADJ", "NOUN"};
  QList<TokenMap::Entry> entries;
  for (int i = 0; i < kTokens; ++i) {
    NlpToken t{i, QString::fromLatin1(words[i % 16]), QString::fromLatin1(words[i % 16]).toLower(),
               QString::fromLatin1(tags[i % 16]), i == 3 ? 3 : (i % 7 == 0 ? 3 : i - 1), QStringLiteral("dep")};
    entries.push_back({i, t});
  }
  SubtitleLine out;
  out.tokens = TokenMap::fromEntries(entries);
  return out;
}

double g_anchor = 0;
double g_repaint = 0;

template <typename Build>
double timed(benchmark::State& state, Build build) {
  return timeBuildAndPaint(state, kSize, build);
}

void BM_LabelRowReference60(benchmark::State& state) {
  const SubtitleLine subtitle = line();
  g_anchor = timed(state, [&] {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    for (const auto& entry : *subtitle.tokens) layout->addWidget(new QLabel(entry.second.text));
    return row;
  });
}
BENCHMARK(BM_LabelRowReference60)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_TreeBuild60(benchmark::State& state) {
  const SubtitleLine subtitle = line();
  const double mean = timed(state, [&] { return new DependencyTreeWidget(subtitle, {}, kFontSize); });
  if (g_anchor > 0) state.counters["vs_label_row"] = mean / g_anchor;
}
BENCHMARK(BM_TreeBuild60)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

struct Painted {
  Painted() : tree(line(), {}, kFontSize), frame(kSize, QImage::Format_ARGB32_Premultiplied) {
    tree.resize(kSize);
    tree.layout()->activate();
    tree.render(&frame);
  }
  DependencyTreeWidget tree;
  QImage frame;
};

void BM_TreeRepaint60(benchmark::State& state) {
  Painted p;
  double total = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    p.tree.render(&p.frame);
    const double seconds = timer.nsecsElapsed() / 1e9;
    state.SetIterationTime(seconds);
    total += seconds;
  }
  g_repaint = total / double(state.iterations());
}
BENCHMARK(BM_TreeRepaint60)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void BM_TreeHover60(benchmark::State& state) {
  Painted p;
  qint64 next = 0;
  double total = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    p.tree._setHovered(next);
    p.tree.render(&p.frame);
    const double seconds = timer.nsecsElapsed() / 1e9;
    state.SetIterationTime(seconds);
    total += seconds;
    next = (next + 1) % kTokens;
  }
  const double mean = total / double(state.iterations());
  if (g_repaint > 0) state.counters["vs_plain_repaint"] = mean / g_repaint;
}
BENCHMARK(BM_TreeHover60)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) { return runViewBenchmarks(argc, argv); }
