// The player page as widgets, offscreen with a plain stand-in for the video
// surface, over the development service and the fake playback back end:
// the layout by width, the header's button and badge, the empty states,
// "Go Back", the tap layer and its seek feedback, full screen with a
// recording window control, the object names that rebuild the overlay and
// the vocabulary panel, the page's keys, and the application's vocabulary
// panel in its places.
#include "core/player/shadowing_takes.h"
#include "core/player/video_player_backend.h"
#include "core/routing/router.h"
#include "core/subtitles/highlight_service.h"
#include "support/core/await.h"
#include "support/core/client_answers.h"
#include "support/core/fake_audio_recorder.h"
#include "support/core/fake_video_backend.h"
#include "support/core/test_env.h"
#include "support/ui/player_fixtures.h"
#include "support/ui/ui_harness.h"
#include "ui/app/app_player_views.h"
#include "ui/app/app_vocabulary_views.h"
#include "ui/kit/app_dialog.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/glass_notification.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/modern_tooltip.h"
#include "ui/kit/text_view.h"
#include "ui/player/player_slots.h"
#include "ui/player/player_stand_ins.h"
#include "ui/player/shadowing_overlay.h"
#include "ui/player/shadowing_practice.h"
#include "ui/player/subtitle_overlay.h"
#include "ui/player/subtitle_selection_dialog.h"
#include "ui/player/video_player_screen.h"
#include "ui/player/video_stack_parts.h"
#include "ui/shell/desktop_layout.h"
#include "ui/shell/router_view.h"
#include "ui/shell/window_control.h"
#include "ui/vocabulary/vocabulary_search_panel.h"
#include "ui/vocabulary/vocabulary_tabs.h"
#include "ui/word_lookup/word_panel.h"
#include "ui/word_lookup/word_panel_parts.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <cmath>

#include <memory>

using namespace std::chrono_literals;
using namespace player_fixtures;

namespace {

// The ceiling for the waits that name it. It costs nothing when the condition comes early, and a
// wait that runs out reports false to the caller instead of hanging the run.
constexpr auto kWait = 10s;

// Stands in for the subtitle dialog and finishes at once with "skip". The parameters are unused
// but keep the shape of the hook that Rig installs, so Rig can forward its arguments unchanged.
QCoro::Task<std::optional<SubtitleSelectionResult>> answerSkip(QWidget*, Video, bool, bool, HeldIds) {
  co_return SubtitleSelectionResult{SubtitleSelectionType::skip};
}

// Finishes at once with "uploaded". It uploads nothing itself: a test that uses it must have put
// the new lines into the service first, because that is what the page then reads.
QCoro::Task<std::optional<SubtitleSelectionResult>> answerUploaded() {
  co_return SubtitleSelectionResult{SubtitleSelectionType::uploaded};
}

// A picture without OpenGL: the offscreen platform has none.
QWidget* plainSurface() {
  auto* surface = new QWidget;
  surface->setAttribute(Qt::WA_StyledBackground);
  surface->setStyleSheet(QStringLiteral("background: #203040"));
  return surface;
}

// One player page in one window, with the fakes it needs. Several of these are process-wide (the
// dialog hook, the workspace, the window control), so two rigs must not be alive at once: the
// constructor sets the globals and the destructor clears them.
struct Rig {
  explicit Rig(QSize size = QSize(1280, 800))
      : env(TestEnv::signedIn()), backend(FakeVideoBackend::install()), window(size) {
    VideoPlayerController::setPositionIntervalForTesting(0ms);
    backend.plainBehaviour = true;
    // The fake is told up front to report a 60-second clip of 640 by 360, so tests need not send
    // that step themselves. Line times used in the tests must fit within those 60 seconds.
    backend.initializeOnCreate = std::make_pair(Duration(60s), QSizeF(640, 360));
    owner = env->userId();
    // The raw pointer is taken before ownership moves to WindowControl. It lets tests read the
    // recorded calls and must not be used once another instance has been set.
    auto control = std::make_unique<RecordingWindowControl>();
    windowControl = control.get();
    WindowControl::setInstance(std::move(control));
    // The hook counts each request in dialogs before it answers, which is how tests tell "asked
    // once" from "asked again". It captures this, so it must be removed before the rig is gone;
    // the destructor does so.
    SubtitleSelectionDialog::setShowForTesting(
        [this](QWidget* c, Video v, bool replace, bool hasExisting, HeldIds held) {
          ++dialogs;
          return answerSkip(c, std::move(v), replace, hasExisting, std::move(held));
        });
  }
  // The order matters. The page is swapped out and its deferred deletion run first, while the
  // service, the back end and the global hooks still exist for its teardown. Deferred deletes
  // would otherwise wait for an event loop that may not run again before the members go. After
  // that the globals are cleared, and the members follow in reverse order of declaration.
  ~Rig() {
    window.setPage(new QWidget);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SubtitleSelectionDialog::setShowForTesting({});
    PlayerSlots::reset();
    LibraryWorkspace::setInstance(nullptr);
    WindowControl::setInstance(nullptr);
  }
  PlayerData data() { return {env->service(), owner, env->tempPath()}; }

  VideoPlayerScreen::Options options() {
    VideoPlayerScreen::Options o;
    o.makeSurface = plainSurface;
    o.bindSurface = [](QWidget*, VideoPlayerController*) {};
    // The page owns each timer it asks for, while timers keeps a plain pointer in order of
    // creation. Such a pointer is good only as long as the page keeps its timer, so tests fetch
    // one right before they use it.
    o.makeTimer = [this] {
      auto timer = std::make_unique<ManualTimer>();
      timers.push_back(timer.get());
      return std::unique_ptr<PlayerTimer>(std::move(timer));
    };
    return o;
  }
  // Puts a new page into the window and waits for the window to show. Test data goes into the
  // service before this call, since the page starts loading from here. A null result means the
  // window never showed, although screen is set by then.
  VideoPlayerScreen* open(const QString& id) {
    screen = new VideoPlayerScreen(id, std::nullopt, options());
    window.setPage(screen);
    if (!window.showAndWait()) return nullptr;
    return screen;
  }
  // Waits until the video has loaded and a transcript has been taken in at least once. Tests about
  // a failed load, a failed transcript read or a missing video wait for their own sign instead of
  // calling this.
  bool ready() {
    return spinUntil(
        [this] { return !screen->viewModel().isLoading() && screen->viewModel().subtitlesGeneration() > 0; },
        kWait);
  }
  VideoPlayerViewModel& vm() { return screen->viewModel(); }
  template <typename T = QWidget>
  T* find(const QString& name) const {
    return screen->findChild<T*>(name);
  }
  // Gives an empty string when there is no such TextView, so a retried comparison can keep polling
  // while the page rebuilds its parts.
  QString textOf(const QString& name) const {
    auto* view = find<TextView>(name);
    return view ? view->text() : QString();
  }
  // Counts the recorded calls of that name since the last clearCalls, so a test that wants
  // absolute numbers clears the record first.
  std::size_t calls(const char* method) const {
    return backend.callsNamed(QString::fromLatin1(method)).size();
  }
  // Hands the event straight to the target and returns after it has been handled, whatever window
  // is active. It is built by hand because the tests need auto-repeated events. Space carries its
  // text, " ", since a line edit inserts the text of a key event and not its code; other keys
  // carry none.
  void sendKey(QWidget* target, QEvent::Type type, int key, bool autoRepeat = false,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent event(type, key, mods, key == Qt::Key_Space ? QStringLiteral(" ") : QString(), autoRepeat);
    QApplication::sendEvent(target, &event);
  }
  // Deferred deletions are sent explicitly because processEvents by itself does not run them in
  // every case; what they post in turn is handled by the second call.
  void settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
  // Asks the back end for a speed change and waits for it: the back end
  // hears its calls in the order they were made, so a call that was going
  // to follow what came before has been made by then.
  bool laterCall() {
    // Compares with the count taken just before, so it also works when speed changes were recorded
    // earlier. Tests call it before claiming that something was not called: checked at once, such
    // a claim would pass merely because the call had not arrived yet.
    const std::size_t before = calls("setPlaybackSpeed");
    screen->viewModel().setPlaybackSpeed(1.25);
    return spinUntil([&] { return calls("setPlaybackSpeed") > before; }, kWait);
  }

  // The order of declaration is part of the design: the environment is made first and destroyed
  // last, and the window, with whatever page it holds, goes before it.
  std::unique_ptr<TestEnv> env;
  FakeVideoBackend& backend;
  KitWindow window;
  std::string owner;
  RecordingWindowControl* windowControl = nullptr;
  // Not owned here: the window's page tree owns it. It is null until a page is made and has to be
  // set back to null when a test replaces the page itself.
  VideoPlayerScreen* screen = nullptr;
  int dialogs = 0;
  std::vector<ManualTimer*> timers;
};

}  // namespace

// Qt Test runs the private slots one by one; a slot whose name ends in _data supplies the rows for
// the slot it is named after. Each test builds its own Rig on the stack, so a failed check, which
// returns from the slot, still runs the rig's destructor.
class TestVideoPlayerScreen : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init() { VideoPlayerBackend::resetForTesting(); }
  // Runs after each test function and each data row, also after a failure, and by then the test's
  // Rig has been destroyed. The controller's seams, such as the zero position interval set by Rig,
  // are put back here and not in the rig.
  void cleanup() {
    VideoPlayerBackend::resetForTesting();
    VideoPlayerController::resetTestSeams();
  }

  // The two rows sit on either side of the limit: 800 still belongs to the compact layout and 801
  // is the first wide width. Each row then crosses to the other side, so both directions are
  // covered.
  void layoutByWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("layout");
    QTest::newRow("800 is compact") << 800 << "player-compact";
    QTest::newRow("801 is wide") << 801 << "player-wide";
  }
  void layoutByWidth() {
    QFETCH(int, width);
    QFETCH(QString, layout);
    Rig rig(QSize(width, 700));
    rig.data().addLocalVideo("vid-a");
    rig.data().addLines("vid-a", {{1, 3, "Hello there", "ctx-a"}});
    QVERIFY(rig.open(QStringLiteral("vid-a")));
    QVERIFY(rig.ready());
    QVERIFY(rig.find(layout));
    QCOMPARE(rig.screen->_isDesktop(), width > 800);
    QWidget* surface = rig.screen->surface();
    QVERIFY(surface && surface->isVisible());

    // Crossing 800 switches the layout at once and moves the one picture.
    rig.window.resize(width > 800 ? 800 : 801, 700);
    QTRY_VERIFY(rig.find(width > 800 ? QStringLiteral("player-compact") : QStringLiteral("player-wide")));
    // The same pointer shows that the picture was moved and not made anew; a new surface would
    // have to be bound to the player again.
    QCOMPARE(rig.screen->surface(), surface);
    // Retried, because Qt hides a widget when it gets a new parent and the layout has to show it
    // again.
    QTRY_VERIFY(surface->isVisible());
    // The number is still 0 after the switch: a change of layout does not count as a new version
    // of the subtitles.
    QVERIFY(rig.find(QStringLiteral("subtitle_overlay_0")));
    QVERIFY(rig.find(QStringLiteral("video_controls_overlay")));
  }

  // A video that cannot be opened says why in a sentence that wraps within
  // its place, in either layout: cut at the edge, the reason is lost.
  void aLoadFailureIsShownWhole_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("wide") << QSize(1280, 800);
    QTest::newRow("compact") << QSize(800, 700);
  }
  void aLoadFailureIsShownWhole() {
    QFETCH(QSize, size);
    Rig rig(size);
    // The video is known to the service, but the workspace below resolves it to a path at which no
    // file was made. Opening therefore fails at the file, which is a different case from the
    // unknown video in goBackToFeed.
    rig.data().addVideo("vid-gone", "local", "Clips/vid-gone.mp4");
    // The name is long on purpose, so that the sentence with the whole path needs more than one
    // line even in the wide layout.
    const QString missing =
        rig.env->tempPath() + QStringLiteral("/Learn Spanish - Lesson 12 - Ordering food at a restaurant, "
                                             "with the waiter's questions and the bill.mp4");
    LibraryWorkspace::setInstance(std::make_unique<FixedWorkspace>(missing));
    QVERIFY(rig.open(QStringLiteral("vid-gone")));
    QVERIFY(spinUntil([&] { return rig.vm().loadFailure().has_value(); }, kWait));
    QTRY_VERIFY(rig.find<TextView>(QStringLiteral("video_load_failed_text")));
    auto* text = rig.find<TextView>(QStringLiteral("video_load_failed_text"));
    QVERIFY(text->text().endsWith(missing));
    QTRY_VERIFY(text->isVisible() && text->width() > 0);
    const QWidget* place = text->parentWidget();
    // The text's geometry is in its parent's coordinates, so it can be compared with the parent's
    // own rect directly.
    QVERIFY(place->rect().contains(text->geometry()));
    // More than one line, every one of them given room.
    QVERIFY(text->heightForWidth(text->width()) > int(std::ceil(text->style().lineHeight())));
    // Being allowed to wrap is not enough: the widget must also have got the height that its text
    // needs at this width, or the last lines would be cut off. The message gives both heights when
    // this fails.
    QVERIFY2(text->height() >= text->heightForWidth(text->width()),
             qPrintable(QStringLiteral("%1 of %2").arg(QString::number(text->height()), QString::number(text->heightForWidth(text->width())))));
  }

  // A failed transcript read: its notification, no add-subtitles dialog,
  // and the header's button still there to add them.
  void aFailedTranscriptRead() {
    Rig rig(QSize(1280, 800));
    rig.data().addLocalVideo("vid-fr");
    // The transcript exists, so what follows comes from the failed read and not from a video
    // without subtitles.
    rig.data().addSrt("vid-fr", {{1, 2, "Stored line"}});
    // The fault applies to one request; a later read of the same address would be answered
    // normally.
    rig.env->service().addFault(
        {.method = "GET", .pathRegex = "/api/v1/subtitles/video/vid-fr", .status = 503, .times = 1});
    QVERIFY(rig.open(QStringLiteral("vid-fr")));
    QTRY_VERIFY(GlassNotification::current());
    QStringList texts;
    for (auto* text : GlassNotification::current()->findChildren<TextView*>()) texts << text->text();
    // The reason after the colon is left open, but exactly one text may carry the prefix. On
    // failure the message lists all the texts that were found.
    QVERIFY2(texts.filter(QStringLiteral("Could not load subtitles: ")).size() == 1, qPrintable(texts.join(QLatin1Char('|'))));
    // Lets outstanding client work finish before the dialog count is read; a dialog that followed
    // the failed read late would otherwise slip past the check.
    QVERIFY(clientSettled());
    QCOMPARE(rig.dialogs, 0);
    // Nothing on the page says the video has none.
    rig.vm().toggleVocabularyPanel();
    QTRY_COMPARE(rig.textOf(QStringLiteral("player-empty-text")), QStringLiteral("Could not load subtitles"));
    auto* button = rig.find<TitleBarButton>(QStringLiteral("subtitle_button"));
    QVERIFY(button);
    QCOMPARE(button->tooltip(), QStringLiteral("Add Subtitles"));
    button->tap();
    QTRY_COMPARE(rig.dialogs, 1);
  }

  // Badge and tooltip by video kind and lines; the empty texts.
  void headerAndEmptyStates() {
    {
      // The inner blocks end each rig before the next one starts, because both set the same
      // process-wide hooks.
      Rig rig(QSize(800, 700));
      rig.data().addLocalVideo("vid-e");
      QVERIFY(rig.open(QStringLiteral("vid-e")));
      QVERIFY(rig.ready());
      QTRY_COMPARE(rig.dialogs, 1);  // no transcript: the dialog once
      QCOMPARE(rig.textOf(QStringLiteral("video_source_badge_label")), QStringLiteral("Local"));
      auto* button = rig.find<TitleBarButton>(QStringLiteral("subtitle_button"));
      QVERIFY(button);
      QCOMPARE(button->tooltip(), QStringLiteral("Add Subtitles"));
      QCOMPARE(button->iconName(), QStringLiteral("subtitles_off"));
      QCOMPARE(rig.textOf(QStringLiteral("player-info-title")), QStringLiteral("Clip vid-e"));
      // Two empty states share this object name. In compact layout the subtitle panel's place has
      // the longer text, and once the vocabulary panel is toggled on the shorter one is read,
      // which is why the second comparison has to wait.
      QCOMPARE(rig.textOf(QStringLiteral("player-empty-text")),
               QStringLiteral("No subtitles available for this video"));
      QCOMPARE(rig.find(QStringLiteral("player-no-subtitles"))->height(),
               VideoPlayerScreen::kNoSubtitlesHeight);
      rig.vm().toggleVocabularyPanel();
      QTRY_COMPARE(rig.textOf(QStringLiteral("player-empty-text")), QStringLiteral("No subtitles available"));
      button->tap();  // the header's button asks again
      QTRY_COMPARE(rig.dialogs, 2);
    }
    {
      Rig rig(QSize(1280, 800));
      rig.data().addStreamVideo("vid-o");
      rig.data().addLines("vid-o", {{1, 3, "Hello there", "ctx-o"}});
      QVERIFY(rig.open(QStringLiteral("vid-o")));
      QVERIFY(rig.ready());
      QCOMPARE(rig.textOf(QStringLiteral("video_source_badge_label")), QStringLiteral("Online"));
      auto* button = rig.find<TitleBarButton>(QStringLiteral("subtitle_button"));
      QTRY_COMPARE(button->tooltip(), QStringLiteral("Replace Subtitles"));
      QCOMPARE(button->iconName(), QStringLiteral("subtitles"));
      QCOMPARE(rig.dialogs, 0);
      // The wide side panel opens to 400 over 300 ms.
      rig.vm().toggleVocabularyPanel();
      auto* side = rig.find(QStringLiteral("player-side-panel"));
      // Retried, because the width grows step by step and reaches its final value only when the
      // opening animation ends.
      QTRY_COMPARE(side->width(), VideoPlayerScreen::kSidePanelWidth);
      QVERIFY(rig.find(QStringLiteral("vocab_panel_0")));
      auto* panel = rig.find<VocabularySearchPanelStandIn>(QStringLiteral("vocab_panel_0"));
      // The counterpart is in compactFullScreen, where the compact layout's panel does have this
      // callback.
      QVERIFY2(!panel->args().onWordTap, "the wide side panel only seeks");
      rig.vm().toggleVocabularyPanel();
      QTRY_VERIFY(!side->isVisible());
    }
  }

  // "Video not found" with "Go Back": nothing to pop goes to "/feed".
  void goBackToFeed() {
    // The page is built by the route and not by open(), so that "Go Back" acts on a real router.
    // The start path is the first entry of the history, which leaves nothing to pop.
    Rig rig;
    Router router(QStringLiteral("/video/nope"));
    RouteDefinition video;
    video.pattern = QStringLiteral("/video/:videoId");
    video.build = [&rig](const RouteState& state) -> QObject* {
      rig.screen = new VideoPlayerScreen(state.param(QStringLiteral("videoId")), std::nullopt, rig.options());
      return rig.screen;
    };
    router.addRoute(video);
    RouteDefinition feed;
    feed.pattern = QStringLiteral("/feed");
    feed.build = [](const RouteState&) -> QObject* { return new QLabel(QStringLiteral("feed")); };
    router.addRoute(feed);
    // The view refers to the router, a local declared after the rig and therefore destroyed before
    // it. The view has to be gone by the end of the test, which the last lines see to.
    auto* view = new RouterView(router);
    view->setTransitionsEnabled(false);
    rig.window.setPage(view);
    router.start();
    QVERIFY(rig.window.showAndWait());
    // The null check comes first because the screen exists only once the route has been built.
    QVERIFY(spinUntil([&] { return rig.screen && !rig.screen->viewModel().isLoading(); }, kWait));
    QTRY_VERIFY(rig.find(QStringLiteral("video-not-found-text")));
    QCOMPARE(rig.textOf(QStringLiteral("video-not-found-text")), QStringLiteral("Video not found"));
    QVERIFY(!rig.find(QStringLiteral("subtitle_button")));
    auto* back = rig.find<QAbstractButton>(QStringLiteral("video-not-found-back"));
    QVERIFY(back);
    QTest::mouseClick(back, Qt::LeftButton);
    QTRY_COMPARE(router.currentPath(), QStringLiteral("/feed"));
    // The pointer is cleared since the page does not outlive this replacement, and settle() runs
    // the pending deletions while the router is still in scope. Leaving it to the rig's destructor
    // would take the view down after its router.
    rig.screen = nullptr;
    rig.window.setPage(new QWidget);
    rig.settle();
  }

  // A double tap at exactly half the width goes to the next line; each
  // double tap restarts the 550 ms of the feedback; a single tap toggles.
  void tapLayer() {
    Rig rig(QSize(800, 700));
    rig.data().addLocalVideo("vid-t");
    // The starts at 1, 4 and 8 seconds are what the taps move between. Playback begins at 0,
    // before the first line, so the first step forward must land on 1 second.
    rig.data().addSrt("vid-t", {{1, 2, "One"}, {4, 5, "Two"}, {8, 9, "Three"}});
    QVERIFY(rig.open(QStringLiteral("vid-t")));
    QVERIFY(rig.ready());
    auto* layer = rig.find(QStringLiteral("video_gesture_layer"));
    QVERIFY(layer);
    QCOMPARE(layer->width(), 800);
    rig.backend.clearCalls();
    // The layer is 800 wide, so 400 is the exact middle; this pins down that the middle belongs to
    // the forward half.
    const QPoint half(400, layer->height() / 2);
    QTest::mouseDClick(layer, Qt::LeftButton, {}, half);
    QTRY_COMPARE(rig.calls("seekTo"), 1u);
    // Positions reach the back end in microseconds: 1 second is 1,000,000.
    QCOMPARE(rig.backend.callsNamed(QStringLiteral("seekTo")).front().args.value(0).toLongLong(),
             1'000'000LL);
    auto* shade = rig.find<SubtitleSeekFeedback>(QStringLiteral("subtitle_seek_feedback"));
    QVERIFY(shade && shade->isForward());
    // The strip covers 42 % of the width at the right edge: 800 × 0.42 = 336, so it starts at 464.
    QCOMPARE(shade->stripRect().left(), 800 - static_cast<int>(800 * 0.42));
    QVERIFY(shade->testAttribute(Qt::WA_TransparentForMouseEvents));

    SettableClock& clock = rig.env->clock();
    // Fetched after the feedback has appeared, so that the last timer made is the one that runs
    // it.
    ManualTimer* timer = rig.timers.back();
    clock.advanceMSecs(300);
    // A tap in the left half goes back and turns the feedback round, 300 ms after the first one
    // began.
    QTest::mouseDClick(layer, Qt::LeftButton, {}, QPoint(100, 50));
    QTRY_VERIFY(!rig.find<SubtitleSeekFeedback>(QStringLiteral("subtitle_seek_feedback"))->isForward());
    // Now 600 ms have passed since the first double tap but 300 since the second. Had the second
    // one not restarted the time, the feedback would be gone here.
    clock.advanceMSecs(300);
    timer->fireIfDue();
    QVERIFY(rig.find(QStringLiteral("subtitle_seek_feedback")));
    // 300 + 250 = 550 ms since the second double tap, the exact moment at which the feedback ends.
    clock.advanceMSecs(250);
    timer->fireIfDue();
    QTRY_VERIFY(!rig.find(QStringLiteral("subtitle_seek_feedback")));
    // Neither press of a double tap may count as a single tap, which would have toggled playback.
    QCOMPARE(rig.calls("play") + rig.calls("pause"), 0u);

    // A single tap acts once the double-click interval has passed.
    QTest::mouseClick(layer, Qt::LeftButton, {}, half);
    QTRY_COMPARE(rig.calls("play"), 1u);
  }

  // Full screen through a recording window control: the compact form
  // drops the header and the panel and lays the vocabulary panel over the
  // video; the focus returns to "video_player_focus" after each switch.
  void compactFullScreen() {
    Rig rig(QSize(800, 600));
    rig.data().addLocalVideo("vid-f");
    rig.data().addLines("vid-f", {{1, 3, "Hello there", "ctx-f"}});
    QVERIFY(rig.open(QStringLiteral("vid-f")));
    QVERIFY(rig.ready());
    QTRY_COMPARE(QApplication::focusWidget(), rig.screen->focusElement());
    QCOMPARE(rig.screen->focusElement()->objectName(), QStringLiteral("video_player_focus"));
    QVERIFY(rig.find(QStringLiteral("player-info-header")));
    QVERIFY(rig.find(QStringLiteral("subtitle_panel")));
    rig.vm().toggleVocabularyPanel();
    QTRY_VERIFY(rig.find(QStringLiteral("vocab_panel_0")));
    QVERIFY(rig.find<VocabularySearchPanelStandIn>(QStringLiteral("vocab_panel_0"))->args().onWordTap);

    // The window is maximised beforehand so that leaving full screen has a state to restore; the
    // record is then cleared of this preparation.
    rig.windowControl->maximize();
    rig.windowControl->calls.clear();
    rig.screen->_enterFullscreen();
    QTRY_VERIFY(rig.find(QStringLiteral("player-compact-fullscreen")));
    QTRY_VERIFY(!rig.find(QStringLiteral("player-info-header")));
    QTRY_VERIFY(!rig.find(QStringLiteral("subtitle_panel")));
    QVERIFY(!rig.screen->frame());
    auto* panel = rig.find(QStringLiteral("player-fullscreen-vocabulary"));
    QVERIFY(panel);
    QVERIFY(rig.find(QStringLiteral("fullscreen_vocab_panel_0")));
    auto* stack = panel->parentWidget();
    QCOMPARE(panel->height(), 252);  // 42 % of 600
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. The 72 px below the
    // panel stay free: with a stack 600 high, the panel of 252 runs from 276 to 528.
    QCOMPARE(panel->geometry().bottom() + 1, stack->height() - 72);
    QCOMPARE(panel->width(), stack->width());
    QTRY_COMPARE(QApplication::focusWidget(), rig.screen->focusElement());
    QVERIFY(rig.windowControl->isFullScreen());

    // Escape leaves full screen, also from the search field, and restores
    // the maximised window.
    QLineEdit* field =
        rig.find<VocabularySearchPanelStandIn>(QStringLiteral("fullscreen_vocab_panel_0"))->searchField();
    // The focus is moved into the field first, because a line edit with the focus is where a
    // page-wide key could get lost.
    field->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), field);
    rig.sendKey(field, QEvent::KeyPress, Qt::Key_Escape);
    QTRY_VERIFY(rig.find(QStringLiteral("player-compact")));
    QVERIFY(!rig.windowControl->isFullScreen());
    QVERIFY(rig.windowControl->isMaximized());
    QTRY_COMPARE(QApplication::focusWidget(), rig.screen->focusElement());
    QVERIFY(rig.find(QStringLiteral("player-info-header")));
    const int calls = rig.windowControl->calls.size();
    // Outside full screen Escape does nothing.
    rig.sendKey(rig.screen->focusElement(), QEvent::KeyPress, Qt::Key_Escape);
    QCOMPARE(rig.windowControl->calls.size(), calls);
  }

  // A save with the vocabulary panel open rebuilds the panel at once and
  // after the refresh (twice); with it closed only the refresh (once).
  void objectNamesAfterSave() {
    // The number in the object names counts rebuilds and is shared by the overlay and the
    // vocabulary panel. It starts at 0; the save with the panel closed makes it 1, and the save
    // with the panel open makes it 2 at once and 3 after the refresh.
    Rig rig(QSize(1280, 800));
    rig.data().addLocalVideo("vid-s");
    rig.data().addLines("vid-s", {{0, 30, "Pure serendipity again", "ctx-s"}});
    QVERIFY(rig.open(QStringLiteral("vid-s")));
    QVERIFY(rig.ready());
    QVERIFY(rig.find(QStringLiteral("subtitle_overlay_0")));
    rig.vm()._handleWordTap(QStringLiteral("again"), 1, std::nullopt, std::nullopt, std::nullopt);
    WordPanelStandIn* panel = nullptr;
    // Searched from the window's host, since the word panel opens above the page and is not among
    // the page's children.
    QTRY_VERIFY((panel = rig.window.host()->findChild<WordPanelStandIn*>(QStringLiteral("word_panel"))));
    QCOMPARE(panel->args().sentence, QStringLiteral("Pure serendipity again"));
    QCOMPARE(panel->args().subtitleContextId, QStringLiteral("ctx-s"));
    QVERIFY(awaitTask(HighlightService().saveHighlight(QStringLiteral("ctx-s"), QStringLiteral("again"), 2))
                .ok());
    auto* save = panel->findChild<QAbstractButton*>(QStringLiteral("word_panel_save"));
    QTest::mouseClick(save, Qt::LeftButton);
    QTRY_VERIFY(rig.find(QStringLiteral("subtitle_overlay_1")));

    rig.vm().toggleVocabularyPanel();
    QTRY_VERIFY(rig.find(QStringLiteral("vocab_panel_1")));
    QTest::mouseClick(save, Qt::LeftButton);
    // Not retried on purpose: the first rebuild must have happened by the time the click returns.
    // The next two checks wait, as the refresh has to go through the service.
    QVERIFY(rig.find(QStringLiteral("vocab_panel_2")));  // at once
    QTRY_VERIFY(rig.find(QStringLiteral("vocab_panel_3")));
    QTRY_VERIFY(rig.find(QStringLiteral("subtitle_overlay_3")));
    QCOMPARE(rig.calls("play"), 0u);
  }

  // The application's word panel in the page: a word click opens it with
  // the line's data; a save under the first label recolours the line and,
  // with the vocabulary panel open, rebuilds that panel at once too.
  // The line's words take the pointer also where the shown controls' shade
  // reaches under them: a click there opens the word, not the controls.
  void subtitleWordsAboveTheControls() {
    Rig rig(QSize(1280, 800));
    rig.data().addLocalVideo("vid-o");
    rig.data().addLines("vid-o", {{0, 30, "Pure serendipity again", "ctx-o"}});
    QVERIFY(rig.open(QStringLiteral("vid-o")));
    QVERIFY(rig.ready());
    QWidget* word = nullptr;
    // Words are numbered from 0, so this is "serendipity".
    QTRY_VERIFY((word = rig.find(QStringLiteral("subtitle_word_1"))) && word->isVisible());
    QWidget* controls = rig.find(QStringLiteral("video_controls_overlay"));
    QVERIFY(controls && controls->isVisible());
    QWidget* top = rig.window.window();
    const QPoint centre = word->mapTo(top, word->rect().center());
    // The case that matters: the bar's shade lies under the word's centre.
    QVERIFY(QRect(controls->mapTo(top, QPoint(0, 0)), controls->size()).contains(centre));
    // childAt gives the topmost widget that would take the pointer at that point. The word has to
    // be that widget itself, although the check above has shown that the controls cover the same
    // point.
    QCOMPARE(top->childAt(centre), word);
  }

  void applicationWordPanel() {
    // Called before the page exists, so the page builds the real WordPanel where the other tests
    // get WordPanelStandIn.
    installAppPlayerViews();
    Rig rig(QSize(1280, 800));
    rig.data().addLocalVideo("vid-w");
    rig.data().addLines("vid-w", {{0, 30, "Pure serendipity again", "ctx-w"}});
    QVERIFY(rig.open(QStringLiteral("vid-w")));
    QVERIFY(rig.ready());
    QVERIFY(rig.find(QStringLiteral("subtitle_overlay_0")));
    // Goes the whole way of a save: opens the panel for the word, waits until a label is selected,
    // presses save and confirms in the dialog. Each click waits for the overlays to come to rest,
    // since a widget still in motion may not be where the click goes. It returns null as soon as a
    // wait runs out, and otherwise returns without waiting for the save to finish.
    const auto saveFromPanel = [&](const QString& word) -> WordPanel* {
      rig.vm()._handleWordTap(word, 1, std::nullopt, std::nullopt, std::nullopt);
      WordPanel* panel = nullptr;
      if (!spinUntil([&] { return (panel = rig.window.host()->findChild<WordPanel*>()) != nullptr; }))
        return nullptr;
      if (!spinUntil([&] { return panel->state()->selectedLabel().has_value(); })) return nullptr;
      waitForOverlaysIdle(rig.window.host());
      QTest::mouseClick(panel->saveButton(), Qt::LeftButton);
      AppDialog* dialog = nullptr;
      // The confirmation opens above the word panel, so the wait looks at the content of the top
      // route until that is an AppDialog. There may be no route at all for a moment, hence the
      // null check.
      if (!spinUntil([&] {
            ModalRoute* top = rig.window.host()->topRoute();
            return (dialog = top ? qobject_cast<AppDialog*>(top->content()) : nullptr) != nullptr;
          })) {
        return nullptr;
      }
      waitForOverlaysIdle(rig.window.host());
      QTest::mouseClick(dialog->actionButton(QStringLiteral("word_save_confirm")), Qt::LeftButton);
      return panel;
    };

    WordPanel* panel = saveFromPanel(QStringLiteral("again"));
    QVERIFY(panel);
    // A reference into the panel's state; it is good only until the panel is closed further down.
    const WordPanelArguments& args = panel->state()->arguments();
    QCOMPARE(args.word, QStringLiteral("again"));
    QCOMPARE(args.sentence, QStringLiteral("Pure serendipity again"));
    QCOMPARE(args.videoId, QStringLiteral("vid-w"));
    QCOMPARE(args.subtitleContextId, QStringLiteral("ctx-w"));
    // "again" is the third word, so 2 counted from 0. It is not the 1 that was passed with the
    // tap.
    QCOMPARE(args.wordIndex, qint64(2));
    QTRY_VERIFY(panel->state()->isSaved());
    QTRY_VERIFY(rig.find(QStringLiteral("subtitle_overlay_1")));
    closeAppDialog(panel);
    // The first panel has to be gone before the next save, because the helper takes the first
    // WordPanel it finds under the host.
    QTRY_VERIFY(!rig.window.host()->hasModal());

    rig.vm().toggleVocabularyPanel();
    QTRY_VERIFY(rig.find(QStringLiteral("vocab_panel_1")));
    // The line's marks are held, so the rebuild at once shows alone.
    auto held = std::make_shared<dev::FaultGate>();
    // Holds the reads of highlights until the gate opens. Without it the refresh could move the
    // name from 2 to 3 before the check for 2 looks. The filter is on GET, so the save itself can
    // go through.
    rig.env->service().addFault({.method = "GET", .pathRegex = ".*/highlights", .status = 0, .gate = held});
    panel = saveFromPanel(QStringLiteral("serendipity"));
    QVERIFY(panel);
    QTRY_VERIFY(panel->state()->isSaved());
    QVERIFY(rig.find(QStringLiteral("vocab_panel_2")));
    held->open();
    QTRY_VERIFY(rig.find(QStringLiteral("vocab_panel_3")));
    QTRY_VERIFY(rig.find(QStringLiteral("subtitle_overlay_3")));
  }

  // Space: typed into the vocabulary panel's search field; a held Space
  // toggles once; a focused header button does not take it. A held Space is
  // forgotten when its release cannot come here: another window became
  // active, or the page was left while it was down.
  void spaceRules() {
    Rig rig(QSize(800, 700));
    rig.data().addLocalVideo("vid-k");
    rig.data().addLines("vid-k", {{1, 3, "Hello there", "ctx-k"}});
    QVERIFY(rig.open(QStringLiteral("vid-k")));
    QVERIFY(rig.ready());
    rig.backend.clearCalls();

    rig.vm().toggleVocabularyPanel();
    QTRY_VERIFY(rig.find<VocabularySearchPanelStandIn>(QStringLiteral("vocab_panel_0")));
    QLineEdit* field = rig.find<VocabularySearchPanelStandIn>(QStringLiteral("vocab_panel_0"))->searchField();
    field->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), field);
    // The blank in the middle is the point: it must arrive in the field as text and must not reach
    // the page as play.
    QTest::keyClicks(field, QStringLiteral("a b"));
    QCOMPARE(field->text(), QStringLiteral("a b"));
    QCOMPARE(rig.calls("play"), 0u);

    rig.screen->focusElement()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), rig.screen->focusElement());
    QWidget* target = rig.screen->focusElement();
    rig.sendKey(target, QEvent::KeyPress, Qt::Key_Space);
    // A held key as auto-repeat delivers it: pairs of release and press, all marked as repeats,
    // and one real release at the end. The page must not take the marked releases for the end of
    // the hold, or the next press would toggle again.
    for (int i = 0; i < 5; ++i) {
      rig.sendKey(target, QEvent::KeyRelease, Qt::Key_Space, true);
      rig.sendKey(target, QEvent::KeyPress, Qt::Key_Space, true);
    }
    rig.sendKey(target, QEvent::KeyRelease, Qt::Key_Space);
    QTRY_COMPARE(rig.calls("play"), 1u);
    // Playback is running now, so a second toggle would show up as a pause. The extra call makes
    // sure such a pause would have been recorded before the count is read.
    QVERIFY(rig.laterCall());
    QCOMPARE(rig.calls("pause"), 0u);

    auto* button = rig.find<TitleBarButton>(QStringLiteral("subtitle_button"));
    button->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), button);
    // Moves the test clock on, so that the next press lies clearly apart from the last one. The
    // same is done before each later press that has to toggle.
    rig.env->clock().advanceMSecs(400);
    rig.sendKey(button, QEvent::KeyPress, Qt::Key_Space);
    rig.sendKey(button, QEvent::KeyRelease, Qt::Key_Space);
    QTRY_COMPARE(rig.calls("pause"), 1u);
    QVERIFY(rig.laterCall());
    QCOMPARE(rig.dialogs, 0);  // the button was not pressed

    // Arrows act from the page.
    rig.screen->focusElement()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), rig.screen->focusElement());
    rig.backend.clearCalls();
    rig.sendKey(rig.screen->focusElement(), QEvent::KeyPress, Qt::Key_Right, false, Qt::ControlModifier);
    QTRY_COMPARE(rig.calls("seekTo"), 1u);

    rig.env->clock().advanceMSecs(400);
    // Pressed and deliberately not released, which leaves the page with a held Space when the
    // other window takes over.
    rig.sendKey(target, QEvent::KeyPress, Qt::Key_Space);
    QTRY_COMPARE(rig.calls("play"), 1u);
    {
      // The other window becomes active and is destroyed at the end of the block, so the release
      // of the held Space never reaches the page.
      QWidget other;
      other.resize(200, 100);
      other.show();
      other.activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(&other));
    }
    QVERIFY(rig.window.showAndWait());
    target->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), target);
    rig.env->clock().advanceMSecs(400);
    // A new press must count as new. If the page still thought Space was down, it would take this
    // for a repeat and no pause would follow.
    rig.sendKey(target, QEvent::KeyPress, Qt::Key_Space);
    rig.sendKey(target, QEvent::KeyRelease, Qt::Key_Space);
    QTRY_COMPARE(rig.calls("pause"), 1u);

    rig.env->clock().advanceMSecs(400);
    rig.sendKey(target, QEvent::KeyPress, Qt::Key_Space);
    QTRY_COMPARE(rig.calls("play"), 2u);
    // A child of the window and not of the page, so it stays usable while the page is hidden.
    auto* elsewhere = new QPushButton(QStringLiteral("Elsewhere"), &rig.window);
    int clicks = 0;
    connect(elsewhere, &QPushButton::clicked, this, [&clicks] { ++clicks; });
    // The page goes away with Space still down, the second way to miss the release.
    rig.screen->hide();
    elsewhere->show();
    elsewhere->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), elsewhere);
    rig.sendKey(elsewhere, QEvent::KeyPress, Qt::Key_Space);
    rig.sendKey(elsewhere, QEvent::KeyRelease, Qt::Key_Space);
    // A push button clicks when Space is released after having been pressed on it. One click
    // therefore shows that both events got through to it, and the unchanged pause count shows that
    // the hidden page did not act on them.
    QCOMPARE(clicks, 1);
    QCOMPARE(rig.calls("pause"), 1u);
  }

  // The controls' shadowing button: without a microphone it says so; with
  // one, the shadowing panel takes the subtitle overlay's place above the
  // controls (centred, 102 px above the bottom), the button turns into
  // "Exit shadowing practice", and the panel's exit brings the overlay back.
  void shadowingFromTheControls() {
    Rig rig;
    // The page's recorder is made with the page.
    auto microphone = FakeAudioRecorder::install();
    microphone->permission = false;
    // Recordings go into the test's own folder. This setting and the fake recorder are
    // process-wide and are not among the things that the rig's destructor clears, so the test puts
    // them back at its end.
    ShadowingTakes::setTemporaryFolderForTesting(rig.env->tempPath());
    rig.data().addLocalVideo("vid-sh");
    rig.data().addSrt("vid-sh", {{1, 2, "One"}, {4, 5, "Two"}});
    QVERIFY(rig.open(QStringLiteral("vid-sh")));
    QVERIFY(rig.ready());
    // Looked up again at each use instead of being kept, since the controls may be rebuilt between
    // steps.
    auto shadowingButton = [&rig] { return rig.find<QAbstractButton>(QStringLiteral("shadowing_toggle")); };
    QTRY_VERIFY(shadowingButton());
    QTest::mouseClick(shadowingButton(), Qt::LeftButton);
    QTRY_VERIFY(GlassNotification::current());
    QStringList texts;
    for (auto* text : GlassNotification::current()->findChildren<TextView*>()) texts << text->text();
    QVERIFY(texts.contains(QStringLiteral("Microphone permission denied.")));
    QVERIFY(!rig.vm().isShadowing());

    microphone->permission = true;
    QTest::mouseClick(shadowingButton(), Qt::LeftButton);
    QTRY_VERIFY(rig.find<ShadowingOverlay>(QStringLiteral("shadowing_overlay")));
    QTRY_COMPARE(rig.vm().shadowing().phase(), ShadowingPhase::recording);
    // The overlay's phase is checked apart from the view model's: the model changes first and the
    // widget has to follow.
    QTRY_COMPARE(rig.find<ShadowingOverlay>(QStringLiteral("shadowing_overlay"))->phase(),
                 ShadowingPhase::recording);
    // Searched by type, because the object name carries a number that changes with rebuilds.
    QVERIFY(!rig.screen->findChild<SubtitleOverlay*>());
    auto* panel = rig.find<ShadowingOverlay>(QStringLiteral("shadowing_overlay"));
    auto* stack = panel->parentWidget();
    QTRY_VERIFY(panel->isVisible() && panel->height() > 0);
    QCOMPARE(panel->width(), 640);
    // Centred in the stack: with a stack 1280 wide this is (1280 − 640) / 2 = 320.
    QCOMPARE(panel->x(), (stack->width() - 640) / 2);
    QCOMPARE(panel->geometry().bottom() + 1, stack->height() - 102);
    QVERIFY(panel->geometry().top() > 0);
    auto* controls = rig.find(QStringLiteral("video_controls_overlay"));
    // The controls stay on top of the panel.
    QVERIFY(stack->children().indexOf(controls) > stack->children().indexOf(panel));
    QTRY_COMPARE(ModernTooltip::of(shadowingButton())->message(), QStringLiteral("Exit shadowing practice"));

    // Ends the recording through the callback that the overlay is given, without waiting for the
    // line's time to run out; the next check waits for the part of the panel that follows a
    // recording.
    rig.vm().shadowing()._buildShadowingOverlay().onStopEarly();
    QTRY_VERIFY(rig.find(QStringLiteral("shadowing-voice")));
    QTest::mouseClick(rig.find<IconButton>(QStringLiteral("shadowing-exit")), Qt::LeftButton);
    QTRY_VERIFY(!rig.vm().isShadowing());
    QTRY_VERIFY(rig.screen->findChild<SubtitleOverlay*>());
    QVERIFY(!rig.find(QStringLiteral("shadowing_overlay")));

    // The compact panel below 640.
    rig.window.resize(600, 700);
    QTest::mouseClick(shadowingButton(), Qt::LeftButton);
    QTRY_VERIFY(rig.find<ShadowingOverlay>(QStringLiteral("shadowing_overlay")));
    QTRY_COMPARE(rig.vm().shadowing().phase(), ShadowingPhase::recording);
    rig.vm().shadowing()._buildShadowingOverlay().onStopEarly();
    QTRY_VERIFY(rig.find(QStringLiteral("shadowing-header")));
    panel = rig.find<ShadowingOverlay>(QStringLiteral("shadowing_overlay"));
    QVERIFY(panel->isCompact());
    QCOMPARE(panel->x(), 12);
    // At a width of 600 the panel no longer has its fixed 640 but fills the stack except for 12 px
    // on either side, which leaves 576.
    QCOMPARE(panel->width(), 600 - 24);
    FakeAudioRecorder::uninstall();
    ShadowingTakes::setTemporaryFolderForTesting(std::nullopt);
  }

  // With the application's panel in the compact layout: a word chip seeks
  // to its line and opens the word panel half a second later.
  void realVocabularyPanelWordChip() {
    Rig rig(QSize(800, 700));
    installAppVocabularyViews();
    rig.data().addLocalVideo("vid-v");
    rig.data().addLines("vid-v", {{1, 3, "Take it off", "ctx-v1"}, {4, 6, "Look up the word", "ctx-v2"}});
    // Saved before the page opens, so the panel's first load already has one word to show.
    QVERIFY(awaitTask(HighlightService().saveHighlight(QStringLiteral("ctx-v2"), QStringLiteral("Look"), 0))
                .ok());
    QVERIFY(rig.open(QStringLiteral("vid-v")));
    QVERIFY(rig.ready());
    rig.vm().toggleVocabularyPanel();
    VocabularySearchPanel* panel = nullptr;
    QTRY_VERIFY((panel = rig.find<VocabularySearchPanel>(QStringLiteral("vocab_panel_0"))));
    QTRY_COMPARE(panel->model()->items().size(), 1);
    // The list and its first cell are both checked before use, as the cells may come later than
    // the items in the model.
    QTRY_VERIFY(panel->savedTab()->list() && panel->savedTab()->list()->cellAt(0));
    auto* chip = panel->savedTab()->list()->cellAt(0)->findChild<QWidget*>(QStringLiteral("vocab-word-chip"));
    rig.backend.clearCalls();
    QVERIFY(clickWhenShown(chip->parentWidget(), QStringLiteral("vocab-word-chip")));
    // Started after the click, so the measured time can fall a little short of the real delay; the
    // check further down therefore asks for 450 ms and not the full 500.
    QElapsedTimer sinceTap;
    sinceTap.start();
    QTRY_COMPARE(rig.calls("seekTo"), 1u);
    // The start of the second line, 4 seconds, in microseconds. The word was saved on that line
    // and not on the first.
    QCOMPARE(rig.backend.callsNamed(QStringLiteral("seekTo")).front().args.value(0).toLongLong(),
             4'000'000LL);
    WordPanelStandIn* word = nullptr;
    QTRY_VERIFY((word = rig.window.host()->findChild<WordPanelStandIn*>(QStringLiteral("word_panel"))));
    QVERIFY2(sinceTap.elapsed() >= 450, "the word panel waits half a second after the seek");
    // The word panel gets the word in lower case although it was saved as "Look".
    QCOMPARE(word->args().word, QStringLiteral("look"));
    QCOMPARE(word->args().subtitleContextId, QStringLiteral("ctx-v2"));
    LibraryEmbeddedViews::resetForTesting();
  }

  // The real search field takes Space as a blank; another transcript keeps
  // the panel with its tab and search and loads its saved words again.
  void realVocabularyPanelAcrossTranscripts() {
    Rig rig(QSize(1280, 800));
    installAppVocabularyViews();
    rig.data().addLocalVideo("vid-w");
    rig.data().addLines("vid-w", {{1, 3, "Look up the word", "ctx-w1"}});
    QVERIFY(rig.open(QStringLiteral("vid-w")));
    QVERIFY(rig.ready());
    rig.backend.clearCalls();
    rig.vm().toggleVocabularyPanel();
    // Becomes null by itself if the page deletes the panel. A rebuilt panel then shows up as a
    // failed comparison instead of a read through a dangling pointer.
    QPointer<VocabularySearchPanel> panel;
    QTRY_VERIFY((panel = rig.find<VocabularySearchPanel>(QStringLiteral("vocab_panel_0"))));
    QTRY_VERIFY(!panel->model()->isLoading());
    QVERIFY(panel->model()->items().isEmpty());
    QVERIFY(clickWhenShown(panel, QStringLiteral("vocab-tab-search")));
    auto* field = panel->findChild<QLineEdit*>(QStringLiteral("vocab-search-input"));
    field->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), field);
    QTest::keyClicks(field, QStringLiteral("look up"));
    QCOMPARE(field->text(), QStringLiteral("look up"));
    QCOMPARE(rig.calls("play") + rig.calls("pause"), 0u);
    QCOMPARE(panel->model()->results().size(), 1);

    // A second set of lines for the same video becomes the new transcript. It also contains "look
    // up", so the search that is kept still has something to match.
    rig.data().addLines("vid-w", {{2, 4, "Never look up again", "ctx-w2"}});
    QVERIFY(awaitTask(HighlightService().saveHighlight(QStringLiteral("ctx-w2"), QStringLiteral("never"), 0))
                .ok());
    // Takes the place of the rig's own answer, so this dialog is not counted in dialogs. The rig's
    // destructor clears whichever hook is set.
    SubtitleSelectionDialog::setShowForTesting(
        [](QWidget*, Video, bool, bool, HeldIds) { return answerUploaded(); });
    QVERIFY(awaitTask(rig.vm()._replaceSubtitles()).ok());
    QTRY_COMPARE(panel ? panel->model()->lines().value(0).text : QString(),
                 QStringLiteral("Never look up again"));
    // The same object under the same name: the panel was given the new lines and was not rebuilt,
    // which is why its tab and search text survive.
    QCOMPARE(rig.find<VocabularySearchPanel>(QStringLiteral("vocab_panel_0")), panel.data());
    QCOMPARE(panel->model()->selectedTab(), VocabularyTab::search);
    QCOMPARE(field->text(), QStringLiteral("look up"));
    // The list was empty under the first transcript, so the one item can only come from loading
    // the saved words again for the new lines.
    QTRY_COMPARE(panel->model()->items().size(), 1);
    QCOMPARE(panel->model()->items().first().highlightWord, QStringLiteral("never"));
    LibraryEmbeddedViews::resetForTesting();
  }
};

// Supplies main() with a QApplication, which the widgets need. The .moc file has to be included
// below because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestVideoPlayerScreen)
#include "tst_video_player_screen.moc"
