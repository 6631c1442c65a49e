/*
 * Runs the AI service, its chat-provider settings and its usage summary against a test server held
 * by TestEnv. A table of named calls turns each service operation into a coroutine that yields
 * text, so the data-driven slots can choose an operation by name and compare plain strings.
 * requests() looks at what was sent, outcomes() plants a crafted answer and checks both the
 * rendered result and the logged errors, and the round trip works with the server's own answers.
 * The preference tests share the same environment's settings store. Qt Test runs init() and
 * cleanup() around each data row, so rows do not see one another's faults or preferences.
 */
#include "core/ai/ai_chat_provider.h"
#include "core/ai/ai_service.h"
#include "core/ai/ai_usage_summary.h"
#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/net/api_client.h"
#include "support/core/ai_fixtures.h"
#include "support/core/await.h"
#include "support/core/log_capture.h"
#include "support/core/test_env.h"
#include "support/core/wire.h"

#include <QSettings>
#include <QTest>

#include <functional>
#include <map>

namespace {

// Each call renders its result as text, so that one table holds every
// operation's outcomes.
using Call = std::function<QCoro::Task<QString>(const AiService&)>;

// The task is taken by value, so it moves into this coroutine's frame and stays alive while it is
// awaited, long after the lambda that made it has returned. dump() without an indent writes no
// blanks, which is why the expected JSON in the tables is compact.
QCoro::Task<QString> jsonResult(QCoro::Task<Json> task) {
  const Json value = co_await task;
  co_return QString::fromStdString(value.dump());
}

// An empty optional becomes none without quotes. A stored JSON text would be dumped with quotes
// and a JSON null as null, so "nothing stored" cannot be mistaken for a stored value.
QCoro::Task<QString> storedResult(QCoro::Task<std::optional<Json>> task) {
  const std::optional<Json> value = co_await task;
  co_return value ? QString::fromStdString(value->dump()) : QStringLiteral("none");
}

// Only the output token count is rendered. The other fields of the summary show up in the tests
// only when reading them fails, as in the row with a text in cache_hits.
QCoro::Task<QString> usageResult(QCoro::Task<AiUsageSummary> task) {
  const AiUsageSummary usage = co_await task;
  co_return QString::number(usage.outputTokens());
}

// Holds characters that change a query when sent bare: a "+" reads back as a blank, "&" starts
// another parameter and "#" ends the query. The line feed and the Persian letters need escaping as
// well.
const QString kSentence = QStringLiteral("a+b & c#d=e\n?یخ را بشکن");

// The map is built on the first call and lives until the program ends, so the returned reference
// stays valid. An unknown name makes at() throw std::out_of_range, so a mistyped row fails instead
// of running an empty function.
const Call& call(const QString& name) {
  static const std::map<QString, Call> calls{
      {"details", [](const AiService& s) { return jsonResult(s.getWordDetails("break the ice", "v1")); }},
      {"details in a line",
       [](const AiService& s) {
         // The two optional arguments, sentence and subtitle id, become "context" and
         // "subtitle_id" in the body. The shorter call above leaves them out, and its row in
         // requests_data() expects the keys to be absent, not null.
         return jsonResult(s.getWordDetails("break the ice", "v1", kSentence, QString("s1")));
       }},
      {"stored", [](const AiService& s) { return storedResult(s.getStoredWordDetails("ice")); }},
      {"stored in a line",
       [](const AiService& s) { return storedResult(s.getStoredWordDetails("ice", kSentence)); }},
      {"import",
       [](const AiService& s) {
         return jsonResult(s.saveExternalWordDetails("ice", "v1", "Gemini", validWordDetails()));
       }},
      {"import in a line",
       [](const AiService& s) {
         return jsonResult(
             s.saveExternalWordDetails("ice", "v1", "Claude", validWordDetails(), kSentence, QString("s1")));
       }},
      {"feedback", [](const AiService& s) { return s.setFeedback("r1", "like"); }},
      {"usage", [](const AiService& s) { return usageResult(s.getUsage()); }},
      {"ask",
       [](const AiService& s) { return jsonResult(s.ask("When is the present perfect used?", "grammar")); }},
  };
  return calls.at(name);
}

// "none"/the value, "HttpException <status>" for a passed service failure,
// else the exception's text.
QString outcomeText(const Outcome<QString>& outcome) {
  // Tested first because an unfinished call has neither a value nor an error to render.
  if (!outcome.finished) return QStringLiteral("not finished");
  if (outcome.ok()) return outcome.get();
  // A status of 0 would mean that the exception carried no status code; no row expects it, so such
  // a failure cannot pass unnoticed.
  if (auto http = outcome.errorAs<HttpException>())
    return QStringLiteral("HttpException %1").arg(http->statusCode().value_or(0));
  // outcomes() looks for this "NetworkException" prefix to decide whether an error line must have
  // been logged, so the prefix has to stay as it is here and in the tables.
  if (auto network = outcome.errorAs<NetworkException>())
    return QStringLiteral("NetworkException: ") + network->message();
  // No row expects text that begins with "other: ", so an exception of an unplanned type fails the
  // comparison and shows its own text.
  return QStringLiteral("other: ") + outcome.errorText();
}

// Parsing and dumping again removes differences in blanks and escapes, so {"a": 1} and {"a":1}
// come out the same. The request body passes through the same dump() before it is compared.
QString compact(const QString& jsonText) {
  return QString::fromStdString(Json::parse(jsonText.toStdString()).dump());
}

}  // namespace

class TestAiService : public QObject {
  Q_OBJECT

  std::unique_ptr<TestEnv> env;

 private Q_SLOTS:
  void init() { env = TestEnv::signedIn(); }

  void cleanup() {
    // The environment goes first and the client's static reset follows, so neither is carried over
    // into the next row.
    env.reset();
    ApiClient::resetForTesting();
  }

  // What each call puts on the wire; bodies compared parsed, key order
  // included.
  void requests_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("body");
    const std::string details = validWordDetails().dump();
    // Dumping the sentence as a JSON value adds the quotes and escapes the line feed, so the
    // result can be spliced into the raw body text below.
    const QString sentence = QString::fromStdString(Json(kSentence.toStdString()).dump());

    QTest::newRow("details") << "details"
                             << "POST"
                             << "/ai/word-details"
                             << ""
                             << R"({"text":"break the ice","video_id":"v1"})";
    QTest::newRow("details in a line")
        << "details in a line"
        << "POST"
        << "/ai/word-details"
        << ""
        << R"({"text":"break the ice","context":)" + sentence + R"(,"video_id":"v1","subtitle_id":"s1"})";
    QTest::newRow("stored") << "stored"
                            << "GET"
                            << "/ai/word-details"
                            << "text=ice"
                            << "";
    // The query is written decoded, which is the form queryText() renders, and with context ahead
    // of text although the call passes the text first.
    QTest::newRow("stored in a line") << "stored in a line"
                                      << "GET"
                                      << "/ai/word-details"
                                      << "context=" + kSentence + "&text=ice"
                                      << "";
    // The details travel as a nested object and not as a text holding JSON: the dump is spliced in
    // without quotes, and the last "}" closes the body around it.
    QTest::newRow("import") << "import"
                            << "POST"
                            << "/ai/word-details/import"
                            << ""
                            << R"({"text":"ice","video_id":"v1","provider":"Gemini","details":)" +
                                   QString::fromStdString(details) + "}";
    QTest::newRow("import in a line")
        << "import in a line"
        << "POST"
        << "/ai/word-details/import"
        << ""
        << R"({"text":"ice","context":)" + sentence +
               R"(,"video_id":"v1","subtitle_id":"s1","provider":"Claude","details":)" +
               QString::fromStdString(details) + "}";
    // The result id goes into the path, so the body carries the rating alone.
    QTest::newRow("feedback") << "feedback"
                              << "PUT"
                              << "/ai/results/r1/feedback"
                              << ""
                              << R"({"rating":"like"})";
    QTest::newRow("usage") << "usage"
                           << "GET"
                           << "/ai/usage"
                           << ""
                           << "";
    QTest::newRow("ask") << "ask"
                         << "POST"
                         << "/ai/ask"
                         << ""
                         << R"({"text":"When is the present perfect used?","category":"grammar"})";
  }

  void requests() {
    QFETCH(QString, name);
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QString, query);
    QFETCH(QString, body);
    // Drops whatever was recorded during init(), so that the count below covers only the call
    // under test.
    env->service().clearRequests();
    // The temporary AiService lives until the end of this full expression, which includes the
    // wait, so the task does not outlive the service it was started on. Only completion is asked
    // for: a call that ends in an error still passes, because the request is what matters here.
    QVERIFY(awaitTask(call(name)(AiService())).finished);
    const auto sent = env->service().requests();
    // Exactly one request: a retry or an extra lookup would fail the row. The cast gives both
    // sides of QCOMPARE the same type.
    QCOMPARE(sent.size(), size_t(1));
    QCOMPARE(QString::fromStdString(sent[0].method), method);
    // Rows give paths below the API root, so "/ai/usage" is compared as "/api/v1/ai/usage".
    QCOMPARE(QString::fromStdString(sent[0].path), "/api/v1" + path);
    QCOMPARE(queryText(sent[0]), query);
    // For a row without a body both sides become "-", and json() is not called on a request that
    // has nothing to parse.
    QCOMPARE(body.isEmpty() ? QString("-") : QString::fromStdString(sent[0].json().dump()),
             body.isEmpty() ? QString("-") : compact(body));
  }

  // An explanation asked for in a sentence full of characters that mean
  // something in a URL is found again by that sentence, and only by it.
  void explanationRoundTrip() {
    const AiService ai;
    const Json details = awaitTask(ai.getWordDetails("break the ice", "v1", kSentence, QString("s1"))).get();
    QVERIFY(details["id"].is_string());
    // A new explanation starts with no feedback; the same field is read again further down, after
    // a rating was sent.
    QVERIFY(details["feedback"].is_null());
    QVERIFY(details["detected_term"] == "break the ice");

    const auto stored = awaitTask(ai.getStoredWordDetails("break the ice", kSentence)).get();
    // The test on the optional comes first, so a missing record fails the check instead of
    // dereferencing an empty optional. Equal ids show that the lookup returned the same record and
    // not a new explanation.
    QVERIFY(stored && (*stored)["id"] == details["id"]);
    // Leaving out the sentence is a lookup of its own and does not match a record saved with one.
    QVERIFY(!awaitTask(ai.getStoredWordDetails("break the ice")).get());
    // Differs from kSentence only in a blank where the "+" stood, which is what a form reader
    // makes of an unescaped "+". The two sentences have to stay distinct.
    QVERIFY(!awaitTask(ai.getStoredWordDetails("break the ice", QString("a b & c#d=e\n?یخ را بشکن"))).get());

    const QString id = QString::fromStdString(details["id"].get<std::string>());
    QCOMPARE(awaitTask(ai.setFeedback(id, "dislike")).get(), QString("dislike"));
    // Reads the record again, because the answer to setFeedback() alone would not show that the
    // rating was kept.
    QVERIFY((*awaitTask(ai.getStoredWordDetails("break the ice", kSentence)).get())["feedback"] == "dislike");

    const Json imported = awaitTask(ai.saveExternalWordDetails(
                                        "ice", "v1", displayName(AiChatProvider::gemini), validWordDetails()))
                              .get();
    // An import gets an id of its own and does not overwrite the explanation made above.
    QVERIFY(imported["id"].is_string() && imported["id"] != details["id"]);

    QVERIFY(awaitTask(ai.getUsage()).get().outputTokens() > 12845);
    const Json answer = awaitTask(ai.ask("What does 'break the ice' mean?", "vocabulary")).get();
    QVERIFY(!answer["answer_markdown"].get<std::string>().empty());
  }

  // Crafted answers -> the result or the failure the caller gets, and the
  // error line logged for a wrapped failure.
  void outcomes_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("log");
    Json badExample = validWordDetails();
    // Replaces one of the three examples by a text. The count stays right and the JSON stays well
    // formed, so the only thing left to fail is the check of the example itself.
    badExample["examples"][1] = "x";
    const QString schemaBreak = QString::fromStdString(badExample.dump());

    // Only the stored lookup turns a 404 into "nothing there"; the same status reaches the caller
    // as an HttpException in the details row below.
    QTest::newRow("stored 404") << "stored" << 404 << R"({"detail":"No stored word details"})"
                                << "none"
                                << "";
    QTest::newRow("stored 500") << "stored" << 500 << "{}"
                                << "HttpException 500"
                                << "";
    // A stored answer only has to be an object. Its fields are not checked against the schema,
    // unlike those of a fresh explanation.
    QTest::newRow("stored not validated") << "stored" << 200 << R"({"x":1})"
                                          << R"({"x":1})"
                                          << "";
    QTest::newRow("stored a list") << "stored" << 200 << "[]"
                                   << "NetworkException: Failed to fetch stored AI word details: Expected a "
                                      "JSON object for the stored AI "
                                      "word details, got array"
                                   << "AiService: Failed to fetch stored word details\n📦 Data: text: "
                                      "ice\n❌ Error: Expected a JSON object "
                                      "for the stored AI word details, got array";
    QTest::newRow("details break the schema")
        << "details in a line" << 200 << schemaBreak
        << "NetworkException: Failed to get AI word details: FormatException: Invalid AI example"
        << "AiService: Failed to get word details\n📦 Data: text: break the ice\n❌ Error: FormatException: "
           "Invalid AI example";
    // Half of the text no longer parses, yet the caller is told that the answer is not an object
    // instead of getting a syntax error. The log column is empty, but outcomes() still asks for
    // one error line because the failure is a wrapped one.
    QTest::newRow("details cut off")
        << "details" << 200 << schemaBreak.left(schemaBreak.size() / 2)
        << "NetworkException: Failed to get AI word details: FormatException: AI "
           "response must be a JSON object"
        << "";
    QTest::newRow("details 404 passes") << "details" << 404 << "{}"
                                        << "HttpException 404"
                                        << "";
    QTest::newRow("import 422 passes") << "import" << 422 << R"({"detail":"no"})"
                                       << "HttpException 422"
                                       << "";
    QTest::newRow("import a text")
        << "import" << 200 << R"("saved")"
        << "NetworkException: Failed to save AI word details: Expected a JSON object "
           "for the saved AI word details, got string"
        << "AiService: Failed to save external word details\n📦 Data: text: ice\n❌ "
           "Error: Expected a JSON object for the saved AI word details, got string";
    QTest::newRow("feedback") << "feedback" << 200 << R"({"rating":"like"})"
                              << "like"
                              << "";
    // With two data entries in the log, the second goes on a line of its own, indented by two
    // blanks.
    QTest::newRow("feedback without rating")
        << "feedback" << 200 << R"({"id":"r1"})"
        << "NetworkException: Failed to report AI feedback: Missing required key \"rating\""
        << "AiService: Failed to report feedback\n📦 Data: resultId: r1\n  rating: like\n❌ Error: Missing "
           "required key \"rating\"";
    QTest::newRow("feedback 401 passes") << "feedback" << 401 << "{}"
                                         << "HttpException 401"
                                         << "";
    // A fractional count is cut and not rounded, 12.9 giving 12, and a null count is accepted.
    QTest::newRow("usage a real count") << "usage" << 200 << R"({"output_tokens":12.9,"cache_hits":null})"
                                        << "12"
                                        << "";
    QTest::newRow("usage nothing") << "usage" << 200 << "{}"
                                   << "0"
                                   << "";
    // 1e30 does not fit into 64 bits, so the count stops at the largest qint64,
    // 9223372036854775807.
    QTest::newRow("usage beyond 64 bits") << "usage" << 200 << R"({"output_tokens":1e30})"
                                          << "9223372036854775807"
                                          << "";
    // One count of the wrong type fails the whole summary, even though output_tokens is fine.
    QTest::newRow("usage a text count")
        << "usage" << 200 << R"({"output_tokens":5,"cache_hits":"3"})"
        << "NetworkException: Failed to get AI usage: \"cache_hits\" must be a number, got string"
        << "AiService: Failed to get AI usage\n❌ Error: \"cache_hits\" must be a number, got string";
    // A 200 answer with no body reads as JSON null and so fails the object check. Compare "{}"
    // above, which is a valid summary of zero.
    QTest::newRow("usage empty body")
        << "usage" << 200 << ""
        << "NetworkException: Failed to get AI usage: Expected a JSON object for the "
           "AI usage, got null"
        << "";
    QTest::newRow("ask without markdown")
        << "ask" << 200 << R"({"id":"a1"})"
        << "NetworkException: Failed to ask AI: FormatException: Invalid Ask AI response"
        << "AiService: Failed to ask AI\n📦 Data: text: When is the present perfect used?\n❌ Error: "
           "FormatException: Invalid Ask AI response";
    // In the raw string the \n stays a JSON escape, so the decoded markdown is a blank, a line
    // feed and a blank. That counts as no answer at all.
    QTest::newRow("ask blank markdown")
        << "ask" << 200 << R"({"answer_markdown":" \n "})"
        << "NetworkException: Failed to ask AI: FormatException: Invalid Ask AI "
           "response"
        << "";
    QTest::newRow("ask markdown a number")
        << "ask" << 200 << R"({"answer_markdown":5})"
        << "NetworkException: Failed to ask AI: FormatException: Invalid Ask "
           "AI response"
        << "";
    // Keys the client does not know are handed on to the caller unchanged.
    QTest::newRow("ask") << "ask" << 200 << R"({"answer_markdown":"**yes**","extra":[1]})"
                         << R"({"answer_markdown":"**yes**","extra":[1]})"
                         << "";
  }

  void outcomes() {
    QFETCH(QString, name);
    QFETCH(int, status);
    QFETCH(QString, answer);
    QFETCH(QString, expected);
    QFETCH(QString, log);
    // The pattern covers all paths below /api/v1/ai/, so the same fault serves whichever call the
    // row names. It has to be in place before the call starts.
    env->service().addFault(
        dev::Fault{"", "/api/v1/ai/.*", status, answer.toStdString(), "application/json", 0, 1});
    // Has to exist before the call runs, or the error line would be written with nobody collecting
    // it.
    LogCapture capture;
    const QString outcome = outcomeText(awaitTask(call(name)(AiService())));
    QCOMPARE(outcome, expected);
    const QStringList errors = capture.lines.filter(QStringLiteral("ERROR"));
    // Three cases: a row with log text checks the line word for word, a wrapped failure without
    // log text still needs exactly one error line, and anything else must log none. So "usage
    // empty body" takes the second branch, while "import 422 passes" takes the third, as passed
    // HTTP failures are left to the caller.
    if (!log.isEmpty()) {
      QCOMPARE(errors.size(), 1);
      // Keeps everything after the first tag, which cuts off the part of the line in front of it.
      // Later parts of a message with several lines are kept.
      QCOMPARE(errors[0].section("Quorvane: ", 1), log);
      qInfo().noquote() << "logged:" << errors[0];
    } else if (expected.startsWith(QLatin1String("NetworkException"))) {
      QCOMPARE(errors.size(), 1);
    } else {
      QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    }
  }

  // The preference file as the user may have left it -> the two readings.
  void providerPreferences_data() {
    QTest::addColumn<QString>("chat");
    QTest::addColumn<QString>("external");
    QTest::addColumn<QString>("provider");
    QTest::addColumn<QString>("externalProvider");
    QTest::newRow("nothing stored") << "-"
                                    << "-"
                                    << "chatGpt"
                                    << "chatGpt";
    // Stored values are matched against provider names, not the names shown to the user. The
    // external column proves it: its display name falls back to the default instead of selecting
    // that provider.
    QTest::newRow("a display name") << "ChatGPT"
                                    << "Gemini"
                                    << "chatGpt"
                                    << "chatGpt";
    QTest::newRow("claude") << "claude"
                            << "claude"
                            << "claude"
                            << "claude";
    // The own AI is a valid chat choice but has no external counterpart, so the second reading
    // falls back to the default.
    QTest::newRow("own AI is not external") << "quorvane"
                                            << "quorvane"
                                            << "quorvane"
                                            << "chatGpt";
    // Reading does not derive the external provider from the chat provider. The link between the
    // two is made when a choice is saved, as choosingOwnAiKeepsExternalChoice() shows.
    QTest::newRow("gemini") << "gemini"
                            << "-"
                            << "gemini"
                            << "chatGpt";
    QTest::newRow("chatGpt") << "chatGpt"
                             << "chatGpt"
                             << "chatGpt"
                             << "chatGpt";
    // Matching is case-sensitive, so both values count as unknown and give the default.
    QTest::newRow("case differs") << "Claude"
                                  << "GEMINI"
                                  << "chatGpt"
                                  << "chatGpt";
  }

  void providerPreferences() {
    QFETCH(QString, chat);
    QFETCH(QString, external);
    QFETCH(QString, provider);
    QFETCH(QString, externalProvider);
    // "-" leaves the key unwritten, which is a different state from storing an empty text.
    if (chat != "-") env->prefs().setString(AiChatSettingsService::kProviderKey, chat);
    if (external != "-") env->prefs().setString(AiChatSettingsService::kExternalProviderKey, external);
    const AiChatSettingsService settings;
    QCOMPARE(providerName(awaitTask(settings.getProvider()).get()), provider);
    QCOMPARE(providerName(awaitTask(settings.getExternalProvider()).get()), externalProvider);
  }

  // Choosing the service's own AI keeps the last external choice, on disk.
  void choosingOwnAiKeepsExternalChoice() {
    const AiChatSettingsService settings;
    QVERIFY(awaitTask(settings.setProvider(AiChatProvider::gemini)).ok());
    // Choosing an external provider saved it under both keys; this second choice may replace only
    // the chat key.
    QVERIFY(awaitTask(settings.setProvider(AiChatProvider::quorvane)).ok());
    QCOMPARE(awaitTask(settings.getProvider()).get(), AiChatProvider::quorvane);
    QCOMPARE(awaitTask(settings.getExternalProvider()).get(), AiChatProvider::gemini);
    QSettings file(env->tempPath() + "/prefs.ini", QSettings::IniFormat);
    // The keys are spelled out here instead of using the service's constants, so renaming a
    // constant, which would orphan choices already saved, fails the test.
    QCOMPARE(file.value("ask_ai_chat_provider").toString(), QString("quorvane"));
    QCOMPARE(file.value("ask_ai_external_provider").toString(), QString("gemini"));

    for (AiChatProvider p : allAiChatProviders()) {
      QVERIFY(awaitTask(settings.setProvider(p)).ok());
      QCOMPARE(awaitTask(settings.getProvider()).get(), p);
    }
  }

  void providerNames() {
    QStringList names, shown;
    QList<bool> external;
    // The three lists are filled in one pass, so the same position in each describes the same
    // provider. The comparisons also fix the order of allAiChatProviders().
    for (AiChatProvider p : allAiChatProviders()) {
      names << providerName(p);
      shown << displayName(p);
      external << isExternal(p);
    }
    // These are the texts kept in the preferences, so changing one would make a saved choice
    // unreadable and send the user back to the default.
    QCOMPARE(names, QStringList({"chatGpt", "gemini", "claude", "quorvane"}));
    QCOMPARE(shown, QStringList({"ChatGPT", "Gemini", "Claude", "Internal AI"}));
    QCOMPARE(external, QList<bool>({true, true, true, false}));
  }

  void formatCount_data() {
    QTest::addColumn<qint64>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << qint64(0) << "0";
    QTest::newRow("999") << qint64(999) << "999";
    QTest::newRow("1000") << qint64(1000) << "1,000";
    QTest::newRow("12845") << qint64(12845) << "12,845";
    QTest::newRow("1234567") << qint64(1234567) << "1,234,567";
    QTest::newRow("-1234") << qint64(-1234) << "-1,234";
    // The sign is not a digit: grouping by text length alone would put a separator right after the
    // minus and give "-,999".
    QTest::newRow("-999") << qint64(-999) << "-999";
    // The magnitude of this value is one more than the largest qint64, so a formatter that negates
    // the number before grouping its digits would overflow.
    QTest::newRow("lowest") << std::numeric_limits<qint64>::min() << "-9,223,372,036,854,775,808";
  }

  void formatCount() {
    QFETCH(qint64, count);
    QFETCH(QString, text);
    QCOMPARE(AiUsageSummary::formatCount(count), text);
  }
};

QTEST_GUILESS_MAIN(TestAiService)
#include "tst_ai_service.moc"
