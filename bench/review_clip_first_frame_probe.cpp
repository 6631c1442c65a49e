// The source clip of a word card on one local video: the application
// object, the development service in-process (the transcript, one line from
// 12.48 s), the card in its session dialog turned to its back at a time
// stamp of 13 s; exits at the first frame drawn after the clip's seek to the
// line's start has landed. bench/review_clip_first_frame.sh times it from
// exec to exit.
//   review_clip_first_frame_probe FILE

#include "core/base/async.h"
#include "core/library/library_workspace.h"
#include "core/player/video_player_backend.h"
#include "core/player/video_player_controller.h"
#include "library_state.h"
#include "media/libmpv_player.h"
#include "media/mpv_video_output.h"
#include "media/mpv_video_player.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "support/ui/player_fixtures.h"
#include "support/ui/ui_harness.h"
#include "transcript_state.h"
#include "ui/app/app_practice_views.h"
#include "ui/kit/app_dialog.h"
#include "ui/player/video_surface.h"
#include "ui/practice/practice_embedded_views.h"
#include "ui/practice/review_card_clip.h"
#include "ui/practice/review_card_content.h"
#include "ui/practice/review_card_view_model.h"
#include "ui/practice/review_clip_model.h"
#include "ui/practice/review_session_dialogs.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

constexpr double kLineStart = 12.48;

dev::Json clipVideo(TestEnv& env) {
  const dev::Json record{
      {"id", "bench-clip"},    {"owner_id", env.userId()},         {"folder_id", nullptr},
      {"type", "local"},       {"storage_ref", "Clips/bench.mp4"}, {"duration", 20.0},
      {"title", "Bench clip"}, {"visibility", "private"},          {"is_published", false}};
  auto guard = env.service().lock();
  env.service().module<dev::LibraryState>().videos.push_back(record);
  env.service().module<dev::TranscriptState>().addTranscript(env.service(), "bench-clip", "en",
                                                             {{kLineStart, 14.9, "The bank is open", "c-bench"}});
  return record;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: review_clip_first_frame_probe FILE\n");
    return 2;
  }
  applyKitTheme();
  MpvVideoPlayer::initializeEngine();
  // No sound, as the anchor runs without.
  MpvVideoPlayer::registerWith(
      LibmpvPlayer::factory(LibmpvConfig{QStringLiteral("libmpv"), QStringLiteral("null")}));
  auto env = TestEnv::signedIn();
  LibraryWorkspace::setInstance(
      std::make_unique<player_fixtures::FixedWorkspace>(QString::fromLocal8Bit(argv[1])));
  PracticeEmbeddedViews::install(std::make_unique<AppPracticeViews>());
  ReviewCardContent::setFadeDurationForTesting(0);

  int code = 1;
  {
    KitWindow window(QSize(1280, 800));
    window.show();
    ReviewCardArgs args;
    args.frontText = QStringLiteral("bank");
    args.video = SharedJson(clipVideo(*env));
    args.timestamp = 13.0;
    args.onGrade = [](bool) -> QCoro::Task<void> { return delay(std::chrono::milliseconds(1)); };
    QPointer<QWidget> modal;
    auto closed = std::make_shared<Outcome<void>>();
    test_detail::capture<void>(closed, showReviewSessionModal(&window, args, &modal));

    // The card turns as soon as it is there; then the first frame drawn
    // after the clip's seek was issued, once it landed.
    QPointer<ReviewCardContent> card;
    bool started = false;
    int before = 0;
    const auto check = [&] {
      if (!card) {
        card = modal ? modal->findChild<ReviewCardContent*>() : nullptr;
        if (card) card->viewModel()->_flipCard();
        return;
      }
      auto* clip = static_cast<ReviewSourceClip*>(card->viewModel()->clip());
      ReviewClipModel* model = clip ? clip->model() : nullptr;
      if (!model) return;
      auto* surface = card->findChild<VideoSurface*>();
      MpvVideoOutput* drawn = surface ? surface->output() : nullptr;
      if (!started && model->isClipActive()) {
        started = true;
        before = drawn ? drawn->framesRendered() : 0;
      }
      if (started && model->player() && !model->player()->isSeeking() && drawn && drawn->framesRendered() > before) {
        code = 0;
        QApplication::quit();
      }
    };
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, check);
    poll.start(1);
    QTimer::singleShot(30000, &app, [] {
      std::fprintf(stderr, "no frame within 30 s\n");
      QApplication::quit();
    });
    app.exec();
    if (card) closeAppDialog(card);
    spinUntil([&] { return closed->finished; }, std::chrono::seconds(5));
  }
  PracticeEmbeddedViews::resetForTesting();
  LibraryWorkspace::setInstance(nullptr);
  env.reset();
  MpvVideoPlayer::shutdown();
  return code;
}
