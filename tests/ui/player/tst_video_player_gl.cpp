// The player page with real libmpv and its video surface under the X server:
// the application's router opens "/video/<id>" against the development
// service, the clip streams with the bearer token and plays, the overlay
// shows its line and Space pauses; then the gallery of the page's states.
#include "core/auth/auth_provider.h"
#include "core/player/shadowing_takes.h"
#include "core/player/video_player_backend.h"
#include "core/routing/navigation_helper.h"
#include "core/routing/router.h"
#include "media/libmpv_player.h"
#include "media/mpv_video_output.h"
#include "media/mpv_video_player.h"
#include "support/core/await.h"
#include "support/core/fake_audio_recorder.h"
#include "support/core/media_fixtures.h"
#include "support/core/test_env.h"
#include "support/ui/player_fixtures.h"
#include "support/ui/ui_harness.h"
#include "ui/app/app_screens.h"
#include "ui/kit/window_capture.h"
#include "ui/player/shadowing_practice.h"
#include "ui/player/subtitle_overlay.h"
#include "ui/player/subtitle_selection_dialog.h"
#include "ui/player/video_controls_overlay.h"
#include "ui/player/video_player_screen.h"
#include "ui/player/video_surface.h"
#include "ui/shell/router_view.h"
#include "ui/shell/window_control.h"

#include <QAbstractButton>
#include <QPointer>
#include <QApplication>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QImage>
#include <QTest>

#include <algorithm>
#include <cmath>

using namespace std::chrono_literals;
using namespace player_fixtures;

namespace {

constexpr auto kWait = 20s;

QCoro::Task<std::optional<SubtitleSelectionResult>> skipDialog(QWidget*, Video, bool, bool, HeldIds) {
  co_return SubtitleSelectionResult{SubtitleSelectionType::skip};
}

bool hasPicture(VideoPlayerScreen* screen) {
  auto* surface = qobject_cast<VideoSurface*>(screen->surface());
  return surface && surface->output() && surface->output()->hasFrame();
}

int distance(QRgb a, QRgb b) {
  return std::max(
      {std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
}

QString describe(QRgb pixel) { return QStringLiteral("#%1").arg(pixel & 0xffffff, 6, 16, QLatin1Char('0')); }

// The point of the part, in window coordinates, that the widgets draw least
// like the picture (its icon, thumb or letters).
QPoint mostUnlike(const QImage& drawn, const QRect& part, QRgb picture) {
  QPoint best = part.center();
  int bestDistance = -1;
  for (int y = part.top(); y <= part.bottom(); ++y) {
    for (int x = part.left(); x <= part.right(); ++x) {
      const int d = distance(drawn.pixel(x, y), picture);
      if (d > bestDistance) {
        bestDistance = d;
        best = QPoint(x, y);
      }
    }
  }
  return best;
}

struct Gallery {
  explicit Gallery(QSize size) : env(TestEnv::signedIn()), window(size) {
    auto control = std::make_unique<RecordingWindowControl>();
    WindowControl::setInstance(std::move(control));
    SubtitleSelectionDialog::setShowForTesting(skipDialog);
    data().addStreamVideo("vid-pattern", MediaFixtures::get().patternClip());
    data().addLines("vid-pattern", {{0.0, 2.0, "It was pure serendipity that we met.", "ctx-g1"}});
    data().addStreamVideo("vid-bare", MediaFixtures::get().patternClip());
  }
  ~Gallery() {
    window.setPage(new QWidget);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SubtitleSelectionDialog::setShowForTesting({});
    WindowControl::setInstance(nullptr);
  }
  PlayerData data() { return {env->service(), env->userId(), env->tempPath()}; }
  VideoPlayerScreen* open(const QString& id, std::optional<double> start = 0.5) {
    screen = new VideoPlayerScreen(id, start, options);
    window.setPage(screen);
    if (!window.showAndWait()) return nullptr;
    return screen;
  }
  bool ready() {
    return spinUntil(
        [this] {
          return !screen->viewModel().isLoading() && screen->viewModel().subtitlesGeneration() > 0 &&
                 hasPicture(screen);
        },
        kWait);
  }
  bool shot(const QString& name) {
    QTest::qWait(450);  // the side panel's 300 ms and a repaint
    waitForOverlaysIdle(window.host());
    return saveScreenshot(&window, name);
  }

  std::unique_ptr<TestEnv> env;
  KitWindow window;
  VideoPlayerScreen::Options options;
  VideoPlayerScreen* screen = nullptr;
};

}  // namespace

class TestVideoPlayerGl : public QObject {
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

  void routerOpensAndPlays() {
    auto env = TestEnv::signedIn();
    PlayerData data{env->service(), env->userId(), env->tempPath()};
    data.addStreamVideo("vid-e2e", MediaFixtures::get().patternClip());
    data.addLines("vid-e2e", {{0.0, 0.9, "It was pure serendipity that we met.", "ctx-e1"},
                              {1.0, 2.0, "Then the second line.", "ctx-e2"}});
    WindowControl::setInstance(std::make_unique<RecordingWindowControl>());
    QVERIFY(awaitTask(AuthProvider::instance().loadUser()).ok());
    QVERIFY(AuthProvider::instance().isAuthenticated());
    NavigationHelper::resetForTesting();

    KitWindow window(QSize(1280, 800));
    std::unique_ptr<Router> router = createAppRouter();
    auto* view = new RouterView(*router);
    view->setTransitionsEnabled(false);
    window.setPage(view);
    router->start();
    QVERIFY(window.showAndWait());
    router->go(QStringLiteral("/video/vid-e2e?t=0.5"));
    VideoPlayerScreen* screen = nullptr;
    QTRY_VERIFY((screen = qobject_cast<VideoPlayerScreen*>(view->currentPage())));
    QVERIFY(spinUntil([&] { return screen->viewModel().controller() && hasPicture(screen); }, kWait));
    QVERIFY(screen->viewModel().loadFailure() == std::nullopt);

    const auto streamed = env->service().requestsTo("GET", "/api/v1/videos/vid-e2e/stream");
    QVERIFY(!streamed.empty());
    for (const auto& request : streamed) QVERIFY(request.authorization.rfind("Bearer ", 0) == 0);

    auto* overlay = screen->findChild<SubtitleOverlay*>(QStringLiteral("subtitle_overlay_0"));
    QTRY_VERIFY(overlay);
    QTRY_VERIFY(overlay->model().shownLine().has_value());
    QCOMPARE(overlay->model().shownLine()->text, QStringLiteral("It was pure serendipity that we met."));
    QVERIFY(saveScreenshot(&window, QStringLiteral("player-router-e2e.png")));

    // Xvfb has no window manager: the first GL surface of the run can take
    // the activation away; the page's focus comes back with it.
    QVERIFY(window.showAndWait());
    QTRY_COMPARE(QApplication::focusWidget(), screen->focusElement());
    QTest::keyClick(screen->focusElement(), Qt::Key_Space);
    QTRY_VERIFY(screen->viewModel().controller()->value().isPlaying);
    QTRY_VERIFY(!screen->viewModel().isPaused());
    env->clock().advanceMSecs(400);
    QTest::keyClick(screen->focusElement(), Qt::Key_Space);
    QTRY_VERIFY(!screen->viewModel().controller()->value().isPlaying);
    QTRY_VERIFY(screen->viewModel().isPaused());
    // How far the clip played meanwhile depends on the machine's load: back
    // inside the first line, so that Right has a next line to go to.
    QVERIFY(awaitTask(screen->viewModel().controller()->seekTo(500ms)).ok());
    QTRY_VERIFY(std::abs(screen->viewModel().controller()->value().position.count() - 500'000) < 100'000);

    // As a user goes on: Right jumps to the next line, a click on a word
    // opens the word sheet (paused), Escape closes it; full screen and
    // back with Escape; a window narrower than 800 turns compact.
    QTest::keyClick(screen->focusElement(), Qt::Key_Right);
    QTRY_VERIFY(std::abs(screen->viewModel().controller()->value().position.count() - 1'000'000) < 100'000);
    auto* shown = screen->findChild<SubtitleOverlay*>(QStringLiteral("subtitle_overlay_0"));
    QTRY_COMPARE(shown->model().shownLine().value_or(SubtitleLine()).text,
                 QStringLiteral("Then the second line."));
    QTRY_VERIFY(!shown->wordViews().isEmpty());
    QTest::mouseClick(shown->wordViews().at(1), Qt::LeftButton);
    QTRY_VERIFY(window.host()->hasModal());
    QVERIFY(screen->viewModel().isPaused());
    QVERIFY(waitForOverlaysIdle(window.host()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!window.host()->hasModal());
    QTRY_COMPARE(QApplication::focusWidget(), screen->focusElement());

    screen->_enterFullscreen();
    QTRY_VERIFY(screen->findChild<QWidget*>(QStringLiteral("player-wide-fullscreen")));
    QTRY_COMPARE(QApplication::focusWidget(), screen->focusElement());
    QTest::keyClick(screen->focusElement(), Qt::Key_Escape);
    QTRY_VERIFY(screen->findChild<QWidget*>(QStringLiteral("player-wide")));
    QVERIFY(!WindowControl::instance().isFullScreen());
    window.resize(799, 700);
    QTRY_VERIFY(screen->findChild<QWidget*>(QStringLiteral("player-compact")));
    QVERIFY(spinUntil([&] { return hasPicture(screen); }, kWait));

    window.setPage(new QWidget);
    router.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    AuthProvider::resetForTesting();
    WindowControl::setInstance(nullptr);
  }

  // The page over a one-colour clip as the X server shows it: the play
  // button, the seek bar and the shown line have the colours the widgets
  // draw over the picture; the picture does not cover them.
  void overlaysShowOverThePicture() {
    // Only the X server's picture shows how the window was composed; a
    // widget's own rendering draws the overlays whatever the server shows.
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    // Below the 48-pixel title bar a stack of 960 x 720, 4:3 like the clip:
    // the picture fills it to its edges.
    Gallery g(QSize(960, 768));
    g.data().addStreamVideo("vid-colour", MediaFixtures::get().colourClip());
    // One line over the whole clip: a slow machine may play on while the
    // test looks, and the line must still be shown.
    g.data().addLines("vid-colour", {{0.0, 3600.0, "Serendipity at the station", "ctx-c1"}});
    QVERIFY(g.open(QStringLiteral("vid-colour")));
    QVERIFY(g.ready());
    auto* overlay = g.screen->findChild<SubtitleOverlay*>();
    QVERIFY(overlay);
    QTRY_VERIFY(!overlay->wordViews().isEmpty());
    auto* controls = g.screen->findChild<VideoControlsOverlay*>();
    QVERIFY(controls);
    QTRY_VERIFY(controls->model()._controlsVisible);
    // The bar's fade-in has ended (the capture repaints before it reads).
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(controls->expandedBar()->graphicsEffect());
    QVERIFY(fade);
    QTRY_COMPARE(fade->opacity(), 1.0);

    const QRgb picture = qRgb(MediaFixtures::kClipRed, MediaFixtures::kClipGreen, MediaFixtures::kClipBlue);
    // The clip plays on, so its subtitle line (and the controls with the
    // playing state) can change while the window is captured, and what was
    // measured leaves the window. Everything is found again before each
    // capture, which is repeated until what was found is still shown after.
    QImage drawn;
    QImage shown;
    QList<std::pair<const char*, QPointer<QWidget>>> parts;
    const auto stillShown = [&] {
      return std::all_of(parts.begin(), parts.end(),
                         [&](const auto& part) { return part.second && g.window.isAncestorOf(part.second); });
    };
    for (int attempt = 0; attempt < 5 && (parts.isEmpty() || !stillShown()); ++attempt) {
      overlay = g.screen->findChild<SubtitleOverlay*>();
      controls = g.screen->findChild<VideoControlsOverlay*>();
      QVERIFY(overlay && controls);
      QTRY_VERIFY(!overlay->wordViews().isEmpty());
      QAbstractButton* play = nullptr;
      for (auto* button : controls->findChildren<QAbstractButton*>()) {
        if (button->isVisible() && button->accessibleName() == QLatin1String("Play")) play = button;
      }
      QVERIFY(play);
      auto* seekBar = controls->findChild<QWidget*>(QStringLiteral("video_progress_bar"));
      QVERIFY(seekBar);
      parts = {{"play button", play}, {"seek bar", seekBar}, {"subtitle line", overlay->wordViews().first()}};
      drawn = g.window.grab().toImage();
      shown = captureFromWindowSystem(&g.window).toImage();
      QVERIFY(!shown.isNull());
    }
    QVERIFY(stillShown());
    QVERIFY(shown.save(QDir(galleryDir()).filePath(QStringLiteral("player-over-colour.png"))));
    QWidget* surface = g.screen->surface();
    const QRgb centre = shown.pixel(surface->mapTo(&g.window, surface->rect().center()));
    QVERIFY2(distance(centre, picture) <= 24, qPrintable(describe(centre)));
    // Where the fitted picture lies in the window.
    const QSize frame = qobject_cast<VideoSurface*>(surface)->output()->frameSize().scaled(
        surface->size(), Qt::KeepAspectRatio);
    const QRect pictureArea(surface->mapTo(&g.window, QPoint((surface->width() - frame.width()) / 2,
                                                             (surface->height() - frame.height()) / 2)),
                            frame);

    for (const auto& [name, part] : parts) {
      const QRect area(part->mapTo(&g.window, QPoint(0, 0)), part->size());
      QVERIFY2(pictureArea.contains(area), name);
      const QPoint at = mostUnlike(drawn, area, picture);
      const QRgb expected = drawn.pixel(at);
      QVERIFY2(distance(expected, picture) >= 96, name);
      const QRgb actual = shown.pixel(at);
      QVERIFY2(distance(actual, expected) <= 24,
               qPrintable(QStringLiteral("%1 at (%2, %3): shown %4, drawn %5")
                              .arg(QLatin1String(name))
                              .arg(at.x())
                              .arg(at.y())
                              .arg(describe(actual), describe(expected))));
    }
  }

  void gallery() {
    {
      Gallery g(QSize(1280, 800));
      g.env->service().addFault({.method = "GET",
                                 .pathRegex = "/api/v1/videos/vid-pattern",
                                 .status = 0,
                                 .delayMs = 1500,
                                 .times = 1});
      QVERIFY(g.open(QStringLiteral("vid-pattern")));
      QVERIFY(g.shot(QStringLiteral("player-loading.png")));
      QVERIFY(g.ready());
    }
    {
      Gallery g(QSize(1280, 800));
      QVERIFY(g.open(QStringLiteral("no-such-video")));
      QVERIFY(spinUntil([&] { return !g.screen->viewModel().isLoading(); }, kWait));
      QVERIFY(g.shot(QStringLiteral("player-not-found.png")));
    }
    {
      Gallery g(QSize(1280, 800));
      g.env->service().addFault(
          {.method = "GET", .pathRegex = "/api/v1/videos/vid-pattern/stream", .status = 500});
      QVERIFY(g.open(QStringLiteral("vid-pattern")));
      QVERIFY(spinUntil([&] { return g.screen->viewModel().loadFailure().has_value(); }, kWait));
      QVERIFY(g.shot(QStringLiteral("player-failed.png")));
    }
    {
      Gallery g(QSize(1280, 800));
      QVERIFY(g.open(QStringLiteral("vid-pattern")));
      QVERIFY(g.ready());
      QVERIFY(g.shot(QStringLiteral("player-wide.png")));
      g.screen->viewModel().toggleVocabularyPanel();
      QVERIFY(g.shot(QStringLiteral("player-wide-panel.png")));
      g.screen->_enterFullscreen();
      QVERIFY(spinUntil([&] { return hasPicture(g.screen); }, kWait));
      QVERIFY(g.shot(QStringLiteral("player-wide-fullscreen.png")));
    }
    {
      Gallery g(QSize(800, 700));
      QVERIFY(g.open(QStringLiteral("vid-pattern")));
      QVERIFY(g.ready());
      QVERIFY(g.shot(QStringLiteral("player-compact.png")));
      auto* layer = g.screen->findChild<QWidget*>(QStringLiteral("video_gesture_layer"));
      QVERIFY(layer);
      QTest::mouseDClick(layer, Qt::LeftButton, {}, QPoint(600, layer->height() / 2));
      QTRY_VERIFY(g.screen->findChild<QWidget*>(QStringLiteral("subtitle_seek_feedback")));
      QVERIFY(saveScreenshot(&g.window, QStringLiteral("player-seek-feedback.png")));
      g.screen->viewModel()._handleWordTap(QStringLiteral("serendipity"), 0, std::nullopt, std::nullopt,
                                           std::nullopt);
      QTRY_VERIFY(g.window.host()->hasModal());
      QVERIFY(g.shot(QStringLiteral("player-word-sheet.png")));
    }
    {
      Gallery g(QSize(800, 700));
      QVERIFY(g.open(QStringLiteral("vid-bare")));
      QVERIFY(g.ready());
      QVERIFY(g.shot(QStringLiteral("player-compact-no-subtitles.png")));
    }
    {
      Gallery g(QSize(800, 700));
      QVERIFY(g.open(QStringLiteral("vid-pattern")));
      QVERIFY(g.ready());
      g.screen->viewModel().toggleVocabularyPanel();
      g.screen->_enterFullscreen();
      QVERIFY(spinUntil([&] { return hasPicture(g.screen); }, kWait));
      QVERIFY(g.shot(QStringLiteral("player-compact-fullscreen-panel.png")));
    }
  }

  // The shadowing panel over the playing clip, in both widths and its
  // states; the voice is a real libmpv player of the take's WAV, and a
  // 0.5 s take ends its preview through the end rule once it completes.
  void shadowingGallery() {
    const std::vector<dev::TranscriptState::Line> lines{
        {0.0, 0.6, "It was pure serendipity that we met.", "ctx-s1"},
        {0.7, 1.3, "We should do this again some time, don't you think?", "ctx-s2"},
        {1.4, 1.9, "See you soon.", "ctx-s3"}};
    const auto stage = [&lines](Gallery& g) {
      g.data().addStreamVideo("vid-shadow", MediaFixtures::get().patternClip());
      g.data().addLines("vid-shadow", lines);
      ShadowingTakes::setTemporaryFolderForTesting(g.env->tempPath());
    };
    const auto phaseIs = [](Gallery& g, ShadowingPhase phase) {
      return spinUntil([&g, phase] { return g.screen->viewModel().shadowing().phase() == phase; }, kWait);
    };
    const auto panelShows = [](Gallery& g, const char* name) {
      return spinUntil([&g, name] { return g.screen->findChild<QWidget*>(QLatin1String(name)) != nullptr; },
                       kWait);
    };
    auto microphone = FakeAudioRecorder::install();
    {
      Gallery g(QSize(1280, 800));
      stage(g);
      QVERIFY(g.open(QStringLiteral("vid-shadow"), 0.1));
      QVERIFY(g.ready());
      ShadowingPractice& practice = g.screen->viewModel().shadowing();
      g.screen->viewModel()._toggleShadowing();
      QVERIFY(phaseIs(g, ShadowingPhase::recording));
      QVERIFY(panelShows(g, "shadowing-stop"));
      QVERIFY(saveScreenshot(&g.window, QStringLiteral("shadowing-recording-wide.png")));
      practice._buildShadowingOverlay().onStopEarly();
      QVERIFY(phaseIs(g, ShadowingPhase::review));
      QVERIFY(panelShows(g, "shadowing-voice"));
      QVERIFY(g.shot(QStringLiteral("shadowing-review-wide.png")));
      practice._buildShadowingOverlay().onNext();
      QVERIFY(phaseIs(g, ShadowingPhase::recording));
      practice._buildShadowingOverlay().onStopEarly();
      QVERIFY(phaseIs(g, ShadowingPhase::review));
      QVERIFY(panelShows(g, "shadowing-voice"));
      QVERIFY(panelShows(g, "shadowing-prev"));
      QVERIFY(g.shot(QStringLiteral("shadowing-review-wide-retry.png")));

      // A take of 0.5 s heard through libmpv: the preview ends by itself.
      microphone->samplesPerTake = 22050;
      practice._buildShadowingOverlay().onRecord();
      QVERIFY(phaseIs(g, ShadowingPhase::recording));
      practice._buildShadowingOverlay().onStopEarly();
      QVERIFY(phaseIs(g, ShadowingPhase::review));
      practice._buildShadowingOverlay().onPlayMyVoice();
      QVERIFY(spinUntil([&] { return practice.isPlayingVoice(); }, kWait));
      VideoPlayerController* voice = practice.voicePlayer();
      QVERIFY(voice);
      QVERIFY(std::abs(voice->value().duration.count() - 500'000) < 30'000);
      QVERIFY(spinUntil([&] { return !practice.isPlayingVoice(); }, kWait));
      QVERIFY(!voice->value().isPlaying);
      QVERIFY(voice->value().position >= voice->value().duration - Duration(80ms));
      QVERIFY(!g.screen->viewModel().controller()->value().isPlaying);
    }
    microphone->samplesPerTake = 44100 * 20;
    {
      Gallery g(QSize(600, 760));
      stage(g);
      QVERIFY(g.open(QStringLiteral("vid-shadow"), 0.1));
      QVERIFY(g.ready());
      ShadowingPractice& practice = g.screen->viewModel().shadowing();
      g.screen->viewModel()._toggleShadowing();
      QVERIFY(phaseIs(g, ShadowingPhase::recording));
      QVERIFY(panelShows(g, "shadowing-stop"));
      QVERIFY(saveScreenshot(&g.window, QStringLiteral("shadowing-recording-compact.png")));
      // A take that keeps nothing: the first line without a take.
      const int samples = microphone->samplesPerTake;
      microphone->samplesPerTake = 0;
      practice._buildShadowingOverlay().onStopEarly();
      QVERIFY(phaseIs(g, ShadowingPhase::review));
      QVERIFY(panelShows(g, "shadowing-voice-slot"));
      QVERIFY(g.shot(QStringLiteral("shadowing-review-compact.png")));
      microphone->samplesPerTake = samples;
      practice._buildShadowingOverlay().onRecord();
      QVERIFY(phaseIs(g, ShadowingPhase::recording));
      practice._buildShadowingOverlay().onStopEarly();
      QVERIFY(phaseIs(g, ShadowingPhase::review));
      practice._buildShadowingOverlay().onPlayMyVoice();
      QVERIFY(spinUntil([&] { return practice.isPlayingVoice(); }, kWait));
      QVERIFY(panelShows(g, "shadowing-voice"));
      QVERIFY(g.shot(QStringLiteral("shadowing-review-compact-voice.png")));
      QVERIFY(practice.isPlayingVoice());
    }
    FakeAudioRecorder::uninstall();
    ShadowingTakes::setTemporaryFolderForTesting(std::nullopt);
  }
};

int main(int argc, char** argv) {
  // Video outputs share textures with the surfaces through Qt's share context.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  TestVideoPlayerGl test;
  return QTest::qExec(&test, argc, argv);
}
#include "tst_video_player_gl.moc"
