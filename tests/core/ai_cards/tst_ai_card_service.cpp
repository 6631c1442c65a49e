/*
 * Drives the AI-card client against the service held by a TestEnv and checks both directions of
 * the traffic. The table-driven request test looks at what the client sends, using the requests
 * the service recorded. The reading and refusal tests put a scripted answer or fault in place
 * first and then make the call that meets it. The last two tests script nothing and follow the
 * life of cards and of links through the service's own state, so the order of their steps matters.
 * Calls go through awaitTask, which turns a finished task into an outcome holding either a value
 * or an error.
 */
#include "core/ai_cards/ai_card_service.h"
#include "core/base/exceptions.h"
#include "core/base/logger.h"
#include "core/decks/deck_service.h"
#include "core/net/api_client.h"
#include "core/net/session_store.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "support/core/wire.h"

#include <QTest>

#include <functional>
#include <limits>

namespace {

using Call = std::function<QCoro::Task<void>(AICardService&)>;

}  // namespace

class TestAiCardService : public QObject {
  Q_OBJECT

  std::unique_ptr<TestEnv> env;

  // Keeps the order in which the service lists the cards, because acceptRejectAndAcceptAll
  // addresses them by index. It asks through an AICardService of its own, so the answer does not
  // rest on the instance the caller has been using.
  QStringList pendingIds() {
    auto listed = awaitTask(AICardService().listCards());
    QStringList ids;
    for (const auto& card : listed.get()) ids << card.id;
    return ids;
  }

 private Q_SLOTS:
  // Qt Test runs this before each test function and each data row, so a row starts from a newly
  // built signed-in environment. The fixed counts further down, such as four pending cards and two
  // links, depend on that.
  void init() {
    env = TestEnv::signedIn();
  }

  // Runs after each function or row, also when a failed check has left the test early. The
  // ApiClient reset is a static call, so it is needed besides dropping the environment: destroying
  // env alone says nothing about state kept outside it.
  void cleanup() {
    env.reset();
    ApiClient::resetForTesting();
  }

  // What goes over the wire for each operation: method, path, query, and the
  // body byte for byte (key order included); "-" for no body.
  void requestShapes_data() {
    // Rows stream their values in the order the columns are added here, and QFETCH finds them by
    // these names. A new column therefore needs a value at the same position in each row.
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("body");

    QTest::newRow("count") << "count"
                           << "GET"
                           << "/api/v1/ai-cards/count"
                           << ""
                           << "-";
    QTest::newRow("list pending") << "list"
                                  << "GET"
                                  << "/api/v1/ai-cards"
                                  << "status=pending"
                                  << "-";
    // Accepting without edits still sends an empty JSON object, while rejecting sends no body at
    // all. The "{}" and "-" values keep the two cases apart.
    QTest::newRow("accept unedited") << "accept"
                                     << "POST"
                                     << "/api/v1/ai-cards/c1/accept"
                                     << ""
                                     << "{}";
    QTest::newRow("accept edited, texts trimmed")
        << "acceptEdited"
        << "POST"
        << "/api/v1/ai-cards/c1/accept"
        << ""
        << R"({"front_text":"break the ice","back_text":"relax a group"})";
    // A text that was not given and a text that is blank are different requests. Here the three
    // spaces are trimmed to an empty string and front_text is still sent, while back_text was not
    // passed and its key is left out. The service can then refuse the blank text, as
    // acceptRejectAndAcceptAll shows with status 422.
    QTest::newRow("accept blank front") << "acceptBlankFront"
                                        << "POST"
                                        << "/api/v1/ai-cards/c1/accept"
                                        << ""
                                        << R"({"front_text":""})";
    QTest::newRow("reject") << "reject"
                            << "POST"
                            << "/api/v1/ai-cards/c1/reject"
                            << ""
                            << "-";
    // An empty selection is not short-circuited in the client: the request goes out with an empty
    // array, not with a missing "ids" key.
    QTest::newRow("accept all, none") << "acceptAllNone"
                                      << "POST"
                                      << "/api/v1/ai-cards/accept-all"
                                      << ""
                                      << R"({"ids":[]})";
    QTest::newRow("accept all, two") << "acceptAllTwo"
                                     << "POST"
                                     << "/api/v1/ai-cards/accept-all"
                                     << ""
                                     << R"({"ids":["c1","c2"]})";
    QTest::newRow("list links") << "tokens"
                                << "GET"
                                << "/api/v1/mcp/tokens"
                                << ""
                                << "-";
    // Unlike card texts, a label is not trimmed: the two leading spaces and the one trailing space
    // must arrive unchanged.
    QTest::newRow("create link, label as typed") << "createToken"
                                                 << "POST"
                                                 << "/api/v1/mcp/tokens"
                                                 << ""
                                                 << R"({"label":"  My laptop "})";
    QTest::newRow("revoke link") << "revokeToken"
                                 << "DELETE"
                                 << "/api/v1/mcp/tokens/l1"
                                 << ""
                                 << "-";
    // The service sees the id whole (decoded), not cut at "?" or "#".
    QTest::newRow("id is one path segment") << "acceptOddId"
                                            << "POST"
                                            << "/api/v1/ai-cards/c 1?x#y/accept"
                                            << ""
                                            << "{}";
  }

  // Takes one row, runs the call its operation names and compares the single recorded request with
  // the remaining columns.
  void requestShapes() {
    QFETCH(QString, operation);
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QString, query);
    QFETCH(QString, body);

    // The keys must match the "operation" column, since at() throws for a name that is not in the
    // map. The typed results go through discard so that the lambdas fit the Task<void> signature
    // of Call; revokeToken has no value to drop and is returned as it is.
    const std::map<QString, Call> calls{
        {"count", [](AICardService& s) { return discard(s.countPending()); }},
        {"list", [](AICardService& s) { return discard(s.listCards()); }},
        {"accept", [](AICardService& s) { return discard(s.acceptCard("c1")); }},
        {"acceptEdited",
         [](AICardService& s) {
           // The spaces around the front text and the newline after the back text are there to be
           // trimmed. The row expects "break the ice" and "relax a group".
           return discard(s.acceptCard("c1", QString(" break the ice "), QString("relax a group\n")));
         }},
        {"acceptBlankFront", [](AICardService& s) { return discard(s.acceptCard("c1", QString("   "))); }},
        {"reject", [](AICardService& s) { return discard(s.rejectCard("c1")); }},
        {"acceptAllNone", [](AICardService& s) { return discard(s.acceptAll({})); }},
        {"acceptAllTwo",
         [](AICardService& s) {
           return discard(s.acceptAll({"c1", "c2"}));
         }},
        {"tokens", [](AICardService& s) { return discard(s.listTokens()); }},
        {"createToken", [](AICardService& s) { return discard(s.createToken("  My laptop ", {})); }},
        {"revokeToken", [](AICardService& s) { return s.revokeToken("l1"); }},
        {"acceptOddId", [](AICardService& s) { return discard(s.acceptCard("c 1?x#y")); }},
    };
    AICardService service;
    // Drops whatever setting up the signed-in environment may have sent, so that the count below
    // covers the tested call alone.
    env->service().clearRequests();
    // Ids such as "c1" and "l1" need not exist in the service. A refusal stays inside the outcome,
    // which is ignored, and the request has been recorded by then.
    awaitTask(calls.at(operation)(service));  // the answer does not matter here

    const auto requests = env->service().requests();
    // Exactly one request also means that the client neither repeats a refused call nor sends an
    // extra one. The size_t cast gives QCOMPARE the same type on both sides.
    QCOMPARE(requests.size(), size_t(1));
    const auto& r = requests.front();
    QCOMPARE(QString::fromStdString(r.method), method);
    QCOMPARE(QString::fromStdString(r.path), path);
    // This check matters most for the id "c 1?x#y". Placed in the URL unescaped, its "?" would end
    // the path after "c 1" and leave "x" as the query, whereas the row expects an empty query.
    QCOMPARE(queryText(r), query);
    QCOMPARE(bodyText(r), body);
  }

  // Each scripted answer is followed at once by the call meant to use it. Keep the pairs together
  // when adding cases, or a later call may read an answer meant for another.
  void answerReadings() {
    AICardService service;
    answerOnce(env->service(), "/api/v1/ai-cards/count", R"({"count":3.0})");
    QCOMPARE(awaitTask(service.countPending()).get(), 3);
    // A fractional count is cut, not rounded: 2.9 reads as 2. A missing or null count reads as 0,
    // while a count given as text is an error, as malformedAnswersAreRefused checks.
    answerOnce(env->service(), "/api/v1/ai-cards/count", R"({"count":2.9})");
    QCOMPARE(awaitTask(service.countPending()).get(), 2);
    answerOnce(env->service(), "/api/v1/ai-cards/count", R"({})");
    QCOMPARE(awaitTask(service.countPending()).get(), 0);
    answerOnce(env->service(), "/api/v1/ai-cards/count", R"({"count":null})");
    QCOMPARE(awaitTask(service.countPending()).get(), 0);
    // Counts beyond an int are clamped, never wrapped or undefined.
    const QList<QPair<const char*, int>> huge = {
        {R"({"count":1e300})", std::numeric_limits<int>::max()},
        {R"({"count":-1e300})", std::numeric_limits<int>::min()},
        {R"({"count":4294967297})", std::numeric_limits<int>::max()},
        {R"({"count":9223372036854775807})", std::numeric_limits<int>::max()},
        {R"({"count":18446744073709551615})", std::numeric_limits<int>::max()},
        {R"({"count":-9223372036854775808})", std::numeric_limits<int>::min()},
        {R"({"count":2147483647})", std::numeric_limits<int>::max()}};
    // The values are picked so that a plain narrowing would show. 4294967297 is 2^32 + 1 and would
    // wrap to 1 in 32 bits, and 18446744073709551615 is 2^64 - 1 and would turn into -1 as a
    // signed number. 2147483647 is the largest int itself and must come through unchanged.
    for (const auto& [body, expected] : huge) {
      answerOnce(env->service(), "/api/v1/ai-cards/count", body);
      QCOMPARE(awaitTask(service.countPending()).get(), expected);
    }
    // A missing accepted count reads as 0, in the same way as a missing pending count.
    answerOnce(env->service(), "/api/v1/ai-cards/accept-all", R"({})");
    QCOMPARE(awaitTask(service.acceptAll({})).get(), 0);

    // Three entries go in and two cards come out. The string in the middle is skipped without
    // failing the list, although an answer that is not a list at all is refused. The first card
    // leaves out its optional fields and has a numeric id; the second fills them in.
    answerOnce(
        env->service(), "/api/v1/ai-cards",
        R"([{"id":7,"front_text":"eager","back_text":"keen","status":"pending","created_at":"x"},)"
        R"("not a card",)"
        R"({"id":"c2","front_text":"f","back_text":"b","suggested_deck_name":"Idioms","source":"chat",)"
        R"("examples":"One. Two."}])");
    const auto cards = awaitTask(service.listCards()).get();
    QCOMPARE(cards.size(), 2);
    // The numeric id 7 becomes the text "7".
    QCOMPARE(cards[0].id, QStringLiteral("7"));
    // A card that names no source is read as coming from "mcp". A missing deck name becomes an
    // empty string, but missing examples stay unset, so callers can tell "none given" from an
    // empty text.
    QCOMPARE(cards[0].source, QStringLiteral("mcp"));
    QCOMPARE(cards[0].suggestedDeckName, QString());
    QVERIFY(!cards[0].examples);
    QCOMPARE(cards[1].source, QStringLiteral("chat"));
    QCOMPARE(cards[1].suggestedDeckName, QStringLiteral("Idioms"));
    QCOMPARE(cards[1].examples.value_or(QString()), QStringLiteral("One. Two."));

    answerOnce(
        env->service(), "/api/v1/mcp/tokens",
        R"([{"id":"l1","label":"Laptop","created_at":"2026-01-01T00:00:00Z","token":"secret"},)"
        R"({"id":"l2","label":"Old","last_used_at":"2026-02-01T10:00:00Z","revoked_at":"2026-03-01T10:00:00.000Z",)"
        R"("mcp_url":"https://example.test/mcp/abc"},)"
        R"({"id":"l3","last_used_at":"not a time"}])");
    // The first link carries a "token" key but no "mcp_url", and its mcpUrl must stay unset.
    const auto links = awaitTask(service.listTokens()).get();
    QCOMPARE(links.size(), 3);
    QVERIFY(!links[0].mcpUrl);
    QVERIFY(!links[0].revokedAt);
    // One timestamp has milliseconds and the other has none, and both forms must parse. QDateTime
    // compares moments in time, so the expected values are built in UTC.
    QCOMPARE(links[1].revokedAt.value(), QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC));
    QCOMPARE(links[1].lastUsedAt.value(), QDateTime(QDate(2026, 2, 1), QTime(10, 0), Qt::UTC));
    QCOMPARE(links[1].mcpUrl.value_or(QString()), QStringLiteral("https://example.test/mcp/abc"));
    QCOMPARE(links[2].label, QString());
    // An unreadable time counts as no time and does not fail the list.
    QVERIFY(!links[2].lastUsedAt);
  }

  // Answers of the wrong kind fail the call instead of reading as empty.
  void malformedAnswersAreRefused_data() {
    // The path column is a pattern because accept and reject carry the card id in their path; ".*"
    // covers it. The other rows give the path in full.
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("pathRegex");
    QTest::addColumn<QString>("answer");

    QTest::newRow("count as text") << "count"
                                   << "/api/v1/ai-cards/count"
                                   << R"({"count":"3"})";
    QTest::newRow("count answer is a list") << "count"
                                            << "/api/v1/ai-cards/count"
                                            << "[]";
    QTest::newRow("card list is an object") << "list"
                                            << "/api/v1/ai-cards"
                                            << R"({"items":[]})";
    QTest::newRow("accepted card is a list") << "accept"
                                             << "/api/v1/ai-cards/.*"
                                             << "[]";
    QTest::newRow("rejected card is text") << "reject"
                                           << "/api/v1/ai-cards/.*"
                                           << R"("ok")";
    QTest::newRow("accepted count as text") << "acceptAll"
                                            << "/api/v1/ai-cards/accept-all"
                                            << R"({"accepted_count":"2"})";
    QTest::newRow("link list is an object") << "tokens"
                                            << "/api/v1/mcp/tokens"
                                            << R"({"tokens":[]})";
    QTest::newRow("new link is a list") << "createToken"
                                        << "/api/v1/mcp/tokens"
                                        << "[]";
  }

  void malformedAnswersAreRefused() {
    QFETCH(QString, operation);
    QFETCH(QString, pathRegex);
    QFETCH(QString, answer);
    const std::map<QString, Call> calls{
        {"count", [](AICardService& s) { return discard(s.countPending()); }},
        {"list", [](AICardService& s) { return discard(s.listCards()); }},
        {"accept", [](AICardService& s) { return discard(s.acceptCard("c1")); }},
        {"reject", [](AICardService& s) { return discard(s.rejectCard("c1")); }},
        {"acceptAll", [](AICardService& s) { return discard(s.acceptAll({"c1"})); }},
        {"tokens", [](AICardService& s) { return discard(s.listTokens()); }},
        {"createToken", [](AICardService& s) { return discard(s.createToken("x", {})); }},
    };
    answerOnce(env->service(), pathRegex.toStdString(), answer.toStdString());
    AICardService service;
    // The failure is kept in the outcome and not thrown here, so its type can be checked. If it is
    // some other error, QVERIFY2 prints its text.
    const auto outcome = awaitTask(calls.at(operation)(service));
    QVERIFY(outcome.failed());
    QVERIFY2(outcome.errorAs<FormatError>(), qPrintable(outcome.errorText()));
  }

  // Both refusals must surface as HttpException with the status intact. The 404 is the service's
  // own answer to an unknown id, while the 503 comes from a fault put in front of the count call.
  void serviceRefusalsPassWithTheirStatus() {
    AICardService service;
    const auto missing = awaitTask(service.acceptCard("no-such-card"));
    QVERIFY(missing.errorAs<HttpException>());
    QCOMPARE(missing.errorAs<HttpException>()->statusCode(), std::optional<int>(404));

    env->service().addFault(dev::Fault{"GET", "/api/v1/ai-cards/count", 503, "", "application/json", 0, 1});
    const auto down = awaitTask(service.countPending());
    QCOMPARE(down.errorAs<HttpException>()->statusCode(), std::optional<int>(503));
  }

  // Accepting makes a flashcard in the suggested deck; rejecting drops the
  // card; neither can be done twice; accept-all takes the rest.
  void acceptRejectAndAcceptAll() {
    AICardService service;
    QCOMPARE(awaitTask(service.countPending()).get(), 4);
    // The ids are taken once, before anything changes. Afterwards 0 is accepted as it is, 1 is
    // accepted with edits, 2 is rejected and 3 stays pending for accept-all.
    const QStringList ids = pendingIds();
    QCOMPARE(ids.size(), 4);

    const auto accepted = awaitTask(service.acceptCard(ids[0])).get();
    QCOMPARE(accepted.id, ids[0]);
    QCOMPARE(accepted.frontText, QStringLiteral("break the ice"));

    const auto edited =
        awaitTask(service.acceptCard(ids[1], QString(" run out "), QString(" use up "))).get();
    QCOMPARE(edited.frontText, QStringLiteral("run out"));
    QCOMPARE(edited.backText, QStringLiteral("use up"));

    const auto rejected = awaitTask(service.rejectCard(ids[2])).get();
    QCOMPARE(rejected.id, ids[2]);
    QCOMPARE(pendingIds(), QStringList{ids[3]});

    // One id was accepted and the other rejected; both are settled, so a further accept gets 409.
    for (const QString& id : {ids[0], ids[2]}) {
      const auto again = awaitTask(service.acceptCard(id));
      QCOMPARE(again.errorAs<HttpException>()->statusCode(), std::optional<int>(409));
    }
    // The blank text is refused with 422 and must leave the card pending. The accept-all call
    // below depends on this: it passes four ids and counts 1, which is this card.
    const auto blank = awaitTask(service.acceptCard(ids[3], QString("  ")));
    QCOMPARE(blank.errorAs<ValidationException>()->statusCode(), std::optional<int>(422));

    // Ids that are no longer pending are not counted.
    QCOMPARE(awaitTask(service.acceptAll(ids)).get(), 1);
    QCOMPARE(awaitTask(service.countPending()).get(), 0);
    QVERIFY(pendingIds().isEmpty());

    // The accepted cards landed in the decks the AI client suggested.
    const auto decks = awaitTask(DeckService().listDecks()).get();
    QStringList fronts;
    for (const auto& deck : decks) {
      // The second card named no deck: it went to the fallback deck.
      if (deck.name != QLatin1String("Idioms") && deck.name != QLatin1String("AI suggestions")) continue;
      const DeckDetail detail = awaitTask(DeckService().getDeck(deck.id)).get();
      for (const auto& card : detail.cards) fronts << card.frontText;
    }
    // Sorting makes the comparison independent of the order of decks and cards. The expected list
    // is exact, so a rejected card turning up in either deck would fail it.
    fronts.sort();
    QCOMPARE(fronts, (QStringList{"break the ice", "run out"}));
  }

  void linksAreCreatedListedAndRevoked() {
    QStringList logged;
    // The sink is installed before the first call, so log lines from creating, listing and
    // revoking the link are all collected for the check at the end.
    AppLogger::setSinkForTesting([&logged](LogLevel, const QString& line) { logged << line; });
    AICardService service;

    const auto before = awaitTask(service.listTokens()).get();
    QCOMPARE(before.size(), 2);
    QVERIFY(before[0].lastUsedAt);
    QVERIFY(before[1].revokedAt);

    const auto created = awaitTask(service.createToken("Work laptop", {})).get();
    QCOMPARE(created.label, QStringLiteral("Work laptop"));
    QVERIFY(created.mcpUrl);
    QVERIFY(created.mcpUrl->startsWith(QString::fromStdString(env->service().baseUrl()) + "/mcp/"));

    // Listed again, the link no longer shows its connection URL.
    auto listed = awaitTask(service.listTokens()).get();
    // The new link comes after the two existing ones, which is why index 2 is used from here on.
    QCOMPARE(listed.size(), 3);
    QCOMPARE(listed[2].id, created.id);
    QVERIFY(!listed[2].mcpUrl);
    QVERIFY(!listed[2].revokedAt);

    QVERIFY(awaitTask(service.revokeToken(created.id)).ok());
    // Revoking does not remove a link from the list. It stays at its index with a revocation time,
    // and the first link must remain unrevoked.
    listed = awaitTask(service.listTokens()).get();
    QVERIFY(listed[2].revokedAt);
    QVERIFY(!listed[0].revokedAt);

    const auto unknown = awaitTask(service.revokeToken("no-such-link"));
    QCOMPARE(unknown.errorAs<HttpException>()->statusCode(), std::optional<int>(404));

    AppLogger::setSinkForTesting({});
    // The part after the last slash of the connection URL is what must stay out of the log; a URL
    // ending in "/mcp/abc" gives "abc". The create answer is the place to get it, because later
    // listings leave the URL out.
    const QString secret = created.mcpUrl->section('/', -1);
    for (const auto& line : logged) QVERIFY2(!line.contains(secret), qPrintable(line));
  }
};

QTEST_GUILESS_MAIN(TestAiCardService)
#include "tst_ai_card_service.moc"
