// The source clip of a word card against the development service with the
// fake playback back end: reading the card's video, the opening roads and
// their failures (one standard-output line each), the lines and their
// failures, the three passes with seeks in flight and at the media's end,
// the media's ends that end no pass, a single load, the card going away
// while the player starts, the strip's line changes and its chips.
#include "core/base/json.h"
#include "core/library/library_workspace.h"
#include "core/net/session_store.h"
#include "core/platform/secret_store.h"
#include "core/player/video_player_backend.h"
#include "support/core/await.h"
#include "support/core/client_answers.h"
#include "support/core/fake_video_backend.h"
#include "support/core/test_env.h"
#include "support/ui/player_fixtures.h"
#include "ui/practice/review_clip_model.h"
#include "ui/practice/small_subtitle_overlay.h"
#include "ui/practice/small_subtitle_strip_model.h"

#include <QTest>
#include <QUrl>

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
    ReviewClipModel::setConsoleSinkForTesting([this](const QString& line) { console << line; });
  }
  ~Rig() {
    model.reset();
    ReviewClipModel::setConsoleSinkForTesting({});
    VideoPlayerController::resetTestSeams();
    LibraryWorkspace::setInstance(nullptr);
  }

  dev::DevService& service() { return env->service(); }
  PlayerData data() { return {env->service(), owner, env->tempPath()}; }

  // The library's record, as a card's "video" object carries it.
  Json record(const std::string& id) {
    auto guard = service().lock();
    for (const auto& item : service().module<dev::LibraryState>().videos) {
      if (item.value("id", std::string()) == id) return item;
    }
    return Json{{"id", id}};
  }

  void open(std::optional<Json> video, std::optional<double> timestamp) {
    std::optional<SharedJson> object;
    if (video) object = SharedJson(*video);
    model = std::make_unique<ReviewClipModel>(object, timestamp);
    model->_initializeVideoData();
  }
  void load() { model->startLoad(); }
  bool settled() {
    return spinUntil([this] { return !model->isLoading(); }, kWait);
  }
  qint64 id() const { return model->player()->textureId(); }

  void push(double position) {
    backend.pushPosition(id(), seconds(position));
    QCoreApplication::processEvents();
    QTest::qWait(5);
  }
  // Steps: "r" lets the held seeks land, "p:S" reports position S seconds,
  // "end" reports the media's end. Steps joined by "+" are read in one
  // batch: nothing the event loop holds runs between them, as on a busy UI
  // thread.
  void run(const QString& script) {
    for (const QString& step : script.split(QLatin1Char(' '))) {
      if (step.contains(QLatin1Char('+'))) {
        for (const QString& report : step.split(QLatin1Char('+'))) player_fixtures::reportOnly(backend, id(), report);
        QTest::qWait(20);
      } else if (step == QLatin1String("r")) {
        QVERIFY(backend.completeSeeks(id()) > 0);
        QTest::qWait(20);
      } else if (step == QLatin1String("end")) {
        backend.pushEvent(id(), VideoEvent::completed());
        QCoreApplication::processEvents();
      } else if (step == QLatin1String("pause") || step == QLatin1String("playing")) {
        backend.pushEvent(id(), VideoEvent::playingState(step == QLatin1String("playing")));
        QCoreApplication::processEvents();
      } else {
        push(step.mid(2).toDouble());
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
  std::unique_ptr<ReviewClipModel> model;
  QStringList console;
};

}  // namespace

class TestReviewClipModel : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init() { VideoPlayerBackend::resetForTesting(); }
  void cleanup() { VideoPlayerBackend::resetForTesting(); }

  // The card's video object: defaults for what a card's copy leaves out;
  // one that cannot be read gives no video and one line.
  void videoData_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("hasVideo");
    QTest::addColumn<QString>("line");
    QTest::newRow("as listed") << "" << true << "";
    QTest::newRow("without visibility, date, published") << "strip" << true << "";
    QTest::newRow("null visibility") << "null-visibility" << true << "";
    QTest::newRow("a number as title") << "number-title" << false << "Error initializing video data: ";
    QTest::newRow("not an object") << "text" << false << "Error initializing video data: ";
    QTest::newRow("no video object") << "none" << false << "";
  }
  void videoData() {
    QFETCH(QString, change);
    QFETCH(bool, hasVideo);
    QFETCH(QString, line);
    Rig rig;
    rig.data().addStreamVideo("vid-d1");
    std::optional<Json> object = rig.record("vid-d1");
    if (change == QLatin1String("strip")) {
      object->erase("visibility");
      object->erase("created_at");
      object->erase("is_published");
    } else if (change == QLatin1String("null-visibility")) {
      (*object)["visibility"] = nullptr;
    } else if (change == QLatin1String("number-title")) {
      (*object)["title"] = 12;
    } else if (change == QLatin1String("text")) {
      object = Json("vid-d1");
    } else if (change == QLatin1String("none")) {
      object.reset();
    }
    rig.open(object, 12.0);
    QCOMPARE(rig.model->video().has_value(), hasVideo);
    if (hasVideo) {
      QCOMPARE(rig.model->video()->id, QStringLiteral("vid-d1"));
      if (change == QLatin1String("strip") || change == QLatin1String("null-visibility"))
        QCOMPARE(rig.model->video()->visibility, QStringLiteral("private"));
    }
    if (line.isEmpty()) {
      QVERIFY(rig.console.isEmpty());
    } else {
      QCOMPARE(rig.console.size(), 1);
      QVERIFY2(rig.console.front().startsWith(line), qPrintable(rig.console.front()));
    }
    // Without a video nothing loads.
    rig.load();
    QCOMPARE(rig.model->isLoading(), hasVideo);
    QVERIFY(rig.settled());
  }

  // Where the player plays from, and what a failed opening leaves: "Load
  // Video" again (not loaded, not loading), one line, no back-end player.
  void openingRoads_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("line");
    QTest::newRow("service stream, token") << "stream"
                                           << "";
    QTest::newRow("direct address, no header") << "direct"
                                               << "";
    QTest::newRow("no token, no header") << "no-token"
                                         << "";
    QTest::newRow("local file") << "local"
                                << "";
    QTest::newRow("local file gone") << "missing-file"
                                     << "Local video file not found: ";
    QTest::newRow("no workspace") << "no-workspace"
                                  << "Failed to resolve video file path";
    QTest::newRow("record 404") << "record-404"
                                << "Video not found";
    QTest::newRow("stream 401") << "stream-401"
                                << "The video stream answered HTTP 401";
  }
  void openingRoads() {
    QFETCH(QString, kind);
    QFETCH(QString, line);
    Rig rig;
    const std::string id = "vid-o1";
    if (kind == QLatin1String("local")) {
      rig.data().addLocalVideo(id);
    } else if (kind == QLatin1String("missing-file")) {
      rig.data().addVideo(id, "local", "Clips/a.mp4");
      const QString gone = rig.env->tempPath() + QStringLiteral("/gone.mp4");
      line += gone;
      LibraryWorkspace::setInstance(std::make_unique<FixedWorkspace>(gone));
    } else if (kind == QLatin1String("no-workspace")) {
      rig.data().addVideo(id, "local", "Clips/a.mp4");
    } else if (kind == QLatin1String("direct")) {
      rig.data().addVideo(id, "uploaded", "https://cdn.example.invalid/clip.mp4");
    } else {
      rig.data().addStreamVideo(id);
      if (kind == QLatin1String("stream-401")) {
        rig.service().addFault({.method = "GET", .pathRegex = "/api/v1/videos/vid-o1/stream", .status = 401});
      } else if (kind == QLatin1String("record-404")) {
        rig.service().addFault({.method = "GET",
                                .pathRegex = "/api/v1/videos/vid-o1",
                                .status = 404,
                                .body = R"({"detail":"Video not found"})"});
      } else if (kind == QLatin1String("no-token")) {
        {
          auto guard = rig.service().lock();
          rig.service().module<dev::VideoStreamState>().publicIds.insert(id);
        }
        rig.service().addFault({.method = "GET",
                                .pathRegex = "/api/v1/videos/vid-o1",
                                .status = 200,
                                .body = rig.record(id).dump()});
        QVERIFY(awaitTask(SecretStore::instance().remove(QStringLiteral("session_token"))).ok());
      }
    }
    rig.open(rig.record(id), 1.0);
    rig.load();
    QVERIFY(rig.settled());
    const bool serviceVideo = kind.startsWith(QLatin1String("stream")) || kind == QLatin1String("no-token") ||
                              kind == QLatin1String("record-404");
    // The service is asked for the video only when it streams it.
    QCOMPARE(rig.service().requestsTo("GET", "/api/v1/videos/vid-o1").empty(), !serviceVideo);
    if (!line.isEmpty()) {
      QCOMPARE(rig.console.size(), 1);
      QVERIFY2(rig.console.front().startsWith(QStringLiteral("Error loading video: ")) &&
                   rig.console.front().endsWith(line),
               qPrintable(rig.console.front()));
      QVERIFY(!rig.model->isLoaded() && !rig.model->player() && !rig.model->viewController());
      QTRY_COMPARE(rig.backend.aliveCount(), 0u);
      // "Load Video" tries again.
      rig.load();
      QVERIFY(rig.settled());
      QCOMPARE(rig.console.size(), 2);
      return;
    }
    // Signed out, the lines are refused as well; the clip plays without them.
    if (kind != QLatin1String("no-token"))
      QVERIFY2(rig.console.isEmpty(), qPrintable(rig.console.join(QLatin1Char('\n'))));
    QVERIFY(rig.model->isLoaded() && rig.model->player() && rig.model->viewController());
    QCOMPARE(rig.model->viewController()->aspectRatio, 640.0 / 360.0);
    QVERIFY(!rig.model->viewController()->autoPlay && !rig.model->viewController()->looping &&
            !rig.model->viewController()->showControls);
    const auto source = rig.backend.sourceOf(rig.id());
    QVERIFY(source);
    if (kind == QLatin1String("local")) {
      QCOMPARE(QUrl(*source->uri).toLocalFile(), rig.env->tempPath() + QStringLiteral("/local.mp4"));
      QVERIFY(source->httpHeaders.isEmpty());
    } else if (kind == QLatin1String("stream")) {
      const auto token = awaitTask(SessionStore().getAccessToken());
      QVERIFY(token.ok() && token.get());
      QCOMPARE(source->httpHeaders.value(QStringLiteral("Authorization")),
               QStringLiteral("Bearer ") + *token.get());
    } else if (kind == QLatin1String("direct")) {
      QCOMPARE(source->uri, QStringLiteral("https://cdn.example.invalid/clip.mp4"));
      QVERIFY(source->httpHeaders.isEmpty());
    } else {
      QVERIFY(source->httpHeaders.isEmpty());
    }
  }

  // The lines and what their failures leave: the clip plays without them
  // over five seconds from the time stamp.
  void lines_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("line");
    QTest::addColumn<qint64>("clipId");
    QTest::newRow("srt lines") << "srt"
                               << "" << qint64(2);
    QTest::newRow("no transcript") << "none"
                                   << "" << qint64(-1);
    QTest::newRow("transcripts answer 500") << "500"
                                            << "Error loading subtitles: " << qint64(-1);
    QTest::newRow("index not whole") << "text-index"
                                     << "Error loading subtitles: " << qint64(-1);
    QTest::newRow("id not text") << "number-id"
                                 << "Error loading subtitles: " << qint64(-1);
  }
  void lines() {
    QFETCH(QString, kind);
    QFETCH(QString, line);
    QFETCH(qint64, clipId);
    Rig rig;
    rig.data().addLocalVideo("vid-l1");
    if (kind != QLatin1String("none")) {
      Json& transcript = rig.data().addSrt("vid-l1", {{20, 21, "later first"}, {10, 12.4, "the line"}});
      auto guard = rig.service().lock();
      if (kind == QLatin1String("text-index"))
        transcript["contexts"] = Json::array({{{"subtitle_index", "1"}, {"id", "c1"}}});
      if (kind == QLatin1String("number-id"))
        transcript["contexts"] = Json::array({{{"subtitle_index", 1}, {"id", 7}}});
    }
    if (kind == QLatin1String("500")) {
      rig.service().addFault({.method = "GET", .pathRegex = "/api/v1/subtitles/video/vid-l1", .status = 500});
    }
    rig.open(rig.record("vid-l1"), 11.0);
    rig.load();
    QVERIFY(rig.settled());
    QTRY_VERIFY(rig.model->clipLine().has_value());
    QCOMPARE(rig.model->clipLine()->id, clipId);
    if (clipId == -1) {
      QVERIFY(rig.model->lines().isEmpty());
      QCOMPARE(rig.model->clipLine()->start, 11.0);
      QCOMPARE(rig.model->clipLine()->end, 16.0);
    } else {
      // In the transcript's order, not sorted.
      QCOMPARE(rig.model->lines().size(), 2);
      QCOMPARE(rig.model->lines().front().start, 20.0);
    }
    QVERIFY(rig.model->isClipActive());
    QCOMPARE(rig.model->playCount(), 0);
    QTRY_COMPARE(rig.seeks(), QList<qlonglong>{clipId == -1 ? 11'000'000 : 10'000'000});
    QTRY_COMPARE(rig.count("play"), 1);
    if (line.isEmpty()) {
      QVERIFY(rig.console.isEmpty());
    } else {
      QCOMPARE(rig.console.size(), 1);
      QVERIFY2(rig.console.front().startsWith(line), qPrintable(rig.console.front()));
    }
  }

  // A card's time stamp from outside the media's range, on a video without
  // a transcript (the five-second fallback): the clip starts within the
  // media, at its end past it and at its start before it; a time stamp that
  // is no number plays no clip. Nothing overflows the player's clock.
  void timestampsOutsideTheMedia_data() { clipStartsOutsideTheMedia(); }
  void timestampsOutsideTheMedia() {
    QFETCH(double, seconds);
    QFETCH(qlonglong, seek);
    Rig rig;
    rig.data().addLocalVideo("vid-o1");
    rig.open(rig.record("vid-o1"), seconds);
    rig.load();
    QVERIFY(rig.settled());
    QTRY_VERIFY(rig.model->clipLine().has_value());
    QCOMPARE(rig.model->clipLine()->id, -1);
    if (seek < 0) {
      QVERIFY(!rig.model->isClipActive());
      QVERIFY(rig.seeks().isEmpty());
      QCOMPARE(rig.count("play"), 0);
    } else {
      // (Played at the end, the video starts over: a second seek to 0.)
      QTRY_VERIFY(!rig.seeks().isEmpty());
      QCOMPARE(rig.seeks().front(), seek);
    }
  }

  // Three passes with seeks in flight: reports before a seek landed count
  // nothing; the third end pauses; the play button plays three more; the
  // turn to the front pauses.
  void threePasses() {
    Rig rig;
    rig.data().addLocalVideo("vid-p1");
    rig.data().addSrt("vid-p1", {{10, 12.4, "the line"}});
    rig.backend.holdSeeks = true;
    rig.open(rig.record("vid-p1"), 11.0);
    rig.load();
    QTRY_COMPARE(rig.backend.heldSeeks(rig.model->player() ? rig.id() : -1), 1);
    for (int round = 0; round < 2; ++round) {
      for (int pass = 1; pass <= 3; ++pass) {
        // Stale reports of the last pass while the seek is in flight.
        rig.push(13.2);
        QCOMPARE(rig.model->playCount(), pass - 1);
        QVERIFY(rig.backend.completeSeeks(rig.id()) > 0);
        QTest::qWait(20);
        rig.push(10.1);
        rig.push(12.9);  // the end is 12.4, but only whole seconds count
        QCOMPARE(rig.model->playCount(), pass - 1);
        const int pauses = rig.count("pause");
        rig.push(13.0);
        if (pass < 3) {
          QCOMPARE(rig.model->playCount(), pass);
          QVERIFY(rig.model->isClipActive());
          QCOMPARE(rig.backend.heldSeeks(rig.id()), 1);
        } else {
          QCOMPARE(rig.model->playCount(), 0);
          QVERIFY(!rig.model->isClipActive());
          QTRY_COMPARE(rig.count("pause"), pauses + 1);
          QCOMPARE(rig.backend.heldSeeks(rig.id()), 0);
        }
      }
      QCOMPARE(rig.seeks().size(), 3 * (round + 1));
      for (qlonglong seek : rig.seeks()) QCOMPARE(seek, 10'000'000);
      // The round play button.
      rig.model->playClip();
      QVERIFY(rig.model->isClipActive());
    }
    const int pauses = rig.count("pause");
    rig.model->stop();
    QVERIFY(!rig.model->isClipActive());
    QTRY_COMPARE(rig.count("pause"), pauses + 1);
    rig.push(13.0);
    QCOMPARE(rig.model->playCount(), 0);
  }

  // A line that runs past the media's end in whole seconds: no position
  // reaches its end, and playback stops at the media's end instead, which
  // ends each pass. Three passes, then paused; the round play button gives
  // three more.
  void clipsPastTheMediaEnd_data() { player_fixtures::clipsPastTheMediaEnd(); }
  void clipsPastTheMediaEnd() {
    QFETCH(QString, cues);
    QFETCH(double, start);
    QFETCH(qlonglong, seek);
    Rig rig;
    rig.backend.initializeOnCreate = std::make_pair(kShortMedia, QSizeF(640, 360));
    rig.data().addLocalVideo("vid-e1");
    if (!cues.isEmpty()) rig.data().addSrt("vid-e1", cuesFrom(cues));
    rig.open(rig.record("vid-e1"), start);
    rig.load();
    QVERIFY(rig.settled());
    QTRY_VERIFY(rig.model->isClipActive());
    for (int round = 1; round <= 2; ++round) {
      for (int pass = 1; pass <= 3; ++pass) {
        QTRY_COMPARE(rig.seeks().size(), 3 * (round - 1) + pass);
        QVERIFY(rig.model->player()->value().isPlaying);
        rig.push(59.0);
        rig.push(59.69);
        QCOMPARE(rig.model->playCount(), pass - 1);
        rig.backend.pushEvent(rig.id(), VideoEvent::completed());
        QCoreApplication::processEvents();
      }
      QCOMPARE(rig.seeks(), QList<qlonglong>(3 * round, seek));
      QCOMPARE(rig.count("play"), 3 * round);
      QTRY_COMPARE(rig.count("pause"), round);
      QVERIFY(!rig.model->isClipActive());
      QCOMPARE(rig.model->playCount(), 0);
      // The round play button shows while the player is paused.
      QVERIFY(!rig.model->player()->value().isPlaying);
      if (round == 1) rig.model->playClip();
    }
  }

  // Ends of the media around a pass's seek: a line wholly past the end
  // plays the video once and the clip is over (the round play button then
  // shows, and plays it once more); an end reported while a seek is in
  // flight counts nothing, also once the seek has landed; an end reported
  // after the landing ends its pass, also in the landing's batch (three
  // passes, and the round play button gives three more).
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
    rig.open(rig.record("vid-e2"), start);
    rig.load();
    QVERIFY(rig.settled());
    QTRY_VERIFY(rig.model->isClipActive());
    rig.run(script);
    QCOMPARE(rig.seeks(), seeks);
    QTRY_COMPARE(rig.count("play"), plays);
    QTRY_COMPARE(rig.count("pause"), pauses);
    QCOMPARE(rig.model->playCount(), passes);
    QCOMPARE(rig.model->isClipActive(), runs);
    // The value holds no end that came during a seek.
    QCOMPARE(rig.model->player()->value().isPlaying, runs);
    if (runs) {
      QVERIFY(!rig.model->player()->value().isCompleted);
      return;
    }
    // The round play button plays the clip once more: the video once, or
    // the line's three passes.
    rig.model->playClip();
    rig.run(plays == 1 ? QStringLiteral("r p:30 end") : script);
    QCOMPARE(rig.seeks(), seeks + seeks);
    QTRY_COMPARE(rig.count("play"), 2 * plays);
    QTRY_COMPARE(rig.count("pause"), 2 * pauses);
    QVERIFY(!rig.model->isClipActive());
  }

  // Pressing "Load Video" or turning the card while it loads starts nothing.
  void loadsOnce() {
    Rig rig;
    rig.data().addLocalVideo("vid-o2");
    rig.backend.createDelay = 200ms;
    rig.open(rig.record("vid-o2"), 1.0);
    rig.load();
    rig.load();
    QVERIFY(rig.model->isLoading());
    rig.load();
    QVERIFY(rig.settled());
    rig.load();
    // The lines are asked for once the video is open; the request reaches
    // the service on its own thread, so wait for it rather than a time.
    QTRY_COMPARE(rig.service().requestsTo("GET", "/api/v1/subtitles/video/vid-o2").size(), 1u);
    QCOMPARE(rig.count("create"), 1);
    rig.load();
    QVERIFY(rig.settled());
    QCOMPARE(rig.count("create"), 1);
    QCOMPARE(rig.service().requestsTo("GET", "/api/v1/subtitles/video/vid-o2").size(), 1u);
  }

  // The card closes while its player starts: the player that arrives late is
  // released, and nothing else happens.
  void closedWhileStarting_data() {
    QTest::addColumn<QString>("wait");
    QTest::newRow("create") << "create";
    QTest::newRow("initialize") << "initialize";
    QTest::newRow("lines") << "lines";
  }
  void closedWhileStarting() {
    QFETCH(QString, wait);
    Rig rig;
    rig.data().addLocalVideo("vid-c1");
    rig.data().addSrt("vid-c1", {{1, 4, "a line"}});
    if (wait == QLatin1String("create")) rig.backend.createDelay = 300ms;
    if (wait == QLatin1String("initialize")) rig.backend.initializeOnCreate.reset();
    auto held = std::make_shared<dev::FaultGate>();
    if (wait == QLatin1String("lines")) {
      rig.service().addFault(
          {.method = "GET", .pathRegex = "/api/v1/subtitles/video/vid-c1", .status = 0, .gate = held});
    }
    rig.open(rig.record("vid-c1"), 2.0);
    rig.load();
    if (wait == QLatin1String("create")) {
      QTRY_COMPARE(rig.backend.callsNamed(QStringLiteral("create")).size(), size_t(1));
    }
    if (wait == QLatin1String("initialize")) QTRY_COMPARE(rig.backend.aliveCount(), 1u);
    if (wait == QLatin1String("lines")) {
      QTRY_VERIFY(rig.model->isLoaded());
      QTRY_COMPARE(held->held(), 1);
    }
    const qint64 last = rig.backend.lastTextureId();
    rig.model->release();
    if (wait == QLatin1String("initialize")) {
      rig.backend.pushEvent(last, VideoEvent::initialized(kVideoLength, QSizeF(640, 360)));
    }
    // The late lines or the late opening arrive to nobody.
    held->open();
    if (wait == QLatin1String("create")) QTRY_COMPARE(rig.backend.lastTextureId(), last + 1);
    QVERIFY(clientSettled());
    QTRY_COMPARE(rig.backend.aliveCount(), 0u);
    QVERIFY(!rig.model->player());
    QVERIFY(rig.console.isEmpty());
    QCOMPARE(rig.count("seekTo"), 0);
    QCOMPARE(rig.count("play"), 0);
  }

  // The strip follows the player in whole seconds and asks for a rebuild
  // only when its line changes; once disposed it hears nothing.
  void stripRebuildsOnLineChange() {
    Rig rig;
    rig.data().addLocalVideo("vid-s1");
    rig.data().addSrt("vid-s1", {{0, 4, "one"}, {5, 8, "two"}, {9, 12, "three"}});
    rig.open(rig.record("vid-s1"), 30.0);
    rig.load();
    QTRY_VERIFY(rig.model->clipLine().has_value());
    rig.model->stop();
    QTRY_COMPARE(rig.model->lines().size(), 3);
    SmallSubtitleStripModel strip(rig.model->player(), rig.model->lines(), QStringLiteral("two"));
    int rebuilds = 0;
    QObject::connect(&strip, &SmallSubtitleStripModel::rebuildRequested, [&rebuilds] { ++rebuilds; });
    rig.push(0.0);
    strip.start();
    QCOMPARE(rebuilds, 1);      // the line at 0 s
    QTRY_COMPARE(rebuilds, 2);  // the label colours
    rebuilds = 0;
    for (int i = 0; i < 1000; ++i) {
      rig.backend.pushPosition(rig.id(), seconds(12.99 * i / 999.0));
      if (i % 50 == 0) QCoreApplication::processEvents();
    }
    QTRY_COMPARE(strip.currentLine().value_or(SubtitleLine{}).text, QStringLiteral("three"));
    QCOMPARE(rebuilds, 2);  // to "two" and to "three"
    rig.push(13.5);         // past every line
    QCOMPARE(rebuilds, 3);
    QVERIFY(!strip.currentLine());
    QVERIFY(strip.words().isEmpty());
    rig.push(6.0);
    QCOMPARE(rebuilds, 4);
    QCOMPARE(strip.words().size(), 1);
    QCOMPARE(strip.words().front().color, std::optional<quint32>(review_clip::kTargetColor));
    strip.dispose();
    rig.push(10.0);
    QCOMPARE(rebuilds, 4);
  }

  // The strip's chips: the target as written in yellow and semi-bold, the
  // rest plain white; nothing drawn outside every line.
  void stripChips() {
    Rig rig;
    rig.data().addLocalVideo("vid-s2");
    rig.data().addSrt("vid-s2", {{0, 4, "Hello, world"}});
    rig.open(rig.record("vid-s2"), 30.0);
    rig.load();
    QTRY_VERIFY(rig.model->clipLine().has_value());
    rig.model->stop();
    QTRY_COMPARE(rig.model->lines().size(), 1);
    rig.push(1.0);
    QWidget box;
    box.resize(356, 200);
    auto* overlay =
        new SmallSubtitleOverlay(rig.model->player(), rig.model->lines(), QStringLiteral("hello"), &box);
    overlay->resize(box.size());
    const auto chips = [overlay] {
      QStringList out;
      for (const QWidget* chip : overlay->findChildren<QWidget*>(QStringLiteral("small-subtitle-word"))) {
        QString item = chip->property("text").toString();
        const QVariant argb = chip->property("argb");
        if (argb.isValid()) item += QStringLiteral("#") + QString::number(argb.toUInt(), 16).toUpper();
        if (chip->property("semiBold").toBool()) item += QStringLiteral("!");
        out << item;
      }
      return out.join(QLatin1Char(' '));
    };
    QCOMPARE(chips(), QStringLiteral("Hello,#FFFFEB3B! world"));
    rig.push(6.0);
    QTRY_COMPARE(chips(), QString());
    QVERIFY(overlay->findChild<QWidget*>(QStringLiteral("small-subtitle-panel"))->isHidden());
  }
};

QTEST_MAIN(TestReviewClipModel)
#include "tst_review_clip_model.moc"
