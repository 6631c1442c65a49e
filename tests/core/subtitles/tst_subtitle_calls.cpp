/*
 * Runs the subtitle, highlight and font-size services from their calls down to the request, the
 * answer, the log and the preference file. Each test starts signed in to a new test environment,
 * whose service records requests and either answers by itself or with a reply or fault planted
 * before the call. The call is awaited, and then the result or exception, the recorded requests
 * and the captured log lines are compared. Two kinds of failure are kept apart: a refusing status
 * passes through as HttpException without a log line from the called service, while an answer of
 * the wrong shape becomes a logged NetworkException.
 */
#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/net/api_client.h"
#include "core/net/session_store.h"
#include "core/subtitles/highlight_service.h"
#include "core/subtitles/subtitle_service.h"
#include "core/subtitles/subtitle_settings_service.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "support/core/wire.h"
#include "transcript_state.h"

#include <QSettings>
#include <QTest>

#include <functional>
#include <map>

namespace {

using HighlightCall = std::function<QCoro::Task<void>(HighlightService&)>;

// Log lines without their time stamp: "[LEVEL] Quorvane: message ...".
struct LogCapture {
  QStringList lines;
  // The sink holds this object's address, so a capture must stay where it was created and exist
  // before the call it watches. Cutting at the first "] " removes the time stamp and keeps any
  // later bracket, so a line starts with its level.
  LogCapture() {
    AppLogger::setSinkForTesting([this](LogLevel, const QString& line) { lines << line.section("] ", 1); });
  }
  // The sink must go before the lines do, or the next log message would write into a destroyed
  // object.
  ~LogCapture() { AppLogger::setSinkForTesting({}); }
};

// Rows name a call by text, because a table column can hold a QString but not a bare
// std::function. The map is static since a reference into it is returned and used after the
// function ends.
const HighlightCall& highlightCall(const QString& name) {
  static const std::map<QString, HighlightCall> calls{
      {"get all", [](HighlightService& s) { return discard(s.getUserHighlights()); }},
      {"get one line",
       [](HighlightService& s) { return discard(s.getUserHighlights(QString("ctx+1&x=2"))); }},
      {"save", [](HighlightService& s) { return discard(s.saveHighlight("ctx_demo_1", "serendipity", 3)); }},
      {"save labelled",
       [](HighlightService& s) {
         return discard(s.saveHighlight("ctx_demo_1", "pure", 2, QString("lab_1")));
       }},
      {"relabel", [](HighlightService& s) { return discard(s.updateLabel("hl_9", QString("lab_2"))); }},
      {"unlabel", [](HighlightService& s) { return discard(s.updateLabel("hl_9", std::nullopt)); }},
  };
  // With at(), a misspelt name in a row throws instead of yielding an empty function.
  return calls.at(name);
}

}  // namespace

class TestSubtitleCalls : public QObject {
  Q_OBJECT

  std::unique_ptr<TestEnv> env;

 private Q_SLOTS:
  // QTest runs this before every test and every data row, so planted faults, stored highlights and
  // preferences do not carry over to the next.
  void init() {
    env = TestEnv::signedIn();
  }

  // QTest also runs this after a failed check. The environment goes first, then the client shared
  // between tests is reset, so the next row starts with neither.
  void cleanup() {
    env.reset();
    ApiClient::resetForTesting();
  }

  // The demo video's transcript, its contexts mapped onto its lines.
  void transcriptsBecomeLines() {
    // Created before the call, since the line about the fetched transcripts is written while it
    // runs.
    LogCapture log;
    auto fetched = awaitTask(SubtitleService().getVideoTranscripts("demo0002-video"));
    QVERIFY2(fetched.ok(), qPrintable(fetched.errorText()));
    QList<Transcript> transcripts = fetched.get();
    QCOMPARE(transcripts.size(), 1);
    // The whole list is compared, so an additional log line would fail as well.
    QCOMPARE(log.lines, QStringList({"[🐛 DEBUG] Quorvane: SubtitleService: Fetched transcripts\n"
                                     "📦 Data: video_id: demo0002-video\n  count: 1"}));

    Transcript& transcript = transcripts[0];
    // The table is keyed by the index of the line written as text, counting from 0: the context
    // with subtitle_index 0 is stored under "0" and must end up on lines[0].
    QHash<QString, QString> contextIds;
    for (const Json& context : transcript.contexts) {
      contextIds.insert(QString::number(context["subtitle_index"].get<int>()),
                        QString::fromStdString(context["id"].get<std::string>()));
    }
    const QList<SubtitleLine> lines = SubtitleService::parseSubtitleLines(transcript, contextIds);
    QCOMPARE(lines.size(), 4);  // the demo video has a long fourth line for the dependency tree
    QCOMPARE(lines[0].text, QString("Nice to meet you. Let me break the ice with a story."));
    QCOMPARE(lines[0].subtitleContextId, contextIds.value("0"));
    QCOMPARE(lines[0].subtitleId, transcript.id);
    // Tokens and multi-word expressions are optional on a line, so their presence is tested before
    // they are read.
    QVERIFY(lines[0].tokens && lines[0].tokens->size() > 5);
    QVERIFY(lines[0].tokenToMwe && !lines[0].tokenToMwe->isEmpty());
    QVERIFY(lines[0].tokenToMwe->entries().front().second["canonical_text"] == Json("break the ice"));

    // The raw SRT demo transcript.
    auto raw = awaitTask(SubtitleService().getVideoTranscripts("demo0003-video"));
    QList<Transcript> rawList = raw.get();
    // An empty context table is allowed: the lines are still made from the SRT text.
    QCOMPARE(SubtitleService::parseSubtitleLines(rawList[0], {}).size(), 2);
  }

  // An id holding "/", "?", "#", "+" or "../" reaches the subtitles route
  // whole: it finds the transcript stored under exactly that id.
  void oddIdsStayOneSegment() {
    const std::string odd = "a/b?c=1#d+e/../f";
    {
      // The lock is held only while the transcript is stored. It ends with this block, before the
      // request that the same service has to answer.
      auto lock = env->service().lock();
      env->service().module<dev::TranscriptState>().addRawTranscript(env->service(), odd, "en", "srt",
                                                                     "1\n00:00:01,000 --> 00:00:02,000\nOdd");
    }
    // Drops what was recorded so far, so that the count below covers this one fetch.
    env->service().clearRequests();
    auto fetched = awaitTask(SubtitleService().getVideoTranscripts(QString::fromStdString(odd)));
    QVERIFY2(fetched.ok(), qPrintable(fetched.errorText()));
    QCOMPARE(fetched.get().size(), 1);
    const auto requests = env->service().requests();
    QCOMPARE(requests.size(), size_t(1));
    // The recorded path must end in the id exactly as given: "../" is not resolved, and neither
    // "?" nor "#" ends it.
    QCOMPARE(QString::fromStdString(requests[0].path),
             QString::fromStdString("/api/v1/subtitles/video/" + odd));
    QVERIFY(requests[0].query.empty());

    // An id cut at its first "/" would have asked for "a". That yields an empty list and no error,
    // so such a loss would otherwise go unnoticed.
    QCOMPARE(awaitTask(SubtitleService().getVideoTranscripts("a")).get().size(), 0);
  }

  // Each answer arrives with a good status and fails only when it is read. The detail is the part
  // of the message behind the common prefix.
  void transcriptFailures_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("detail");
    QTest::newRow("not a list") << R"({"transcripts":[]})"
                                << "Expected a JSON list for the transcripts, got object";
    QTest::newRow("an item not an object") << R"(["s1"])"
                                           << "Expected a JSON object for a transcript, got string";
    QTest::newRow("no created_at") << R"([{"id":"s1","language":"en","format":"srt"}])"
                                   << "Missing required key \"created_at\"";
    // A body that is not JSON reaches the check as a plain string, so it fails with the same
    // message as a wrong type.
    QTest::newRow("not JSON") << "<html>"
                              << "Expected a JSON list for the transcripts, got string";
  }

  void transcriptFailures() {
    QFETCH(QString, answer);
    QFETCH(QString, detail);
    answerOnce(env->service(), "/api/v1/subtitles/video/.*", answer.toStdString());
    LogCapture log;
    auto outcome = awaitTask(SubtitleService().getVideoTranscripts("demo0001-video"));
    const auto error = outcome.errorAs<NetworkException>();
    QVERIFY2(error, qPrintable(outcome.errorText()));
    QCOMPARE(error->message(), "Failed to get transcripts: " + detail);
    // There is no status code, because the exchange itself succeeded; the error that names the
    // detail is kept as the cause.
    QVERIFY(!error->statusCode());
    QVERIFY(error->cause());
    QCOMPARE(log.lines, QStringList({"[❌ ERROR] Quorvane: SubtitleService: Failed to get transcripts\n"
                                     "📦 Data: video_id: demo0001-video\n❌ Error: " +
                                     detail}));
  }

  void serviceRefusalsPass() {
    // The planted 404 must come out as HttpException with its status, not wrapped in "Failed to
    // get transcripts".
    env->service().addFault(
        dev::Fault{"GET", "/api/v1/subtitles/video/.*", 404, R"({"detail":"Video not found"})"});
    LogCapture log;
    auto outcome = awaitTask(SubtitleService().getVideoTranscripts("demo0001-video"));
    const auto error = outcome.errorAs<HttpException>();
    QVERIFY2(error, qPrintable(outcome.errorText()));
    QCOMPARE(error->statusCode(), std::optional<int>(404));
    // Only lines naming the service are looked for, so other parts may log the refusal.
    QVERIFY(log.lines.filter("SubtitleService").isEmpty());
  }

  // Only the exact lower-case names count. Another spelling, an empty text or no entry at all
  // gives medium.
  void fontSize_data() {
    QTest::addColumn<QString>("stored");  // "-" for nothing
    QTest::addColumn<int>("expected");
    QTest::newRow("nothing") << "-" << int(SubtitleFontSize::medium);
    QTest::newRow("small") << "small" << int(SubtitleFontSize::small);
    QTest::newRow("large") << "large" << int(SubtitleFontSize::large);
    QTest::newRow("Large") << "Large" << int(SubtitleFontSize::medium);
    QTest::newRow("the text form") << "SubtitleFontSize.large" << int(SubtitleFontSize::medium);
    QTest::newRow("empty") << "" << int(SubtitleFontSize::medium);
  }

  void fontSize() {
    QFETCH(QString, stored);
    QFETCH(int, expected);
    // "-" leaves the key unset, which is a different case from the row that stores an empty text.
    if (stored != "-") env->prefs().setString("subtitle_font_size", stored);
    QCOMPARE(int(awaitTask(SubtitleSettingsService().getFontSize()).get()), expected);
  }

  void fontSizeIsWrittenToThePreferenceFile() {
    SubtitleSettingsService settings;
    QVERIFY(awaitTask(settings.setFontSize(SubtitleFontSize::small)).ok());
    // The file is read through a QSettings of its own, so the value must have reached the disk and
    // not just the memory of the service.
    const QSettings file(env->tempPath() + "/prefs.ini", QSettings::IniFormat);
    QCOMPARE(file.value("subtitle_font_size").toString(), QString("small"));
    QVERIFY(awaitTask(settings.getFontSize()).get() == SubtitleFontSize::small);
    QVERIFY(awaitTask(settings.setFontSize(SubtitleFontSize::large)).ok());
    // A newly made service reads the size, which shows that it comes from the preferences and not
    // from a field of the first object.
    QVERIFY(awaitTask(SubtitleSettingsService().getFontSize()).get() == SubtitleFontSize::large);
  }

  // Method, path, query and body (parsed, key order included) of each call.
  void highlightRequests_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("body");
    QTest::newRow("get all") << "get all"
                             << "GET"
                             << "/api/v1/highlights"
                             << ""
                             << "";
    // "+" and "&" have a meaning of their own in a query, so the id must be encoded on the way for
    // the service to see it as given.
    QTest::newRow("get one line, value encoded") << "get one line"
                                                 << "GET"
                                                 << "/api/v1/highlights"
                                                 << "subtitle_context_id=ctx+1&x=2"
                                                 << "";
    // Without a label the key label_id is left out of the body; it is not sent as null.
    QTest::newRow("save")
        << "save"
        << "POST"
        << "/api/v1/highlights"
        << ""
        << R"({"subtitle_context_id":"ctx_demo_1","highlight_word":"serendipity","word_idx":3})";
    QTest::newRow("save with a label")
        << "save labelled"
        << "POST"
        << "/api/v1/highlights"
        << ""
        << R"({"subtitle_context_id":"ctx_demo_1","highlight_word":"pure","word_idx":2,"label_id":"lab_1"})";
    QTest::newRow("relabel") << "relabel"
                             << "PATCH"
                             << "/api/v1/highlights/hl_9"
                             << ""
                             << R"({"label_id":"lab_2"})";
    // Here the null must be sent: it is what tells the service to clear the label, while an empty
    // body would name no field.
    QTest::newRow("take the label away") << "unlabel"
                                         << "PATCH"
                                         << "/api/v1/highlights/hl_9"
                                         << ""
                                         << R"({"label_id":null})";
  }

  void highlightRequests() {
    QFETCH(QString, call);
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QString, query);
    QFETCH(QString, body);
    HighlightService service;
    env->service().clearRequests();
    // The outcome is not looked at. Only the request counts here, so it does not matter whether
    // "hl_9" exists.
    awaitTask(highlightCall(call)(service));
    const auto requests = env->service().requests();
    QCOMPARE(requests.size(), size_t(1));
    const auto& r = requests.front();
    QCOMPARE(QString::fromStdString(r.method), method);
    QCOMPARE(QString::fromStdString(r.path), path);
    QCOMPARE(queryText(r), query);
    if (body.isEmpty()) {
      QVERIFY(r.body.empty());
    } else {
      // The expected text is parsed and dumped again, so spacing makes no difference, but a
      // changed key order or an extra key does.
      QCOMPARE(json::dump(r.json()), json::dump(Json::parse(body.toStdString())));
    }
  }

  void highlightsRoundTrip() {
    HighlightService service;
    auto saved = awaitTask(service.saveHighlight("ctx_demo_3", "take off", 3));
    QVERIFY2(saved.ok(), qPrintable(saved.errorText()));
    const QString id = QString::fromStdString(saved.get()["id"].get<std::string>());
    QVERIFY(saved.get()["review"].is_object());

    // Asking by context id must give just the highlight saved above. The full list below holds
    // more than one, so the filter really narrowed it.
    const QList<Json> ofLine = awaitTask(service.getUserHighlights(QString("ctx_demo_3"))).get();
    QCOMPARE(ofLine.size(), 1);
    QVERIFY(ofLine[0]["highlight_word"] == Json("take off"));
    QVERIFY(awaitTask(service.getUserHighlights()).get().size() > 1);

    const Json relabelled = awaitTask(service.updateLabel(id, std::nullopt)).get();
    QVERIFY(relabelled["label_id"].is_null());
    // The id must stay the same: taking the label away changes the stored highlight and does not
    // create another.
    QVERIFY(relabelled["id"] == Json(id.toStdString()));
  }

  void highlightFailures_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("answer");  // a number: that status
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("log");
    QTest::newRow("list is an object")
        << "get all"
        << R"({"items":[]})"
        << "Failed to get highlights: Expected a JSON list for the highlights, got object"
        << "HighlightService: Failed to get highlights";
    // The first item is fine and the second is not: one wrong item fails the whole list, with no
    // partial result.
    QTest::newRow("list holds text")
        << "get one line"
        << R"([{"id":"h"},"x"])"
        << "Failed to get highlights: Expected a JSON object for a highlight, got string"
        << "HighlightService: Failed to get highlights";
    // Saving and relabelling log the id they were called with; the list calls log none, even when
    // asked for one line.
    QTest::newRow("saved is a list")
        << "save"
        << "[]"
        << "Failed to save highlight: Expected a JSON object for the saved highlight, got array"
        << "HighlightService: Failed to save highlight\n📦 Data: subtitle_context_id: ctx_demo_1";
    QTest::newRow("relabelled is text")
        << "relabel"
        << R"("done")"
        << "Failed to update highlight label: Expected a JSON object for the relabelled highlight, got string"
        << "HighlightService: Failed to update label\n📦 Data: highlight_id: hl_9";
    // For a status row message and log stay empty, since the test returns before it reads them.
    QTest::newRow("list refused") << "get all"
                                  << "500"
                                  << ""
                                  << "";
    QTest::newRow("save refused") << "save labelled"
                                  << "422"
                                  << ""
                                  << "";
    QTest::newRow("relabel of an unknown highlight") << "unlabel"
                                                     << "404"
                                                     << ""
                                                     << "";
  }

  void highlightFailures() {
    QFETCH(QString, call);
    QFETCH(QString, answer);
    QFETCH(QString, message);
    QFETCH(QString, log);
    bool isStatus = false;
    // The flag separates the two kinds of answer: "500" converts and is planted as a status, while
    // "[]" does not and is sent as a body.
    const int status = answer.toInt(&isStatus);
    if (isStatus) {
      // The status rows use GET, POST and PATCH, so the fault is given no method. The pattern ends
      // in ".*" to cover the path with an id too.
      env->service().addFault(dev::Fault{"", "/api/v1/highlights.*", status, R"({"detail":"No"})"});
    } else {
      answerOnce(env->service(), "/api/v1/highlights.*", answer.toStdString());
    }
    LogCapture capture;
    HighlightService service;
    const auto outcome = awaitTask(highlightCall(call)(service));
    QVERIFY(outcome.failed());
    if (isStatus) {
      const auto error = outcome.errorAs<HttpException>();
      QVERIFY2(error, qPrintable(outcome.errorText()));
      QCOMPARE(error->statusCode(), std::optional<int>(status));
      QVERIFY(capture.lines.filter("HighlightService").isEmpty());
      // A refusal has neither the message prefix nor the log line compared below.
      return;
    }
    const auto error = outcome.errorAs<NetworkException>();
    QVERIFY2(error, qPrintable(outcome.errorText()));
    QCOMPARE(error->message(), message);
    // The part behind the first ": " is the detail, so "Failed to get highlights: Expected a JSON
    // list..." is logged as "Expected a JSON list...". Where a row has a data line, it is already
    // part of the log column.
    QCOMPARE(capture.lines,
             QStringList({"[❌ ERROR] Quorvane: " + log + "\n❌ Error: " + message.section(": ", 1)}));
  }
};

// The awaited calls need the event loop of an application object, but no windows, so a
// QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestSubtitleCalls)
#include "tst_subtitle_calls.moc"
