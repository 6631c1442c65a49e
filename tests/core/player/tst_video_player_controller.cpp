// The video-player controller over the fake back end: initialisation and its
// failures, the value's changes and notifications, the operations it passes on.
#include "core/player/player_positions.h"
#include "core/player/video_player_backend.h"
#include "core/player/video_player_controller.h"
#include "support/core/await.h"
#include "support/core/fake_video_backend.h"

#include <QSignalSpy>
#include <QTest>
#include <cmath>
#include <limits>

using namespace std::chrono_literals;

namespace {

// Duration counts microseconds, so this is 2 s. It is the media length that initializedController
// reports, and so the limit that seeks are clamped to and the position a finished video shows.
constexpr Duration kTwoSeconds{2000000};

// Gives a controller whose player already exists and is initialised at 2 s and 64x48. The fake
// must be installed first, since the controller finds its back end through the registry. A failure
// is only logged here, because QVERIFY returns without a value and cannot be used in a function
// that returns one.
std::unique_ptr<VideoPlayerController> initializedController(FakeVideoBackend& backend) {
  backend.initializeOnCreate = std::make_pair(kTwoSeconds, QSizeF(64, 48));
  auto controller = VideoPlayerController::file(QStringLiteral("/tmp/clip.mp4"));
  const auto outcome = awaitTask(controller->initialize());
  if (!outcome.ok()) qWarning() << "initialize failed:" << outcome.errorText();
  // The setting belongs to the fake, not to this controller: left in place, it would also
  // initialise later controllers that a case wants to keep waiting.
  backend.initializeOnCreate.reset();
  // Forgets the calls made while initialising, such as create and setLooping, so that a case can
  // compare the whole call list or index it from 0.
  backend.clearCalls();
  return controller;
}

}  // namespace

// The installed back end, the initialisation time-out and the position interval are static, shared
// by every case in the process. So each case installs its own fake and is fenced by a reset on
// both sides. Events pushed into the fake play the part of the player; the controller's value, its
// changed signal and the fake's call list are what the cases check.
class TestVideoPlayerController : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Qt Test runs this before every data row too, not just once per function.
  void init() {
    VideoPlayerBackend::resetForTesting();
    VideoPlayerController::resetTestSeams();
  }
  // Runs after a failed case as well, so a 200 ms time-out or a one-hour position interval cannot
  // leak into the next one. The case's local controllers are already destroyed by then.
  void cleanup() {
    VideoPlayerBackend::resetForTesting();
    VideoPlayerController::resetTestSeams();
  }

  void registryRefusesNullAndInitsOnceForAllControllers() {
    // The refusal must leave the registry empty, which the next line checks, rather than install a
    // null that a later initialize would use.
    QVERIFY_THROWS_EXCEPTION(ArgumentError, VideoPlayerBackend::install(nullptr));
    QVERIFY(!VideoPlayerBackend::isInstalled());
    auto& backend = FakeVideoBackend::install();
    QVERIFY(VideoPlayerBackend::isInstalled());
    backend.initializeOnCreate = std::make_pair(kTwoSeconds, QSizeF(64, 48));
    auto first = VideoPlayerController::file(QStringLiteral("/tmp/a.mp4"));
    auto second = VideoPlayerController::file(QStringLiteral("/tmp/b.mp4"));
    QVERIFY(awaitTask(first->initialize()).ok());
    QVERIFY(awaitTask(second->initialize()).ok());
    // Two controllers were initialised, yet the back end is set up once, and before any create
    // call.
    QCOMPARE(backend.methodNames().count(QStringLiteral("init")), 1);
    QCOMPARE(backend.methodNames().first(), QStringLiteral("init"));
    QVERIFY(first->textureId() != second->textureId());

    // A new back end (a test's reset) is init-ed again by its first controller.
    // Installing it deletes the first, so its settings are copied before.
    const auto onCreate = backend.initializeOnCreate;
    // From here on `backend` refers to a deleted object. The first two controllers live until the
    // end of the function, so their destructors also run after the back end they were made on is
    // gone.
    auto& next = FakeVideoBackend::install();
    next.initializeOnCreate = onCreate;
    auto third = VideoPlayerController::file(QStringLiteral("/tmp/c.mp4"));
    QVERIFY(awaitTask(third->initialize()).ok());
    QCOMPARE(next.methodNames().count(QStringLiteral("init")), 1);
  }

  // Nothing is installed after the reset in init(). Making the controller still works; the missing
  // back end shows up as the error of initialize, where a caller can handle it.
  void withoutBackendInitializeFailsClearly() {
    auto controller = VideoPlayerController::file(QStringLiteral("/tmp/a.mp4"));
    const auto outcome = awaitTask(controller->initialize());
    QVERIFY(outcome.failed());
    QCOMPARE(outcome.errorText(), QStringLiteral("No video player back end is installed"));
  }

  void fileSourceKeepsOddNamesIntact() {
    auto& backend = FakeVideoBackend::install();
    // Unencoded, '#' would start a fragment, '?' a query and '%' an escape, so each would cut or
    // change the path once it is read as a URL.
    const QString path =
        QStringLiteral("/tmp/dir with space/clip #1 ?x 100% \u00e9t\u00e9 \u043a\u0438\u043d\u043e.mp4");
    auto controller = VideoPlayerController::file(path);
    QCOMPARE(controller->dataSource().sourceType, DataSourceType::file);
    const QString uri = *controller->dataSource().uri;
    // Checks just the ASCII part of the encoding, '%' becoming %25 included; the round trip
    // through QUrl below covers the non-ASCII letters.
    QVERIFY2(uri.startsWith(QStringLiteral("file:///tmp/dir%20with%20space/clip%20%231%20%3Fx%20100%25")),
             qPrintable(uri));
    QCOMPARE(QUrl(uri).toLocalFile(), path);
    QVERIFY(controller->dataSource().httpHeaders.isEmpty());
    // No initialized event is ever pushed, so the outcome is ignored and the wait kept short: all
    // that matters is that create was called with the encoded URI.
    awaitTask(controller->initialize(), 200ms);
    QCOMPARE(backend.callsNamed(QStringLiteral("create")).at(0).args.at(1).toString(), uri);
  }

  void initializedSetsTheValueInOneNotification_data() {
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<double>("aspectRatio");
    QTest::newRow("video") << QSizeF(64, 48) << 64.0 / 48.0;
    // A size of 0x0 would make the ratio 0/0; the value answers 1.0 instead, so a view can still
    // lay itself out.
    QTest::newRow("audio only") << QSizeF(0, 0) << 1.0;
  }
  void initializedSetsTheValueInOneNotification() {
    QFETCH(QSizeF, size);
    QFETCH(double, aspectRatio);
    auto& backend = FakeVideoBackend::install();
    auto controller = VideoPlayerController::file(QStringLiteral("/tmp/a.mp4"));
    QSignalSpy changes(controller.get(), &VideoPlayerController::changed);
    // The outcome is shared with the running task so the test can go on while initialize waits.
    // Awaiting it here would block for good, as the event that ends the wait is pushed further
    // down by the test itself.
    auto pending = std::make_shared<Outcome<void>>();
    test_detail::capture<void>(pending, controller->initialize());
    // The texture id is needed to address the event, so the player must have been created first.
    QTRY_VERIFY(backend.aliveCount() == 1);
    QVERIFY(!pending->finished);
    backend.pushEvent(controller->textureId(), VideoEvent::initialized(Duration{1500000}, size));
    QTRY_VERIFY(pending->finished);
    QVERIFY(pending->ok());
    // Duration, size and isInitialized arrive in a single signal, so no listener sees a video
    // marked ready with its length still missing.
    QCOMPARE(changes.count(), 1);
    const auto& value = controller->value();
    QVERIFY(value.isInitialized);
    QCOMPARE(value.duration, Duration{1500000});
    QCOMPARE(value.size, size);
    QCOMPARE(value.aspectRatio(), aspectRatio);
    QVERIFY(!value.isPlaying);
    // The ready-made view's looping flag (off) reaches the back end once initialised.
    QCOMPARE(backend.callsNamed(QStringLiteral("setLooping")).size(), std::size_t(1));
  }

  void initializationFailures_data() {
    QTest::addColumn<QString>("failure");  // "error", "create", "timeout"
    QTest::addColumn<QString>("expected");
    QTest::newRow("error before initialized") << "error"
                                              << "loading failed: Cannot open file";
    QTest::newRow("create fails") << "create"
                                  << "uri must not be null";
    // The 0.2 in the text is the 200 ms the test sets, so the message follows the configured
    // time-out.
    QTest::newRow("nothing within the time-out") << "timeout"
                                                 << "The video did not start within 0.2 seconds";
  }
  // Whichever way initialisation fails, the same text must reach both the caller, as the task's
  // error, and the listeners, as the value's errorDescription.
  void initializationFailures() {
    QFETCH(QString, failure);
    QFETCH(QString, expected);
    auto& backend = FakeVideoBackend::install();
    // Applies to every row: the "error" row has to push its error within these 200 ms, or it would
    // end with the time-out's text instead.
    VideoPlayerController::setInitializationTimeoutForTesting(200ms);
    // The expected text doubles as the failure the fake raises, which shows that the controller
    // passes it on unchanged.
    if (failure == QStringLiteral("create")) backend.createFailure = expected;
    auto controller = VideoPlayerController::file(QStringLiteral("/tmp/a.mp4"));
    auto pending = std::make_shared<Outcome<void>>();
    test_detail::capture<void>(pending, controller->initialize());
    if (failure == QStringLiteral("error")) {
      QTRY_VERIFY(backend.aliveCount() == 1);
      backend.pushError(controller->textureId(), expected);
    }
    // In the "timeout" row nothing was pushed at all; the controller's own timer has to end the
    // task.
    QTRY_VERIFY(pending->finished);
    QVERIFY(pending->failed());
    QCOMPARE(pending->errorText(), expected);
    QCOMPARE(controller->value().errorDescription.value_or(QString()), expected);
    QVERIFY(!controller->value().isInitialized);
    // A failed controller still disposes, and leaves no player behind.
    QVERIFY(awaitTask(controller->dispose()).ok());
    QCOMPARE(backend.aliveCount(), std::size_t(0));
  }

  void disposeWhileInitializingEndsTheWaitQuietly_data() {
    QTest::addColumn<bool>("duringCreate");
    QTest::newRow("while the player is made") << true;
    QTest::newRow("while waiting for initialized") << false;
  }
  // Disposal is the owner's wish, not a failure, so the waiting initialize must finish without an
  // error in both rows.
  void disposeWhileInitializingEndsTheWaitQuietly() {
    QFETCH(bool, duringCreate);
    auto& backend = FakeVideoBackend::install();
    // Keeps create under way for 100 ms, so that dispose runs while there is no player yet to
    // release.
    if (duringCreate) backend.createDelay = 100ms;
    auto controller = VideoPlayerController::file(QStringLiteral("/tmp/a.mp4"));
    auto pending = std::make_shared<Outcome<void>>();
    test_detail::capture<void>(pending, controller->initialize());
    if (!duringCreate) QTRY_VERIFY(backend.aliveCount() == 1);
    QVERIFY(awaitTask(controller->dispose()).ok());
    QTRY_VERIFY(pending->finished);
    QVERIFY(pending->ok());
    // Polled, because in the first row the player may only come into being after dispose was
    // called, and it must then be released all the same.
    QTRY_COMPARE(backend.aliveCount(), std::size_t(0));
    QVERIFY(backend.callsNamed(QStringLiteral("create")).size() == 1);
  }

  // Covers an owner that simply drops the controller: the destructor has to start the release
  // itself. The count is polled since that release may end after reset() has returned.
  void destroyedWithoutDisposeReleasesThePlayer() {
    auto& backend = FakeVideoBackend::install();
    auto controller = initializedController(backend);
    QCOMPARE(backend.aliveCount(), std::size_t(1));
    controller.reset();
    QTRY_COMPARE(backend.aliveCount(), std::size_t(0));
  }

  void secondInitializedIsIgnoredAndErrorAfterInitStopsPlaying() {
    auto& backend = FakeVideoBackend::install();
    auto controller = initializedController(backend);
    const qint64 id = controller->textureId();
    backend.pushEvent(id, VideoEvent::playingState(true));
    QVERIFY(controller->value().isPlaying);
    // A repeated event with other figures, 9 s and 1920x1080, must not replace the 2 s and 64x48
    // already announced.
    backend.pushEvent(id, VideoEvent::initialized(Duration{9000000}, QSizeF(1920, 1080)));
    QCOMPARE(controller->value().duration, kTwoSeconds);
    QCOMPARE(controller->value().size, QSizeF(64, 48));
    backend.pushError(id, QStringLiteral("decoder broke"));
    QVERIFY(!controller->value().isPlaying);
    QCOMPARE(controller->value().errorDescription.value_or(QString()), QStringLiteral("decoder broke"));
  }

  void completionThenPlayStartsOver() {
    auto& backend = FakeVideoBackend::install();
    auto controller = initializedController(backend);
    const qint64 id = controller->textureId();
    backend.pushEvent(id, VideoEvent::playingState(true));
    // Leaves the value at 1.96 s, 40 ms short of the end, so that the jump to the full length on
    // completion can be seen.
    backend.pushPosition(id, Duration{1960000});
    QSignalSpy changes(controller.get(), &VideoPlayerController::changed);
    std::vector<std::tuple<bool, bool, Duration>> seen;
    // Copies the value inside the signal, so the checks below are about what a listener saw at
    // that moment and not about a later state.
    connect(controller.get(), &VideoPlayerController::changed, this, [&] {
      const auto& v = controller->value();
      seen.emplace_back(v.isPlaying, v.isCompleted, v.position);
    });
    changes.clear();
    backend.pushEvent(id, VideoEvent::completed());
    QTRY_VERIFY(!seen.empty());
    QCOMPARE(std::get<0>(seen.back()), false);
    QCOMPARE(std::get<1>(seen.back()), true);
    // The finished position is the duration itself, not the last reported 1.96 s, so a progress
    // bar ends full.
    QCOMPARE(std::get<2>(seen.back()), kTwoSeconds);
    // A late position report does not pull the finished value back.
    backend.pushPosition(id, Duration{1990000});
    QCOMPARE(controller->value().position, kTwoSeconds);

    QVERIFY(awaitTask(controller->play()).ok());
    // Play on a finished video seeks to 0 first; the order matters, since playing at the end would
    // have nothing left to play.
    QCOMPARE(backend.methodNames(), (QStringList{"seekTo", "play"}));
    QCOMPARE(backend.calls().at(0).args.at(0).toLongLong(), 0);
    QVERIFY(!controller->value().isCompleted);
    QVERIFY(controller->value().isPlaying);
  }

  // An end reported while a seek is in flight and playback runs is where
  // playback was before the seek (libmpv plays on until it lands): the value
  // keeps the seek's target and goes on playing, also once the seek has
  // landed, and play plays from there; also when the back end reports the
  // pause it makes at the end first. A seek to the end may report its own
  // end before it lands, and so may a paused player whose short rest of the
  // media libmpv decoded to its end: those ends stand.
  void endDuringASeek_data() {
    // `target` is in microseconds; `taken` says whether the completed event is believed. It is
    // refused in the two rows that seek back to 0.5 s while playing, and believed for a seek to
    // the end or a paused player.
    QTest::addColumn<qlonglong>("target");
    QTest::addColumn<bool>("playing");
    QTest::addColumn<bool>("pauseFirst");
    QTest::addColumn<bool>("taken");
    QTest::newRow("a seek back while playing") << 500000LL << true << false << false;
    QTest::newRow("a seek back while playing, its pause first") << 500000LL << true << true << false;
    QTest::newRow("a seek to the end") << static_cast<qlonglong>(kTwoSeconds.count()) << true << false << true;
    QTest::newRow("a seek back while paused") << 1800000LL << false << false << true;
  }
  void endDuringASeek() {
    QFETCH(qlonglong, target);
    QFETCH(bool, playing);
    QFETCH(bool, pauseFirst);
    QFETCH(bool, taken);
    auto& backend = FakeVideoBackend::install();
    auto controller = initializedController(backend);
    const qint64 id = controller->textureId();
    backend.pushEvent(id, VideoEvent::playingState(playing));
    backend.pushPosition(id, Duration{1990000});
    // Keeps seekTo unfinished until completeSeeks, which opens the window in which the end is
    // reported.
    backend.holdSeeks = true;
    auto seeking = std::make_shared<Outcome<void>>();
    test_detail::capture<void>(seeking, controller->seekTo(Duration{target}));
    QVERIFY(controller->isSeeking());
    if (pauseFirst) backend.pushEvent(id, VideoEvent::playingState(false));
    backend.pushEvent(id, VideoEvent::completed());
    // Checked here before the seek lands and again afterwards, as the landing must neither revive
    // a refused end nor undo one that was taken.
    QCOMPARE(controller->value().isCompleted, taken);
    QCOMPARE(backend.completeSeeks(id), 1);
    QTRY_VERIFY(seeking->finished);
    QVERIFY(!controller->isSeeking());
    const VideoPlayerValue& value = controller->value();
    QCOMPARE(value.isCompleted, taken);
    // Only the first row is still playing. In the second the pause event was applied although the
    // end after it was refused, so isPlaying is false until play is called.
    QCOMPARE(value.isPlaying, playing && !taken && !pauseFirst);
    QCOMPARE(value.position, taken ? kTwoSeconds : Duration{target});
    backend.holdSeeks = false;
    backend.clearCalls();
    QVERIFY(awaitTask(controller->play()).ok());
    // An end that was taken makes play start over with a seek to 0. After a refused one play is
    // sent alone, so playback goes on from the 0.5 s target.
    QCOMPARE(backend.methodNames(), taken ? QStringList({"seekTo", "play"}) : QStringList({"play"}));
  }

  // The throttle is driven by the interval alone, never by how fast the
  // test runs: a window of an hour holds the whole burst however slowly it
  // arrives.
  void positionTicksAreThrottledAndTheLastOneArrives() {
    auto& backend = FakeVideoBackend::install();
    // With no interval, the first tick cannot be held back, whatever was notified while
    // initialising.
    VideoPlayerController::setPositionIntervalForTesting(0ms);
    auto controller = initializedController(backend);
    const qint64 id = controller->textureId();
    std::vector<Duration> notified;
    connect(controller.get(), &VideoPlayerController::changed, this,
            [&] { notified.push_back(controller->value().position); });
    // A tick past the interval notifies at once.
    backend.pushPosition(id, Duration{10000});
    QCOMPARE(notified.size(), std::size_t(1));
    QCOMPARE(notified.front(), Duration{10000});
    // Within the interval, the rest fold into one pending notification.
    VideoPlayerController::setPositionIntervalForTesting(std::chrono::hours(1));
    // Pushes 19 ticks, from 20 ms to 200 ms. The value follows each at once and ends at 200 ms;
    // only the signal is held back.
    for (int i = 2; i <= 20; ++i) backend.pushPosition(id, Duration{i * 10000});
    QCOMPARE(notified.size(), std::size_t(1));
    QCOMPARE(controller->value().position, Duration{200000});
    // Any other change notifies at once, with the latest position.
    backend.pushEvent(id, VideoEvent::bufferingStart());
    QCOMPARE(notified.size(), std::size_t(2));
    QCOMPARE(notified.back(), Duration{200000});
    QVERIFY(controller->value().isBuffering);
    // A held tick goes out by itself once its interval has passed.
    VideoPlayerController::setPositionIntervalForTesting(100ms);
    // The buffering notification already carried the held position, so the third one can only come
    // from this tick.
    backend.pushPosition(id, Duration{210000});
    QTRY_COMPARE(notified.size(), std::size_t(3));
    QCOMPARE(notified.back(), Duration{210000});
  }

  // Arguments are brought into range before they are passed on: volume 1.7 becomes 1.0, a seek to
  // 5 s becomes 2 s, one to -5 microseconds becomes 0.
  void operationsReachTheBackEnd() {
    auto& backend = FakeVideoBackend::install();
    backend.plainBehaviour = true;
    auto controller = initializedController(backend);
    const qint64 id = controller->textureId();
    QVERIFY(awaitTask(controller->setVolume(1.7)).ok());
    QVERIFY(awaitTask(controller->setVolume(0.5)).ok());
    QVERIFY(awaitTask(controller->seekTo(Duration{5000000})).ok());
    QVERIFY(awaitTask(controller->seekTo(Duration{-5})).ok());
    QVERIFY(awaitTask(controller->setPlaybackSpeed(0.5)).ok());
    QVERIFY(awaitTask(controller->setLooping(false)).ok());
    QVERIFY(awaitTask(controller->play()).ok());
    QVERIFY(awaitTask(controller->pause()).ok());
    // A speed of 0 is refused rather than clamped, and before it gets to the back end: the list
    // below has a single setPlaybackSpeed, the one for 0.5.
    QVERIFY(awaitTask(controller->setPlaybackSpeed(0)).failed());
    QCOMPARE(backend.methodNames(), (QStringList{"setVolume", "setVolume", "seekTo", "seekTo",
                                                 "setPlaybackSpeed", "setLooping", "play", "pause"}));
    const auto& calls = backend.calls();
    QCOMPARE(calls.at(0).args.at(0).toDouble(), 1.0);
    QCOMPARE(calls.at(1).args.at(0).toDouble(), 0.5);
    QCOMPARE(calls.at(2).args.at(0).toLongLong(), kTwoSeconds.count());
    QCOMPARE(calls.at(3).args.at(0).toLongLong(), 0);
    for (const auto& call : calls) QCOMPARE(call.textureId, id);
    QCOMPARE(controller->value().volume, 0.5);
    QCOMPARE(controller->value().playbackSpeed, 0.5);
    QVERIFY(!controller->value().isPlaying);

    // A volume changed inside the player reaches the value.
    backend.pushVolume(id, 0.25);
    QCOMPARE(controller->value().volume, 0.25);

    // After dispose nothing reaches the back end.
    QVERIFY(awaitTask(controller->dispose()).ok());
    backend.clearCalls();
    // Late calls succeed without doing anything, so an interface that is still closing need not
    // check for disposal first.
    QVERIFY(awaitTask(controller->play()).ok());
    QVERIFY(awaitTask(controller->seekTo(Duration{1})).ok());
    QVERIFY(backend.calls().empty());
  }

  // A seek is in flight until the back end says it landed; two at once keep
  // it true until both have, and one change report tells when it ends.
  // Disposal mid-seek ends it too (nothing seeks any more).
  void isSeekingFollowsHeldAndCompletedSeeks() {
    auto& backend = FakeVideoBackend::install();
    auto controller = initializedController(backend);
    backend.holdSeeks = true;
    const qint64 id = controller->textureId();
    QVERIFY(!controller->isSeeking());

    QSignalSpy changes(controller.get(), &VideoPlayerController::changed);
    auto first = std::make_shared<Outcome<void>>();
    auto second = std::make_shared<Outcome<void>>();
    test_detail::capture<void>(first, controller->seekTo(Duration{500000}));
    test_detail::capture<void>(second, controller->seekTo(Duration{900000}));
    QVERIFY(controller->isSeeking());
    // The position shows the newest target at once, before either seek has landed.
    QCOMPARE(controller->value().position, Duration{900000});
    QCOMPARE(backend.heldSeeks(id), 2);
    // Lets the event loop run, to show that a held seek does not finish by itself.
    QTest::qWait(20);
    QVERIFY(!first->finished);
    QVERIFY(controller->isSeeking());

    // Drops the signals sent when the seeks began, so the count below covers their landing alone:
    // two seeks end, one report is sent.
    changes.clear();
    QCOMPARE(backend.completeSeeks(id), 2);
    QTRY_VERIFY(first->finished && second->finished);
    QVERIFY(first->ok() && second->ok());
    QVERIFY(!controller->isSeeking());
    QCOMPARE(changes.count(), 1);

    // Disposal while a seek is held: the seek ends, nothing stays seeking.
    auto third = std::make_shared<Outcome<void>>();
    test_detail::capture<void>(third, controller->seekTo(Duration{100000}));
    QVERIFY(controller->isSeeking());
    QVERIFY(awaitTask(controller->dispose()).ok());
    QVERIFY(!controller->isSeeking());
    QTRY_VERIFY(third->finished);
    QCOMPARE(backend.aliveCount(), std::size_t(0));

    // A controller destroyed while its seek is held is not touched afterwards.
    auto other = initializedController(backend);
    // Kept apart because the controller is gone when the id is checked. Seeks are still held on
    // this fake, so the next one is in flight when its owner is destroyed.
    const qint64 otherId = other->textureId();
    auto fourth = std::make_shared<Outcome<void>>();
    test_detail::capture<void>(fourth, other->seekTo(Duration{100000}));
    other.reset();
    QTRY_VERIFY(fourth->finished);
    QVERIFY(!backend.isAlive(otherId));
  }

  void positionHelpers_data() {
    QTest::addColumn<qlonglong>("micros");
    QTest::addColumn<qlonglong>("seconds");
    QTest::addColumn<qlonglong>("millis");
    QTest::newRow("zero") << 0LL << 0LL << 0LL;
    QTest::newRow("just under a second") << 999999LL << 0LL << 999LL;
    QTest::newRow("fraction dropped") << 12345678LL << 12LL << 12345LL;
    // Division truncates: -1500 microseconds is -1 ms, where rounding down would give -2.
    QTest::newRow("negative toward zero") << -1500LL << 0LL << -1LL;
  }
  void positionHelpers() {
    QFETCH(qlonglong, micros);
    QFETCH(qlonglong, seconds);
    QFETCH(qlonglong, millis);
    QCOMPARE(wholeSeconds(Duration{micros}), seconds);
    QCOMPARE(wholeMilliseconds(Duration{micros}), millis);
  }

  // These conversions round where the whole-unit helpers truncate: 12.3456 s is 12345.6 ms and
  // gives 12346. A NaN becomes 0, as it has no integer value to convert to.
  void secondsConversions() {
    QCOMPARE(millisecondsFromSeconds(12.3456), 12346);
    QCOMPARE(millisecondsFromSeconds(0.0005), 1);    // half away from zero
    QCOMPARE(millisecondsFromSeconds(-0.0005), -1);  // half away from zero
    QCOMPARE(microsecondsFromMpvSeconds(1.5), Duration{1500000});
    QCOMPARE(microsecondsFromMpvSeconds(2.0000004), Duration{2000000});
    QCOMPARE(microsecondsFromMpvSeconds(std::nan("")), Duration{0});
  }

  // A time from outside (a link, a transcript, a card) as a position: to
  // the nearest millisecond within the media, however large; none for NaN.
  void outsideSeconds_data() {
    QTest::addColumn<double>("seconds");
    QTest::addColumn<qlonglong>("lengthMicros");   // 0: not known yet
    QTest::addColumn<qlonglong>("expectedMicros");  // -1: none
    constexpr qlonglong kMinute = 60'000'000;
    // With the length unknown there is no end to clamp to, so this many microseconds is the
    // ceiling instead.
    constexpr qlonglong kClock = qlonglong{1} << 62;  // half the clock's range
    const double largest = std::numeric_limits<double>::max();
    QTest::newRow("inside") << 12.3456 << kMinute << 12'346'000LL;
    QTest::newRow("half a millisecond up") << 0.0005 << kMinute << 1'000LL;
    QTest::newRow("the end") << 60.0 << kMinute << kMinute;
    // 59999.6 ms rounds to 60000, exactly the end, so rounding does not carry the position outside
    // the media.
    QTest::newRow("under the end, rounded past it") << 59.9996 << kMinute << kMinute;
    // 1e13 s still fits 64 bits as milliseconds (1e16) but not as microseconds (1e19); the next
    // row does not fit even as milliseconds. The limit has to be applied before the number is made
    // an integer.
    QTest::newRow("1e13 s") << 1e13 << kMinute << kMinute;
    QTest::newRow("1e16 s") << 1e16 << kMinute << kMinute;
    QTest::newRow("largest double") << largest << kMinute << kMinute;
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity() << kMinute << kMinute;
    QTest::newRow("negative") << -5.0 << kMinute << 0LL;
    QTest::newRow("lowest double") << std::numeric_limits<double>::lowest() << kMinute << 0LL;
    QTest::newRow("NaN") << std::nan("") << kMinute << -1LL;
    QTest::newRow("length unknown, inside") << 12.3456 << 0LL << 12'346'000LL;
    QTest::newRow("length unknown, 1e16 s") << 1e16 << 0LL << kClock;
    QTest::newRow("length unknown, largest double") << largest << 0LL << kClock;
  }
  void outsideSeconds() {
    QFETCH(double, seconds);
    QFETCH(qlonglong, lengthMicros);
    QFETCH(qlonglong, expectedMicros);
    const std::optional<Duration> position = positionFromSeconds(seconds, Duration{lengthMicros});
    // -1 can stand for "no position" because negative times are clamped to 0, so no expected
    // position is below zero.
    if (expectedMicros < 0) {
      QVERIFY(!position);
    } else {
      QCOMPARE(position, std::optional<Duration>(Duration{expectedMicros}));
    }
  }
};

QTEST_GUILESS_MAIN(TestVideoPlayerController)
#include "tst_video_player_controller.moc"
