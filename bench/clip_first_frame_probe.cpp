// The embedded clip player on one local video with a start of 12.48 s: the
// application object, the development service in-process (the transcript,
// one line from 12.48 s), the player's own opening, its subtitle read and
// its first clip's seek; exits at the first frame drawn after that seek has
// landed. bench/clip_first_frame.sh times it from exec to exit.
//   clip_first_frame_probe FILE

#include "core/library/library_workspace.h"
#include "core/library/video.h"
#include "core/player/video_player_backend.h"
#include "core/player/video_player_controller.h"
#include "library_state.h"
#include "media/libmpv_player.h"
#include "media/mpv_video_output.h"
#include "media/mpv_video_player.h"
#include "support/core/test_env.h"
#include "support/ui/player_fixtures.h"
#include "support/ui/ui_harness.h"
#include "transcript_state.h"
#include "ui/player/embedded_video_player.h"
#include "ui/player/embedded_video_player_model.h"
#include "ui/player/video_surface.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

constexpr double kStart = 12.48;

Video clipVideo(TestEnv& env) {
  const dev::Json record{
      {"id", "bench-clip"},    {"owner_id", env.userId()},         {"folder_id", nullptr},
      {"type", "local"},       {"storage_ref", "Clips/bench.mp4"}, {"duration", 20.0},
      {"title", "Bench clip"}, {"visibility", "private"},          {"is_published", false}};
  auto guard = env.service().lock();
  env.service().module<dev::LibraryState>().videos.push_back(record);
  env.service().module<dev::TranscriptState>().addTranscript(env.service(), "bench-clip", "en",
                                                             {{kStart, 14.9, "The bank is open", "c-bench"}});
  return Video::fromJson(record);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: clip_first_frame_probe FILE\n");
    return 2;
  }
  applyKitTheme();
  MpvVideoPlayer::initializeEngine();
  // No sound, as the anchors run without.
  MpvVideoPlayer::registerWith(
      LibmpvPlayer::factory(LibmpvConfig{QStringLiteral("libmpv"), QStringLiteral("null")}));
  auto env = TestEnv::signedIn();
  LibraryWorkspace::setInstance(
      std::make_unique<player_fixtures::FixedWorkspace>(QString::fromLocal8Bit(argv[1])));

  int code = 1;
  {
    KitWindow window(QSize(1280, 800));
    auto* player = new EmbeddedVideoPlayer(clipVideo(*env), kStart, QStringLiteral("bank"), {});
    window.setPage(player);
    window.show();

    // The first frame drawn after the clip's seek was issued, once it landed.
    bool started = false;
    int before = 0;
    auto output = [player]() -> MpvVideoOutput* {
      auto* surface = player->findChild<VideoSurface*>();
      return surface ? surface->output() : nullptr;
    };
    const auto check = [&] {
      const EmbeddedVideoPlayerModel& model = player->model();
      if (model.loadFailure()) {
        std::fprintf(stderr, "%s\n", qPrintable(*model.loadFailure()));
        QApplication::quit();
        return;
      }
      MpvVideoOutput* drawn = output();
      if (!started && model.isClipPlaying()) {
        started = true;
        before = drawn ? drawn->framesRendered() : 0;
      }
      if (started && !model.controller()->isSeeking() && drawn && drawn->framesRendered() > before) {
        code = 0;
        QApplication::quit();
      }
    };
    // The clip's start is noticed at once (the model's change report), the
    // frame at the next millisecond.
    QObject::connect(&player->model(), &EmbeddedVideoPlayerModel::changed, &app, check);
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, check);
    poll.start(1);
    QTimer::singleShot(30000, &app, [] {
      std::fprintf(stderr, "no frame within 30 s\n");
      QApplication::quit();
    });
    app.exec();
    window.setPage(new QWidget);
  }
  LibraryWorkspace::setInstance(nullptr);
  env.reset();
  MpvVideoPlayer::shutdown();
  return code;
}
