// The embedded clip player against the development service with the fake
// playback back end: the opening roads and their failures, the clip loop
// (which line, how many passes, what a held seek changes, a line past the
// media's end, the media's ends that end no pass), the rebuilds by the host,
// removal during every wait, and the three faces.
#include "core/base/json.h"
#include "core/library/library_workspace.h"
#include "core/library/video_service.h"
#include "core/net/session_store.h"
#include "core/platform/secret_store.h"
#include "core/player/video_player_backend.h"
#include "support/core/await.h"
#include "support/core/client_answers.h"
#include "support/core/fake_video_backend.h"
#include "support/core/log_capture.h"
#include "support/core/test_env.h"
#include "support/ui/player_fixtures.h"
#include "ui/player/embedded_video_player.h"
#include "ui/player/embedded_video_player_model.h"
#include "ui/player/subtitle_overlay.h"
#include "ui/player/video_controls_overlay.h"

#include <QAbstractButton>
#include <QTest>

#include <memory>

using namespace std::chrono_literals;

namespace {

constexpr auto kWait = 10s;
constexpr Duration kVideoLength{60'000'000};

using namespace player_fixtures;

Duration seconds(double value) { return Duration{static_cast<qint64>(std::llround(value * 1e6))}; }

struct Rig {
  Rig() : env(TestEnv::signedIn()), backend(FakeVideoBackend::install()) {
    VideoPlayerController::setPositionIntervalForTesting(0ms);
    backend.plainBehaviour = true;
    backend.initializeOnCreate = std::make_pair(kVideoLength, QSizeF(640, 360));
    owner = env->userId();
    EmbeddedVideoPlayerModel::setConsoleSinkForTesting([this](const QString& line) { console << line; });
  }
  ~Rig() {
    model.reset();
    EmbeddedVideoPlayerModel::setConsoleSinkForTesting({});
    VideoPlayerController::resetTestSeams();
    LibraryWorkspace::setInstance(nullptr);
  }

  dev::DevService& service() { return env->service(); }
  PlayerData data() { return {env->service(), owner, env->tempPath()}; }

  // The record as the library lists it.
  Video video(const std::string& id) {
    auto guard = service().lock();
    for (const auto& record : service().module<dev::LibraryState>().videos) {
      if (record.value("id", std::string()) == id) return Video::fromJson(record);
    }
    Video missing;
    missing.id = QString::fromStdString(id);
    return missing;
  }

  void open(const Video& video, std::optional<double> start, std::optional<QString> word = std::nullopt) {
    model = std::make_unique<EmbeddedVideoPlayerModel>(video, start, word);
    QObject::connect(model.get(), &EmbeddedVideoPlayerModel::noticeRequested,
                     [this](const QString& message) { notices << message; });
    model->start();
  }
  bool loaded() {
    return spinUntil([this] { return !model->isLoading(); }, kWait);
  }
  qint64 id() const { return model->controller()->textureId(); }

  // Pushes a position report and lets it reach the model.
  void push(Duration position) {
    backend.pushPosition(id(), position);
    QCoreApplication::processEvents();
    QTest::qWait(5);
  }
  // The landing may start the next pass's seek at once, held again.
  void releaseSeeks() {
    QVERIFY(backend.completeSeeks(id()) > 0);
    QTest::qWait(20);
  }
  // Steps: "r" lets the held seeks land, "p:S" reports position S seconds,
  // "end" reports the media's end, "play" is the user's play. Steps joined
  // by "+" are read in one batch: nothing the event loop holds runs between
  // them, as on a busy UI thread.
  void run(const QString& script) {
    for (const QString& step : script.split(QLatin1Char(' '))) {
      if (step.contains(QLatin1Char('+'))) {
        for (const QString& report : step.split(QLatin1Char('+'))) player_fixtures::reportOnly(backend, id(), report);
        QTest::qWait(20);
      } else if (step == QLatin1String("r")) {
        releaseSeeks();
      } else if (step == QLatin1String("end")) {
        backend.pushEvent(id(), VideoEvent::completed());
        QCoreApplication::processEvents();
      } else if (step == QLatin1String("pause") || step == QLatin1String("playing")) {
        backend.pushEvent(id(), VideoEvent::playingState(step == QLatin1String("playing")));
        QCoreApplication::processEvents();
      } else if (step == QLatin1String("play")) {
        QVERIFY(awaitTask(model->controller()->play()).ok());
      } else {
        push(seconds(step.mid(2).toDouble()));
      }
    }
  }
  QList<qlonglong> seeks() const {
    QList<qlonglong> out;
    for (const auto& call : backend.callsNamed(QStringLiteral("seekTo")))
      out << call.args.value(0).toLongLong();
    return out;
  }
  int count(const char* method) const {
    return static_cast<int>(backend.callsNamed(QString::fromLatin1(method)).size());
  }

  std::unique_ptr<TestEnv> env;
  FakeVideoBackend& backend;
  std::string owner;
  std::unique_ptr<EmbeddedVideoPlayerModel> model;
  QStringList notices;
  QStringList console;
};

QWidget* plainSurface(VideoPlayerController*) { return new QWidget; }

}  // namespace

class TestEmbeddedVideoPlayer : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init() { VideoPlayerBackend::resetForTesting(); }
  void cleanup() {
    VideoPlayerBackend::resetForTesting();
    EmbeddedVideoPlayer::setSurfaceFactoryForTesting({});
  }

  // Lines (as the transcript lists them), the start, then a script of
  // steps: "r" lets the held seeks land, "p:S" reports position S seconds,
  // "play" is the user's play. Every seek is held until an "r".
  void clipLoop_data() {
    QTest::addColumn<QString>("transcript");  // "start-end text;..." | "none" | "fail"
    QTest::addColumn<QVariant>("start");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QList<qlonglong>>("seeks");  // microseconds
    QTest::addColumn<int>("plays");
    QTest::addColumn<int>("pauses");
    QTest::addColumn<QString>("clip");  // "start-end text" of the clip line, "" for none

    const QString line = QStringLiteral("12.48-14.9 the line;20-22 later");
    const QString threePasses = QStringLiteral("r p:14.95 p:15.0 r p:15.0 r p:15.0");
    const QList<qlonglong> at1248{12'480'000, 12'480'000, 12'480'000};
    QTest::newRow("12.48 on 12.48-14.9: replays at 15.0, not at 14.95")
        << line << QVariant(12.48) << threePasses << at1248 << 3 << 1 << "12.48-14.9 the line";
    QTest::newRow("a line ending at 14.0 is cut at 14.0")
        << "12-14 short" << QVariant(12.5) << "r p:13.99 p:14.0 r p:14.0 r p:14.0"
        << QList<qlonglong>{12'000'000, 12'000'000, 12'000'000} << 3 << 1 << "12-14 short";
    QTest::newRow("between lines: t to t + 5, three times")
        << "1-3 first;20-22 second" << QVariant(10.0) << "r p:14.99 p:15.0 r p:15.0 r p:15.0"
        << QList<qlonglong>{10'000'000, 10'000'000, 10'000'000} << 3 << 1 << "10-15 ";
    QTest::newRow("before the first line")
        << "20-22 second" << QVariant(2.0) << "r p:7.0 r p:7.0 r p:7.0"
        << QList<qlonglong>{2'000'000, 2'000'000, 2'000'000} << 3 << 1 << "2-7 ";
    QTest::newRow("overlapping lines: the first listed")
        << "10-16 outer;12-14 inner" << QVariant(13.0) << "r p:16.0 r p:16.0 r p:16.0"
        << QList<qlonglong>{10'000'000, 10'000'000, 10'000'000} << 3 << 1 << "10-16 outer";
    QTest::newRow("unsorted lines are searched as listed")
        << "30-32 late;5-9 early" << QVariant(6.0) << "r p:9.0 r p:9.0 r p:9.0"
        << QList<qlonglong>{5'000'000, 5'000'000, 5'000'000} << 3 << 1 << "5-9 early";
    QTest::newRow("no transcript: the fallback")
        << "none" << QVariant(5.0) << "r p:10.0 r p:10.0 r p:10.0"
        << QList<qlonglong>{5'000'000, 5'000'000, 5'000'000} << 3 << 1 << "5-10 ";
    QTest::newRow("failed subtitles: the fallback")
        << "fail" << QVariant(5.0) << "r p:10.0 r p:10.0 r p:10.0"
        << QList<qlonglong>{5'000'000, 5'000'000, 5'000'000} << 3 << 1 << "5-10 ";
    QTest::newRow("stale reports while a loop seek is held are not counted")
        << line << QVariant(12.48) << "r p:15.0 p:15.1 p:15.4 p:16.0 r p:15.0 p:15.2 r p:15.0" << at1248 << 3
        << 1 << "12.48-14.9 the line";
    QTest::newRow("a line 14.0-14.0: three passes, then the pause")
        << "14-14 instant" << QVariant(14.0) << "r r r"
        << QList<qlonglong>{14'000'000, 14'000'000, 14'000'000} << 3 << 1 << "14-14 instant";
    QTest::newRow("play after the stop plays on without replays")
        << line << QVariant(12.48) << threePasses + QStringLiteral(" play p:15.0 p:16.0 p:25.0") << at1248
        << 4 << 1 << "12.48-14.9 the line";
    QTest::newRow("no start: paused at the start, no clip")
        << line << QVariant() << "p:15.0 p:16.0" << QList<qlonglong>{} << 0 << 0 << "";
    QTest::newRow("a start beyond the end: no replay")
        << line << QVariant(70.0) << "r p:60.0" << QList<qlonglong>{60'000'000, 0} << 1 << 0 << "70-75 ";
  }
  void clipLoop() {
    QFETCH(QString, transcript);
    QFETCH(QVariant, start);
    QFETCH(QString, script);
    QFETCH(QList<qlonglong>, seeks);
    QFETCH(int, plays);
    QFETCH(int, pauses);
    QFETCH(QString, clip);

    Rig rig;
    rig.data().addLocalVideo("vid-c1");
    if (transcript == QLatin1String("fail")) {
      rig.service().addFault({.method = "GET", .pathRegex = "/api/v1/subtitles/video/vid-c1", .status = 500});
    } else if (transcript != QLatin1String("none")) {
      rig.data().addSrt("vid-c1", cuesFrom(transcript));
    }
    rig.backend.holdSeeks = true;
    rig.open(rig.video("vid-c1"), start.isValid() ? std::optional<double>(start.toDouble()) : std::nullopt,
             QStringLiteral("line"));
    QVERIFY(rig.loaded());
    QVERIFY2(rig.notices.isEmpty(), qPrintable(rig.notices.join(QLatin1Char('\n'))));
    if (start.isValid()) QTRY_VERIFY(rig.model->isClipPlaying());
    rig.run(script);
    QCOMPARE(rig.seeks(), seeks);
    QCOMPARE(rig.count("play"), plays);
    QCOMPARE(rig.count("pause"), pauses);
    QCOMPARE(rig.model->replayCount(), 0);
    const bool stopped = pauses > 0;
    QCOMPARE(rig.model->isClipPlaying(), start.isValid() && !stopped);
    if (clip.isEmpty()) {
      QVERIFY(!rig.model->clipLine());
    } else if (stopped || start.isValid()) {
      QVERIFY(rig.model->clipLine());
      const SubtitleLine& line = *rig.model->clipLine();
      const QString got = QStringLiteral("%1-%2 %3").arg(line.start).arg(line.end).arg(line.text);
      QCOMPARE(got, clip);
      if (clip.endsWith(QLatin1Char(' '))) QCOMPARE(line.id, -1);
    }
    if (transcript == QLatin1String("fail")) {
      QVERIFY(rig.console.size() == 1 &&
              rig.console.front().startsWith(QStringLiteral("⚠️ Error loading subtitles: ")));
      QVERIFY(rig.model->subtitles().isEmpty());
    } else {
      QVERIFY(rig.console.isEmpty());
    }
    if (!start.isValid()) QVERIFY(!rig.model->controller()->value().isPlaying);
  }
  // A line that runs past the media's end in whole seconds: no position
  // reaches its end, and playback stops at the media's end instead, which
  // ends each pass. Three passes, then paused, the clip over.
  void clipsPastTheMediaEnd_data() { player_fixtures::clipsPastTheMediaEnd(); }
  void clipsPastTheMediaEnd() {
    QFETCH(QString, cues);
    QFETCH(double, start);
    QFETCH(qlonglong, seek);
    Rig rig;
    rig.backend.initializeOnCreate = std::make_pair(kShortMedia, QSizeF(640, 360));
    rig.data().addLocalVideo("vid-e1");
    if (!cues.isEmpty()) rig.data().addSrt("vid-e1", cuesFrom(cues));
    rig.backend.holdSeeks = true;
    rig.open(rig.video("vid-e1"), start, QStringLiteral("line"));
    QVERIFY(rig.loaded());
    QTRY_VERIFY(rig.model->isClipPlaying());
    // Each pass's last position is short of the line's end in whole seconds.
    rig.run(QStringLiteral("r p:59.0 p:59.69 end"));
    QCOMPARE(rig.model->replayCount(), 1);
    rig.run(QStringLiteral("r p:59.69 end r p:59.69"));
    QVERIFY(rig.model->isClipPlaying());
    QCOMPARE(rig.count("pause"), 0);
    rig.run(QStringLiteral("end"));
    QCOMPARE(rig.seeks(), QList<qlonglong>(3, seek));
    QCOMPARE(rig.count("play"), 3);
    QTRY_COMPARE(rig.count("pause"), 1);
    QVERIFY(!rig.model->isClipPlaying());
    QCOMPARE(rig.model->replayCount(), 0);
    QVERIFY(!rig.model->controller()->value().isPlaying);
  }

  // Ends of the media around a pass's seek: a line wholly past the end
  // plays the video once and the clip is over; an end reported while a seek
  // is in flight counts nothing, also once the seek has landed; an end
  // reported after the landing ends its pass, also in the landing's batch.
  void mediaEndsAroundASeek_data() { player_fixtures::mediaEndsAroundASeek(); }
  void mediaEndsAroundASeek() {
    QFETCH(QString, cues);
    QFETCH(double, start);
    QFETCH(QString, script);
    QFETCH(QList<qlonglong>, seeks);
    QFETCH(int, plays);
    QFETCH(int, pauses);
    QFETCH(int, passes);
    QFETCH(bool, runs);
    Rig rig;
    rig.backend.initializeOnCreate = std::make_pair(kShortMedia, QSizeF(640, 360));
    rig.data().addLocalVideo("vid-e2");
    if (!cues.isEmpty()) rig.data().addSrt("vid-e2", cuesFrom(cues));
    rig.backend.holdSeeks = true;
    rig.open(rig.video("vid-e2"), start, QStringLiteral("line"));
    QVERIFY(rig.loaded());
    QTRY_VERIFY(rig.model->isClipPlaying());
    rig.run(script);
    QCOMPARE(rig.seeks(), seeks);
    QTRY_COMPARE(rig.count("play"), plays);
    QTRY_COMPARE(rig.count("pause"), pauses);
    QCOMPARE(rig.model->replayCount(), passes);
    QCOMPARE(rig.model->isClipPlaying(), runs);
    // The value holds no end that came during a seek.
    QCOMPARE(rig.model->controller()->value().isPlaying, runs);
    if (runs) QVERIFY(!rig.model->controller()->value().isCompleted);
  }

  // A start time from outside the media's range, on a video without a
  // transcript (the five-second fallback): the clip starts within the media,
  // at its end past it and at its start before it; a start that is no
  // number plays no clip. Nothing overflows the player's clock.
  void startTimesOutsideTheMedia_data() { clipStartsOutsideTheMedia(); }
  void startTimesOutsideTheMedia() {
    QFETCH(double, seconds);
    QFETCH(qlonglong, seek);
    Rig rig;
    rig.data().addLocalVideo("vid-o1");
    rig.open(rig.video("vid-o1"), seconds);
    QVERIFY(rig.loaded());
    QTRY_VERIFY(rig.model->clipLine().has_value());
    QCOMPARE(rig.model->clipLine()->id, -1);
    if (seek < 0) {
      QVERIFY(!rig.model->isClipPlaying());
      QVERIFY(rig.seeks().isEmpty());
      QCOMPARE(rig.count("play"), 0);
    } else {
      // (Played at the end, the video starts over: a second seek to 0.)
      QTRY_VERIFY(!rig.seeks().isEmpty());
      QCOMPARE(rig.seeks().front(), seek);
    }
  }

  // Where the clip plays from and what the service sees; every failure of
  // the opening ends in one notice and the failure state, nothing alive.
  void openingRoads_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("notice");  // empty: opens
    QTest::newRow("local file") << "local"
                                << "";
    QTest::newRow("missing file") << "missing-file"
                                  << "Failed to load video: Exception: Local video file not found: ";
    QTest::newRow("no workspace folder")
        << "no-workspace"
        << "Failed to load video: Exception: Failed to resolve video file path";
    QTest::newRow("the service's stream with the token") << "stream"
                                                         << "";
    QTest::newRow("a direct reference without a header") << "direct"
                                                         << "";
    QTest::newRow("no stored token: no header") << "no-token"
                                                << "";
    QTest::newRow("stream 401") << "stream-401"
                                << "Failed to load video: The video stream answered HTTP 401";
    QTest::newRow("stream 500") << "stream-500"
                                << "Failed to load video: The video stream answered HTTP 500";
    QTest::newRow("record 404") << "record-404"
                                << "Failed to load video: Video not found";
    QTest::newRow("never initialises") << "timeout"
                                       << "Failed to load video: The video did not start within 0.3 seconds";
  }
  void openingRoads() {
    QFETCH(QString, kind);
    QFETCH(QString, notice);
    Rig rig;
    const std::string id = "vid-o1";
    if (kind == QLatin1String("local") || kind == QLatin1String("timeout")) {
      rig.data().addLocalVideo(id);
      if (kind == QLatin1String("timeout")) {
        rig.backend.initializeOnCreate.reset();
        VideoPlayerController::setInitializationTimeoutForTesting(300ms);
      }
    } else if (kind == QLatin1String("missing-file")) {
      rig.data().addVideo(id, "local", "Clips/a.mp4");
      const QString gone = rig.env->tempPath() + QStringLiteral("/gone.mp4");
      notice += gone;
      LibraryWorkspace::setInstance(std::make_unique<FixedWorkspace>(gone));
    } else if (kind == QLatin1String("no-workspace")) {
      rig.data().addVideo(id, "local", "Clips/a.mp4");
    } else if (kind == QLatin1String("direct")) {
      rig.data().addVideo(id, "uploaded", "https://cdn.example.invalid/clip.mp4");
    } else {
      rig.data().addStreamVideo(id);
      if (kind.startsWith(QLatin1String("stream-"))) {
        rig.service().addFault(
            {.method = "GET", .pathRegex = "/api/v1/videos/vid-o1/stream", .status = kind.mid(7).toInt()});
      } else if (kind == QLatin1String("record-404")) {
        rig.service().addFault({.method = "GET",
                                .pathRegex = "/api/v1/videos/vid-o1",
                                .status = 404,
                                .body = R"({"detail":"Video not found"})"});
      } else if (kind == QLatin1String("no-token")) {
        // A public video: the record and the stream answer without a token.
        Json record;
        {
          auto guard = rig.service().lock();
          record = rig.service().module<dev::LibraryState>().videos.back();
          rig.service().module<dev::VideoStreamState>().publicIds.insert(id);
        }
        rig.service().addFault(
            {.method = "GET", .pathRegex = "/api/v1/videos/vid-o1", .status = 200, .body = record.dump()});
        QVERIFY(awaitTask(SecretStore::instance().remove(QStringLiteral("session_token"))).ok());
      }
    }
    const Video video = rig.video(id);
    rig.open(video, 1.0, QStringLiteral("word"));
    QVERIFY(rig.loaded());
    if (!notice.isEmpty()) {
      QTRY_COMPARE(rig.notices.size(), 1);
      QCOMPARE(rig.notices.front(), notice);
      QCOMPARE(rig.model->loadFailure(), std::optional<QString>(notice));
      QVERIFY(!rig.model->controller());
      QVERIFY(!rig.model->videoViewController());
      QTRY_COMPARE(rig.backend.aliveCount(), 0u);
      // A video whose record, file or stream is not there asks for no
      // transcript; one found whose player never starts asked while it
      // started, and shows none of its lines.
      const auto transcripts = [&rig] {
        return rig.service().requestsTo("GET", "/api/v1/subtitles/video/vid-o1");
      };
      if (kind == QLatin1String("timeout")) {
        QTRY_COMPARE(transcripts().size(), 1u);
      } else {
        QVERIFY(transcripts().empty());
      }
      QVERIFY(rig.model->subtitles().isEmpty());
      QVERIFY(rig.seeks().isEmpty());
      return;
    }
    QVERIFY2(rig.notices.isEmpty(), qPrintable(rig.notices.join(QLatin1Char('\n'))));
    QVERIFY(rig.model->controller() && rig.model->videoViewController());
    QCOMPARE(rig.model->videoViewController()->aspectRatio, 640.0 / 360.0);
    const auto source = rig.backend.sourceOf(rig.id());
    QVERIFY(source);
    const QString header = source->httpHeaders.value(QStringLiteral("Authorization"));
    if (kind == QLatin1String("local")) {
      QCOMPARE(source->sourceType, DataSourceType::file);
      QCOMPARE(QUrl(*source->uri).toLocalFile(), rig.env->tempPath() + QStringLiteral("/local.mp4"));
      QVERIFY(source->httpHeaders.isEmpty());
    } else if (kind == QLatin1String("stream")) {
      const auto streamed = rig.service().requestsTo("GET", "/api/v1/videos/vid-o1/stream");
      QVERIFY(!streamed.empty());
      const auto token = awaitTask(SessionStore().getAccessToken());
      QVERIFY(token.ok() && token.get());
      QCOMPARE(QString::fromStdString(streamed.front().authorization),
               QStringLiteral("Bearer ") + *token.get());
      QCOMPARE(header, QStringLiteral("Bearer ") + *token.get());
    } else if (kind == QLatin1String("direct")) {
      QCOMPARE(source->uri, QStringLiteral("https://cdn.example.invalid/clip.mp4"));
      QVERIFY(source->httpHeaders.isEmpty());
    } else {
      QVERIFY(source->uri->endsWith(QStringLiteral("/api/v1/videos/vid-o1/stream")));
      QVERIFY(source->httpHeaders.isEmpty());
    }
  }

  // The host's rebuilds: another video reopens, the same video with another
  // start or word restarts the clip, the same arguments (or a controller
  // not yet open) change nothing.
  void rebuildsByTheHost() {
    Rig rig;
    rig.data().addLocalVideo("vid-a");
    rig.data().addVideo("vid-b", "local", "Clips/b.mp4");
    rig.data().addSrt("vid-a", {{10, 13, "the first line"}, {20, 23, "the second line"}});
    rig.open(rig.video("vid-a"), 10.0, QStringLiteral("first"));
    QVERIFY(rig.loaded());
    QTRY_VERIFY(rig.model->isClipPlaying());
    const qint64 first = rig.id();
    rig.push(seconds(13.0));
    QTRY_COMPARE(rig.model->replayCount(), 1);

    // The same three arguments: nothing.
    rig.backend.clearCalls();
    rig.service().clearRequests();
    rig.model->setArguments(rig.video("vid-a"), 10.0, QStringLiteral("first"));
    // A reopening would have asked the service first.
    QVERIFY(clientSettled());
    QVERIFY(rig.service().requests().empty());
    QVERIFY(rig.backend.calls().empty());
    QCOMPARE(rig.model->replayCount(), 1);

    // Another word on the same line: the clip starts over with a fresh counter.
    rig.model->setArguments(rig.video("vid-a"), 10.0, QStringLiteral("line"));
    QCOMPARE(rig.model->highlightWord(), std::optional<QString>(QStringLiteral("line")));
    QCOMPARE(rig.model->replayCount(), 0);
    QCOMPARE(rig.seeks(), QList<qlonglong>{10'000'000});
    QVERIFY(rig.model->isClipPlaying());

    // Another start: the other line.
    rig.model->setArguments(rig.video("vid-a"), 21.0, QStringLiteral("line"));
    QCOMPARE(rig.model->clipLine()->text, QStringLiteral("the second line"));
    QCOMPARE(rig.seeks().back(), 20'000'000);

    // No start given: nothing, the clip goes on.
    rig.backend.clearCalls();
    rig.model->setArguments(rig.video("vid-a"), std::nullopt, QStringLiteral("other"));
    QVERIFY(rig.seeks().isEmpty());
    QVERIFY(rig.model->isClipPlaying());

    // Another video: the old controller goes, the new one opens and plays its clip.
    rig.model->setArguments(rig.video("vid-b"), 3.0, QStringLiteral("b"));
    QVERIFY(!rig.model->isClipPlaying());
    QVERIFY(!rig.model->clipLine());
    QVERIFY(!rig.backend.isAlive(first));
    QVERIFY(rig.loaded());
    QTRY_VERIFY(rig.model->isClipPlaying());
    QVERIFY(rig.id() != first);
    QCOMPARE(rig.backend.aliveCount(), 1u);
    QCOMPARE(rig.seeks().back(), 3'000'000);

    // A rebuild with another word while the controller still opens: nothing
    // now; the first clip then takes the arguments of that moment.
    rig.backend.createDelay = 200ms;
    rig.model->setArguments(rig.video("vid-a"), 10.0, QStringLiteral("first"));
    QVERIFY(rig.model->isLoading());
    rig.backend.clearCalls();
    rig.model->setArguments(rig.video("vid-a"), 21.0, QStringLiteral("second"));
    QVERIFY(rig.seeks().isEmpty());
    QVERIFY(rig.loaded());
    QTRY_VERIFY(rig.model->isClipPlaying());
    QCOMPARE(rig.seeks(), QList<qlonglong>{20'000'000});
    QCOMPARE(rig.backend.aliveCount(), 1u);
  }

  // The transcript is read while the player starts the video it found; its
  // lines are taken only once the video is open, and the clip then starts
  // from them.
  void theTranscriptIsReadWhileThePlayerStarts() {
    Rig rig;
    rig.data().addLocalVideo("vid-t1");
    rig.data().addSrt("vid-t1", {{1, 4, "a line"}});
    rig.backend.initializeOnCreate.reset();
    LogCapture log;
    rig.open(rig.video("vid-t1"), 2.0, QStringLiteral("line"));
    QTRY_COMPARE(rig.backend.aliveCount(), 1u);
    // The answer has been read while the video is still opening.
    QTRY_VERIFY(log.lines.join(QLatin1Char('\n')).contains(QLatin1String("Fetched transcripts")));
    QVERIFY(rig.model->isLoading());
    QVERIFY(rig.model->subtitles().isEmpty());
    QVERIFY(rig.seeks().isEmpty());

    rig.backend.pushEvent(rig.backend.lastTextureId(),
                          VideoEvent::initialized(kVideoLength, QSizeF(640, 360)));
    QVERIFY(rig.loaded());
    QTRY_COMPARE(rig.model->subtitles().size(), 1);
    QTRY_COMPARE(rig.seeks(), (QList<qlonglong>{1000000}));  // the line's start, in microseconds
    QCOMPARE(rig.service().requestsTo("GET", "/api/v1/subtitles/video/vid-t1").size(), 1u);
  }

  // Removed during each wait: nothing is applied afterwards, nothing shown,
  // and a controller that opens late is released at once.
  void removalDuringEveryWait_data() {
    QTest::addColumn<QString>("wait");
    QTest::newRow("the controller opening") << "create";
    QTest::newRow("the initialisation") << "initialize";
    QTest::newRow("the stream's record") << "record";
    QTest::newRow("the transcript") << "transcript";
    QTest::newRow("a held first seek") << "seek";
  }
  void removalDuringEveryWait() {
    QFETCH(QString, wait);
    Rig rig;
    auto held = std::make_shared<dev::FaultGate>();
    if (wait == QLatin1String("record")) {
      rig.data().addStreamVideo("vid-r1");
      rig.service().addFault(
          {.method = "GET", .pathRegex = "/api/v1/videos/vid-r1", .status = 0, .gate = held});
    } else {
      rig.data().addLocalVideo("vid-r1");
    }
    rig.data().addSrt("vid-r1", {{1, 4, "a line"}});
    if (wait == QLatin1String("create")) rig.backend.createDelay = 300ms;
    if (wait == QLatin1String("initialize")) rig.backend.initializeOnCreate.reset();
    if (wait == QLatin1String("transcript")) {
      rig.service().addFault(
          {.method = "GET", .pathRegex = "/api/v1/subtitles/video/vid-r1", .status = 0, .gate = held});
    }
    if (wait == QLatin1String("seek")) rig.backend.holdSeeks = true;
    rig.open(rig.video("vid-r1"), 2.0, QStringLiteral("line"));
    if (wait == QLatin1String("initialize")) {
      QTRY_COMPARE(rig.backend.aliveCount(), 1u);
    } else if (wait == QLatin1String("create")) {
      QTRY_COMPARE(rig.backend.callsNamed(QStringLiteral("create")).size(), size_t(1));
    } else if (wait == QLatin1String("record")) {
      QTRY_COMPARE(held->held(), 1);
    } else if (wait == QLatin1String("transcript")) {
      QVERIFY(rig.loaded());
      QTRY_COMPARE(held->held(), 1);
    } else if (wait == QLatin1String("seek")) {
      QTRY_COMPARE(rig.backend.heldSeeks(rig.id()), 1);
    }
    const qint64 before = rig.backend.lastTextureId();
    rig.model.reset();
    if (wait == QLatin1String("initialize")) {
      // The late initialisation: the released controller ignores it.
      rig.backend.pushEvent(before, VideoEvent::initialized(kVideoLength, QSizeF(640, 360)));
    }
    // The late answer or the late opening arrives to nobody.
    held->open();
    if (wait == QLatin1String("create")) QTRY_COMPARE(rig.backend.lastTextureId(), before + 1);
    QVERIFY(clientSettled());
    QTRY_COMPARE(rig.backend.aliveCount(), 0u);
    QVERIFY(rig.notices.isEmpty());
    QVERIFY(rig.console.isEmpty());
    const auto seeks = rig.backend.callsNamed(QStringLiteral("seekTo"));
    QCOMPARE(seeks.size(), wait == QLatin1String("seek") ? 1u : 0u);
    QCOMPARE(rig.backend.callsNamed(QStringLiteral("play")).size(), wait == QLatin1String("seek") ? 1u : 0u);
  }

  // The three faces on black, the close button in its corner calling
  // onClose (and nothing else), the overlays only with what they need.
  void faces() {
    EmbeddedVideoPlayer::setSurfaceFactoryForTesting(plainSurface);
    Rig rig;
    rig.data().addLocalVideo("vid-w1");
    rig.data().addSrt("vid-w1", {{1, 4, "the marked word"}});
    rig.backend.createDelay = 200ms;
    int closes = 0;
    auto player = std::make_unique<EmbeddedVideoPlayer>(rig.video("vid-w1"), 1.5, QStringLiteral("marked"),
                                                        [&closes] { ++closes; });
    player->resize(640, 400);
    player->show();
    QVERIFY(player->findChild<QWidget*>(QStringLiteral("clip-player-loading")));
    QTRY_VERIFY(player->findChild<QWidget*>(QStringLiteral("clip-player-video")));
    QTRY_VERIFY(player->findChild<SubtitleOverlay*>(QStringLiteral("clip-player-subtitles")));
    auto* overlay = player->findChild<SubtitleOverlay*>(QStringLiteral("clip-player-subtitles"));
    QVERIFY(!overlay->model().hasCallback());
    QTRY_VERIFY(overlay->model().shownLine());
    QCOMPARE(overlay->model().shownLine()->text, QStringLiteral("the marked word"));
    auto* controls = player->findChild<VideoControlsOverlay*>(QStringLiteral("clip-player-controls"));
    QVERIFY(controls);
    auto* close = player->findChild<QAbstractButton*>(QStringLiteral("clip-player-close"));
    QVERIFY(close);
    const QRect square = close->parentWidget()->geometry();
    const QPoint topRight = close->parentWidget()->mapTo(player.get(), square.topRight() - square.topLeft());
    QCOMPARE(player->width() - 1 - topRight.x(), EmbeddedVideoPlayer::kCloseInset);
    QCOMPARE(topRight.y(), EmbeddedVideoPlayer::kCloseInset);
    QTest::mouseClick(close, Qt::LeftButton);
    QCOMPARE(closes, 1);
    QVERIFY(player->isVisible());
    QVERIFY(player->findChild<QWidget*>(QStringLiteral("clip-player-video")));

    // The speed choice reaches the controller.
    player->model().setPlaybackSpeed(0.75);
    QTRY_COMPARE(player->model().controller()->value().playbackSpeed, 0.75);

    // Another video: a new picture over the new controller (which may take
    // the released one's address).
    QList<QPointer<VideoPlayerController>> pictured;
    EmbeddedVideoPlayer::setSurfaceFactoryForTesting([&pictured](VideoPlayerController* controller) {
      pictured << controller;
      return new QWidget;
    });
    rig.data().addVideo("vid-w2", "local", "Clips/w2.mp4");
    player->setArguments(rig.video("vid-w2"), 1.5, QStringLiteral("marked"));
    QTRY_COMPARE(pictured.size(), 1);
    QTRY_VERIFY(player->model().controller());
    QCOMPARE(pictured.front().data(), player->model().controller());

    // Another video that fails: the failure face with its text.
    player->setArguments(rig.video("no-such-video"), 1.0, std::nullopt);
    QTRY_VERIFY(player->findChild<QWidget*>(QStringLiteral("clip-player-failed")));
    auto* text = player->findChild<QWidget*>(QStringLiteral("clip-player-failed-text"));
    QVERIFY(text);
    QVERIFY(!player->findChild<QWidget*>(QStringLiteral("clip-player-close")));
    QTRY_COMPARE(rig.backend.aliveCount(), 0u);
  }
};

QTEST_MAIN(TestEmbeddedVideoPlayer)
#include "tst_embedded_video_player.moc"
