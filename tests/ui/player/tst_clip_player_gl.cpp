// The embedded clip player with real libmpv and its video surface under the
// X server: in the library screen a saved entry plays its line three times
// with the word marked and then pauses, also a line past the media's end,
// and a line wholly past it plays the video once; then the gallery of its
// faces, and the clip beside the panel of the library and of a folder.
#include "core/auth/auth_provider.h"
#include "core/library/library_workspace.h"
#include "core/player/video_player_backend.h"
#include "media/libmpv_player.h"
#include "media/mpv_video_output.h"
#include "media/mpv_video_player.h"
#include "support/core/await.h"
#include "support/core/media_fixtures.h"
#include "support/core/test_env.h"
#include "support/ui/player_fixtures.h"
#include "support/ui/ui_harness.h"
#include "transcript_state.h"
#include "ui/app/app_vocabulary_views.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/icon_button.h"
#include "ui/library/folder_detail_content.h"
#include "ui/library/folder_detail_screen.h"
#include "ui/library/library_content.h"
#include "ui/library/library_embedded_views.h"
#include "ui/library/my_library_screen.h"
#include "ui/player/embedded_video_player.h"
#include "ui/player/embedded_video_player_model.h"
#include "ui/player/subtitle_overlay.h"
#include "ui/player/video_controls_overlay.h"
#include "ui/player/video_surface.h"
#include "ui/vocabulary/library_vocabulary_search_panel.h"
#include "ui/vocabulary/vocabulary_tabs.h"

#include <QPointer>
#include <QTest>

#include <algorithm>

using namespace std::chrono_literals;
using namespace player_fixtures;

namespace {

constexpr auto kWait = 20s;
const QString kLine = QStringLiteral("The bank is open");

bool hasPicture(QWidget* player) {
  auto* surface = player ? player->findChild<VideoSurface*>() : nullptr;
  return surface && surface->output() && surface->output()->hasFrame();
}

struct Stage {
  Stage() : env(TestEnv::signedIn()), window(QSize(1280, 800)) {
    awaitTask(AuthProvider::instance().loadUser());
    LibraryEmbeddedViews::install(std::make_unique<AppLibraryViews>());
  }
  ~Stage() {
    window.setPage(new QWidget);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    LibraryEmbeddedViews::resetForTesting();
    LibraryWorkspace::setInstance(nullptr);
    AuthProvider::resetForTesting();
  }
  PlayerData data() { return {env->service(), env->userId(), env->tempPath()}; }

  // A local video in `folder` (none: the top level) whose file is the test
  // pattern (2 s), with the learner's "bank" saved on a line from `start`
  // to `end`.
  void addClipVideo(const std::string& id, const char* folder = nullptr, double start = 0.5,
                    double end = 1.0) {
    data().addVideo(id, "local", "Clips/" + id + ".mp4", "The pattern");
    {
      auto guard = env->service().lock();
      auto& record = env->service().module<dev::LibraryState>().videos.back();
      record["folder_id"] = folder ? dev::Json(folder) : dev::Json();
      env->service().module<dev::TranscriptState>().addTranscript(
          env->service(), id, "en", {{start, end, kLine.toStdString(), "c-clip"}});
    }
    LibraryWorkspace::setInstance(std::make_unique<FixedWorkspace>(MediaFixtures::get().patternClip()));
    const dev::Json marks =
        dev::Json::array({{{"id", "h-clip"}, {"subtitle_context_id", "c-clip"}, {"highlight_word", "bank"}}});
    env->service().addFault(
        {.method = "GET", .pathRegex = "/api/v1/highlights", .status = 200, .body = marks.dump()});
  }

  // Picks the first saved entry of the panel; gives the player it made.
  EmbeddedVideoPlayer* pick(QWidget* panelWidget, const std::function<QWidget*()>& clipPlayer) {
    auto* panel = qobject_cast<LibraryVocabularySearchPanel*>(panelWidget);
    if (!panel) return nullptr;
    if (!spinUntil([&] { return panel->savedTab()->list() && panel->savedTab()->list()->cellAt(0); },
                   kWait)) {
      return nullptr;
    }
    QTest::mouseClick(panel->savedTab()->list()->cellAt(0), Qt::LeftButton);
    return qobject_cast<EmbeddedVideoPlayer*>(clipPlayer());
  }

  // My Library shown with its vocabulary panel open, and its first saved
  // entry picked: the player it made, or none.
  EmbeddedVideoPlayer* libraryClip() {
    auto* screen = new MyLibraryScreen;
    window.setPage(screen);
    if (!window.showAndWait()) return nullptr;
    if (!spinUntil([&] { return screen->bodyState() == QLatin1String("content"); }, kWait)) return nullptr;
    screen->vocabularyToggle()->click();
    if (!spinUntil([&] { return screen->content()->panelExtent() == 1.0; }, kWait)) return nullptr;
    return pick(screen->vocabularyPanel(), [screen] { return screen->clipPlayer(); });
  }

  // Follows the clip from its creation to its stop (three passes, then
  // paused with the flag off): the counters seen, and whether its line was
  // shown with a picture under it meanwhile.
  struct Run {
    QList<int> counters;
    bool sawLine = false;
  };
  static Run playedThrough(EmbeddedVideoPlayer* player) {
    Run run;
    QObject::connect(&player->model(), &EmbeddedVideoPlayerModel::changed, player, [player, &run] {
      const int counter = player->model().replayCount();
      if (run.counters.isEmpty() || run.counters.back() != counter) run.counters << counter;
    });
    spinUntil(
        [&] {
          auto* overlay = player->findChild<SubtitleOverlay*>();
          if (overlay && hasPicture(player) &&
              overlay->model().shownLine().value_or(SubtitleLine()).text == kLine) {
            run.sawLine = true;
          }
          return run.counters.contains(2) && !player->model().isClipPlaying();
        },
        kWait);
    QObject::disconnect(&player->model(), &EmbeddedVideoPlayerModel::changed, player, nullptr);
    return run;
  }

  bool shot(const QString& name) {
    QTest::qWait(450);
    waitForOverlaysIdle(window.host());
    return saveScreenshot(&window, name);
  }

  std::unique_ptr<TestEnv> env;
  KitWindow window;
};

}  // namespace

class TestClipPlayerGl : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() {
    if (!MediaFixtures::get().available()) QSKIP(qPrintable(MediaFixtures::get().error()));
    applyKitTheme();
    MpvVideoPlayer::initializeEngine();
  }
  void init() {
    MpvVideoPlayer::registerWith(
        LibmpvPlayer::factory(LibmpvConfig{QStringLiteral("libmpv"), QStringLiteral("null")}));
  }
  void cleanup() {
    VideoPlayerBackend::resetForTesting();
    QTRY_COMPARE_WITH_TIMEOUT(LibmpvPlayer::liveHandleCount(), 0, 10000);
  }

  // As a user: the library, the panel, a saved word; its line plays three
  // times with the word marked and then pauses, and play goes on past it.
  void libraryClipPlaysThreeTimes() {
    Stage s;
    s.addClipVideo("vid-clip");
    QPointer<EmbeddedVideoPlayer> player = s.libraryClip();
    QVERIFY(player);
    QCOMPARE(player->property("clipKey").toString(), QStringLiteral("video_vid-clip_1"));
    const Stage::Run run = Stage::playedThrough(player);
    QCOMPARE(run.counters, (QList<int>{0, 1, 2, 0}));
    QVERIFY(run.sawLine);
    QCOMPARE(player->model().highlightWord(), std::optional<QString>(QStringLiteral("bank")));
    VideoPlayerController* controller = player->model().controller();
    QTRY_VERIFY(!controller->value().isPlaying);
    const auto at = controller->value().position;
    QVERIFY2(at >= Duration{1'000'000} && at < Duration{1'400'000}, qPrintable(QString::number(at.count())));
    QVERIFY(s.shot(QStringLiteral("clip-library.png")));

    // Play goes on past the line, without replays.
    QVERIFY(awaitTask(controller->play()).ok());
    QVERIFY(spinUntil([&] { return controller->value().position > Duration{1'600'000}; }, kWait));
    QVERIFY(!player->model().isClipPlaying());
  }

  // A line that runs past the media's end (2 s): each pass plays to the
  // end, which ends it; three passes, then paused at the end.
  void aLinePastTheEndPlaysThreeTimes() {
    Stage s;
    s.addClipVideo("vid-clip", nullptr, 1.2, 2.4);
    QPointer<EmbeddedVideoPlayer> player = s.libraryClip();
    QVERIFY(player);
    const Stage::Run run = Stage::playedThrough(player);
    QCOMPARE(run.counters, (QList<int>{0, 1, 2, 0}));
    VideoPlayerController* controller = player->model().controller();
    QTRY_VERIFY(!controller->value().isPlaying);
    QVERIFY(controller->value().isCompleted);
    QVERIFY(s.shot(QStringLiteral("clip-library-last-line.png")));
  }

  // A line wholly past the media's end (2 s), as a transcript longer than
  // its trimmed video gives: the clip plays the video from its start once
  // and is over, paused at the end.
  void aLineWhollyPastTheEndPlaysTheVideoOnce() {
    Stage s;
    s.addClipVideo("vid-clip", nullptr, 2.5, 3.0);
    QPointer<EmbeddedVideoPlayer> player = s.libraryClip();
    QVERIFY(player);
    QVERIFY(spinUntil([&] { return player && player->model().controller(); }, kWait));
    VideoPlayerController* controller = player->model().controller();
    // Plays from the start: playing near 0 s after having played past 1.5 s
    // (or for the first time).
    int starts = 0;
    bool fromTheTop = true;
    QObject::connect(controller, &VideoPlayerController::changed, player, [&] {
      const VideoPlayerValue& value = controller->value();
      if (!value.isPlaying || controller->isSeeking()) return;
      if (value.position < Duration{500'000} && fromTheTop) {
        ++starts;
        fromTheTop = false;
      }
      if (value.position > Duration{1'500'000}) fromTheTop = true;
    });
    QVERIFY(spinUntil([&] { return controller->value().isCompleted && !player->model().isClipPlaying(); }, kWait));
    QObject::disconnect(controller, &VideoPlayerController::changed, player, nullptr);
    QCOMPARE(starts, 1);
    QCOMPARE(player->model().replayCount(), 0);
    QTRY_VERIFY(!controller->value().isPlaying);
    QVERIFY(controller->value().isCompleted);
  }

  void folderClip() {
    Stage s;
    s.addClipVideo("vid-clip", "demo-f02");
    auto* screen = new FolderDetailScreen(QStringLiteral("demo-f02"), QStringLiteral("Empty folder"));
    s.window.setPage(screen);
    QVERIFY(s.window.showAndWait());
    QVERIFY(spinUntil([&] { return !screen->viewModel()->isLoading(); }, kWait));
    screen->vocabularyToggle()->click();
    QVERIFY(spinUntil([&] { return screen->content()->panelExtent() == 1.0; }, kWait));
    QPointer<EmbeddedVideoPlayer> player =
        s.pick(screen->content()->panel(), [screen] { return screen->content()->clipPlayer(); });
    QVERIFY(player);
    const Stage::Run run = Stage::playedThrough(player);
    QCOMPARE(run.counters, (QList<int>{0, 1, 2, 0}));
    QVERIFY(run.sawLine);
    QVERIFY(s.shot(QStringLiteral("clip-folder.png")));
  }

  // The three faces alone: loading (the record held back), playing (the
  // line with its word marked, the controls, the close button) and failed.
  void gallery() {
    Stage s;
    s.addClipVideo("vid-clip");
    s.data().addStreamVideo("vid-slow", MediaFixtures::get().patternClip());
    auto slow = std::make_shared<dev::FaultGate>();
    s.env->service().addFault(
        {.method = "GET", .pathRegex = "/api/v1/videos/vid-slow", .status = 0, .gate = slow});
    s.data().addVideo("vid-gone", "local", "Clips/gone.mp4");
    const auto video = [&s](const std::string& id) {
      auto guard = s.env->service().lock();
      for (const auto& record : s.env->service().module<dev::LibraryState>().videos) {
        if (record.value("id", std::string()) == id) return Video::fromJson(record);
      }
      return Video();
    };

    auto* loading = new EmbeddedVideoPlayer(video("vid-slow"), 0.5, QStringLiteral("bank"), {});
    s.window.setPage(loading);
    QVERIFY(s.window.showAndWait());
    QVERIFY(spinUntil([&] { return slow->held() == 1; }, kWait));
    QVERIFY(loading->findChild<QWidget*>(QStringLiteral("clip-player-loading")));
    QVERIFY(s.shot(QStringLiteral("clip-loading.png")));
    slow->open();

    // A line over the whole clip, so the capture finds it shown.
    {
      auto guard = s.env->service().lock();
      s.env->service().module<dev::TranscriptState>().addTranscript(
          s.env->service(), "vid-clip", "en", {{0.0, 3600.0, kLine.toStdString(), "c-g"}});
    }
    auto* playing = new EmbeddedVideoPlayer(video("vid-clip"), 0.2, QStringLiteral("bank"), {});
    s.window.setPage(playing);
    QVERIFY(spinUntil([&] { return playing->model().isClipPlaying() && hasPicture(playing); }, kWait));
    auto* overlay = playing->findChild<SubtitleOverlay*>();
    QVERIFY(overlay);
    QTRY_VERIFY(!overlay->wordViews().isEmpty());
    auto* controls = playing->findChild<VideoControlsOverlay*>();
    QVERIFY(controls);
    QVERIFY(awaitTask(playing->model().controller()->pause()).ok());
    QVERIFY(s.shot(QStringLiteral("clip-playing.png")));

    LibraryWorkspace::setInstance(
        std::make_unique<FixedWorkspace>(s.env->tempPath() + QStringLiteral("/gone.mp4")));
    auto* failed = new EmbeddedVideoPlayer(video("vid-gone"), 0.5, QStringLiteral("bank"), {});
    s.window.setPage(failed);
    QVERIFY(spinUntil(
        [&] { return failed->findChild<QWidget*>(QStringLiteral("clip-player-failed")) != nullptr; }, kWait));
    QVERIFY(s.shot(QStringLiteral("clip-failed.png")));
  }
};

QTEST_MAIN(TestClipPlayerGl)
#include "tst_clip_player_gl.moc"
