// The libmpv back end's rules against a scripted player: the initialized
// event exactly once, the events held until then, errors at once, the five
// maps and the not-found state errors.
#include "core/base/async.h"
#include "core/player/video_player_backend.h"
#include "media/mpv_subtitles.h"
#include "media/mpv_video_player.h"
#include "support/core/await.h"

#include <QTest>

#include <algorithm>

namespace {

// Stands in for the real player. Commands coming from the back end append one line each to log,
// while state goes the other way: a test calls report() on one of the inherited streams, and
// whatever the back end subscribed to it runs. The tests therefore check both what was asked of
// the player and in which order.
class ScriptedPlayer final : public MpvPlayer {
 public:
  explicit ScriptedPlayer(bool native = true) : m_native(native) {
    // The counter is shared by every instance in the process, so identities never repeat across
    // players, tests or data rows: the first player gets 1000, the next 1001. Tests compare
    // against identity() and don't rely on a fixed number.
    static qint64 next = 1000;
    m_identity = next++;
  }
  bool isNative() const override { return m_native; }
  qint64 identity() const override { return m_identity; }
  // Properties go into the same log as open, as "sid=no" for example, so one list comparison also
  // proves they were set before the file was opened.
  QCoro::Task<void> setProperty(QString name, QString value) override {
    log << name + QLatin1Char('=') + value;
    co_return;
  }
  std::unique_ptr<QObject> makeVideoOutput() override { return std::make_unique<QObject>(); }
  QCoro::Task<void> open(QString uri, QMap<QString, QString> headers) override {
    log << QStringLiteral("open ") + uri;
    openedHeaders = headers;
    co_return;
  }
  QCoro::Task<void> play() override {
    log << QStringLiteral("play");
    co_return;
  }
  QCoro::Task<void> pause() override {
    log << QStringLiteral("pause");
    co_return;
  }
  QCoro::Task<void> seek(Duration position) override {
    log << QStringLiteral("seek %1").arg(position.count());
    co_return;
  }
  QCoro::Task<void> setVolume(double percent) override {
    log << QStringLiteral("volume %1").arg(percent);
    co_return;
  }
  QCoro::Task<void> setRate(double rate) override {
    log << QStringLiteral("rate %1").arg(rate);
    co_return;
  }
  QCoro::Task<void> setPlaylistModeNone() override {
    log << QStringLiteral("playlist none");
    co_return;
  }
  Duration currentPosition() const override { return positionNow; }
  Duration currentDuration() const override { return durationNow; }
  // The flag is set before any waiting, so it is already true while a slow dispose is suspended.
  // Nothing after the co_await touches a member, which lets the coroutine resume even when the
  // player has been destroyed in the meantime.
  QCoro::Task<void> dispose() override {
    log << QStringLiteral("dispose");
    disposed = true;
    if (slowDispose) {
      auto waiting = delay(std::chrono::milliseconds(50));
      co_await waiting;
    }
  }

  // The stored value changes before the report, so a listener that calls currentDuration() from
  // inside its callback reads the new duration and not the previous one.
  void reportDuration(Duration d) {
    durationNow = d;
    duration.report(d);
  }
  // Sums the listeners of eleven streams. A stream added to the player must be added here too, or
  // a subscription left on it would go unnoticed.
  std::size_t activeSubscriptions() const {
    return duration.activeCount() + videoParams.activeCount() + tracks.activeCount() + playing.activeCount() +
           completed.activeCount() + buffering.activeCount() + bufferedTo.activeCount() +
           error.activeCount() + position.activeCount() + volume.activeCount() + rate.activeCount();
  }

  // The inherited streams are still alive in this destructor body, so this is the last moment at
  // which leftover subscriptions can be counted.
  ~ScriptedPlayer() override {
    if (endSeen) *endSeen = {disposed, activeSubscriptions()};
  }

  // Shared with the test because the result is read after the player is gone. While it is null the
  // destructor records nothing.
  std::shared_ptr<std::pair<bool, std::size_t>> endSeen;
  QStringList log;
  QMap<QString, QString> openedHeaders;
  Duration positionNow{0};
  Duration durationNow{0};
  bool disposed = false;
  bool slowDispose = false;

 private:
  bool m_native;
  qint64 m_identity;
};

// Turns each event into a line of text so that a whole sequence can be compared as a list. The
// callbacks capture this, so a recorder must stay at the same address once attached.
struct Recorder {
  QStringList items;
  bool done = false;
  std::shared_ptr<VideoEventStream> stream;
  // Cancelling here keeps the stream from calling into a recorder that has gone out of scope while
  // the back end lives on.
  ~Recorder() {
    if (stream) stream->cancel();
  }
  void attach(const std::shared_ptr<VideoEventStream>& listened) {
    stream = listened;
    VideoEventStream::Listener listener;
    listener.onEvent = [this](const VideoEvent& e) {
      QString text = videoEventTypeName(e.eventType);
      if (e.eventType == VideoEventType::initialized) {
        text += QStringLiteral(" %1 %2x%3").arg(e.duration.count()).arg(e.size.width()).arg(e.size.height());
      }
      if (e.eventType == VideoEventType::isPlayingStateUpdate) text += e.isPlaying ? " true" : " false";
      // Shows the end of the first buffered range, or -1 when there is none. Further ranges are
      // not recorded.
      if (e.eventType == VideoEventType::bufferingUpdate) {
        text += QStringLiteral(" %1").arg(e.buffered.empty() ? -1 : e.buffered.front().end.count());
      }
      items << text;
    };
    listener.onError = [this](const VideoPlayerError& e) {
      // An empty code still leaves its brackets, which is why the expected lines begin with
      // "error[] ".
      items << QStringLiteral("error[%1] %2").arg(e.code, e.message);
    };
    listener.onDone = [this]() { done = true; };
    stream->listen(std::move(listener));
  }
  // Matches by prefix because some lines carry values: "initialized" also counts "initialized
  // 2000000 64x48".
  int count(const QString& prefix) const {
    return static_cast<int>(
        std::count_if(items.begin(), items.end(), [&](const QString& s) { return s.startsWith(prefix); }));
  }
};

DataSource fileSource(const QString& uri = QStringLiteral("file:///tmp/a.mp4")) {
  DataSource source;
  source.sourceType = DataSourceType::file;
  source.uri = uri;
  return source;
}

}  // namespace

class TestMpvVideoPlayer : public QObject {
  Q_OBJECT

  std::vector<ScriptedPlayer*> m_made;
  // Valid from init() until resetForTesting() drops the back end. The pointers in m_made are
  // likewise borrowed, and each must not be used once its player has been disposed.
  MpvVideoPlayer* m_backend = nullptr;
  // Read when the factory runs, so a change in the middle of a test affects only players created
  // afterwards.
  bool m_native = true;

  // For sources that are expected to open. A failure becomes an exception that carries the error
  // text, so a test can't go on with a meaningless id; tests that expect failure await the back
  // end directly.
  qint64 create(DataSource source = fileSource()) {
    const auto outcome = awaitTask(m_backend->create(std::move(source)));
    if (!outcome.ok()) throw std::runtime_error(outcome.errorText().toStdString());
    return outcome.get();
  }

 private Q_SLOTS:
  // Qt Test runs this before each test function and each data row, so every case starts with a new
  // back end and no players.
  void init() {
    m_made.clear();
    m_native = true;
    m_backend = &MpvVideoPlayer::registerWith([this]() -> std::unique_ptr<MpvPlayer> {
      auto player = std::make_unique<ScriptedPlayer>(m_native);
      // The raw pointer is noted before ownership passes to the caller, in creation order:
      // m_made[0] is the first player of the test.
      m_made.push_back(player.get());
      return player;
    });
  }
  void cleanup() { VideoPlayerBackend::resetForTesting(); }

  void createTurnsSubtitlesOffThenOpensPaused() {
    DataSource source = fileSource();
    source.sourceType = DataSourceType::network;
    source.uri = QStringLiteral("https://media.example/v.mp4");
    source.httpHeaders.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer t"));
    const qint64 id = create(source);
    QCOMPARE(m_made.size(), std::size_t(1));
    QCOMPARE(id, m_made[0]->identity());
    // Comparing the whole log also proves that no play command was sent.
    QCOMPARE(m_made[0]->log,
             (QStringList{"sid=no", "secondary-sid=no", "sub-auto=no", "open https://media.example/v.mp4"}));
    QCOMPARE(m_made[0]->openedHeaders.value("Authorization"), QStringLiteral("Bearer t"));
    QCOMPARE(m_backend->mapSizes(), (std::array<std::size_t, 5>{1, 1, 1, 1, 1}));

    // A player without a native instance gets no subtitle properties.
    m_native = false;
    create();
    QCOMPARE(m_made[1]->log, (QStringList{"open file:///tmp/a.mp4"}));
    QVERIFY(m_made[0]->identity() != m_made[1]->identity());
  }

  void sourceWithoutUriMakesNothing() {
    DataSource source;
    source.sourceType = DataSourceType::network;
    const auto outcome = awaitTask(m_backend->create(source));
    QVERIFY(outcome.failed());
    QCOMPARE(outcome.errorText(), QStringLiteral("uri must not be null"));
    QVERIFY(outcome.errorAs<ArgumentError>());
    // The factory was never called, so the uri is checked before a player is made, and the failed
    // create leaves no map entry behind.
    QVERIFY(m_made.empty());
    QCOMPARE(m_backend->mapSizes(), (std::array<std::size_t, 5>{0, 0, 0, 0, 0}));
    source.sourceType = DataSourceType::asset;
    source.asset = QStringLiteral("clips/intro.mp4");
    create(source);
    QCOMPARE(m_made[0]->log.last(), QStringLiteral("open asset:///clips/intro.mp4"));
  }

  void initializedExactlyOnceInAnyOrder_data() {
    QTest::addColumn<QStringList>("order");
    QStringList reports{"duration", "size", "tracks"};
    // next_permutation stops after the last order in sorting sequence, so only a sorted start
    // yields all six rows.
    std::sort(reports.begin(), reports.end());
    do {
      QTest::newRow(qPrintable(reports.join(QLatin1Char(',')))) << reports;
    } while (std::next_permutation(reports.begin(), reports.end()));
  }
  void initializedExactlyOnceInAnyOrder() {
    QFETCH(QStringList, order);
    const qint64 id = create();
    auto* player = m_made[0];
    Recorder recorder;
    recorder.attach(m_backend->videoEventsFor(id));
    bool haveDuration = false;
    bool haveSize = false;
    for (const auto& report : order) {
      if (report == "duration") {
        player->reportDuration(Duration{2000000});
        haveDuration = true;
      } else if (report == "size") {
        player->videoParams.report(MpvVideoParams{64, 48});
        haveSize = true;
      } else {
        player->tracks.report(MpvTrackCounts{1, 1});
      }
      // Checked after every report, not just at the end. For the order size, tracks, duration the
      // expected counts are 0, 0, 1; for duration, size, tracks they are 0, 1, 1. Track counts
      // that include a video track don't trigger the event by themselves.
      QCOMPARE(recorder.count("initialized"), haveDuration && haveSize ? 1 : 0);
    }
    QCOMPARE(recorder.items, QStringList{"initialized 2000000 64x48"});
    // Later changes of size or duration send nothing.
    player->videoParams.report(MpvVideoParams{128, 96});
    player->reportDuration(Duration{3000000});
    QCOMPARE(recorder.items.size(), 1);
  }

  void audioOnlyInitializesAtZeroByZero_data() {
    QTest::addColumn<bool>("durationFirst");
    QTest::newRow("duration first") << true;
    QTest::newRow("tracks first") << false;
  }
  void audioOnlyInitializesAtZeroByZero() {
    QFETCH(bool, durationFirst);
    const qint64 id = create();
    auto* player = m_made[0];
    Recorder recorder;
    recorder.attach(m_backend->videoEventsFor(id));
    // A report without width and height must not count as a picture size.
    player->videoParams.report(MpvVideoParams{std::nullopt, std::nullopt});
    if (durationFirst) player->reportDuration(Duration{1500000});
    player->tracks.report(MpvTrackCounts{0, 0});  // not yet known: nothing
    QCOMPARE(recorder.items.size(), 0);
    // No video track but one audio track settles that no size will come. With the duration already
    // known this report triggers the event; otherwise the duration on the next line does.
    player->tracks.report(MpvTrackCounts{0, 1});
    if (!durationFirst) player->reportDuration(Duration{1500000});
    QCOMPARE(recorder.items, QStringList{"initialized 1500000 0x0"});
  }

  // With audioOnly set, the video track is switched off before opening and no view is built.
  // Initialization then waits for a duration and an audio track, even if the file has a picture.
  void soundOnlySourceMakesNoPictureAndIgnoresVideoTracks() {
    DataSource source = fileSource();
    source.sourceType = DataSourceType::network;
    source.uri = QStringLiteral("https://media.example/word.mp4");
    source.audioOnly = true;
    const qint64 id = create(source);
    auto* player = m_made[0];
    const QStringList expectedLog{"sid=no", "secondary-sid=no", "sub-auto=no", "vid=no",
                                  "open https://media.example/word.mp4"};
    QCOMPARE(player->log, expectedLog);
    QVERIFY(m_backend->buildView(id).isNull());
    Recorder recorder;
    recorder.attach(m_backend->videoEventsFor(id));
    // A video file's picture size never counts; its sound does.
    player->videoParams.report(MpvVideoParams{64, 48});
    player->reportDuration(Duration{900000});
    QCOMPARE(recorder.items.size(), 0);
    // The same counts as in the ordinary case, yet here they complete initialization, and the size
    // stays 0x0 despite the 64x48 reported earlier.
    player->tracks.report(MpvTrackCounts{1, 1});
    QCOMPARE(recorder.items, QStringList{"initialized 900000 0x0"});
  }

  void eventsHeldUntilInitializedThenInOrder() {
    const qint64 id = create();
    auto* player = m_made[0];
    Recorder recorder;
    recorder.attach(m_backend->videoEventsFor(id));
    player->playing.report(true);
    player->buffering.report(true);
    player->bufferedTo.report(Duration{500000});
    player->buffering.report(false);
    player->completed.report(false);  // false sends nothing
    // Errors skip the queue, so this one arrives ahead of four events that were reported before
    // it.
    player->error.report(QStringLiteral("a warning that is an error"));
    QCOMPARE(recorder.items, QStringList{"error[] a warning that is an error"});
    player->reportDuration(Duration{2000000});
    // The size completes initialization: initialized goes out first, then the held events in the
    // order they were reported. The playing change that follows is delivered directly.
    player->videoParams.report(MpvVideoParams{64, 48});
    player->playing.report(false);
    QCOMPARE(recorder.items,
             (QStringList{"error[] a warning that is an error", "initialized 2000000 64x48",
                          "isPlayingStateUpdate true", "bufferingStart", "bufferingUpdate 500000",
                          "bufferingEnd", "isPlayingStateUpdate false"}));
    player->completed.report(true);
    QCOMPARE(recorder.items.last(), QStringLiteral("completed"));
  }

  void endBeforeInitializedIsAnError() {
    const qint64 id = create();
    Recorder recorder;
    recorder.attach(m_backend->videoEventsFor(id));
    // An end before initialization is neither held nor passed on as completed; the listener gets
    // an error instead.
    m_made[0]->completed.report(true);
    QCOMPARE(recorder.items, QStringList{"error[] The file has no audio or video to play"});
  }

  void disposeEndsPlayerClosesStreamCancelsAndForgets() {
    const qint64 id = create();
    const qint64 other = create();
    auto* player = m_made[0];
    Recorder recorder;
    recorder.attach(m_backend->videoEventsFor(id));
    // Eleven is also the number of streams that activeSubscriptions() sums.
    QCOMPARE(player->activeSubscriptions(), std::size_t(11));
    // What the player saw of its end: disposed, and no listener left.
    auto end = std::make_shared<std::pair<bool, std::size_t>>(false, 99);
    player->endSeen = end;
    QVERIFY(awaitTask(m_backend->dispose(id)).ok());
    QVERIFY(end->first);
    QCOMPARE(end->second, std::size_t(0));
    QVERIFY(recorder.done);
    // The remaining entry in each map belongs to the other player, which must survive this
    // dispose.
    QCOMPARE(m_backend->mapSizes(), (std::array<std::size_t, 5>{1, 1, 1, 1, 1}));
    QVERIFY(!m_backend->playerFor(id));
    QVERIFY(m_backend->playerFor(other));

    // init disposes every id and empties the maps.
    QVERIFY(awaitTask(m_backend->init()).ok());
    QCOMPARE(m_backend->mapSizes(), (std::array<std::size_t, 5>{0, 0, 0, 0, 0}));
  }

  void backEndDroppedWhileADisposeRuns() {
    const qint64 id = create();
    m_made[0]->slowDispose = true;
    auto pending = std::make_shared<Outcome<void>>();
    // Starts the dispose without waiting for it. The outcome is shared, so the running task can
    // still write to it later.
    test_detail::capture<void>(pending, m_backend->dispose(id));
    QVERIFY(!pending->finished);
    VideoPlayerBackend::resetForTesting();  // ends the player while its dispose waits
    m_backend = nullptr;
    // Keeps the event loop turning so that the 50 ms delay can end and the task can finish without
    // its back end.
    QTRY_VERIFY(pending->finished);
    QVERIFY(pending->ok());
  }

  void disposedIdIsInertAndNamedInStateErrors() {
    const qint64 id = create();
    auto* player = m_made[0];
    QVERIFY(awaitTask(m_backend->setVolume(id, 0.5)).ok());
    // The back end takes volume as a fraction and the player as a percentage, so 0.5 arrives as
    // 50.
    QCOMPARE(player->log.last(), QStringLiteral("volume 50"));
    QVERIFY(awaitTask(m_backend->setLooping(id, false)).ok());
    QCOMPARE(player->log.last(), QStringLiteral("playlist none"));
    player->positionNow = Duration{700000};
    QCOMPARE(awaitTask(m_backend->getPosition(id)).get(), Duration{700000});
    QVERIFY(awaitTask(m_backend->dispose(id)).ok());

    const QString expected =
        QStringLiteral("VideoPlayer for textureId %1 is not found, Check if its disposed.").arg(id);
    // Each command on a forgotten id must succeed without effect. The player pointer is no longer
    // valid here, so only the outcomes are checked.
    for (auto op : {0, 1, 2, 3, 4, 5}) {
      Outcome<void> outcome;
      switch (op) {
        case 0:
          outcome = awaitTask(m_backend->play(id));
          break;
        case 1:
          outcome = awaitTask(m_backend->pause(id));
          break;
        case 2:
          outcome = awaitTask(m_backend->seekTo(id, Duration{1}));
          break;
        case 3:
          outcome = awaitTask(m_backend->setVolume(id, 1.0));
          break;
        case 4:
          outcome = awaitTask(m_backend->setPlaybackSpeed(id, 2.0));
          break;
        case 5:
          outcome = awaitTask(m_backend->setLooping(id, false));
          break;
      }
      QVERIFY(outcome.ok());
    }
    // An unknown id reads as position zero, not as the 700000 last seen.
    QCOMPARE(awaitTask(m_backend->getPosition(id)).get(), Duration{0});
    try {
      m_backend->videoEventsFor(id);
      // Reached only if the call above didn't throw. Unlike the commands, asking for events or a
      // view of a forgotten id raises a StateError that names the id.
      QFAIL("no state error");
    } catch (const StateError& error) {
      QCOMPARE(error.message(), expected);
    }
    try {
      m_backend->buildView(id);
      QFAIL("no state error");
    } catch (const StateError& error) {
      QCOMPARE(error.message(), expected);
    }
  }
};

// Supplies an application object without a GUI, which gives the awaited tasks and timers their
// event loop.
QTEST_GUILESS_MAIN(TestMpvVideoPlayer)
#include "tst_mpv_video_player.moc"
