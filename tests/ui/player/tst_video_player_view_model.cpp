// The player page's view-model without widgets, against the development
// service with the fake playback back end and the settable clock: what it
// asks the service in which order, where the video plays from and with
// which header, the start time, every failure of the video road, the
// add-subtitles dialog, contexts onto lines, the marks, the two time
// guards, the line jumps and seeks, the word-tap road and disposal.
#include "core/base/async.h"
#include "core/base/json.h"
#include "core/library/library_workspace.h"
#include "core/net/session_store.h"
#include "core/player/video_player_backend.h"
#include "core/subtitles/highlight_service.h"
#include "support/core/await.h"
#include "support/core/client_answers.h"
#include "support/core/fake_video_backend.h"
#include "support/core/test_env.h"
#include "support/ui/player_fixtures.h"
#include "ui/player/video_player_view_model.h"

#include <QFile>
#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <deque>
#include <limits>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Upper bound for the spinUntil waits. They end as soon as their condition holds, so the size of
// the limit costs time in a failing run and not in a passing one.
constexpr auto kWait = 10s;

using namespace player_fixtures;

// One signed-in world per test: the service, the fake back end, the settable clock and the
// view-model, with the view-model's seams answered by queues and recorded in lists. A test fills
// in the service's data and the back end's behaviour first, then calls open(), because the roads
// start reading at once.
struct Rig {
  Rig() : env(TestEnv::signedIn()), backend(FakeVideoBackend::install()) {
    // Set on the class and not on an object, so it outlives the Rig; cleanup() resets the
    // controller's seams after the test.
    VideoPlayerController::setPositionIntervalForTesting(0ms);
    backend.plainBehaviour = true;
    // A created player reports itself ready without help, 60 s long and 640 by 360. The
    // start-time, seek and aspect-ratio tests count on these numbers. Tests that fail, delay or
    // withhold the start reset this after building the Rig.
    backend.initializeOnCreate = std::make_pair(Duration(60s), QSizeF(640, 360));
    owner = env->userId();
    // The sink is static, so with two Rigs alive the one built last receives the console lines.
    // That is why marks() reads broken.console and timeGuards() reads bare.console for what
    // happens after the second Rig exists.
    VideoPlayerViewModel::setConsoleSinkForTesting([this](const QString& line) { console << line; });
  }
  // The view-model has to go first and by hand. It is declared before the lists its seams write
  // to, so the implicit order would destroy disposeSteps and timers first, and the disposal steps
  // would then be appended to a dead list.
  ~Rig() {
    vm.reset();
    // The sink captured this Rig, so it is emptied before the Rig's memory goes.
    VideoPlayerViewModel::setConsoleSinkForTesting({});
    LibraryWorkspace::setInstance(nullptr);
  }

  dev::DevService& service() { return env->service(); }

  // Built afresh for each call, from the environment's service, the signed-in user and the
  // temporary folder. What it adds lives in the service and not in this helper.
  PlayerData data() { return {env->service(), owner, env->tempPath()}; }
  void addVideo(const std::string& id, const std::string& type, const std::string& ref) {
    data().addVideo(id, type, ref);
  }
  void addStreamVideo(const std::string& id) { data().addStreamVideo(id); }
  void addLocalVideo(const std::string& id) { data().addLocalVideo(id); }
  // The reference leads into the transcript record that the service answers with. Tests write
  // "contexts" into it before open(), so that the first transcript answer already carries them.
  Json& addSrt(const std::string& videoId, const std::vector<Cue>& cues) {
    return data().addSrt(videoId, cues);
  }
  void addLines(const std::string& videoId, const std::vector<dev::TranscriptState::Line>& lines) {
    data().addLines(videoId, lines);
  }
  // firstToken shifts the token numbers of the line. With 10, "It was cold outside" starts at
  // token 10 and "cold" is token 12, which lets a token index name one line among several.
  static Json context(const std::string& id, int index, const std::string& text, int firstToken = 0) {
    return PlayerData::context(id, index, text, firstToken);
  }

  void open(const QString& id, std::optional<double> start = std::nullopt) {
    make(id, start);
    vm->start();
  }
  // The view-model, its video road not started.
  void make(const QString& id, std::optional<double> start = std::nullopt) {
    VideoPlayerSeams seams;
    // Stands in for the add-subtitles dialog. It notes the video id, the replace flag and whether
    // lines exist, then takes the next queued answer. An empty queue gives nullopt, the same as a
    // dialog closed without a choice.
    seams.showSubtitleSelection = [this](Video video, bool replace, bool hasExisting, HeldIds) {
      dialogs << std::make_tuple(video.id, replace, hasExisting);
      // The answer is taken when the dialog opens, not when it is released, so a test must queue
      // it before the call that opens the dialog.
      std::optional<SubtitleSelectionResult> answer;
      if (!answers.empty()) {
        answer = answers.front();
        answers.pop_front();
      }
      return dialogHold ? heldDialog(dialogHold, answer) : answerDialog(answer);
    };
    // The arguments are kept whole, including onSaved, so a test can play the part of the panel
    // and report a save when it suits.
    seams.showWordPanel = [this](WordPanelArgs args) {
      panels << args;
      return closedSheet();
    };
    seams.releaseFocus = [this] { disposeSteps << QStringLiteral("(focus released)"); };
    // Ownership goes to the view-model while the raw pointer stays here for firing by hand. The
    // pointers in timers must not be followed once the view-model has been reset.
    seams.makeTimer = [this] {
      auto timer = std::make_unique<ManualTimer>();
      timers.push_back(timer.get());
      return std::unique_ptr<PlayerTimer>(std::move(timer));
    };
    // Shares its list with releaseFocus above, so one list shows where the focus release falls
    // among the named steps.
    seams.onDisposeStep = [this](const QString& step) { disposeSteps << step; };
    vm = std::make_unique<VideoPlayerViewModel>(id, start, std::move(seams));
    // There is no context object, so the connection ends with the view-model, which the destructor
    // removes before the Rig it writes to.
    QObject::connect(vm.get(), &VideoPlayerViewModel::noticeRequested,
                     [this](const QString& message) { notices << message; });
  }
  // A dialog that stays open until the test releases it.
  static QCoro::Task<std::optional<SubtitleSelectionResult>> heldDialog(
      QPointer<QObject> hold, std::optional<SubtitleSelectionResult> answer) {
    // The name is checked before waiting because objectNameChanged fires on a change. A release
    // that came earlier would otherwise be missed and the dialog would hang. The parameters are
    // taken by value since a coroutine outlives the lambda's locals that are passed to it.
    if (hold && hold->objectName() != QLatin1String("released")) {
      auto waiting = awaitSignal(hold.data(), &QObject::objectNameChanged, -1ms);
      co_await waiting;
    }
    co_return answer;
  }
  // Works through the rename that heldDialog waits for. The name stays, so later dialogs with the
  // same hold answer at once. dialogHold must be set and its object alive.
  void releaseDialogs() { dialogHold->setObjectName(QStringLiteral("released")); }
  // Loading also ends when the video road fails, so true does not mean that there is a controller;
  // the failure tests rely on this.
  bool loaded() {
    return spinUntil([this] { return !vm->isLoading(); }, kWait);
  }
  // Loaded and the lines (or their absence) installed.
  bool settled() {
    // The generation leaves 0 when a transcript result is installed, an empty one included. The
    // test of a failed transcript read waits with loaded() instead, and then for the notice.
    return loaded() && spinUntil([this] { return vm->subtitlesGeneration() > 0; }, kWait);
  }
  // A snapshot in the order the service received the requests. The query is left out, so tests
  // that care about it look at requestsTo().
  std::vector<std::string> paths() {
    std::vector<std::string> out;
    for (const auto& r : service().requests()) out.push_back(r.method + " " + r.path);
    return out;
  }
  // Gives -1 when the entry is missing. Order checks therefore need a lower bound as well: an
  // absent first request at -1 would still count as "before" the second.
  static qsizetype indexOf(const std::vector<std::string>& list, const std::string& entry,
                           qsizetype from = 0) {
    for (auto i = static_cast<size_t>(from); i < list.size(); ++i) {
      if (list[i] == entry) return static_cast<qsizetype>(i);
    }
    return -1;
  }
  // Pushes the position through the back end, as a real player would report it, and waits until
  // the controller shows it. What follows can then rely on the new position.
  void moveTo(Duration position) {
    backend.pushPosition(vm->controller()->textureId(), position);
    QTRY_COMPARE(vm->controller()->value().position, position);
  }
  // The seeks asked for before a speed change that this asks for now and
  // waits for: the back end hears its calls in the order they were made.
  std::vector<qlonglong> seeksBeforeMarker() {
    const auto isSpeed = [](const FakeVideoBackend::Call& call) {
      return call.method == QLatin1String("setPlaybackSpeed");
    };
    // Proves that no seek happened without sleeping: a seek made earlier must show up ahead of
    // this speed change. Callers clear the recorded calls first, or older seeks and markers would
    // be counted too.
    vm->setPlaybackSpeed(1.5);
    // If the marker does not arrive, the list {-1} matches neither an empty expectation nor a real
    // target, so the comparison fails instead of passing for want of calls.
    if (!spinUntil([&] { return std::ranges::any_of(backend.calls(), isSpeed); }, kWait)) return {-1};
    std::vector<qlonglong> out;
    for (const auto& call : backend.calls()) {
      if (isSpeed(call)) break;
      if (call.method == QLatin1String("seekTo")) out.push_back(call.args.value(0).toLongLong());
    }
    return out;
  }
  // The target in microseconds, or nullopt when no seek was recorded. The tests turn nullopt into
  // -1, which is no valid target.
  std::optional<qlonglong> lastSeek() const {
    const auto seeks = backend.callsNamed(QStringLiteral("seekTo"));
    if (seeks.empty()) return std::nullopt;
    return seeks.back().args.value(0).toLongLong();
  }

  // Declared first, so it is built before the back end and the view-model and destroyed after
  // them.
  std::unique_ptr<TestEnv> env;
  FakeVideoBackend& backend;
  std::string owner;
  std::unique_ptr<VideoPlayerViewModel> vm;
  QList<std::tuple<QString, bool, bool>> dialogs;
  std::deque<std::optional<SubtitleSelectionResult>> answers;
  // Null means that dialogs answer at once. As a QPointer it also turns null by itself when the
  // test's local hold object dies before the Rig.
  QPointer<QObject> dialogHold;
  QList<WordPanelArgs> panels;
  QStringList notices;
  QStringList disposeSteps;
  QStringList console;
  // Not owned; the entries are valid as long as the view-model that holds the timers.
  std::vector<ManualTimer*> timers;
};

}  // namespace

// Qt Test calls the private slots in turn, and a slot with a matching _data slot once per row.
// Each test keeps its Rig local, so players and seams are gone before cleanup() runs.
class TestVideoPlayerViewModel : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Resets the back end before a test as well as after it, so a test does not start with the state
  // of the one before.
  void init() { VideoPlayerBackend::resetForTesting(); }
  void cleanup() {
    VideoPlayerBackend::resetForTesting();
    // Drops the static position interval and the shortened initialisation timeout, which would
    // otherwise reach into the next test. Qt Test runs cleanup() even when a check has ended the
    // test early.
    VideoPlayerController::resetTestSeams();
  }

  // GET the video, GET its transcripts, GET the video again (a stream
  // video), GET the highlights only once the transcripts came, the stream
  // with the bearer token; the lines sorted, the mirror paused.
  void streamVideoRequestsInOrder() {
    Rig rig;
    rig.addStreamVideo("vid-s1");
    // The cues are stored out of time order on purpose. A context's subtitle_index counts in the
    // order of the file, so c0 belongs to "Third line", although that line ends up last once
    // sorted.
    Json& transcript =
        rig.addSrt("vid-s1", {{20, 22, "Third line"}, {1, 3, "First line"}, {10, 12, "Second line"}});
    transcript["contexts"] =
        Json::array({Rig::context("c0", 0, "Third line"), Rig::context("c1", 1, "First line"),
                     Rig::context("c2", 2, "Second line")});
    rig.open(QStringLiteral("vid-s1"));
    QVERIFY(rig.settled());
    QVERIFY(rig.notices.isEmpty());
    QVERIFY(rig.vm->controller());
    QVERIFY(rig.vm->videoViewController());
    // Comes from the 640 by 360 that the fake reports, about 1.78.
    QCOMPARE(rig.vm->videoViewController()->aspectRatio, 640.0 / 360.0);
    QVERIFY(!rig.vm->videoViewController()->autoPlay);
    QVERIFY(rig.vm->isPaused());  // brought in step when the listeners were attached

    const auto paths = rig.paths();
    const auto video = "GET /api/v1/videos/vid-s1";
    // Position 0 and not just "present": the video record is the first thing asked for.
    QCOMPARE(Rig::indexOf(paths, video), 0);
    const qsizetype subtitles = Rig::indexOf(paths, "GET /api/v1/subtitles/video/vid-s1");
    // Searching from 1 skips the first read and finds the second one; without a second read this
    // is -1 and the check below fails.
    const qsizetype again = Rig::indexOf(paths, video, 1);
    const qsizetype highlights = Rig::indexOf(paths, "GET /api/v1/highlights");
    const qsizetype stream = Rig::indexOf(paths, "GET /api/v1/videos/vid-s1/stream");
    // The transcripts and the second video read belong to separate roads, so their order between
    // themselves is left open. What must hold is that the stream comes after the second read.
    QVERIFY(subtitles > 0 && again > 0 && stream > again);
    QVERIFY2(highlights > subtitles, "highlights are asked for after the transcript answer");
    // The first load asks for the highlights without a filter. The refresh of a single line,
    // tested in marks(), does send a context id.
    QVERIFY(rig.service().requestsTo("GET", "/api/v1/highlights").front().query.empty());
    const auto streamed = rig.service().requestsTo("GET", "/api/v1/videos/vid-s1/stream");
    const auto token = awaitTask(SessionStore().getAccessToken());
    QVERIFY(token.ok() && token.get());
    // Compares with the stored token itself, so a header of the right shape with another value
    // would fail.
    QCOMPARE(QString::fromStdString(streamed.front().authorization),
             QStringLiteral("Bearer ") + *token.get());
    // Checks the header on the source the player was given, besides the one the service received
    // above.
    const auto source = rig.backend.sourceOf(rig.vm->controller()->textureId());
    QVERIFY(source &&
            source->httpHeaders.value(QStringLiteral("Authorization")).startsWith(QStringLiteral("Bearer ")));

    QCOMPARE(rig.vm->subtitles().size(), 3);
    QCOMPARE(rig.vm->subtitles()[0].text, QStringLiteral("First line"));
    QCOMPARE(rig.vm->subtitles()[2].text, QStringLiteral("Third line"));
    // After sorting, the 20 s line sits at index 2 and still has c0, the context for file index 0.
    // Contexts applied by position after the sort would give it c2 instead.
    QCOMPARE(rig.vm->subtitles()[2].subtitleContextId, QStringLiteral("c0"));
    QVERIFY(rig.console.contains(QStringLiteral("📹 Loading video with ID: vid-s1")));
    QVERIFY(rig.console.contains(QStringLiteral("✅ Subtitles set in state (sorted by start time)")));
    QVERIFY(rig.console.contains(QStringLiteral("✅ Video loading complete!")));
  }

  // A direct https reference plays without a header; a stream video with
  // no stored token is asked for without one.
  void noTokenWhereNoneBelongs() {
    {
      // The .invalid domain is reserved and does not resolve. The fake back end just notes the
      // address, so nothing is fetched.
      Rig rig;
      rig.addVideo("vid-d1", "uploaded", "https://cdn.example.invalid/clip.mp4");
      rig.open(QStringLiteral("vid-d1"));
      QVERIFY(rig.settled());
      QVERIFY(rig.notices.isEmpty());
      const auto source = rig.backend.sourceOf(rig.vm->controller()->textureId());
      QVERIFY(source);
      QCOMPARE(source->uri, QStringLiteral("https://cdn.example.invalid/clip.mp4"));
      QVERIFY(source->httpHeaders.isEmpty());
      // A direct reference is not read again.
      QCOMPARE(rig.service().requestsTo("GET", "/api/v1/videos/vid-d1").size(), 1u);
    }
    {
      Rig rig;
      rig.addStreamVideo("vid-p1");
      Json record;
      {
        // The guard covers direct access to the service's state and ends with the block, before
        // the calls on the service below. The record just added is the last in the list.
        auto guard = rig.service().lock();
        record = rig.service().module<dev::LibraryState>().videos.back();
        rig.service().module<dev::VideoStreamState>().publicIds.insert("vid-p1");
      }
      // The record comes without a token too, so the road reaches the stream.
      rig.service().addFault(
          {.method = "GET", .pathRegex = "/api/v1/videos/vid-p1", .status = 200, .body = record.dump()});
      // The Rig signs in, so the token has to be taken away before open() for the road to run
      // without one.
      auto removed = awaitTask(SecretStore::instance().remove(QStringLiteral("session_token")));
      QVERIFY(removed.ok());
      rig.open(QStringLiteral("vid-p1"));
      // Waits for the video alone, because the transcript call is expected to fail here.
      QVERIFY(rig.loaded());
      // Only the transcript call, which needs the token, fails; its notice
      // may come before or after the video is ready.
      QVERIFY2(rig.notices.filter(QStringLiteral("Failed to load video")).isEmpty(),
               qPrintable(rig.notices.join(QLatin1Char('\n'))));
      // Without headers the back end opens the stream itself, asked for without a token.
      const auto source = rig.backend.sourceOf(rig.vm->controller()->textureId());
      QVERIFY(source);
      QVERIFY(source->uri->endsWith(QStringLiteral("/api/v1/videos/vid-p1/stream")));
      QVERIFY(source->httpHeaders.isEmpty());
    }
  }

  void startTime_data() {
    QTest::addColumn<QVariant>("start");
    QTest::addColumn<qlonglong>("seekMicros");  // -1: no seek
    QTest::newRow("none") << QVariant() << -1LL;
    QTest::newRow("zero") << QVariant(0.0) << -1LL;
    QTest::newRow("negative") << QVariant(-1.0) << -1LL;
    // The target is rounded to whole milliseconds: 12.3456 s is 12345.6 ms, which becomes 12346 ms
    // or 12,346,000 µs.
    QTest::newRow("12.3456 s") << QVariant(12.3456) << 12'346'000LL;
    // The end itself counts as out of range: a start equal to the 60 s duration is ignored and not
    // clamped.
    QTest::newRow("the duration") << QVariant(60.0) << -1LL;
    QTest::newRow("beyond") << QVariant(75.0) << -1LL;
    // Far beyond: milliseconds that fit, microseconds that would not.
    QTest::newRow("1e13 s") << QVariant(1e13) << -1LL;
    // 1e16 s is 1e19 ms, above the 64-bit limit of about 9.2e18, so here not even the milliseconds
    // fit.
    QTest::newRow("1e16 s") << QVariant(1e16) << -1LL;
    // Multiplying this by 1000 gives infinity, which must not reach a conversion to an integer.
    QTest::newRow("largest double") << QVariant(std::numeric_limits<double>::max()) << -1LL;
  }
  void startTime() {
    QFETCH(QVariant, start);
    QFETCH(qlonglong, seekMicros);
    Rig rig;
    rig.addLocalVideo("vid-l1");
    rig.open(QStringLiteral("vid-l1"),
             start.isValid() ? std::optional<double>(start.toDouble()) : std::nullopt);
    QVERIFY(rig.loaded());
    QVERIFY(rig.notices.isEmpty());
    // Read straight after loading ended, without waiting. A seek made later would be missed and
    // fail the row, which is how the order is checked.
    const auto seeks = rig.backend.callsNamed(QStringLiteral("seekTo"));
    if (seekMicros < 0) {
      QVERIFY(seeks.empty());
    } else {
      QCOMPARE(seeks.size(), 1u);
      QCOMPARE(seeks.front().args.value(0).toLongLong(), seekMicros);
    }
    // The seek happens before the page leaves its loading state.
    QCOMPARE(rig.backend.callsNamed(QStringLiteral("play")).size(), 0u);
  }

  // "kind" picks the setup in failures(), "notice" is the full text shown to the user, and
  // hasVideo says whether the record had been read before the road failed.
  void failures_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<bool>("hasVideo");
    QTest::newRow("no workspace folder")
        << "no-workspace"
        << "Failed to load video: Exception: Failed to resolve video file path" << true;
    // The text stops before the path, which lies in the temporary folder and is appended in the
    // test.
    QTest::newRow("missing file") << "missing-file"
                                  << "Failed to load video: Exception: Local video file not found: " << true;
    QTest::newRow("404") << "404"
                         << "Failed to load video: Video not found" << false;
    QTest::newRow("stream 401") << "stream-401"
                                << "Failed to load video: The video stream answered HTTP 401" << true;
    QTest::newRow("stream 500") << "stream-500"
                                << "Failed to load video: The video stream answered HTTP 500" << true;
    QTest::newRow("initialisation error") << "init-error"
                                          << "Failed to load video: no decoder" << true;
    QTest::newRow("never initialises")
        << "timeout"
        << "Failed to load video: The video did not start within 0.3 seconds" << true;
  }
  void failures() {
    QFETCH(QString, kind);
    QFETCH(QString, notice);
    QFETCH(bool, hasVideo);
    Rig rig;
    QString id = QStringLiteral("vid-f1");
    if (kind == QLatin1String("no-workspace")) {
      // The reference is relative and the Rig sets no workspace, so there is no folder to resolve
      // it against.
      rig.addVideo("vid-f1", "local", "Clips/a.mp4");
    } else if (kind == QLatin1String("missing-file")) {
      rig.addVideo("vid-f1", "local", "Clips/a.mp4");
      notice += rig.env->tempPath() + QStringLiteral("/gone.mp4");
      // The workspace does resolve the reference, but to a path where no file was written. This
      // separates a missing file from a missing folder.
      LibraryWorkspace::setInstance(
          std::make_unique<FixedWorkspace>(rig.env->tempPath() + QStringLiteral("/gone.mp4")));
    } else if (kind == QLatin1String("404")) {
      id = QStringLiteral("no-such-video");
    } else if (kind.startsWith(QLatin1String("stream-"))) {
      rig.addStreamVideo("vid-f1");
      // "stream-" has 7 characters, so mid(7) leaves "401" or "500". The fault hits the stream
      // alone, after the record was read.
      rig.service().addFault(
          {.method = "GET", .pathRegex = "/api/v1/videos/vid-f1/stream", .status = kind.mid(7).toInt()});
    } else if (kind == QLatin1String("init-error")) {
      rig.addLocalVideo("vid-f1");
      // The automatic ready event is switched off so that the failure is what the player reports
      // first.
      rig.backend.initializeOnCreate.reset();
      rig.backend.createFailure = QStringLiteral("no decoder");
    } else {
      rig.addLocalVideo("vid-f1");
      // With neither a ready event nor a failure the controller runs into its timeout. The 300 ms
      // set below is the "0.3 seconds" of the notice.
      rig.backend.initializeOnCreate.reset();
      VideoPlayerController::setInitializationTimeoutForTesting(300ms);
    }
    rig.open(id);
    QVERIFY(rig.loaded());
    QTRY_COMPARE(rig.notices.size(), 1);
    QCOMPARE(rig.notices.front(), notice);
    // The failure is kept as well as announced, with the same text, so it can still be read after
    // the notice has gone.
    QCOMPARE(rig.vm->loadFailure(), std::optional<QString>(notice));
    QVERIFY(!rig.vm->controller());
    QVERIFY(!rig.vm->videoViewController());
    QCOMPARE(rig.vm->video().has_value(), hasVideo);
    // The record read before the failure stays, so the page keeps its title although there is no
    // player.
    if (hasVideo) QCOMPARE(rig.vm->pageTitle(), QStringLiteral("Clip vid-f1"));
    // Nothing was left listening or playing.
    QTRY_COMPARE(rig.backend.aliveCount(), 0u);
    // A second notice would follow an answer still on its way.
    QVERIFY(clientSettled());
    QCOMPARE(rig.notices.size(), 1);
  }

  void subtitleDialog_data() {
    QTest::addColumn<QVariant>("answer");  // SubtitleSelectionType as int; invalid: closed without one
    QTest::addColumn<int>("transcriptCalls");
    // The count is the transcript reads in total: one when the page opens, and a second when the
    // dialog reports that subtitles were stored.
    QTest::newRow("skip") << QVariant(int(SubtitleSelectionType::skip)) << 1;
    QTest::newRow("no answer") << QVariant() << 1;
    QTest::newRow("uploaded") << QVariant(int(SubtitleSelectionType::uploaded)) << 2;
    QTest::newRow("extracted") << QVariant(int(SubtitleSelectionType::extracted)) << 2;
  }
  void subtitleDialog() {
    QFETCH(QVariant, answer);
    QFETCH(int, transcriptCalls);
    Rig rig;
    rig.addLocalVideo("vid-n1");
    if (answer.isValid()) {
      rig.answers.push_back(SubtitleSelectionResult{static_cast<SubtitleSelectionType>(answer.toInt())});
    } else {
      // Queues an explicit "closed without a choice"; an empty queue would act the same.
      rig.answers.push_back(std::nullopt);
    }
    rig.open(QStringLiteral("vid-n1"));
    QVERIFY(rig.settled());
    // The service still has no transcript, so the second read comes back empty too. That must not
    // open the dialog again, which the count further down checks.
    QTRY_COMPARE(static_cast<int>(rig.service().requestsTo("GET", "/api/v1/subtitles/video/vid-n1").size()),
                 transcriptCalls);
    // A second dialog would follow a transcript answer.
    QVERIFY(clientSettled());
    QCOMPARE(rig.dialogs.size(), 1);
    QCOMPARE(rig.dialogs.front(), std::make_tuple(QStringLiteral("vid-n1"), false, false));
    QVERIFY(rig.vm->subtitles().isEmpty());
  }

  // A failed transcript call is no answer: the video may well have
  // subtitles, so nothing invites the user to store new ones over them. One
  // notice, no dialog; the header still asks (replace, no lines shown). A
  // reload after an upload that fails keeps the lines shown.
  void aFailedTranscriptRead_data() {
    QTest::addColumn<int>("status");
    QTest::newRow("500") << 500;
    QTest::newRow("503") << 503;
  }
  void aFailedTranscriptRead() {
    QFETCH(int, status);
    Rig rig;
    rig.addLocalVideo("vid-t1");
    rig.addSrt("vid-t1", {{1, 2, "Stored line"}});
    // One use and then the fault is spent, so the next read gets the stored transcript. The same
    // fault is added again for the second upload.
    const dev::Fault failing{
        .method = "GET", .pathRegex = "/api/v1/subtitles/video/vid-t1", .status = status, .times = 1};
    rig.service().addFault(failing);
    rig.open(QStringLiteral("vid-t1"));
    QVERIFY(rig.loaded());
    QTRY_COMPARE(rig.notices.size(), 1);
    // Lets outstanding answers arrive before the checks that nothing more happened; without it
    // they could pass too early.
    QVERIFY(clientSettled());
    QVERIFY2(rig.notices.front().startsWith(QStringLiteral("Could not load subtitles: ")),
             qPrintable(rig.notices.front()));
    QCOMPARE(rig.notices.size(), 1);
    QVERIFY(rig.dialogs.isEmpty());
    QVERIFY(rig.vm->subtitles().isEmpty());

    // The header's button: the upload's reload brings the stored lines.
    rig.answers.push_back(SubtitleSelectionResult{SubtitleSelectionType::uploaded});
    // The task ends after the reload, so the lines can be checked without a further wait.
    QVERIFY(awaitTask(rig.vm->_replaceSubtitles()).ok());
    // The last flag is false although the service has a transcript: it tells whether lines are
    // shown, not whether any are stored.
    QCOMPARE(rig.dialogs.back(), std::make_tuple(QStringLiteral("vid-t1"), true, false));
    QCOMPARE(rig.vm->subtitles().size(), 1);

    // Another upload whose reload fails: the lines shown stay.
    rig.service().addFault(failing);
    rig.answers.push_back(SubtitleSelectionResult{SubtitleSelectionType::uploaded});
    QVERIFY(awaitTask(rig.vm->_replaceSubtitles()).ok());
    QCOMPARE(rig.dialogs.back(), std::make_tuple(QStringLiteral("vid-t1"), true, true));
    QCOMPARE(rig.vm->subtitles().size(), 1);
    QCOMPARE(rig.vm->subtitles().front().text, QStringLiteral("Stored line"));
    // One notice for each failed read, two in total; the successful reload in between added none.
    QCOMPARE(rig.notices.size(), 2);
    QVERIFY(rig.notices.back().startsWith(QStringLiteral("Could not load subtitles: ")));
    QCOMPARE(rig.dialogs.size(), 2);
  }

  // Malformed contexts look like no transcript: no lines and the dialog
  // once. The header's button asks with replace and whether lines exist.
  void malformedContextsAndReplace() {
    Rig rig;
    rig.addLocalVideo("vid-b2");
    Json& transcript = rig.addSrt("vid-b2", {{1, 2, "One"}});
    // The index is the string "0" where a number belongs. This one entry makes the whole
    // transcript unusable, although its cue text is sound.
    transcript["contexts"] = Json::array({Json{{"id", "c0"}, {"subtitle_index", "0"}}});
    rig.open(QStringLiteral("vid-b2"));
    QVERIFY(rig.settled());
    // No answer is queued, so this first dialog closes without a choice and the broken transcript
    // stays until the upload below.
    QTRY_COMPARE(rig.dialogs.size(), 1);
    QVERIFY(rig.vm->subtitles().isEmpty());

    // Lines arrive with a later upload, which replaces the broken
    // transcript; the header then offers a replacement.
    rig.addSrt("vid-b2", {{1, 2, "One"}});
    rig.answers.push_back(SubtitleSelectionResult{SubtitleSelectionType::uploaded});
    auto replaced = awaitTask(rig.vm->_replaceSubtitles());
    QVERIFY(replaced.ok());
    QCOMPARE(rig.dialogs.back(), std::make_tuple(QStringLiteral("vid-b2"), true, false));
    QCOMPARE(rig.vm->subtitles().size(), 1);
    rig.answers.push_back(std::nullopt);
    replaced = awaitTask(rig.vm->_replaceSubtitles());
    // The lines from the upload are shown now, so the last flag turns true. Closing the dialog
    // without a choice leaves them in place.
    QCOMPARE(rig.dialogs.back(), std::make_tuple(QStringLiteral("vid-b2"), true, true));
    QCOMPARE(rig.vm->subtitles().size(), 1);
  }

  // The first transcript answer ("none") is held while the user adds a
  // file from the header: that older answer neither wipes the lines the
  // upload brought nor opens a second add-subtitles dialog, whether it
  // lands while the user's dialog is open or after the upload's reload.
  void anOlderTranscriptAnswerAfterAnUpload_data() {
    QTest::addColumn<bool>("landsWhileTheDialogIsOpen");
    QTest::newRow("after the upload") << false;
    QTest::newRow("while the dialog is open") << true;
  }
  void anOlderTranscriptAnswerAfterAnUpload() {
    QFETCH(bool, landsWhileTheDialogIsOpen);
    Rig rig;
    rig.addStreamVideo("vid-u1");
    auto gate = std::make_shared<dev::FaultGate>();
    // The body is fixed to "[]", so the held answer says "none" even when it is released after the
    // upload was stored. It serves one request, so the upload's reload gets the real transcript.
    dev::Fault held{.method = "GET",
                    .pathRegex = "/api/v1/subtitles/video/vid-u1",
                    .status = 200,
                    .body = "[]",
                    .times = 1};
    held.gate = gate;
    rig.service().addFault(held);
    // Uses make() and not open(), so that the test runs _loadVideo itself and can tell from the
    // outcome when the whole road has ended.
    rig.make(QStringLiteral("vid-u1"));
    auto road = std::make_shared<Outcome<void>>();
    test_detail::capture<void>(road, rig.vm->_loadVideo());
    // Waits for the state in question: the video is ready and the header usable, while the first
    // transcript answer is still held.
    QVERIFY(spinUntil([&] { return gate->held() == 1 && !rig.vm->isLoading(); }, kWait));

    // The header's "Add Subtitles": the user picks a file, which the
    // service stores.
    QObject hold;
    rig.dialogHold = &hold;
    rig.answers.push_back(SubtitleSelectionResult{SubtitleSelectionType::uploaded});
    auto header = std::make_shared<Outcome<void>>();
    test_detail::capture<void>(header, rig.vm->_replaceSubtitles());
    // No wait is needed: a QCoro task runs at once up to its first suspension, so the dialog is
    // already open and held here.
    QCOMPARE(rig.dialogs.size(), 1);
    rig.addSrt("vid-u1", {{1, 2, "Uploaded line"}});
    if (landsWhileTheDialogIsOpen) {
      gate->open();
      // A second dialog would be held as well and the road would not end. Counting the dialogs
      // stops the wait early in that case, and the size check below then reports it.
      QVERIFY(spinUntil([&] { return road->finished || rig.dialogs.size() > 1; }, kWait));
      rig.releaseDialogs();
      QVERIFY(spinUntil([&] { return header->finished; }, kWait));
    } else {
      rig.releaseDialogs();
      QVERIFY(spinUntil([&] { return header->finished; }, kWait));
      // The upload's reload has delivered its line before the old answer is let go, so an answer
      // applied late would show as a lost line.
      QCOMPARE(rig.vm->subtitles().size(), 1);
      gate->open();
      QVERIFY(spinUntil([&] { return road->finished || rig.dialogs.size() > 1; }, kWait));
    }
    QVERIFY(spinUntil([&] { return road->finished; }, kWait));
    QCOMPARE(rig.dialogs.size(), 1);
    QCOMPARE(rig.vm->subtitles().size(), 1);
    QCOMPARE(rig.vm->subtitles().front().text, QStringLiteral("Uploaded line"));
  }

  void contextsOntoLines_data() {
    QTest::addColumn<QList<int>>("contextIndexes");  // in the order listed
    QTest::newRow("3 contexts, 5 lines") << QList<int>{0, 1, 2};
    QTest::newRow("out of order") << QList<int>{4, 2, 0, 3, 1};
    QTest::newRow("with gaps") << QList<int>{0, 2, 4};
  }
  void contextsOntoLines() {
    QFETCH(QList<int>, contextIndexes);
    Rig rig;
    rig.addLocalVideo("vid-c1");
    const std::vector<Cue> cues{{1, 2, "Line zero"},
                                {3, 4, "Line one"},
                                {5, 6, "Line two"},
                                {7, 8, "Line three"},
                                {9, 10, "Line four"}};
    Json& transcript = rig.addSrt("vid-c1", cues);
    Json contexts = Json::array();
    for (int index : contextIndexes) {
      contexts.push_back(
          Rig::context("ctx" + std::to_string(index), index, cues[static_cast<size_t>(index)].text));
    }
    transcript["contexts"] = contexts;
    const QString transcriptId = QString::fromStdString(transcript["id"].get<std::string>());
    rig.open(QStringLiteral("vid-c1"));
    QVERIFY(rig.settled());
    const QList<SubtitleLine>& lines = rig.vm->subtitles();
    QCOMPARE(lines.size(), 5);
    for (int i = 0; i < 5; ++i) {
      const SubtitleLine& line = lines[i];
      if (contextIndexes.contains(i)) {
        QCOMPARE(line.subtitleContextId, QStringLiteral("ctx%1").arg(i));
        QCOMPARE(line.subtitleId, transcriptId);
        QVERIFY(line.tokens);
        // The line's own words, not another line's.
        QCOMPARE(line.tokens->entries().at(1).second.text,
                 QString::fromStdString(cues[size_t(i)].text).split(' ')[1]);
        QVERIFY(line.tokenToMwe);
      } else {
        // The four fields come together or not at all; a line with just some of them set fails.
        QVERIFY2(!line.subtitleContextId && !line.subtitleId && !line.tokens && !line.tokenToMwe,
                 "a line without its context stays as parsed");
      }
    }
    QVERIFY(rig.dialogs.isEmpty());
  }

  // Marks load without a context id; one without "word_idx" shows only
  // after a refresh of its line, which raises the refresh key; a failed
  // mark load leaves the lines unmarked.
  void marks() {
    Rig rig;
    rig.addLocalVideo("vid-m1");
    Json& transcript = rig.addSrt("vid-m1", {{1, 4, "Pure serendipity again"}});
    transcript["contexts"] = Json::array({Rig::context("ctx-m", 0, "Pure serendipity again")});
    // The first mark has spaces and a capital, yet appears under the key "serendipity": the word
    // is trimmed and lower-cased. The second has no word_idx and stays hidden until its line is
    // refreshed.
    const Json marks =
        Json::array({Json{{"id", "h1"},
                          {"subtitle_context_id", "ctx-m"},
                          {"highlight_word", " Serendipity "},
                          {"word_idx", 1},
                          {"label_id", nullptr}},
                     Json{{"id", "h2"}, {"subtitle_context_id", "ctx-m"}, {"highlight_word", "again"}}});
    // No limit on uses is given, and the same answer serves the first load and the refresh. The
    // difference between the two results thus comes from the view-model and not from the service.
    rig.service().addFault(
        {.method = "GET", .pathRegex = "/api/v1/highlights", .status = 200, .body = marks.dump()});
    rig.open(QStringLiteral("vid-m1"));
    QVERIFY(rig.settled());
    QVERIFY(rig.vm->subtitles()[0].highlights);
    QCOMPARE(rig.vm->subtitles()[0].highlights->keys(), QStringList{QStringLiteral("serendipity")});
    // The first load of the marks does not raise the key; a refresh does.
    QCOMPARE(rig.vm->subtitleRefreshKey(), 0);

    auto refresh =
        awaitTask(rig.vm->_refreshHighlightsForSubtitle(QStringLiteral("ctx-m"), QStringLiteral("again")));
    QVERIFY(refresh.ok());
    QCOMPARE(rig.vm->subtitles()[0].highlights->keys(),
             (QStringList{QStringLiteral("again"), QStringLiteral("serendipity")}));
    QCOMPARE(rig.vm->subtitleRefreshKey(), 1);
    const auto asked = rig.service().requestsTo("GET", "/api/v1/highlights");
    // A refresh asks for the marks of one context, unlike the first load.
    QCOMPARE(asked.back().query.count("subtitle_context_id"), 1u);

    // A context that no line has changes nothing.
    refresh =
        awaitTask(rig.vm->_refreshHighlightsForSubtitle(QStringLiteral("ctx-other"), QStringLiteral("x")));
    QCOMPARE(rig.vm->subtitleRefreshKey(), 1);

    Rig broken;
    broken.addLocalVideo("vid-m2");
    Json& t2 = broken.addSrt("vid-m2", {{1, 4, "Pure serendipity again"}});
    t2["contexts"] = Json::array({Rig::context("ctx-m2", 0, "Pure serendipity again")});
    broken.service().addFault({.method = "GET", .pathRegex = "/api/v1/highlights", .status = 500});
    broken.open(QStringLiteral("vid-m2"));
    QVERIFY(broken.settled());
    QCOMPARE(broken.vm->subtitles().size(), 1);
    // A failed load may leave the marks unset or empty; both mean that the line is unmarked.
    QVERIFY(!broken.vm->subtitles()[0].highlights || broken.vm->subtitles()[0].highlights->isEmpty());
    QVERIFY(broken.console.filter(QStringLiteral("⚠️ Failed to load highlights: ")).size() == 1);
  }

  // The subtitle road may end before or after the video road.
  void roadsInEitherOrder() {
    {
      Rig rig;
      rig.addLocalVideo("vid-o1");
      rig.addSrt("vid-o1", {{1, 2, "Slow lines"}});
      auto held = std::make_shared<dev::FaultGate>();
      // The fault just delays: once the gate opens, the stored transcript arrives, as the single
      // line below shows.
      rig.service().addFault(
          {.method = "GET", .pathRegex = "/api/v1/subtitles/video/vid-o1", .status = 0, .gate = held});
      rig.open(QStringLiteral("vid-o1"));
      QVERIFY(rig.loaded());
      QVERIFY2(rig.vm->subtitles().isEmpty(), "the video is ready before its lines");
      held->open();
      QVERIFY(rig.settled());
      QCOMPARE(rig.vm->subtitles().size(), 1);
    }
    {
      Rig rig;
      rig.addLocalVideo("vid-o2");
      rig.addSrt("vid-o2", {{1, 2, "Quick lines"}});
      // The video opens only when the test says so.
      rig.backend.initializeOnCreate.reset();
      rig.open(QStringLiteral("vid-o2"));
      QVERIFY(spinUntil([&] { return !rig.vm->subtitles().isEmpty(); }, kWait));
      QVERIFY2(rig.vm->isLoading(), "the lines are there before the video");
      // Waits until the player exists, since lastTextureId() must name it before the ready event
      // can be pushed to it.
      QVERIFY(spinUntil([&] { return rig.backend.aliveCount() == 1; }, kWait));
      rig.backend.pushEvent(rig.backend.lastTextureId(),
                            VideoEvent::initialized(Duration(60s), QSizeF(640, 360)));
      QVERIFY(rig.loaded());
      QVERIFY(rig.vm->controller());
    }
  }

  // Toggles 200 ms apart: the second is ignored; 300 ms apart: both act.
  // Notifications 50 ms apart: only the first is handled; a pause 30 ms
  // after a handled tick is never lost.
  void timeGuards() {
    Rig rig;
    rig.addLocalVideo("vid-g1");
    rig.open(QStringLiteral("vid-g1"));
    QVERIFY(rig.settled());
    SettableClock& clock = rig.env->clock();
    // Forgets the calls made while opening, so that the list of play and pause below holds the
    // toggles alone.
    rig.backend.clearCalls();

    rig.vm->_togglePlayPause();
    QTRY_VERIFY(!rig.vm->isPaused());
    // The time of the last handled change, which the later guards are measured against.
    const QDateTime handled = *rig.vm->lastVideoStateChange();
    clock.advanceMSecs(200);
    rig.vm->_togglePlayPause();
    QVERIFY(rig.console.contains(QStringLiteral("⚠️ Ignoring rapid play/pause toggle (debounced)")));
    // Now 300 ms after the handled toggle but 100 ms after the ignored one. The toggle acts, so an
    // ignored toggle does not restart the guard.
    clock.advanceMSecs(100);
    rig.vm->_togglePlayPause();
    QTRY_VERIFY(rig.vm->isPaused());
    QCOMPARE(rig.backend.methodNames().filter(QRegularExpression(QStringLiteral("^(play|pause)$"))),
             (QStringList{QStringLiteral("play"), QStringLiteral("pause")}));

    // Position ticks while playing.
    clock.advanceMSecs(300);
    rig.vm->_togglePlayPause();
    QTRY_VERIFY(!rig.vm->isPaused());
    const QDateTime first = *rig.vm->lastVideoStateChange();
    QVERIFY(first > handled);
    clock.advanceMSecs(50);
    rig.moveTo(1s);
    // The position itself has moved, as moveTo() waited for it; what was skipped at 50 ms is the
    // handling of the notification.
    QCOMPARE(*rig.vm->lastVideoStateChange(), first);
    clock.advanceMSecs(50);
    rig.moveTo(2s);
    // 50 + 50 ms after the last handled change, so exactly 100 ms is enough to be handled again.
    // This tick becomes the new reference.
    QCOMPARE(*rig.vm->lastVideoStateChange(), first.addMSecs(100));
    clock.advanceMSecs(30);
    // 30 ms after the tick just handled, so inside the guard, and it must still get through: the
    // page would otherwise show a stopped video as playing.
    rig.backend.pushEvent(rig.vm->controller()->textureId(), VideoEvent::playingState(false));
    QTRY_VERIFY(rig.vm->isPaused());

    // Without a controller a toggle is only noted.
    Rig bare;
    bare.open(QStringLiteral("no-such-video"));
    QVERIFY(bare.loaded());
    bare.vm->_togglePlayPause();
    QVERIFY(
        bare.console.contains(QStringLiteral("⚠️ Cannot toggle play/pause: video controller is null")));
  }

  void lineJumps_data() {
    QTest::addColumn<int>("positionMs");
    QTest::addColumn<qlonglong>("right");  // seek target in µs, -1 none
    QTest::addColumn<qlonglong>("left");
    // The line at 12.5 s is 0.7 s ahead and is taken. On the left, the only earlier line is still
    // running, so there is no jump.
    QTest::newRow("11.8 s") << 11'800 << 12'500'000LL << -1LL;
    // The line at 12.5 s is just 0.3 s ahead and is passed over for the one at 20 s. The first
    // line ended 0.2 s ago and is not gone back to.
    QTest::newRow("12.2 s") << 12'200 << 20'000'000LL << -1LL;
    // In the gap after the second line, which ended 2 s ago, the left jump goes to that line's
    // start at 12.5 s.
    QTest::newRow("17.0 s") << 17'000 << 20'000'000LL << 12'500'000LL;
    QTest::newRow("9.0 s") << 9'000 << 10'000'000LL << -1LL;
  }
  void lineJumps() {
    QFETCH(int, positionMs);
    QFETCH(qlonglong, right);
    QFETCH(qlonglong, left);
    Rig rig;
    rig.addLocalVideo("vid-j1");
    rig.addSrt("vid-j1", {{10, 12, "First"}, {12.5, 15, "Second"}, {20, 22, "Third"}});
    rig.open(QStringLiteral("vid-j1"));
    QVERIFY(rig.settled());
    QCOMPARE(rig.vm->subtitles().size(), 3);
    rig.moveTo(std::chrono::milliseconds(positionMs));
    rig.backend.clearCalls();
    rig.vm->_jumpToNextSubtitle();
    QTRY_COMPARE(rig.lastSeek().value_or(-1), right);
    rig.moveTo(std::chrono::milliseconds(positionMs));  // the jump moved the fake player
    rig.backend.clearCalls();
    rig.vm->_jumpToPreviousSubtitle();
    // Catches both a wrong target and a seek where none belongs. For rows with -1 the list must be
    // empty.
    QCOMPARE(rig.seeksBeforeMarker(), left < 0 ? std::vector<qlonglong>{} : std::vector<qlonglong>{left});
  }

  // Ctrl+Left at 3.2 s seeks to 0; Ctrl+Right 2 s before the end to the
  // end. Keys and jumps without a controller or lines do nothing.
  void fiveSecondSeeksAndNothingToJump() {
    Rig rig;
    rig.addLocalVideo("vid-k1");
    rig.open(QStringLiteral("vid-k1"));
    QVERIFY(rig.settled());
    rig.moveTo(3200ms);
    // 3.2 s less 5 s would be -1.8 s; the target is held at 0.
    rig.vm->seekBackward();
    QTRY_COMPARE(rig.lastSeek().value_or(-1), 0LL);
    rig.moveTo(58s);
    // 58 s plus 5 s would be 63 s; the target is held at the 60 s duration.
    rig.vm->seekForward();
    QTRY_COMPARE(rig.lastSeek().value_or(-1), 60'000'000LL);
    rig.backend.clearCalls();
    rig.vm->_jumpToNextSubtitle();  // no lines
    rig.vm->_jumpToPreviousSubtitle();
    QVERIFY(rig.seeksBeforeMarker().empty());

    Rig bare;
    bare.open(QStringLiteral("no-such-video"));
    QVERIFY(bare.loaded());
    bare.vm->seekForward();
    bare.vm->seekBackward();
    bare.vm->_jumpToNextSubtitle();
    // A tap with neither controller nor lines still opens the panel, with the word alone and no
    // sentence.
    bare.vm->_handleWordTap(QStringLiteral("word"), 3, std::nullopt, std::nullopt, std::nullopt);
    QTRY_COMPARE(bare.panels.size(), 1);
    QVERIFY(!bare.panels.front().sentence);
  }

  void wordPanelChoices_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QVariant>("wordIndex");
    QTest::addColumn<QVariant>("tokenIndex");
    QTest::addColumn<int>("givenLine");  // index into the lines, -1 none, -2 the placeholder
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QVariant>("wantWordIndex");
    QTest::addColumn<QVariant>("wantTokenIndex");
    // At 30 s no line is running, so the line handed in decides. The indexes handed in are passed
    // on as they are, although "cold" stands at word 2 and token 12.
    QTest::newRow("given line") << "cold" << 30.0 << QVariant(1) << QVariant(11) << 1 << "It was cold outside"
                                << QVariant(1) << QVariant(11);
    // No line runs at 17 s and none is handed in; token 11 belongs to the second line, and that
    // finds it.
    QTest::newRow("token index between lines") << "cold" << 17.0 << QVariant(1) << QVariant(11) << -1
                                               << "It was cold outside" << QVariant(1) << QVariant(11);
    QTest::newRow("placeholder line counts as none")
        << "pure" << 11.0 << QVariant() << QVariant() << -2 << "It was pure, simple luck" << QVariant()
        << QVariant(2);
    // 12.0 s is the very start of the second line and already counts as inside it. Both missing
    // indexes are filled in from the word: word 2, token 12.
    QTest::newRow("by time, indexes repaired") << "cold" << 12.0 << QVariant() << QVariant() << -1
                                               << "It was cold outside" << QVariant(2) << QVariant(12);
    QTest::newRow("no line") << "cold" << 17.0 << QVariant() << QVariant() << -1 << QString() << QVariant()
                             << QVariant();
    // The reverse of the placeholder row: "pure," with its comma matches word 2, but no token has
    // that text.
    QTest::newRow("trailing comma") << "pure," << 11.0 << QVariant() << QVariant() << -1
                                    << "It was pure, simple luck" << QVariant(2) << QVariant();
  }
  void wordPanelChoices() {
    QFETCH(QString, word);
    QFETCH(double, seconds);
    QFETCH(QVariant, wordIndex);
    QFETCH(QVariant, tokenIndex);
    QFETCH(int, givenLine);
    QFETCH(QString, sentence);
    QFETCH(QVariant, wantWordIndex);
    QFETCH(QVariant, wantTokenIndex);
    Rig rig;
    rig.addLocalVideo("vid-w1");
    // Line 0 [10, 11.5] holds tokens 0..5 with "pure"; line 1 [12, 14] tokens 10..14.
    Json& transcript =
        rig.addSrt("vid-w1", {{10, 11.5, "It was pure, simple luck"}, {12, 14, "It was cold outside"}});
    transcript["contexts"] = Json::array({Rig::context("cw0", 0, "It was pure, simple luck"),
                                          Rig::context("cw1", 1, "It was cold outside", 10)});
    rig.open(QStringLiteral("vid-w1"));
    QVERIFY(rig.settled());
    std::optional<SubtitleLine> line;
    if (givenLine >= 0) line = rig.vm->subtitles()[givenLine];
    if (givenLine == -2) line = SubtitleLine::placeholder();
    const auto toOpt = [](const QVariant& v) {
      return v.isValid() ? std::optional<qint64>(v.toLongLong()) : std::nullopt;
    };
    const WordPanelArgs args =
        rig.vm->_wordPanelArgs(word, toOpt(wordIndex), toOpt(tokenIndex), line, seconds);
    QCOMPARE(args.word, word);
    QCOMPARE(args.sentence.value_or(QString()), sentence);
    QCOMPARE(args.wordIndex, toOpt(wantWordIndex));
    QCOMPARE(args.tokenIndex, toOpt(wantTokenIndex));
    QCOMPARE(args.videoId, QStringLiteral("vid-w1"));
    if (sentence.isEmpty()) {
      // Without a line the panel gets none of its data, rather than a part of it.
      QVERIFY(!args.subtitleId && !args.subtitleContextId && !args.tokens && !args.tokenToMwe);
    } else {
      QVERIFY(args.subtitleId && args.subtitleContextId && args.tokens);
      const Json& first = args.tokens->begin().value();
      QVERIFY(first.contains("text") && first.contains("tokenIndex"));
    }
  }

  // A word tap pauses at once and opens the panel; a save refreshes the
  // line and, with the vocabulary panel open, raises the key at once too.
  void wordTapAndSave() {
    Rig rig;
    rig.addLocalVideo("vid-t1");
    rig.addLines("vid-t1", {{1, 4, "Pure serendipity again", "ctx-t"}});
    rig.open(QStringLiteral("vid-t1"));
    QVERIFY(rig.settled());
    // Starts playback first, so that the pause made by the tap can be observed.
    rig.vm->_togglePlayPause();
    QTRY_VERIFY(!rig.vm->isPaused());
    rig.backend.clearCalls();

    rig.vm->_handleWordTap(QStringLiteral("serendipity"), 2, 1, 1, rig.vm->subtitles()[0]);
    // Checked before the event loop runs, so the view-model must have changed its own state and
    // not waited for the player's answer.
    QVERIFY2(rig.vm->isPaused(), "paused before the controller says so");
    QTRY_COMPARE(rig.panels.size(), 1);
    QCOMPARE(rig.backend.methodNames().count(QStringLiteral("pause")), 1);
    QCOMPARE(rig.panels.front().subtitleContextId, QStringLiteral("ctx-t"));

    // Stores a real mark at word 2 through the service, so that the refresh started by onSaved has
    // something new to find.
    auto saved =
        awaitTask(HighlightService().saveHighlight(QStringLiteral("ctx-t"), QStringLiteral("again"), 2));
    QVERIFY(saved.ok());
    rig.panels.front().onSaved(QStringLiteral("again"));
    QCOMPARE(rig.vm->subtitleRefreshKey(), 0);  // panel closed: only the refresh raises it
    QTRY_COMPARE(rig.vm->subtitleRefreshKey(), 1);
    QVERIFY(rig.vm->subtitles()[0].highlights->contains(QStringLiteral("again")));

    rig.vm->toggleVocabularyPanel();
    // Raises the key twice: from 1 to 2 at once because the vocabulary panel is open, then to 3
    // when the refresh is done.
    rig.panels.front().onSaved(QStringLiteral("again"));
    QCOMPARE(rig.vm->subtitleRefreshKey(), 2);  // at once
    QTRY_COMPARE(rig.vm->subtitleRefreshKey(), 3);
    // Neither the panel nor the saves started playback again after the tap.
    QCOMPARE(rig.backend.methodNames().count(QStringLiteral("play")), 0);
  }

  // Disposal in the page's order; a page closed while loading applies
  // nothing and shows nothing, and its player is released.
  void disposal() {
    {
      Rig rig;
      rig.addLocalVideo("vid-x1");
      rig.open(QStringLiteral("vid-x1"));
      QVERIFY(rig.settled());
      // Starts the feedback timer, so disposal has a running timer to deal with.
      rig.vm->_showSubtitleSeekFeedback(true);
      QVERIFY(rig.timers.back()->isActive());
      ManualTimer* timer = rig.timers.back();
      rig.vm.reset();
      // The order counts as much as the content: timer and focus go first, and the listeners are
      // removed before the controller they listen to.
      QCOMPARE(
          rig.disposeSteps,
          (QStringList{QStringLiteral("seekFeedbackTimer"), QStringLiteral("(focus released)"),
                       QStringLiteral("focus"), QStringLiteral("listeners"), QStringLiteral("controller"),
                       QStringLiteral("view"), QStringLiteral("voicePlayer"), QStringLiteral("recorder")}));
      Q_UNUSED(timer);
      QTRY_COMPARE(rig.backend.aliveCount(), 0u);
    }
    {
      Rig rig;
      rig.addLocalVideo("vid-x2");
      rig.addSrt("vid-x2", {{1, 2, "Late"}});
      auto held = std::make_shared<dev::FaultGate>();
      rig.service().addFault(
          {.method = "GET", .pathRegex = "/api/v1/subtitles/video/vid-x2", .status = 0, .gate = held});
      // Keeps the player's creation under way long enough for the page to be closed in the middle
      // of it.
      rig.backend.createDelay = 300ms;
      rig.open(QStringLiteral("vid-x2"));
      // The three waits make sure that both roads are really in flight: the record is read, the
      // player is being created and the transcript answer is held. Closing earlier would test
      // less.
      QTRY_VERIFY(rig.vm->video().has_value());
      QTRY_COMPARE(rig.backend.callsNamed(QStringLiteral("create")).size(), size_t(1));
      QTRY_COMPARE(held->held(), 1);
      // Made before the gate opens, so that the late transcript answer is counted.
      const ClientAnswers answers;
      rig.vm.reset();
      held->open();
      // The transcript answer and the opened player both arrive to nobody.
      QTRY_COMPARE(answers.to(QStringLiteral("GET"), QStringLiteral("/api/v1/subtitles/video/vid-x2")), 1);
      // Shows that the player did open after the page was gone. Without this the count of 0 could
      // simply mean that it had not been created yet.
      QTRY_COMPARE(rig.backend.lastTextureId(), 1LL);
      QTRY_COMPARE(rig.backend.aliveCount(), 0u);
      QVERIFY(rig.notices.isEmpty());
      QVERIFY(rig.dialogs.isEmpty());
      QCOMPARE(rig.backend.aliveCount(), 0u);
    }
  }

  // The feedback stays until 550 ms after the last double tap.
  void seekFeedbackRestarts() {
    Rig rig;
    // The feedback needs no video, so an unknown id is enough to get a view-model that has
    // finished loading.
    rig.open(QStringLiteral("no-such-video"));
    QVERIFY(rig.loaded());
    SettableClock& clock = rig.env->clock();
    rig.vm->_showSubtitleSeekFeedback(true);
    ManualTimer* timer = rig.timers.back();
    clock.advanceMSecs(300);
    // 300 of 550 ms have passed, so nothing is due and the feedback stays.
    timer->fireIfDue();
    rig.vm->_showSubtitleSeekFeedback(false);
    clock.advanceMSecs(300);  // 600 after the first
    timer->fireIfDue();
    // 600 ms after the first tap the feedback would be gone had the second not restarted the time.
    // The value is false because the second tap went backward.
    QCOMPARE(rig.vm->seekFeedbackForward(), std::optional<bool>(false));
    clock.advanceMSecs(250);  // 550 after the second
    // 300 + 250 ms make exactly 550 since the second tap, and that already counts as due.
    timer->fireIfDue();
    QVERIFY(!rig.vm->seekFeedbackForward());
  }
};

// Supplies main() with an application object, whose event loop the waits above depend on. The moc
// include that follows is needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestVideoPlayerViewModel)
#include "tst_video_player_view_model.moc"
