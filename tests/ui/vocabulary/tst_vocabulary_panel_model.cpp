// The vocabulary panel of one video without widgets, against the development
// service (marks answered as the test sets them), the label cache in the
// preference file and the fake back end behind the controller: which saved
// words it lists and how, reloads that overlap, failures, and the taps.
#include "core/base/json.h"
#include "core/labels/label_service.h"
#include "core/player/video_player_backend.h"
#include "support/core/await.h"
#include "support/core/client_answers.h"
#include "support/core/fake_video_backend.h"
#include "support/core/test_env.h"
#include "ui/vocabulary/vocabulary_search_panel_model.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <limits>

using namespace std::chrono_literals;

namespace {

SubtitleLine lineOf(qint64 id, double start, const QString& text, std::optional<QString> contextId) {
  SubtitleLine line;
  line.id = id;
  line.start = start;
  line.end = start + 2;
  line.text = text;
  line.subtitleContextId = std::move(contextId);
  return line;
}

Json mark(const char* contextId, const Json& word, const Json& labelId = nullptr) {
  Json out{{"id", std::string("h-") + contextId}, {"word_idx", 0}};
  if (contextId[0]) out["subtitle_context_id"] = contextId;
  if (!word.is_null()) out["highlight_word"] = word;
  if (!labelId.is_null()) out["label_id"] = labelId;
  return out;
}

// Opened by the test: the panel's 500 ms wait ends when it says so.
class Gate final : public QObject {
  Q_OBJECT
 public:
  void open() { Q_EMIT opened(); }
 Q_SIGNALS:
  void opened();
};

QCoro::Task<void> through(Gate* gate) {
  auto opening = awaitSignal(gate, &Gate::opened, std::chrono::milliseconds(-1));
  co_await opening;
}

struct Tap {
  QString word;
  double seconds = -1;
  std::optional<qint64> wordIndex;
  std::optional<qint64> tokenIndex;
  std::optional<SubtitleLine> line;
};

struct Rig {
  Rig() : env(TestEnv::signedIn()), backend(FakeVideoBackend::install()) {
    VideoPlayerController::setPositionIntervalForTesting(0ms);
    backend.plainBehaviour = true;
    backend.initializeOnCreate = std::make_pair(Duration(600s), QSizeF(64, 48));
    controller = VideoPlayerController::file(QStringLiteral("/tmp/clip.mp4"));
    LabelService().storeLabels(Json::array({{{"id", "l1"}, {"header", "Verbs"}, {"color", "#FFC107"}},
                                            {{"id", "l2"}, {"header", "Nouns"}, {"color", "#4CAF50"}}}),
                               QString::fromStdString(env->userId()));
  }
  // Every later read of the marks answers `list`, the first `delayedTimes`
  // of them after `delayMs`.
  // The first `heldTimes` reads are held by `held` until it opens.
  void answerMarks(const Json& list, std::shared_ptr<dev::FaultGate> held = {}, int heldTimes = 0) {
    auto& service = env->service();
    service.clearFaults();
    if (heldTimes > 0) {
      service.addFault({.method = "GET",
                        .pathRegex = "/api/v1/highlights",
                        .status = 200,
                        .body = list.dump(),
                        .times = heldTimes,
                        .gate = std::move(held)});
    }
    service.addFault(
        {.method = "GET", .pathRegex = "/api/v1/highlights", .status = 200, .body = list.dump()});
  }
  std::unique_ptr<VocabularySearchPanelModel> panel(QList<SubtitleLine> lines, bool withTap = false) {
    VocabularyWordTap onWordTap;
    if (withTap) onWordTap = [this](auto... args) { taps.push_back(Tap{args...}); };
    auto model = std::make_unique<VocabularySearchPanelModel>(
        controller.get(), std::move(lines), std::move(onWordTap), [this](std::chrono::milliseconds wait) {
          waits.push_back(wait);
          return through(&gate);
        });
    model->start();
    return model;
  }
  int markReads() const { return int(env->service().requestsTo("GET", "/api/v1/highlights").size()); }
  static bool settled(const VocabularySearchPanelModel& model) {
    return spinUntil([&] { return !model.isLoading(); }, 10s);
  }
  QStringList words(const VocabularySearchPanelModel& model) const {
    QStringList out;
    for (const auto& item : model.items()) {
      out << QStringLiteral("%1@%2:%3")
                 .arg(item.highlightWord)
                 .arg(item.line.start)
                 .arg(item.labelHeader.value_or("-"));
    }
    return out;
  }
  qint64 lastSeekUs() const {
    const auto seeks = backend.callsNamed(QStringLiteral("seekTo"));
    return seeks.empty() ? -1 : seeks.back().args.value(0).toLongLong();
  }

  std::unique_ptr<TestEnv> env;
  FakeVideoBackend& backend;
  std::unique_ptr<VideoPlayerController> controller;
  Gate gate;
  QList<std::chrono::milliseconds> waits;
  QList<Tap> taps;
};

}  // namespace

class TestVocabularyPanelModel : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init() { VideoPlayerBackend::resetForTesting(); }
  void cleanup() {
    VideoPlayerBackend::resetForTesting();
    VideoPlayerController::resetTestSeams();
  }

  // One entry per word at its earliest line with that mark's label; other
  // videos' marks, marks without a context or word, unknown labels; the
  // later of two lines with one context id; equal starts keep the first
  // mark met; the order is by UTF-16 code units.
  void savedWords() {
    Rig rig;
    rig.answerMarks(Json::array(
        {mark("ctx-late", "Take", "l1"), mark("ctx-early", " take ", "l2"),
         mark("ctx-other-video", "foreign", "l1"), mark("", "nowhere"), mark("ctx-apple", nullptr),
         mark("ctx-apple", "apple", "gone"), mark("ctx-zebra", "Zebra"), mark("ctx-eclair", "éclair", "l2"),
         mark("ctx-same-b", "Same", "l1"), mark("ctx-same-a", "same", "l2"), mark("ctx-twice", "twice")}));
    const QList<SubtitleLine> lines{
        lineOf(1, 3.5, "take me", "ctx-early"),     lineOf(2, 5, "an apple", "ctx-apple"),
        lineOf(3, 6, "a Zebra", "ctx-zebra"),       lineOf(4, 7, "un éclair", "ctx-eclair"),
        lineOf(5, 12.0, "Take it", "ctx-late"),     lineOf(6, 20, "same a", "ctx-same-a"),
        lineOf(7, 20, "same b", "ctx-same-b"),      lineOf(8, 30, "twice first", "ctx-twice"),
        lineOf(9, 31, "twice second", "ctx-twice"), lineOf(10, 40, "no context", std::nullopt)};
    auto model = rig.panel(lines);
    QVERIFY(model->isLoading());
    QVERIFY(Rig::settled(*model));
    QCOMPARE(rig.words(*model), (QStringList{"apple@5:-", "same@20:Verbs", "take@3.5:Nouns", "twice@31:-",
                                             "zebra@6:-", "éclair@7:Nouns"}));
    QCOMPARE(model->_getHighlightColor(QStringLiteral("Nouns")), 0xFF4CAF50u);
    QCOMPARE(model->_getHighlightColor(QStringLiteral("gone")), 0xFF448AFFu);
    QCOMPARE(model->_getHighlightColor(std::nullopt), 0xFF448AFFu);
    QVERIFY(rig.env->service().requestsTo("GET", "/api/v1/highlights").front().query.empty());
  }

  // New lines load the words again; of two overlapping loads the newer one
  // stays even when the older ends last. The search and colours stay.
  void newestLoadWins() {
    Rig rig;
    rig.answerMarks(Json::array({mark("ctx-a", "alpha"), mark("ctx-b", "beta")}));
    auto model = rig.panel({lineOf(1, 1, "alpha", "ctx-a")});
    QVERIFY(Rig::settled(*model));
    model->_performSearch(QStringLiteral("alp"));
    QCOMPARE(model->results().size(), 1);

    // Two more loads: the first of them answered last.
    auto held = std::make_shared<dev::FaultGate>();
    rig.answerMarks(Json::array({mark("ctx-a", "alpha"), mark("ctx-b", "beta")}), held, 1);
    model->setLines({lineOf(1, 1, "alpha", "ctx-a")});
    QTRY_COMPARE(rig.markReads(), 2);
    QTRY_COMPARE(held->held(), 1);
    model->setLines({lineOf(2, 2, "beta", "ctx-b")});
    QTRY_COMPARE(rig.markReads(), 3);
    QVERIFY(Rig::settled(*model));
    QCOMPARE(rig.words(*model), QStringList{"beta@2:-"});
    held->open();
    QVERIFY(clientSettled());  // the late answer has come and gone
    QCOMPARE(rig.words(*model), QStringList{"beta@2:-"});
    QCOMPARE(model->results().size(), 1);
    QCOMPARE(model->results().first().matchedText, QStringLiteral("alpha"));
  }

  // A failed read keeps the list and clears the flag; so does a number as
  // the word.
  void failuresKeepTheList() {
    Rig rig;
    rig.answerMarks(Json::array({mark("ctx-a", "alpha")}));
    auto model = rig.panel({lineOf(1, 1, "alpha", "ctx-a")});
    QVERIFY(Rig::settled(*model));
    for (const Json& answer : {Json(), Json::array({mark("ctx-a", 42)})}) {
      rig.env->service().clearFaults();
      if (answer.is_null()) {
        rig.env->service().addFault({.method = "GET", .pathRegex = "/api/v1/highlights", .status = 500});
      } else {
        rig.answerMarks(answer);
      }
      QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral("^Error loading vocabulary: ")));
      model->setLines({lineOf(1, 1, "alpha", "ctx-a")});
      QVERIFY(model->isLoading());
      QVERIFY(Rig::settled(*model));
      QCOMPARE(rig.words(*model), QStringList{"alpha@1:-"});
    }
  }

  // A card seeks to its start in whole milliseconds; the word chip without
  // a handler only seeks; with one it hands the word over 500 ms after the
  // seek, in whole seconds, without indexes.
  void taps() {
    Rig rig;
    rig.answerMarks(Json::array());
    QVERIFY(awaitTask(rig.controller->initialize()).ok());
    const SubtitleLine line = lineOf(7, 12.4875, "Take it off", "ctx-t");

    auto plain = rig.panel({line});
    plain->tapCard(line);
    QTRY_COMPARE(rig.lastSeekUs(), 12'488'000LL);
    rig.backend.clearCalls();
    plain->tapWord(QStringLiteral("take"), line);
    QTRY_COMPARE(rig.lastSeekUs(), 12'488'000LL);
    QTest::qWait(50);
    QVERIFY(rig.waits.isEmpty());

    auto withTap = rig.panel({line}, true);
    rig.backend.clearCalls();
    withTap->tapWord(QStringLiteral("Take it off"), line);
    QTRY_COMPARE(rig.waits.size(), 1);
    QVERIFY(rig.waits.first() == 500ms);
    QCOMPARE(rig.lastSeekUs(), 12'488'000LL);  // the wait starts once the seek is done
    QVERIFY(rig.taps.isEmpty());
    rig.gate.open();
    QTRY_COMPARE(rig.taps.size(), 1);
    const Tap& tap = rig.taps.first();
    QCOMPARE(tap.word, QStringLiteral("Take it off"));
    QCOMPARE(tap.seconds, 12.0);
    QVERIFY(!tap.wordIndex && !tap.tokenIndex);
    QCOMPARE(tap.line->id, qint64(7));
  }

  // A line's start from outside, however far off, seeks inside the media
  // (600 s here) from the card and from the word chip; one that is no
  // number seeks nowhere: the next card's seek is the only one sent.
  void startsOutsideTheMedia_data() {
    QTest::addColumn<double>("start");
    QTest::addColumn<qint64>("seekUs");  // -1: no seek
    QTest::newRow("1e13 s") << 1e13 << 600'000'000LL;
    QTest::newRow("1e16 s") << 1e16 << 600'000'000LL;
    QTest::newRow("the largest double") << std::numeric_limits<double>::max() << 600'000'000LL;
    QTest::newRow("negative") << -3.5 << 0LL;
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << -1LL;
  }
  void startsOutsideTheMedia() {
    QFETCH(double, start);
    QFETCH(qint64, seekUs);
    Rig rig;
    rig.answerMarks(Json::array());
    QVERIFY(awaitTask(rig.controller->initialize()).ok());
    const SubtitleLine line = lineOf(1, start, "far away", "ctx-far");
    const SubtitleLine next = lineOf(2, 2.0, "next", "ctx-next");
    auto model = rig.panel({line, next});
    const auto seeksAfter = [&](const std::function<void()>& tap) {
      rig.backend.clearCalls();
      tap();
      model->tapCard(next);
      if (!spinUntil([&] { return rig.lastSeekUs() == 2'000'000LL; })) return QList<qint64>{-2};
      QList<qint64> seeks;
      for (const auto& call : rig.backend.callsNamed(QStringLiteral("seekTo")))
        seeks << call.args.value(0).toLongLong();
      return seeks;
    };
    const QList<qint64> expected =
        seekUs < 0 ? QList<qint64>{2'000'000LL} : QList<qint64>{seekUs, 2'000'000LL};
    QCOMPARE(seeksAfter([&] { model->tapCard(line); }), expected);
    QCOMPARE(seeksAfter([&] { model->tapWord(QStringLiteral("far"), line); }), expected);
  }

  // Nothing is handed over when the panel went during the wait, or when the
  // controller is not initialised once it ends.
  void noTapAfterTheWait() {
    Rig rig;
    rig.answerMarks(Json::array());
    const SubtitleLine line = lineOf(1, 2, "word", "ctx-w");
    {
      auto model = rig.panel({line}, true);
      model->tapWord(QStringLiteral("word"), line);
      QTRY_COMPARE(rig.waits.size(), 1);
      model.reset();
      rig.gate.open();
    }
    // A panel removed while its words load.
    auto held = std::make_shared<dev::FaultGate>();
    rig.answerMarks(Json::array({mark("ctx-w", "word")}), held, 1);
    {
      auto loading = rig.panel({line});
      QTRY_COMPARE(held->held(), 1);
    }
    held->open();
    QVERIFY(clientSettled());
    auto uninitialised = rig.panel({line}, true);
    uninitialised->tapWord(QStringLiteral("word"), line);
    QTRY_COMPARE(rig.waits.size(), 2);
    rig.gate.open();
    QTest::qWait(50);
    QVERIFY(rig.taps.isEmpty());
  }
};

QTEST_MAIN(TestVocabularyPanelModel)
#include "tst_vocabulary_panel_model.moc"
