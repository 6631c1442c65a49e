// The library's vocabulary panel without widgets, against the development
// service: transcripts fetched once per video and kept, saved words across
// videos, the search over what is cached, new lists of videos, failures of
// one video, many videos behind a slow service, and loads that overlap.
#include "core/base/json.h"
#include "core/config/app_config.h"
#include "core/labels/label_service.h"
#include "support/core/await.h"
#include "support/core/client_answers.h"
#include "support/core/test_env.h"
#include "transcript_state.h"
#include "ui/kit/text_controller.h"
#include "ui/vocabulary/library_vocabulary_panel_model.h"

#include <QRegularExpression>
#include <QTest>

using namespace std::chrono_literals;
using dev::TranscriptState;

namespace {

Video videoOf(const QString& id, std::optional<QString> title) {
  Video video;
  video.id = id;
  video.type = QStringLiteral("local");
  video.title = std::move(title);
  return video;
}

struct Chosen {
  QString videoId;
  double start = -1;
  QString word;
};

struct Rig {
  Rig() : env(TestEnv::signedIn()) {
    LabelService().storeLabels(Json::array({{{"id", "l1"}, {"header", "Money"}, {"color", "#FFC107"}}}),
                               QString::fromStdString(env->userId()));
  }
  ~Rig() { AppConfig::setTimeoutScaleForTesting(1.0); }
  void addLines(const std::string& videoId, const std::vector<TranscriptState::Line>& lines) {
    auto guard = env->service().lock();
    env->service().module<TranscriptState>().addTranscript(env->service(), videoId, "en", lines);
  }
  void answerMarks(const Json& list) {
    env->service().addFault(
        {.method = "GET", .pathRegex = "/api/v1/highlights", .status = 200, .body = list.dump()});
  }
  std::unique_ptr<LibraryVocabularyPanelModel> panel(QList<Video> videos) {
    auto model = std::make_unique<LibraryVocabularyPanelModel>(
        std::move(videos), [this](const Video& video, double start, const QString& word) {
          chosen.push_back({video.id, start, word});
        });
    model->start();
    return model;
  }
  int transcriptReads(const std::string& videoId = ".*") const {
    return int(env->service().requestsTo("GET", "/api/v1/subtitles/video/" + videoId).size());
  }
  static bool settled(const LibraryVocabularyPanelModel& model) {
    return spinUntil([&] { return !model.isLoading(); }, 20s);
  }
  static QStringList saved(const LibraryVocabularyPanelModel& model) {
    QStringList out;
    for (const auto& item : model.items()) {
      out << QStringLiteral("%1@%2:%3").arg(item.highlightWord, item.video.id).arg(item.line.start);
    }
    return out;
  }
  static QStringList hits(const LibraryVocabularyPanelModel& model) {
    QStringList out;
    for (const auto& result : model.results()) out << result.matchedText + '@' + result.video.id;
    return out;
  }

  std::unique_ptr<TestEnv> env;
  QList<Chosen> chosen;
};

Json mark(const char* contextId, const char* word) {
  return Json{{"id", std::string("h-") + contextId + word},
              {"subtitle_context_id", contextId},
              {"highlight_word", word},
              {"label_id", "l1"}};
}

}  // namespace

class TestLibraryVocabularyPanelModel : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // 'bank' in two videos: two entries by title; twice in one: the earlier
  // line. Choosing an entry hands over the stored start and the word; a
  // search hit its matched text as written.
  void savedAndSearchAcrossVideos() {
    Rig rig;
    rig.addLines("v-river",
                 {{12.48, 14, "The river bank was muddy.", "ctx-r1"}, {20, 22, "A bank again", "ctx-r2"}});
    rig.addLines("v-money", {{30, 32, "Go to the Bank, please.", "ctx-m1"}, {3, 5, "BANK early", "ctx-m0"}});
    rig.answerMarks(Json::array(
        {mark("ctx-r2", "bank"), mark("ctx-m1", "Bank"), mark("ctx-r1", "bank"), mark("ctx-m0", "bank")}));
    auto model = rig.panel({videoOf("v-river", "Zoo river"), videoOf("v-money", "Alpha money")});
    QVERIFY(Rig::settled(*model));
    QCOMPARE(Rig::saved(*model), (QStringList{"bank@v-money:3", "bank@v-river:12.48"}));
    QCOMPARE(model->items().first().labelHeader, QStringLiteral("Money"));
    const LibraryVocabularyItem& river = model->items()[1];
    model->_navigateToVideo(river.line, river.video, river.highlightWord);
    QCOMPARE(rig.chosen.size(), 1);
    QCOMPARE(rig.chosen[0].videoId, QStringLiteral("v-river"));
    QCOMPARE(rig.chosen[0].start, 12.48);
    QCOMPARE(rig.chosen[0].word, QStringLiteral("bank"));

    // Ordered by the list's videos, then by line.
    model->_performSearch(QStringLiteral("bank"));
    QCOMPARE(Rig::hits(*model),
             (QStringList{"bank@v-river", "bank@v-river", "Bank,@v-money", "BANK@v-money"}));
    const LibrarySearchResult& hit = model->results()[2];
    model->_navigateToVideo(hit.line, hit.video, hit.matchedText);
    QCOMPARE(rig.chosen[1].word, QStringLiteral("Bank,"));
    QCOMPARE(rig.chosen[1].start, 30.0);
    // The service's stored lines carry their expressions.
    rig.addLines("v-phrase", {{1, 2, "The plane will take off soon", "ctx-p"}});
    model->setVideos({videoOf("v-phrase", std::nullopt)});
    QVERIFY(Rig::settled(*model));
    model->_performSearch(QStringLiteral("take off"));
    QCOMPARE(Rig::hits(*model), QStringList{"take off@v-phrase"});
  }

  // The same set in another order changes nothing; one video more fetches
  // only it and empties the search. A video that failed is not asked again.
  void newListsOfVideos() {
    Rig rig;
    rig.addLines("v1", {{1, 2, "one line", "c1"}});
    rig.addLines("v3", {{1, 2, "three line", "c3"}});
    rig.env->service().addFault({.method = "GET", .pathRegex = "/api/v1/subtitles/video/v2", .status = 500});
    rig.answerMarks(Json::array());
    QTest::ignoreMessage(QtDebugMsg,
                         QRegularExpression(QStringLiteral("^Error loading subtitles for video v2: ")));
    auto model = rig.panel({videoOf("v1", "One"), videoOf("v2", "Two")});
    QVERIFY(Rig::settled(*model));
    QVERIFY(model->transcripts().value(QStringLiteral("v2")).isEmpty());
    QCOMPARE(rig.transcriptReads(), 2);
    model->searchField()->setText(QStringLiteral("line"));
    model->_performSearch(QStringLiteral("line"));
    QCOMPARE(Rig::hits(*model), QStringList{"line@v1"});

    model->setVideos({videoOf("v2", "Two"), videoOf("v1", "One"), videoOf("v1", "One")});
    QVERIFY(!model->isLoading());
    QCOMPARE(model->searchField()->text(), QStringLiteral("line"));
    QCOMPARE(model->results().size(), 1);

    model->setVideos({videoOf("v1", "One"), videoOf("v2", "Two"), videoOf("v3", "Three")});
    QVERIFY(model->isLoading());
    QVERIFY(model->searchField()->text().isEmpty());
    QVERIFY(model->results().isEmpty());
    QVERIFY(Rig::settled(*model));
    QCOMPARE(rig.transcriptReads(), 3);
    QCOMPARE(rig.transcriptReads("v3"), 1);
    QCOMPARE(rig.transcriptReads("v2"), 1);
  }

  // Malformed transcripts: a body that is no list, a context whose index is
  // text; each video fails alone, with its message.
  void malformedTranscripts() {
    Rig rig;
    rig.addLines("v-ok", {{1, 2, "fine words", "c-ok"}});
    rig.addLines("v-index", {{1, 2, "index words", "c-index"}});
    {
      auto guard = rig.env->service().lock();
      auto& transcript = rig.env->service().module<TranscriptState>().byVideo["v-index"].front();
      transcript["contexts"][0]["subtitle_index"] = "0";
    }
    rig.env->service().addFault(
        {.method = "GET", .pathRegex = "/api/v1/subtitles/video/v-object", .status = 200, .body = "{}"});
    rig.answerMarks(Json::array({mark("c-ok", "fine")}));
    QTest::ignoreMessage(QtDebugMsg,
                         QRegularExpression(QStringLiteral("^Error loading subtitles for video v-index: ")));
    QTest::ignoreMessage(QtDebugMsg,
                         QRegularExpression(QStringLiteral("^Error loading subtitles for video v-object: ")));
    auto model = rig.panel(
        {videoOf("v-object", "O"), videoOf("v-index", "I"), videoOf("v-none", "N"), videoOf("v-ok", "K")});
    QVERIFY(Rig::settled(*model));
    QCOMPARE(Rig::saved(*model), QStringList{"fine@v-ok:1"});
    // A video without transcripts is cached empty, without a message.
    QVERIFY(model->transcripts().contains(QStringLiteral("v-none")));
    QVERIFY(model->transcripts().value(QStringLiteral("v-none")).isEmpty());
    model->_performSearch(QStringLiteral("words"));
    QCOMPARE(Rig::hits(*model), QStringList{"words@v-ok"});
  }

  // A search while transcripts load finds what is cached and is not run
  // again; a newer list's load wins over an older one that ends later.
  void searchDuringLoadAndNewestLoad() {
    Rig rig;
    rig.addLines("v-fast", {{1, 2, "fast words", "c-fast"}});
    rig.addLines("v-slow", {{1, 2, "slow words", "c-slow"}});
    rig.addLines("v-new", {{1, 2, "new words", "c-new"}});
    auto slow = std::make_shared<dev::FaultGate>();
    rig.env->service().addFault(
        {.method = "GET", .pathRegex = "/api/v1/subtitles/video/v-slow", .status = 0, .gate = slow});
    rig.answerMarks(Json::array({mark("c-fast", "fast"), mark("c-slow", "slow"), mark("c-new", "new")}));
    auto model = rig.panel({videoOf("v-fast", "F"), videoOf("v-slow", "S")});
    QTRY_VERIFY(model->transcripts().contains(QStringLiteral("v-fast")));
    model->_performSearch(QStringLiteral("words"));
    QCOMPARE(Rig::hits(*model), QStringList{"words@v-fast"});
    model->setVideos({videoOf("v-new", "N")});
    QVERIFY(Rig::settled(*model));
    QCOMPARE(Rig::saved(*model), QStringList{"new@v-new:1"});
    // The older load's slow transcript arrives and is kept, but its words
    // do not come back.
    QTRY_COMPARE(slow->held(), 1);
    slow->open();
    QTRY_VERIFY(model->transcripts().contains(QStringLiteral("v-slow")));
    QVERIFY(clientSettled());
    QCOMPARE(Rig::saved(*model), QStringList{"new@v-new:1"});
    QVERIFY(!model->isLoading());

    // A panel removed while its transcripts load ends quietly.
    auto held = std::make_shared<dev::FaultGate>();
    rig.env->service().addFault(
        {.method = "GET", .pathRegex = "/api/v1/subtitles/video/v-slow2", .status = 0, .gate = held});
    auto gone = rig.panel({videoOf("v-slow2", "S")});
    QTRY_COMPARE(held->held(), 1);
    gone.reset();
    held->open();
    QVERIFY(clientSettled());
  }

  // 300 videos behind a slow service with a time-out shorter than the whole
  // queue takes (300 x 60 ms over six connections: 3 s): at most six
  // requests wait at once, so none times out unsent and every video's lines
  // arrive.
  void manyVideosBehindASlowService() {
    Rig rig;
    QList<Video> videos;
    for (int i = 0; i < 300; ++i) {
      const std::string id = "many-" + std::to_string(i);
      rig.addLines(id, {{1, 2, "line of " + id, "ctx-" + id}});
      videos << videoOf(QString::fromStdString(id), QStringLiteral("Video %1").arg(i));
    }
    rig.env->service().addFault(
        {.method = "GET", .pathRegex = "/api/v1/subtitles/video/.*", .status = 0, .delayMs = 60});
    rig.answerMarks(Json::array());
    AppConfig::setTimeoutScaleForTesting(2000.0 / 120000.0);  // 2 s
    auto model = rig.panel(videos);
    QVERIFY(Rig::settled(*model));
    QCOMPARE(model->transcripts().size(), 300);
    int empty = 0;
    for (const auto& lines : model->transcripts()) empty += lines.isEmpty() ? 1 : 0;
    QCOMPARE(empty, 0);
  }
};

QTEST_MAIN(TestLibraryVocabularyPanelModel)
#include "tst_library_vocabulary_panel_model.moc"
