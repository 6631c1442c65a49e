// The subtitle overlay's work on a position tick while playing, offscreen,
// painting into a 1280 x 720 image: a tick inside the shown line (the
// 100 ms rule compares only its marks) and a tick that shows the next of
// 2,000 lines of 8 to 14 words with tokens and expressions (lookup, token
// cache, grouping, layout and one paint). A frame at 60 Hz lasts 16.7 ms;
// the target is under 1 ms for each.
#include "core/base/json.h"
#include "core/player/video_player_backend.h"
#include "support/core/await.h"
#include "support/core/fake_video_backend.h"
#include "ui/player/subtitle_overlay.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

// The lines cover 2,000 x 0.5 s = 1,000 s. Rig derives the fake video's length from the same two
// constants, so the last line still falls inside the video when either one changes.
constexpr int kLines = 2000;
constexpr double kLineSeconds = 0.5;

const char* const kWords[] = {"we", "should", "pick", "up",    "on",   "the",   "small", "things",
                              "as", "well",   "when", "you",   "look", "out,",  "it's",  "going",
                              "to", "rain",   "so",   "bring", "your", "coat.", "now!",  "maybe"};

QList<SubtitleLine> makeLines() {
  QList<SubtitleLine> lines;
  lines.reserve(kLines);
  for (int i = 0; i < kLines; ++i) {
    // Runs from 8 to 14, so the word indices 2, 3 and 5 used below exist in every line.
    const int count = 8 + i % 7;
    SubtitleLine line;
    line.id = i;
    line.start = i * kLineSeconds;
    line.end = line.start + kLineSeconds - 0.01;
    line.subtitleContextId = QStringLiteral("ctx%1").arg(i);
    QStringList words;
    QList<TokenMap::Entry> tokens;
    for (int w = 0; w < count; ++w) {
      const QString word = QString::fromLatin1(kWords[(i * 5 + w * 3) % std::size(kWords)]);
      words << word;
      tokens.push_back({w, NlpToken{w, word, {}, {}, {}, {}}});
    }
    line.text = words.join(' ');
    line.tokens = TokenMap::fromEntries(tokens);
    const Json mwe = {{"text", QString(words[2] + QLatin1Char(' ') + words[3]).toStdString()},
                      {"mwe_type", "phrasal_verb"},
                      {"token_indices", {2, 3}}};
    line.tokenToMwe = MweMap::fromEntries({{2, mwe}, {3, mwe}});
    // The label name has to equal the key Rig passes to setLabelColors, or the mark has no colour
    // set for it.
    line.highlights = HighlightMap{{words[5].toLower(), WordHighlight{QStringLiteral("Known")}}};
    lines.push_back(std::move(line));
  }
  return lines;
}

struct Rig {
  Rig() : backend(FakeVideoBackend::install()) {
    VideoPlayerController::setPositionIntervalForTesting(0ms);
    // Set before the controller is created and initialized, which is when the fake reports its
    // length and size. The length is in microseconds: 2,000 x 0.5 x 1e6 = 1e9.
    backend.initializeOnCreate =
        std::make_pair(Duration(qint64(kLines * kLineSeconds * 1e6)), QSizeF(1280, 720));
    controller = VideoPlayerController::file(QStringLiteral("/tmp/bench.mp4"));
    awaitTask(controller->initialize());
    stack.resize(1280, 720);
    overlay = new SubtitleOverlay(
        controller.get(), makeLines(), [](auto&&...) {}, {}, &stack);
    overlay->model().setLabelColors({{QStringLiteral("Known"), QColor(0x4CAF50)}});
  }
  void tick(qint64 ms) {
    backend.pushPosition(controller->textureId(), Duration(ms * 1000));
    // Events are processed only when the pushed position has not reached the controller yet, so a
    // tick delivered directly does not pay for an event loop pass.
    if (controller->value().position != Duration(ms * 1000)) QCoreApplication::processEvents();
  }
  void paint() {
    // Wipes the previous frame, which would otherwise remain under the new one. The fill is part
    // of the measured time.
    image.fill(Qt::transparent);
    overlay->render(&image);
  }
  FakeVideoBackend& backend;
  std::unique_ptr<VideoPlayerController> controller;
  // Must stay declared after controller: members are destroyed in reverse order, so stack deletes
  // its child overlay while the controller that overlay points to still exists.
  QWidget stack;
  SubtitleOverlay* overlay = nullptr;
  QImage image{1280, 720, QImage::Format_ARGB32_Premultiplied};
};

void BM_OverlayTickSameLine(benchmark::State& state) {
  Rig rig;
  rig.tick(250);
  rig.paint();
  qint64 ms = 250;
  for (auto _ : state) {
    // Ticks of 16 ms inside the line, coming back before its end.
    ms = ms >= 400 ? 250 : ms + 16;
    rig.tick(ms);
    rig.paint();
  }
  if (!rig.overlay->model().shownLine()) state.SkipWithError("no line shown");
}
BENCHMARK(BM_OverlayTickSameLine)->Unit(benchmark::kMicrosecond);

void BM_OverlayTickNewLine(benchmark::State& state) {
  Rig rig;
  int line = 0;
  qint64 lastId = -1;
  for (auto _ : state) {
    line = (line + 1) % kLines;
    rig.tick(qint64(line * kLineSeconds * 1000) + 100);
    rig.paint();
  }
  // With no line shown, lastId stays -1, which equals no line number, so the check below reports
  // that case too.
  if (rig.overlay->model().shownLine()) lastId = rig.overlay->model().shownLine()->id;
  if (lastId != line) state.SkipWithError("the last tick did not show its line");
}
BENCHMARK(BM_OverlayTickNewLine)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  // Has to come before QApplication, whose constructor chooses the platform plugin.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  VideoPlayerBackend::resetForTesting();
  return 0;
}
