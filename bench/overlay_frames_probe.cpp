// Plays one clip for 5 s in a video surface, with or without a subtitle
// overlay over it (2,000 lines, a new one every 0.5 s), and prints how many
// distinct video frames the surface drew. bench/overlay_frames.sh compares
// the two.
//   overlay_frames_probe FILE with|without

#include "core/base/async.h"
#include "core/base/json.h"
#include "core/player/video_player_backend.h"
#include "core/player/video_player_controller.h"
#include "media/libmpv_player.h"
#include "media/mpv_video_output.h"
#include "media/mpv_video_player.h"
#include "ui/player/subtitle_overlay.h"
#include "ui/player/video_surface.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

// At one line every 0.5 s the lines cover 1,000 s, of which the 5 s of play reach only about the
// first ten.
constexpr int kLines = 2000;
constexpr int kPlayMs = 5000;

QList<SubtitleLine> makeLines() {
  static const char* const words[] = {"we", "should", "pick", "up",  "on",   "the",  "small", "things",
                                      "as", "well",   "when", "you", "look", "out,", "it's",  "going"};
  QList<SubtitleLine> lines;
  for (int i = 0; i < kLines; ++i) {
    SubtitleLine line;
    line.id = i;
    line.start = i * 0.5;
    line.end = line.start + 0.49;
    line.subtitleContextId = QStringLiteral("ctx%1").arg(i);
    QStringList text;
    QList<TokenMap::Entry> tokens;
    for (int w = 0; w < 8 + i % 7; ++w) {
      text << QString::fromLatin1(words[(i * 5 + w * 3) % std::size(words)]);
      tokens.push_back({w, NlpToken{w, text.last(), {}, {}, {}, {}}});
    }
    line.text = text.join(' ');
    line.tokens = TokenMap::fromEntries(tokens);
    // The shortest line has eight tokens, so indices 2 and 3 exist in every line.
    const Json mwe = {{"text", "pick up"}, {"token_indices", {2, 3}}};
    line.tokenToMwe = MweMap::fromEntries({{2, mwe}, {3, mwe}});
    lines.push_back(std::move(line));
  }
  return lines;
}

// Counts the distinct frames of the output that the surface painted.
class FrameCounter final : public QObject {
 public:
  explicit FrameCounter(VideoSurface* surface) : m_surface(surface) { surface->installEventFilter(this); }
  int distinct() const { return m_distinct; }

 protected:
  // Sees the paint event before the surface does, and returns false so that the surface still
  // paints. Repaints at an unchanged frame count add nothing: paints that find counts 4, 4 and 7
  // make two distinct frames. Starting m_last at -1 lets a first reading of 0 count.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint && m_surface->output()) {
      const int frame = m_surface->output()->framesRendered();
      if (frame != m_last) {
        m_last = frame;
        ++m_distinct;
      }
    }
    return false;
  }

 private:
  VideoSurface* m_surface;
  int m_last = -1;
  int m_distinct = 0;
};

// The path is taken by value because the coroutine outlives the call that starts it. `code` must
// stay valid until the event loop ends.
QCoro::Task<void> run(QString path, bool withOverlay, int* code) {
  QWidget window;
  window.resize(1280, 720);
  auto* surface = new VideoSurface(&window);
  surface->setGeometry(window.rect());
  window.show();
  auto controller = VideoPlayerController::file(path);
  try {
    auto initializing = controller->initialize();
    co_await initializing;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "initialize failed: %s\n", error.what());
    *code = 1;
    // Ends the loop that main waits in; the 1 stored above becomes the exit status.
    QApplication::quit();
    co_return;
  }
  surface->setController(controller.get());
  std::unique_ptr<SubtitleOverlay> overlay;
  if (withOverlay) {
    overlay = std::make_unique<SubtitleOverlay>(
        controller.get(), makeLines(), [](auto&&...) {}, std::nullopt, &window);
    overlay->show();
  }
  // Installed only now, so paints during initialization are not counted.
  FrameCounter counter(surface);
  auto playing = controller->play();
  co_await playing;
  auto waiting = delay(std::chrono::milliseconds(kPlayMs));
  co_await waiting;
  std::printf("frames=%d\n", counter.distinct());
  // The overlay holds a pointer to the controller, so it goes before the controller is disposed.
  overlay.reset();
  // Awaited before quit(), because main shuts the engine down as soon as the loop returns.
  auto disposing = controller->dispose();
  co_await disposing;
  QApplication::quit();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: overlay_frames_probe FILE with|without\n");
    return 2;
  }
  MpvVideoPlayer::initializeEngine();
  MpvVideoPlayer::registerWith(
      LibmpvPlayer::factory(LibmpvConfig{QStringLiteral("libmpv"), QStringLiteral("null")}));
  int code = 0;
  const QString path = QString::fromLocal8Bit(argv[1]);
  // Any other word than "with" runs without the overlay.
  const bool withOverlay = QString::fromLatin1(argv[2]) == QLatin1String("with");
  // Started from inside the loop, since a quit() before exec() would be lost.
  QTimer::singleShot(0, &app, [path, withOverlay, &code]() { run(path, withOverlay, &code); });
  app.exec();
  MpvVideoPlayer::shutdown();
  return code;
}
