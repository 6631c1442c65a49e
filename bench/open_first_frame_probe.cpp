// Opens one local video through the application's own road (controller,
// libmpv back end, GL video output) and exits once the output has drawn the
// first frame; with a start (seconds) it then seeks there and exits at the
// first frame drawn after the seek has landed. bench/open_first_frame.sh and
// bench/clip_first_frame.sh time it from exec to exit.
//   open_first_frame_probe FILE [START]

#include "core/base/async.h"
#include "core/player/player_positions.h"
#include "core/player/video_player_backend.h"
#include "core/player/video_player_controller.h"
#include "media/libmpv_player.h"
#include "media/mpv_video_output.h"
#include "media/mpv_video_player.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <optional>

namespace {

QCoro::Task<void> openAndWait(QString path, std::optional<double> start, int* code) {
  auto controller = VideoPlayerController::file(path);
  try {
    auto initializing = controller->initialize();
    co_await initializing;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "initialize failed: %s\n", error.what());
    *code = 1;
    QApplication::quit();
    co_return;
  }
  auto* output =
      qobject_cast<MpvVideoOutput*>(VideoPlayerBackend::instance().buildView(controller->textureId()));
  if (!output) {
    std::fprintf(stderr, "no video output\n");
    *code = 1;
    QApplication::quit();
    co_return;
  }
  if (!output->hasFrame()) {
    auto waiting = awaitSignal(output, &MpvVideoOutput::frameReady, std::chrono::seconds(20));
    co_await waiting;
  }
  if (start) {
    const int before = output->framesRendered();
    const Duration target = positionFromSeconds(*start, controller->value().duration).value_or(Duration{0});
    auto seeking = controller->seekTo(target);
    co_await seeking;
    if (output->framesRendered() == before) {
      auto waiting = awaitSignal(output, &MpvVideoOutput::frameReady, std::chrono::seconds(20));
      co_await waiting;
    }
  }
  auto disposing = controller->dispose();
  co_await disposing;
  QApplication::quit();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: open_first_frame_probe FILE [START]\n");
    return 2;
  }
  MpvVideoPlayer::initializeEngine();
  // No sound, as the command-line anchor runs with --ao=null.
  MpvVideoPlayer::registerWith(
      LibmpvPlayer::factory(LibmpvConfig{QStringLiteral("libmpv"), QStringLiteral("null")}));
  int code = 0;
  const QString path = QString::fromLocal8Bit(argv[1]);
  std::optional<double> start;
  if (argc > 2) start = QString::fromLocal8Bit(argv[2]).toDouble();
  QTimer::singleShot(0, &app, [path, start, &code]() { openAndWait(path, start, &code); });
  app.exec();
  MpvVideoPlayer::shutdown();
  return code;
}
