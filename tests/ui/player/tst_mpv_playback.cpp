// Real libmpv, headless (no picture, no sound): the media fixtures through
// the controller and the libmpv back end, the options the player runs with,
// completion and restart, a seek to the end then play, an end from before a
// seek back, an end read in one batch with the landing before it, and
// players that come and go.
#include "core/player/player_positions.h"
#include "core/player/video_player_backend.h"
#include "core/player/video_player_controller.h"
#include "media/libmpv_player.h"
#include "media/mpv_video_player.h"
#include "support/core/await.h"
#include "support/core/log_capture.h"
#include "support/core/media_fixtures.h"
#include "support/core/test_env.h"

#include "dev_service.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QMetaObject>
#include <QTest>
#include <QThread>

#include <optional>

using namespace std::chrono_literals;

namespace {

LibmpvPlayer* nativePlayer(const VideoPlayerController& controller) {
  auto* backend = dynamic_cast<MpvVideoPlayer*>(&VideoPlayerBackend::instance());
  return backend ? dynamic_cast<LibmpvPlayer*>(backend->playerFor(controller.textureId())) : nullptr;
}

}  // namespace

class TestMpvPlayback : public QObject {
  Q_OBJECT

  MpvVideoPlayer* m_backend = nullptr;

 private Q_SLOTS:
  void initTestCase() {
    if (!MediaFixtures::get().available()) QSKIP(qPrintable(MediaFixtures::get().error()));
    MpvVideoPlayer::initializeEngine();
  }
  void init() {
    m_backend = &MpvVideoPlayer::registerWith(
        LibmpvPlayer::factory(LibmpvConfig{QStringLiteral("null"), QStringLiteral("null")}));
    VideoPlayerController::resetTestSeams();
  }
  void cleanup() {
    VideoPlayerBackend::resetForTesting();
    QTRY_COMPARE(LibmpvPlayer::liveHandleCount(), 0);
  }

  void mediaOutcomes_data() {
    const auto& media = MediaFixtures::get();
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSizeF>("size");         // invalid: initialisation fails
    QTest::addColumn<qlonglong>("duration");  // microseconds
    QTest::addColumn<QString>("errorStart");
    QTest::newRow("colour clip") << media.colourClip() << QSizeF(64, 48) << 2000000LL << "";
    QTest::newRow("WAV") << media.toneWav() << QSizeF(0, 0) << 1500000LL << "";
    QTest::newRow("video without audio") << media.silentClip() << QSizeF(64, 48) << 2000000LL << "";
    QTest::newRow("odd name") << media.oddNameClip() << QSizeF(64, 48) << 2000000LL << "";
    QTest::newRow("subtitles only") << media.subtitlesOnlyMkv() << QSizeF() << 0LL << "";
    QTest::newRow("missing") << media.folder() + "/missing.mp4" << QSizeF() << 0LL << "loading failed: ";
    QTest::newRow("truncated") << media.truncatedClip() << QSizeF() << 0LL << "";
    QTest::newRow("text named .mp4") << media.textAsVideo() << QSizeF() << 0LL << "";
  }
  void mediaOutcomes() {
    QFETCH(QString, path);
    QFETCH(QSizeF, size);
    QFETCH(qlonglong, duration);
    QFETCH(QString, errorStart);
    VideoPlayerController::setInitializationTimeoutForTesting(10s);
    auto controller = VideoPlayerController::file(path);
    const auto outcome = awaitTask(controller->initialize(), 15s);
    QVERIFY(outcome.finished);
    if (size.isValid()) {
      QVERIFY2(outcome.ok(), qPrintable(outcome.errorText()));
      QCOMPARE(controller->value().size, size);
      QVERIFY2(std::abs(controller->value().duration.count() - duration) < 100000,
               qPrintable(QString::number(controller->value().duration.count())));
    } else {
      QVERIFY(outcome.failed());
      qInfo() << "failure text:" << outcome.errorText();
      QVERIFY(!outcome.errorText().isEmpty());
      QVERIFY(!outcome.errorText().contains(QStringLiteral("did not start")));
      if (!errorStart.isEmpty())
        QVERIFY2(outcome.errorText().startsWith(errorStart), qPrintable(outcome.errorText()));
    }
    QVERIFY(awaitTask(controller->dispose()).ok());
    QCOMPARE(m_backend->mapSizes(), (std::array<std::size_t, 5>{0, 0, 0, 0, 0}));
  }

  void optionsAndVolumeReadBack() {
    auto controller = VideoPlayerController::file(MediaFixtures::get().colourClip());
    QVERIFY(awaitTask(controller->initialize()).ok());
    auto* player = nativePlayer(*controller);
    QVERIFY(player);
    QVERIFY(awaitTask(controller->setVolume(0.5)).ok());
    QCOMPARE(player->propertyText("volume").toDouble(), 50.0);
    const QStringList off{"sid", "secondary-sid", "sub-auto"};
    for (const auto& name : off) QCOMPARE(player->propertyText(name), QStringLiteral("no"));
    const QList<std::pair<QString, QString>> hardening = {
        {"options/config", "no"},
        {"options/load-scripts", "no"},
        {"options/ytdl", "no"},
        {"options/input-default-bindings", "no"},
        {"options/input-vo-keyboard", "no"},
        {"options/osd-level", "0"},
        {"options/terminal", "no"},
        {"options/osc", "no"},
        {"options/load-stats-overlay", "no"},
        {"options/load-osd-console", "no"},
        {"options/load-auto-profiles", "no"},
        {"options/tls-verify", "yes"},
        {"options/access-references", "no"},
        {"options/demuxer-lavf-o", "protocol_whitelist="},
        {"keep-open", "yes"},
        {"loop-file", "no"},
        {"loop-playlist", "no"},
    };
    for (const auto& [name, expected] : hardening) QCOMPARE(player->propertyText(name), expected);

    // A volume changed inside the player reaches the controller's value.
    QVERIFY(awaitTask(player->setProperty(QStringLiteral("volume"), QStringLiteral("30"))).ok());
    QTRY_COMPARE(controller->value().volume, 0.3);
    QVERIFY(awaitTask(controller->dispose()).ok());
  }

  void playRightAfterCreateGivesInitializedThenPlaying() {
    DataSource source;
    source.uri = QUrl::fromLocalFile(MediaFixtures::get().colourClip()).toString(QUrl::FullyEncoded);
    const auto created = awaitTask(m_backend->create(source));
    QVERIFY(created.ok());
    const qint64 id = created.get();
    QVERIFY(awaitTask(m_backend->play(id)).ok());
    QStringList seen;
    auto stream = m_backend->videoEventsFor(id);
    VideoEventStream::Listener listener;
    listener.onEvent = [&seen](const VideoEvent& event) {
      if (event.eventType == VideoEventType::initialized ||
          event.eventType == VideoEventType::isPlayingStateUpdate) {
        seen << videoEventTypeName(event.eventType) + (event.eventType == VideoEventType::isPlayingStateUpdate
                                                           ? (event.isPlaying ? "=1" : "=0")
                                                           : "");
      }
    };
    stream->listen(listener);
    QTRY_VERIFY(seen.contains(QStringLiteral("isPlayingStateUpdate=1")));
    QCOMPARE(seen.first(), QStringLiteral("initialized"));
    stream->cancel();
    QVERIFY(awaitTask(m_backend->dispose(id)).ok());
  }

  void completionHoldsTheEndAndPlayStartsOver() {
    auto controller = VideoPlayerController::file(MediaFixtures::get().colourClip());
    QVERIFY(awaitTask(controller->initialize()).ok());
    QVERIFY(awaitTask(controller->setPlaybackSpeed(4.0)).ok());
    QVERIFY(awaitTask(controller->play()).ok());
    QTRY_VERIFY_WITH_TIMEOUT(controller->value().isCompleted, 10000);
    QVERIFY(!controller->value().isPlaying);
    QCOMPARE(controller->value().position, controller->value().duration);
    QVERIFY(awaitTask(controller->setPlaybackSpeed(1.0)).ok());
    QVERIFY(awaitTask(controller->play()).ok());
    QVERIFY(!controller->value().isCompleted);
    QTRY_VERIFY(controller->value().isPlaying);
    QVERIFY2(controller->value().position < Duration{1000000},
             qPrintable(QString::number(controller->value().position.count())));
    QVERIFY(awaitTask(controller->dispose()).ok());
  }

  // A clip of a line past the media's end seeks to the end and plays at
  // once; play at the end starts over. The video plays once from its start,
  // and the one end reported is the end of that play: none comes from the
  // seek to the end while the seek to the start is in flight.
  void aSeekToTheEndThenPlayPlaysTheVideoOnce() {
    auto controller = VideoPlayerController::file(MediaFixtures::get().colourClip());
    QVERIFY(awaitTask(controller->initialize()).ok());
    QVERIFY(awaitTask(controller->setPlaybackSpeed(4.0)).ok());
    const Duration length = controller->value().duration;
    int ends = 0;
    bool wasCompleted = false;
    std::optional<Duration> firstPlayed;
    connect(controller.get(), &VideoPlayerController::changed, this, [&] {
      const VideoPlayerValue& value = controller->value();
      if (value.isCompleted && !wasCompleted) ++ends;
      wasCompleted = value.isCompleted;
      if (!firstPlayed && !controller->isSeeking() && value.isPlaying) firstPlayed = value.position;
    });
    auto seeking = std::make_shared<Outcome<void>>();
    auto playing = std::make_shared<Outcome<void>>();
    test_detail::capture<void>(seeking, controller->seekTo(length));
    test_detail::capture<void>(playing, controller->play());
    QTRY_VERIFY_WITH_TIMEOUT(seeking->finished && playing->finished, 5000);
    QVERIFY(seeking->ok() && playing->ok());
    QTRY_VERIFY_WITH_TIMEOUT(controller->value().isCompleted, 10000);
    QVERIFY(firstPlayed);
    QVERIFY2(*firstPlayed < Duration{1000000}, qPrintable(QString::number(firstPlayed->count())));
    QCOMPARE(ends, 1);
    QVERIFY(!controller->value().isPlaying);
    QCOMPARE(controller->value().position, length);
    disconnect(controller.get(), nullptr, this, nullptr);
    QVERIFY(awaitTask(controller->dispose()).ok());
  }

  // Playback reaches the media's end while the thread is busy, and a seek
  // back and play are asked for before the reports of that end (the pause
  // libmpv makes there and the end itself, in whichever order it sends
  // them) are read: they are from before the seek. Once the seek lands the
  // player is not at its end, and it plays on to an end of its own. The
  // reports are read right after the seek is asked for, as a busy machine
  // does; when libmpv has taken the seek up first it reports no end at all,
  // so the round is played several times.
  void anEndFromBeforeASeekBackEndsNothing() {
    auto controller = VideoPlayerController::file(MediaFixtures::get().silentClip());
    QVERIFY(awaitTask(controller->initialize()).ok());
    auto* player = nativePlayer(*controller);
    QVERIFY(player);
    const Duration length = controller->value().duration;
    const Duration back = length - Duration{500000};
    std::optional<VideoPlayerValue> landed;
    connect(controller.get(), &VideoPlayerController::changed, this, [&] {
      if (!landed && !controller->isSeeking()) landed = controller->value();
    });
    for (int round = 0; round < 8; ++round) {
      QVERIFY(awaitTask(controller->seekTo(length - Duration{150000}), 5s).ok());
      QVERIFY(awaitTask(controller->play()).ok());
      // Busy until libmpv itself stands at the end; nothing it reports is
      // read meanwhile.
      QDeadlineTimer limit(10s);
      while (player->propertyText(QStringLiteral("eof-reached")) != QLatin1String("yes") && !limit.hasExpired()) {
        QThread::yieldCurrentThread();
      }
      QCOMPARE(player->propertyText(QStringLiteral("eof-reached")), QStringLiteral("yes"));
      QVERIFY(!controller->value().isCompleted);
      landed.reset();
      auto seeking = std::make_shared<Outcome<void>>();
      auto playing = std::make_shared<Outcome<void>>();
      test_detail::capture<void>(seeking, controller->seekTo(back));
      QVERIFY(QMetaObject::invokeMethod(player, "drainEvents", Qt::DirectConnection));
      test_detail::capture<void>(playing, controller->play());
      QTRY_VERIFY_WITH_TIMEOUT(seeking->finished && playing->finished, 5000);
      QVERIFY(seeking->ok() && playing->ok());
      QVERIFY(landed);
      QVERIFY2(!landed->isCompleted, qPrintable(QString::number(round)));
      QCOMPARE(landed->position, back);
      QTRY_VERIFY_WITH_TIMEOUT(controller->value().position > back, 5000);
      QVERIFY(controller->value().isPlaying);
    }
    QTRY_VERIFY_WITH_TIMEOUT(controller->value().isCompleted, 10000);
    disconnect(controller.get(), nullptr, this, nullptr);
    QVERIFY(awaitTask(controller->dispose()).ok());
  }

  // A seek near the end lands and playback reaches the end while the thread
  // is busy, so the core's reports of the landing and of the end are read
  // in one batch: the end comes after the landing and ends playback, and
  // the core reports it only once. "media" is "silent" or "sound", "before"
  // how far before the end the seek goes (microseconds), "playing" whether
  // playback runs when the seek is asked for (else play follows it at once).
  void anEndAfterTheLandingEndsPlayback_data() {
    QTest::addColumn<QString>("media");
    QTest::addColumn<qlonglong>("before");
    QTest::addColumn<bool>("playing");
    QTest::newRow("a seek while playing") << "silent" << 300'000LL << true;
    QTest::newRow("a seek and play from a pause") << "silent" << 300'000LL << false;
    // libmpv reports the landing and the end at once after it.
    QTest::newRow("a seek to 30 ms before the end, with sound") << "sound" << 30'000LL << false;
  }
  void anEndAfterTheLandingEndsPlayback() {
    QFETCH(QString, media);
    QFETCH(qlonglong, before);
    QFETCH(bool, playing);
    const auto& fixtures = MediaFixtures::get();
    auto controller = VideoPlayerController::file(media == "silent" ? fixtures.silentClip() : fixtures.colourClip());
    QVERIFY(awaitTask(controller->initialize()).ok());
    auto* player = nativePlayer(*controller);
    QVERIFY(player);
    const Duration length = controller->value().duration;
    if (playing) {
      QVERIFY(awaitTask(controller->play()).ok());
      QTRY_VERIFY(controller->value().position > Duration{0});
    }
    auto seeking = std::make_shared<Outcome<void>>();
    auto played = std::make_shared<Outcome<void>>();
    test_detail::capture<void>(seeking, controller->seekTo(length - Duration{before}));
    if (!playing) test_detail::capture<void>(played, controller->play());
    // Busy until libmpv itself stands at the end; nothing it reports is
    // read meanwhile.
    QDeadlineTimer limit(10s);
    while (player->propertyText(QStringLiteral("eof-reached")) != QLatin1String("yes") && !limit.hasExpired()) {
      QThread::yieldCurrentThread();
    }
    QCOMPARE(player->propertyText(QStringLiteral("eof-reached")), QStringLiteral("yes"));
    QVERIFY(controller->isSeeking());
    QTRY_VERIFY_WITH_TIMEOUT(seeking->finished, 5000);
    QVERIFY(seeking->ok());
    QTRY_VERIFY_WITH_TIMEOUT(controller->value().isCompleted, 5000);
    QVERIFY(!controller->value().isPlaying);
    QCOMPARE(controller->value().position, length);
    QVERIFY(awaitTask(controller->dispose()).ok());
  }

  void soundOnlyPlayersPlayToTheEnd_data() {
    QTest::addColumn<bool>("overHttp");
    QTest::newRow("pronunciation WAV over http") << true;
    QTest::newRow("video file") << false;
  }
  void soundOnlyPlayersPlayToTheEnd() {
    QFETCH(bool, overHttp);
    TestEnv env(true, false);
    std::unique_ptr<VideoPlayerController> controller;
    if (overHttp) {
      controller = VideoPlayerController::audio(QUrl(QString::fromStdString(env.service().baseUrl()) +
                                                     QStringLiteral("/media/pronunciation/tomato.wav")));
    } else {
      DataSource source;
      source.sourceType = DataSourceType::file;
      source.uri = QUrl::fromLocalFile(MediaFixtures::get().colourClip()).toString();
      source.audioOnly = true;
      controller = std::make_unique<VideoPlayerController>(source);
    }
    QVERIFY(awaitTask(controller->initialize()).ok());
    QCOMPARE(controller->value().size, QSizeF(0, 0));
    QVERIFY(controller->value().duration > Duration{0});
    QVERIFY(m_backend->buildView(controller->textureId()).isNull());
    QVERIFY(awaitTask(controller->play()).ok());
    QTRY_VERIFY_WITH_TIMEOUT(controller->value().isCompleted, 10000);
    QVERIFY(awaitTask(controller->dispose()).ok());
  }

  // A seek completes only once playback restarted at the target, both on a
  // paused and on a playing video; a seek libmpv refuses (nothing loaded)
  // and one cut short by disposal end at once instead of waiting.
  void seekCompletesOnceItLanded() {
    auto controller = VideoPlayerController::file(MediaFixtures::get().colourClip());
    QVERIFY(awaitTask(controller->initialize()).ok());
    auto* player = nativePlayer(*controller);
    QVERIFY(player);
    for (const bool playing : {false, true}) {
      if (playing) QVERIFY(awaitTask(controller->play()).ok());
      const Duration target = playing ? Duration{500000} : Duration{1500000};
      QVERIFY(awaitTask(controller->seekTo(target), 5s).ok());
      QVERIFY(!controller->isSeeking());
      const double at = player->propertyText(QStringLiteral("time-pos")).toDouble();
      QVERIFY2(std::abs(at - mpvSecondsFromDuration(target)) < 0.15, qPrintable(QString::number(at)));
    }
    QVERIFY(awaitTask(controller->pause()).ok());

    // Ended by the disposal and by libmpv's refusal, not by the limit on a
    // seek that never lands, which says so in the log.
    LogCapture log;
    auto pending = std::make_shared<Outcome<void>>();
    test_detail::capture<void>(pending, controller->seekTo(Duration{1000000}));
    QVERIFY(awaitTask(controller->dispose()).ok());
    QTRY_VERIFY_WITH_TIMEOUT(pending->finished, 1000);

    LibmpvPlayer idle(LibmpvConfig{QStringLiteral("null"), QStringLiteral("null")});
    QVERIFY(awaitTask(idle.seek(Duration{1000000}), 5s).ok());
    QVERIFY2(log.lines.filter(QStringLiteral("did not land")).isEmpty(), qPrintable(log.lines.join('\n')));
  }

  void manyCyclesLeaveNothingBehind() {
    for (int i = 0; i < 50; ++i) {
      auto controller = VideoPlayerController::file(MediaFixtures::get().toneWav());
      QVERIFY(awaitTask(controller->initialize()).ok());
      QVERIFY(awaitTask(controller->dispose()).ok());
    }
    QCOMPARE(LibmpvPlayer::liveHandleCount(), 0);
    QCOMPARE(m_backend->mapSizes(), (std::array<std::size_t, 5>{0, 0, 0, 0, 0}));
  }

  void disposeWhileOpening() {
    auto controller = VideoPlayerController::file(MediaFixtures::get().colourClip());
    auto pending = std::make_shared<Outcome<void>>();
    test_detail::capture<void>(pending, controller->initialize());
    QVERIFY(awaitTask(controller->dispose()).ok());
    QTRY_VERIFY(pending->finished);
    QVERIFY(pending->ok());
    QTRY_COMPARE(LibmpvPlayer::liveHandleCount(), 0);
    QTRY_COMPARE(m_backend->mapSizes(), (std::array<std::size_t, 5>{0, 0, 0, 0, 0}));
  }

  // A player freed while its operations wait for libmpv's answers: each
  // ends quietly instead of reaching into the freed player (the second
  // property of the playlist mode, the file load after the headers).
  void playerFreedWhileItsOperationsWait() {
    auto player =
        std::make_unique<LibmpvPlayer>(LibmpvConfig{QStringLiteral("null"), QStringLiteral("null")});
    auto playlist = std::make_shared<Outcome<void>>();
    test_detail::capture<void>(playlist, player->setPlaylistModeNone());
    auto opening = std::make_shared<Outcome<void>>();
    test_detail::capture<void>(opening, player->open(MediaFixtures::get().toneWav(),
                                                     {{QStringLiteral("X-Test"), QStringLiteral("1")}}));
    QVERIFY(!playlist->finished && !opening->finished);
    player.reset();
    QTRY_VERIFY(playlist->finished && opening->finished);
    QVERIFY(playlist->ok());
    QCOMPARE(LibmpvPlayer::liveHandleCount(), 0);
  }

  void backEndDestroyedWithLivePlayers() {
    auto first = VideoPlayerController::file(MediaFixtures::get().colourClip());
    auto second = VideoPlayerController::file(MediaFixtures::get().toneWav());
    QVERIFY(awaitTask(first->initialize()).ok());
    QVERIFY(awaitTask(second->initialize()).ok());
    QVERIFY(awaitTask(first->play()).ok());
    QCOMPARE(LibmpvPlayer::liveHandleCount(), 2);
    MpvVideoPlayer::shutdown();
    QCOMPARE(LibmpvPlayer::liveHandleCount(), 0);
    // The controllers outlive the back end harmlessly.
    QVERIFY(awaitTask(first->pause()).ok());
    first.reset();
    second.reset();
  }
};

QTEST_GUILESS_MAIN(TestMpvPlayback)
#include "tst_mpv_playback.moc"
