// The vocabulary panels, offscreen, over canned answers (no network).
// `BM_SavedTab2000`: the library panel's saved-word collection (200 videos of
// 300 lines, 2,000 marks, 12 labels) and its Saved list built, laid out and
// painted; `vs_bare_list` is its time over `BM_BareListReference2000`, a bare
// list view of the same words. Target: under 300 ms. `BM_SavedCollection2000`
// is the collection alone.
// `BM_SearchKeystroke2000`: the search of one keystroke ("take off") over
// 2,000 lines with expressions, results included; `vs_substring_scan` is its
// time over `BM_SubstringScanReference2000`, a plain contains of the same
// needle over the same lower-cased texts. Target: at most 10x and under
// 16 ms. `BM_SearchKeystroke60000` is the same over 60,000 lines.
#include "core/base/json.h"
#include "core/labels/label_service.h"
#include "core/vocabulary/saved_words.h"
#include "support/ui/ui_harness.h"
#include "ui/vocabulary/vocabulary_search_panel_model.h"
#include "ui/vocabulary/vocabulary_tabs.h"
#include "view_bench_main.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QListWidget>

#include <benchmark/benchmark.h>

namespace {

constexpr int kVideos = 200;
// A multiple of the 12 sentences, so each video holds every sentence exactly 25 times.
constexpr int kLinesPerVideo = 300;
constexpr int kMarks = 2000;
constexpr int kLabels = 12;
constexpr QSize kSize(400, 800);

const char* const kSentences[] = {
    "The plane will take off in ten minutes.",       "Look up the word before you give up on it.",
    "We look forward to meeting the new team.",      "Please take your shoes off at the door.",
    "They ran out of coffee early this morning.",    "A warm joke helps to break the ice.",
    "She keeps a small notebook for every word.",    "Reading the news slowly is good practice.",
    "He told me the story again after dinner.",      "Learning a language takes patience and time.",
    "Could you look it up in the dictionary later?", "Never give up when the grammar gets hard.",
};
constexpr int kSentenceCount = static_cast<int>(std::size(kSentences));

// Lines whose text holds an expression carry it, as the service's do.
SubtitleLine lineOf(int video, int index) {
  SubtitleLine line;
  line.id = index;
  line.start = index * 4.0;
  line.end = line.start + 3.5;
  line.text = QString::fromLatin1(kSentences[(video + index) % kSentenceCount]);
  // Library builds the context ids of its marks in this same form from video and line number; a
  // change here has to be made there too, or the marks point at no line.
  line.subtitleContextId = QStringLiteral("ctx-%1-%2").arg(video).arg(index);
  const int sentence = (video + index) % kSentenceCount;
  // Sentence 0 contains "take off" as written, while sentence 3 has it split as "take your shoes
  // off". A plain substring search finds only the first; the second can be matched only through
  // its expression.
  if (sentence == 0 || sentence == 3) {
    const char* text = sentence == 0 ? "take off" : "take your shoes off";
    line.tokenToMwe = MweMap::fromEntries({{3, Json{{"text", text}, {"mwe_type", "phrasal_verb"}}}});
  }
  return line;
}

struct Library {
  Library() {
    for (int v = 0; v < kVideos; ++v) {
      Video video;
      video.id = QStringLiteral("video-%1").arg(v);
      // Videos 49, 99, 149 and 199 get no title, so the collection also meets untitled videos.
      if (v % 50 != 49) video.title = QStringLiteral("Lesson %1").arg(v, 3, 10, QLatin1Char('0'));
      videos << video;
      QList<SubtitleLine> lines;
      for (int l = 0; l < kLinesPerVideo; ++l) lines << lineOf(v, l);
      transcripts.insert(video.id, lines);
    }
    for (int i = 0; i < kLabels; ++i) {
      const std::string id = "label-" + std::to_string(i);
      labels[id] = Json{{"header", "Label " + std::to_string(i + 1)}, {"color", "#FF448AFF"}};
      // Colours are keyed by the label's header text ("Label 1"), not by its id ("label-0"), so
      // this text has to follow the header set above.
      colors.set(QStringLiteral("Label %1").arg(i + 1), 0xFF448AFF);
    }
    for (int m = 0; m < kMarks; ++m) {
      const int video = m % kVideos;
      const int line = (m / kVideos) * 29 % kLinesPerVideo;
      highlights << Json{{"id", "h" + std::to_string(m)},
                         {"subtitle_context_id", "ctx-" + std::to_string(video) + "-" + std::to_string(line)},
                         {"highlight_word", "word" + std::to_string(m / kVideos)},
                         {"label_id", "label-" + std::to_string(m % kLabels)}};
    }
  }
  QList<Video> videos;
  QHash<QString, QList<SubtitleLine>> transcripts;
  QList<Json> highlights;
  Json labels = Json::object();
  LabelColors colors;
};

const Library& library() {
  // Built on the first call and shared read-only by the benchmarks, which call it before their
  // timed part so that building it is not measured.
  static const Library data;
  return data;
}

// Times only the body and hands each time to the framework, so a benchmark using it must be
// registered with UseManualTime. It also returns the mean in seconds, from which callers form
// their ratios.
template <typename Body>
double timed(benchmark::State& state, Body body) {
  double total = 0;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    body();
    const double seconds = timer.nsecsElapsed() / 1e9;
    state.SetIterationTime(seconds);
    total += seconds;
  }
  // The lower bound of 1 avoids dividing by zero when no iteration ran.
  return total / double(std::max<benchmark::IterationCount>(1, state.iterations()));
}

// Both the tab and the bare list are drawn through here, so the image allocation and the resize
// weigh equally on both sides of vs_bare_list.
void paint(QWidget* widget) {
  QImage frame(kSize, QImage::Format_ARGB32_Premultiplied);
  widget->resize(kSize);
  widget->render(&frame);
}

// Means in seconds left by the two reference benchmarks for the ratios of later ones. They rely on
// the references being registered first; if a filter skips a reference, its value stays 0 and the
// ratio counter is left out.
double g_bareList = 0;
double g_substring = 0;

void BM_BareListReference2000(benchmark::State& state) {
  const Library& data = library();
  g_bareList = timed(state, [&] {
    auto* list = new QListWidget;
    // Adds the same ten words as the marks, "word0" to "word9", 200 times each.
    for (int m = 0; m < kMarks; ++m) list->addItem(QStringLiteral("word%1").arg(m / kVideos));
    paint(list);
    // The list has no parent to delete it. Its destruction is timed, as is the tab's in
    // BM_SavedTab2000, which keeps the ratio even.
    delete list;
  });
  Q_UNUSED(data);
}
BENCHMARK(BM_BareListReference2000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

void BM_SavedTab2000(benchmark::State& state) {
  const Library& data = library();
  qsizetype count = 0;
  const double mean = timed(state, [&] {
    QList<LibraryVocabularyItem> items =
        collectLibrarySavedWords(data.highlights, data.videos, data.transcripts, data.labels);
    // Read before items is moved into the tab, after which its size can no longer be relied on.
    count = items.size();
    auto* tab = new LibraryVocabularyTab(std::move(items), false, data.colors, {});
    paint(tab);
    delete tab;
  });
  state.counters["items"] = double(count);
  if (g_bareList > 0) state.counters["vs_bare_list"] = mean / g_bareList;
}
BENCHMARK(BM_SavedTab2000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

// The collection alone, without widgets.
void BM_SavedCollection2000(benchmark::State& state) {
  const Library& data = library();
  timed(state, [&] {
    auto items = collectLibrarySavedWords(data.highlights, data.videos, data.transcripts, data.labels);
    benchmark::DoNotOptimize(items);
  });
}
BENCHMARK(BM_SavedCollection2000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

QList<SubtitleLine> videoLines(int count) {
  QList<SubtitleLine> lines;
  for (int i = 0; i < count; ++i) lines << lineOf(i / kLinesPerVideo, i);
  return lines;
}

void BM_SubstringScanReference2000(benchmark::State& state) {
  QStringList lowered;
  // Lower-casing happens before timing, so the reference measures the scan alone.
  for (const SubtitleLine& line : videoLines(2000)) lowered << line.text.toLower();
  const QString needle = QStringLiteral("take off");
  int hits = 0;
  g_substring = timed(state, [&] {
    // Reset on each pass, so the count stays that of one scan: 167 of the 2,000 lines, the ones
    // with sentence 0.
    hits = 0;
    for (const QString& text : lowered) hits += text.contains(needle) ? 1 : 0;
    benchmark::DoNotOptimize(hits);
  });
}
BENCHMARK(BM_SubstringScanReference2000)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

void keystroke(benchmark::State& state, int lines) {
  // The model is built once, outside the timing; each iteration repeats the same search on it.
  VocabularySearchPanelModel model(nullptr, videoLines(lines), {});
  const double mean = timed(state, [&] { model._performSearch(QStringLiteral("take off")); });
  state.counters["results"] = double(model.results().size());
  // The reference scans 2,000 lines, so the ratio is only meaningful for a search over as many.
  if (lines == 2000 && g_substring > 0) state.counters["vs_substring_scan"] = mean / g_substring;
}

void BM_SearchKeystroke2000(benchmark::State& state) { keystroke(state, 2000); }
BENCHMARK(BM_SearchKeystroke2000)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// 60,000 lines are 200 videos of 300 lines, the size of the whole library.
void BM_SearchKeystroke60000(benchmark::State& state) { keystroke(state, 60000); }
BENCHMARK(BM_SearchKeystroke60000)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) { return runViewBenchmarks(argc, argv); }
