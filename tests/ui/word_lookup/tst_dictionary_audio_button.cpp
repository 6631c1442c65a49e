// The pronunciation button over the fake playback back end: what a press
// does in each state (open as a sound-only source, pause, play again from
// the start after the end), what the user sees (spinner, pause icon, the
// error notification), links that are never handed to the player, and a
// button removed while its sound opens.

#include "core/player/video_player_backend.h"
#include "core/player/video_player_controller.h"
#include "dev_service.h"
#include "media/libmpv_player.h"
#include "media/mpv_video_player.h"
#include "support/core/fake_video_backend.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/kit/glass_notification.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/text_view.h"
#include "ui/word_lookup/dictionary_audio_button.h"
#include "ui/word_lookup/dictionary_audio_model.h"

#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

using namespace std::chrono_literals;

namespace {

const QString kFailure = QStringLiteral("Could not play pronunciation audio");

// Has three outcomes: empty without a notification, the failure text when it is among the labels,
// and a marker for any other notification. A test that expects silence thus fails on an unexpected
// message too.
QString toastText() {
  QWidget* toast = GlassNotification::current();
  if (!toast) return QString();
  for (const TextView* text : toast->findChildren<TextView*>()) {
    if (text->text() == kFailure) return text->text();
  }
  return QStringLiteral("(other toast)");
}

// Installs the fake back end before the window is built, as the reference is the first member. On
// the way out the destructor body resets the back end first, and the window with its button is
// destroyed after that, so the button has to cope with a back end that is already gone.
struct Rig {
  Rig() : backend(FakeVideoBackend::install()) {
    backend.plainBehaviour = true;
    // A created player reports at once that it is ready, with a length of one second and an empty
    // picture size, as fits a source without a picture.
    backend.initializeOnCreate = std::make_pair(Duration(1s), QSizeF(0, 0));
    window.resize(600, 400);
  }
  ~Rig() { VideoPlayerBackend::resetForTesting(); }

  // The page belongs to the window and the button to the page. The QPointer notices when a test
  // deletes the button itself, so press() must not be used after that.
  DictionaryAudioButton* show(const QString& url, std::optional<QString> ipa = QStringLiteral("/ɪs/")) {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    button = new DictionaryAudioButton(url, ipa);
    column->addWidget(button, 0, Qt::AlignCenter);
    window.setPage(page);
    window.showAndWait();
    return button;
  }
  void press() { QTest::mouseClick(button->button(), Qt::LeftButton); }

  FakeVideoBackend& backend;
  KitWindow window{QSize(600, 400)};
  QPointer<DictionaryAudioButton> button;
};

}  // namespace

// Most tests build their own Rig and drive the button through real clicks, then read three places:
// the model's state, the widgets, and the calls recorded by the fake. libmpvAgainstTheService()
// does without the Rig and runs the same button on the real player.
class DictionaryAudioButtonTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { applyKitTheme(); }

  void pressesAndReports() {
    Rig rig;
    auto* button = rig.show(QStringLiteral("http://127.0.0.1:1/media/pronunciation/ice.wav"));
    QCOMPARE(button->button()->tooltipText(), QStringLiteral("Play: /ɪs/"));
    QCOMPARE(button->button()->iconName(), QStringLiteral("filled/volume_up"));
    // The player is made by the first press, not by showing the button.
    QVERIFY(!button->model()->player());

    // The opening is held back for 100 ms so that the checks right after the click see it still
    // under way.
    rig.backend.createDelay = 100ms;
    rig.press();
    // Opening: the spinner, not pressable.
    QVERIFY(button->model()->isLoading());
    QVERIFY(button->spinner()->isVisible());
    QVERIFY(!button->button()->isVisible());
    QTRY_VERIFY(button->model()->isPlaying());
    QVERIFY(button->model()->isLoaded());
    QCOMPARE(button->button()->iconName(), QStringLiteral("filled/pause"));
    // Names the player inside the fake; the end of the sound is reported to this id further down.
    const qint64 id = rig.backend.lastTextureId();
    const auto source = rig.backend.sourceOf(id);
    QVERIFY(source && source->audioOnly);
    QCOMPARE(source->sourceType, DataSourceType::network);
    // The link is opened without extra request headers.
    QVERIFY(source->httpHeaders.isEmpty());

    // Playing: a press pauses.
    rig.press();
    QTRY_VERIFY(!button->model()->isPlaying());
    QCOMPARE(button->button()->iconName(), QStringLiteral("filled/volume_up"));
    QCOMPARE(rig.backend.callsNamed(QStringLiteral("pause")).size(), std::size_t(1));

    // After the end a press plays again from the start, same player.
    rig.press();
    QTRY_VERIFY(button->model()->isPlaying());
    // The test itself reports the end of the sound here. The recorded calls are then cleared, so
    // the counts below belong to the last press alone: one seekTo and no new create.
    rig.backend.pushEvent(id, VideoEvent::completed());
    QTRY_VERIFY(!button->model()->isPlaying());
    rig.backend.clearCalls();
    rig.press();
    QTRY_VERIFY(button->model()->isPlaying());
    QCOMPARE(rig.backend.methodNames().filter(QStringLiteral("seekTo")).size(), 1);
    QVERIFY(rig.backend.callsNamed(QStringLiteral("create")).empty());
    QVERIFY(toastText().isEmpty());
  }

  void failingOpenShowsTheNotificationAndAllowsAnotherTry() {
    Rig rig;
    auto* button = rig.show(QStringLiteral("https://127.0.0.1:1/missing.mp3"), std::nullopt);
    QCOMPARE(button->button()->tooltipText(), QStringLiteral("Play pronunciation"));
    rig.backend.createFailure = QStringLiteral("404");
    rig.press();
    QTRY_COMPARE(toastText(), kFailure);
    // After the failure the model is back in its idle state and the button is visible again, which
    // is what lets the second press start over.
    QVERIFY(!button->model()->isLoading() && !button->model()->isPlaying() && !button->model()->isLoaded());
    QVERIFY(button->button()->isVisible());
    rig.backend.createFailure.reset();
    rig.press();
    QTRY_VERIFY(button->model()->isPlaying());
    // One create for the failed try and one for the good one: a failed player is not used again.
    QCOMPARE(rig.backend.callsNamed(QStringLiteral("create")).size(), std::size_t(2));
  }

  // The first four rows lack an http or https scheme, and the last has the scheme but no host. mpv
  // can open local paths and lavfi sources by itself, so the refusal has to come before the
  // player.
  void onlyWebLinksReachThePlayer_data() {
    QTest::addColumn<QString>("url");
    QTest::newRow("file") << "file:///etc/hostname";
    QTest::newRow("pseudo-protocol") << "lavfi://sine";
    QTest::newRow("bare path") << "/etc/hostname";
    QTest::newRow("relative") << "media/x.mp3";
    QTest::newRow("empty host") << "http:///x.mp3";
  }

  void onlyWebLinksReachThePlayer() {
    QFETCH(QString, url);
    Rig rig;
    auto* button = rig.show(url);
    rig.press();
    QTRY_COMPARE(toastText(), kFailure);
    // The user sees the same message as after a failed download, but the back end was not asked to
    // create anything.
    QVERIFY(rig.backend.callsNamed(QStringLiteral("create")).empty());
    QVERIFY(!button->model()->isLoading());
  }

  void removedWhileOpening() {
    Rig rig;
    rig.show(QStringLiteral("http://127.0.0.1:1/slow.wav"));
    rig.backend.createDelay = 150ms;
    rig.press();
    // The create call is recorded when it begins, while its 150 ms delay still runs, so the button
    // is deleted in the middle of the opening.
    QTRY_COMPARE(rig.backend.callsNamed(QStringLiteral("create")).size(), std::size_t(1));
    delete rig.button.data();
    // The open ends after the removal: its player goes at once, nothing shows.
    QTRY_VERIFY(rig.backend.lastTextureId() >= 1);
    QTRY_COMPARE(rig.backend.aliveCount(), std::size_t(0));
    QVERIFY(toastText().isEmpty());
  }

  void removalDisposesThePlayer() {
    Rig rig;
    rig.show(QStringLiteral("http://127.0.0.1:1/a.wav"));
    rig.press();
    QTRY_VERIFY(rig.button->model()->isPlaying());
    // Makes sure that there is a player to dispose of; otherwise the zero after the deletion would
    // prove nothing.
    QCOMPARE(rig.backend.aliveCount(), std::size_t(1));
    delete rig.button.data();
    QTRY_COMPARE(rig.backend.aliveCount(), std::size_t(0));
  }

  // The real player against the development service's pronunciation audio.
  void libmpvAgainstTheService_data() {
    QTest::addColumn<int>("status");  // of the fault; 0: none
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("plays");
    QTest::newRow("plays") << 0 << "" << true;
    QTest::newRow("404") << 404 << "{\"detail\":\"Not Found\"}" << false;
    QTest::newRow("an HTML page") << 200 << "<!doctype html><html><body>Sign in</body></html>" << false;
  }
  void libmpvAgainstTheService() {
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(bool, plays);
    TestEnv env(true, false);
    MpvVideoPlayer::initializeEngine();
    MpvVideoPlayer::registerWith(LibmpvPlayer::factory(LibmpvConfig{QStringLiteral("null"), QStringLiteral("null")}));
    if (status) {
      env.service().addFault(dev::Fault{.method = "GET", .pathRegex = "/media/pronunciation/.*", .status = status,
                                        .body = body.toStdString(),
                                        .contentType = status == 200 ? "text/html" : "application/json"});
    }
    // A slow answer shows the spinner meanwhile.
    env.service().addFault(dev::Fault{.pathRegex = "/media/pronunciation/.*", .status = 0, .delayMs = 150, .times = 1});
    KitWindow window{QSize(600, 400)};
    auto* button = new DictionaryAudioButton(
        QString::fromStdString(env.service().baseUrl()) + QStringLiteral("/media/pronunciation/tomato.wav"),
        QStringLiteral("/təˈmɑː.təʊ/"));
    window.setPage(button);
    QVERIFY(window.showAndWait());
    QTest::mouseClick(button->button(), Qt::LeftButton);
    QVERIFY(button->spinner()->isVisible());
    if (plays) {
      // The tone is short: it may have ended by the time the open is done.
      QTRY_VERIFY_WITH_TIMEOUT(button->model()->isLoaded(), 10000);
      QTRY_VERIFY_WITH_TIMEOUT(!button->model()->isPlaying(), 10000);
      QVERIFY(!button->spinner()->isVisible());
      QCOMPARE(button->button()->iconName(), QStringLiteral("filled/volume_up"));
      // Tells a sound that ran to its end from one that was merely paused, as both have
      // isPlaying() false.
      QVERIFY(button->model()->player()->value().isCompleted);
      // Pressed again it plays from the start, the same player.
      VideoPlayerController* player = button->model()->player();
      QTest::mouseClick(button->button(), Qt::LeftButton);
      // The flag is still set from the first run. Waiting for it to clear first keeps the next
      // wait from passing on that old end.
      QTRY_VERIFY_WITH_TIMEOUT(!player->value().isCompleted, 10000);
      QTRY_VERIFY_WITH_TIMEOUT(player->value().isCompleted, 10000);
      QCOMPARE(button->model()->player(), player);
      QVERIFY(toastText().isEmpty());
    } else {
      QTRY_COMPARE_WITH_TIMEOUT(toastText(), kFailure, 10000);
      QVERIFY(!button->model()->isLoaded());
    }
    // The button goes first so that its player is given up before the back end is reset. The count
    // of libmpv handles is polled, since the last one may be released a little later.
    delete button;
    VideoPlayerBackend::resetForTesting();
    QTRY_COMPARE(LibmpvPlayer::liveHandleCount(), 0);
  }

  void noEngineLeavesThePressDoingNothing() {
    Rig rig;
    rig.show(QStringLiteral("http://127.0.0.1:1/a.wav"));
    // Takes the back end away after the button is shown. rig.backend is not touched from here on,
    // and the Rig's destructor resets a second time.
    VideoPlayerBackend::resetForTesting();
    rig.press();
    QVERIFY(!rig.button->model()->isLoading());
    QVERIFY(!rig.button->model()->player());
    QVERIFY(toastText().isEmpty());
  }
};

QTEST_MAIN(DictionaryAudioButtonTest)
#include "tst_dictionary_audio_button.moc"
