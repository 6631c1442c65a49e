/*
 * Drives DeckService against a test environment that plays the server, and checks both directions
 * of the traffic. One group of tests records the request an operation sends and compares its
 * method, path, query and body; another feeds in JSON and checks what the deck, label and card
 * readers accept, default or refuse. The last two tests run whole stories against the
 * environment's seeded data, where each step builds on what the previous one left. Calls are
 * coroutines, so awaitTask runs each to its end and hands back an outcome holding either a value
 * or an error.
 */
#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/decks/deck.h"
#include "core/decks/deck_service.h"
#include "core/labels/label_service.h"
#include "core/net/api_client.h"
#include "core/net/session_store.h"
#include "core/review/review_service.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "support/core/wire.h"

#include <QTest>

#include <functional>

namespace {

using Call = std::function<QCoro::Task<void>(DeckService&)>;

Json parse(const char* text) { return Json::parse(text); }

}  // namespace

// Qt Test pairs a slot with the one named like it plus _data: the latter fills a table, and the
// former runs once for each row. The environment is rebuilt around every such run, so no row sees
// decks, requests or prepared answers from another.
class TestDeckService : public QObject {
  Q_OBJECT

  std::unique_ptr<TestEnv> env;

  // The first deck of that name wins. Without a match the result is a default Deck, so a test
  // checks something such as a non-empty id before relying on it.
  Deck deckNamed(const QString& name) {
    const auto decks = awaitTask(DeckService().listDecks()).get();
    for (const auto& deck : decks) {
      if (deck.name == name) return deck;
    }
    return {};
  }

 private Q_SLOTS:
  // Runs before each test function and before each data row, so every run starts from a newly
  // made, signed-in environment.
  void init() {
    env = TestEnv::signedIn();
  }

  // Qt Test calls this even when a check has failed and left the test early, so ApiClient's static
  // state is reset in that case too.
  void cleanup() {
    env.reset();
    ApiClient::resetForTesting();
  }

  // The operation column is a key into the map of calls in requestShapes; the other columns are
  // what the recorded request must show. A body of "-" is what bodyText has to give for the
  // operations that send no payload.
  void requestShapes_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("query");
    QTest::addColumn<QString>("body");

    QTest::newRow("list") << "list"
                          << "GET"
                          << "/api/v1/decks"
                          << ""
                          << "-";
    QTest::newRow("get") << "get"
                         << "GET"
                         << "/api/v1/decks/d1"
                         << ""
                         << "-";
    // Name and description are treated differently: "  Trip  " goes out with its spaces, while a
    // description of three spaces trims to nothing and is sent as null, not as an empty string.
    QTest::newRow("create: name as typed, blank description is null, no labels")
        << "createBlank"
        << "POST"
        << "/api/v1/decks"
        << ""
        << R"({"name":"  Trip  ","description":null,"label_ids":[]})";
    // The call passes "\twords ", so the tab and the trailing space must both be gone; the label
    // ids keep their order.
    QTest::newRow("create: description trimmed")
        << "createWords"
        << "POST"
        << "/api/v1/decks"
        << ""
        << R"({"name":"Trip","description":"words","label_ids":["l1","l2"]})";
    QTest::newRow("create: no description") << "createNone"
                                            << "POST"
                                            << "/api/v1/decks"
                                            << ""
                                            << R"({"name":"Trip","description":null,"label_ids":[]})";
    // Update follows the same text rules as create: " New " stays as typed and " d" becomes "d".
    // The deck's id travels in the path alone.
    QTest::newRow("update") << "update"
                            << "PATCH"
                            << "/api/v1/decks/d1"
                            << ""
                            << R"({"name":" New ","description":"d","label_ids":["l1"]})";
    QTest::newRow("delete") << "delete"
                            << "DELETE"
                            << "/api/v1/decks/d1"
                            << ""
                            << "-";
    // The caller names just the deck; the limit is added by the service call itself.
    QTest::newRow("due queue always 100") << "queue"
                                          << "GET"
                                          << "/api/v1/decks/d1/queue"
                                          << "limit=100"
                                          << "-";
    QTest::newRow("add card") << "add"
                              << "POST"
                              << "/api/v1/decks/d1/reviews/r1"
                              << ""
                              << "-";
    QTest::newRow("remove card") << "remove"
                                 << "DELETE"
                                 << "/api/v1/decks/d1/reviews/r1"
                                 << ""
                                 << "-";
    // A question mark left unescaped would end the path at "r" and push "1" into the query. The
    // full path together with an empty query shows that it was escaped.
    QTest::newRow("ids are one path segment") << "oddIds"
                                              << "POST"
                                              << "/api/v1/decks/d 1/reviews/r?1"
                                              << ""
                                              << "-";
  }

  void requestShapes() {
    QFETCH(QString, operation);
    QFETCH(QString, method);
    QFETCH(QString, path);
    QFETCH(QString, query);
    QFETCH(QString, body);
    // discard turns a task with a result into one without, so that operations of different result
    // types fit one map. Deleting a deck and removing a card are passed on as they are, since they
    // already yield nothing.
    const std::map<QString, Call> calls{
        {"list", [](DeckService& s) { return discard(s.listDecks()); }},
        {"get", [](DeckService& s) { return discard(s.getDeck("d1")); }},
        {"createBlank",
         [](DeckService& s) { return discard(s.createDeck("  Trip  ", QString("   "), {}, {})); }},
        {"createWords",
         [](DeckService& s) {
           return discard(s.createDeck("Trip", QString("\twords "), {"l1", "l2"}, {}));
         }},
        {"createNone", [](DeckService& s) { return discard(s.createDeck("Trip", std::nullopt, {}, {})); }},
        {"update",
         [](DeckService& s) { return discard(s.updateDeck("d1", " New ", QString(" d"), {"l1"})); }},
        {"delete", [](DeckService& s) { return s.deleteDeck("d1"); }},
        {"queue", [](DeckService& s) { return discard(s.getDueQueue("d1")); }},
        {"add", [](DeckService& s) { return discard(s.addReview("d1", "r1")); }},
        {"remove", [](DeckService& s) { return s.removeReview("d1", "r1"); }},
        {"oddIds", [](DeckService& s) { return discard(s.addReview("d 1", "r?1")); }},
    };
    DeckService service;
    // Drops whatever the setup may have sent, so that the count below covers this one operation.
    env->service().clearRequests();
    // The outcome is not examined: a row is judged by the request alone, even if the environment
    // answers with an error. A key missing from the map makes at() throw.
    awaitTask(calls.at(operation)(service));

    const auto requests = env->service().requests();
    // A failed QCOMPARE returns from the test, so front() below is reached with exactly one
    // request in hand.
    QCOMPARE(requests.size(), size_t(1));
    const auto& r = requests.front();
    QCOMPARE(QString::fromStdString(r.method), method);
    QCOMPARE(QString::fromStdString(r.path), path);
    QCOMPARE(queryText(r), query);
    QCOMPARE(bodyText(r), body);
  }

  void deckAndLabelReadings() {
    // Mixes the irregularities a reader has to cope with: a numeric id, null fields, a bare string
    // among the labels, and a date that is no date.
    const Deck deck = Deck::fromJson(parse(
        R"({)"
        R"("id": 12, "name": "Idioms", "description": null, "is_system": null,)"
        R"("labels": [{"id": 5, "header": "Vocabulary", "deck_ids": [12, "d2"]}, "grammar", {"id": "l2", "color": "#00ff00", "is_system": true}],)"
        R"("created_at": "yesterday", "updated_at": "2026-02-03T04:05:06.789Z"})"));
    // The JSON number 12 is read as the text "12", so ids compare as strings whichever way they
    // arrive.
    QCOMPARE(deck.id, QStringLiteral("12"));
    QVERIFY(!deck.description);
    // A null flag counts as false; a flag of another type is an error, as mistypedFlagsFailTheRead
    // shows.
    QVERIFY(!deck.isSystem);
    // Text that does not parse as a date leaves the field empty instead of failing the whole deck.
    QVERIFY(!deck.createdAt);
    QCOMPARE(deck.updatedAt.value(), QDateTime(QDate(2026, 2, 3), QTime(4, 5, 6, 789), Qt::UTC));
    // Three entries go in and two come out: "grammar" is not an object and is skipped, so index 1
    // below is the label "l2".
    QCOMPARE(deck.labels.size(), 2);
    QCOMPARE(deck.labels[0].id, QStringLiteral("5"));
    // The first label has no color, so it takes the default.
    QCOMPARE(deck.labels[0].color, QStringLiteral("#448AFF"));
    QCOMPARE(deck.labels[0].deckIds, (QStringList{"12", "d2"}));
    QVERIFY(deck.labels[1].isSystem);
    QCOMPARE(deck.labels[1].header, QString());

    // Writing out gives the normalised form: the id 5 is now text, and the default color and the
    // absent flag are spelled out. The comparison is on the dumped string, so the order of the
    // keys counts as well.
    QCOMPARE(
        QString::fromStdString(deck.labels[0].toJson().dump()),
        QStringLiteral("{\"id\":\"5\",\"header\":\"Vocabulary\",\"color\":\"#448AFF\",\"is_system\":false,"
                       "\"deck_ids\":[\"12\",\"d2\"]}"));

    const DeckDetail detail =
        DeckDetail::fromJson(parse(R"({)"
                                   R"("id": "d1", "name": "Trip", "is_system": true, "total": "12",)"
                                   R"("box_distribution": {"1": 2.0, "two": 3, "3": "4", "4": 1.7},)"
                                   R"("direct_review_ids": ["r1", 2],)"
                                   R"("cards": [{"id": "r1", "word_ref": "eager", "bucket": 2}, "junk"]})"));
    QVERIFY(detail.isSystem);
    QCOMPARE(detail.total, 12);
    // The JSON has no "due" field, and a missing count reads as zero.
    QCOMPARE(detail.due, 0);
    // Of four entries three survive: 2.0 becomes 2, the text "4" becomes 4, and 1.7 is cut to 1
    // rather than rounded to 2. The key "two" is no number, so its entry is dropped.
    QCOMPARE(detail.boxDistribution, (std::map<int, int>{{1, 2}, {3, 4}, {4, 1}}));
    QCOMPARE(detail.directReviewIds, (std::set<QString>{"r1", "2"}));
    QCOMPARE(detail.cards.size(), 1);
    // The card carries no front text of its own, so the front falls back to word_ref.
    QCOMPARE(detail.cards[0].frontText, QStringLiteral("eager"));
    QCOMPARE(detail.cards[0].bucket, 2);
  }

  // The bad flag sits on the deck, on a label and on a card in turn: a mistyped flag in a nested
  // object fails the read of the whole deck.
  void mistypedFlagsFailTheRead_data() {
    QTest::addColumn<QString>("json");
    QTest::newRow("deck flag as text") << R"({"id":"d","is_system":"yes"})";
    QTest::newRow("label flag as number") << R"({"id":"d","labels":[{"id":"l","is_system":1}]})";
    QTest::newRow("card due flag as text") << R"({"id":"d","cards":[{"id":"r","is_due":"true"}]})";
  }

  void mistypedFlagsFailTheRead() {
    QFETCH(QString, json);
    QVERIFY_THROWS_EXCEPTION(FormatError, DeckDetail::fromJson(Json::parse(json.toStdString())));
  }

  // The answers are all well-formed JSON of the wrong shape, so the refusal has to come from
  // reading the structure, not from the JSON parser.
  void malformedAnswersAreRefused_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("pathRegex");
    QTest::addColumn<QString>("answer");

    QTest::newRow("deck list is an object") << "list"
                                            << "/api/v1/decks"
                                            << R"({"decks":[]})";
    QTest::newRow("deck is a list") << "get"
                                    << "/api/v1/decks/d1"
                                    << "[]";
    // Unlike a stray "junk" string, which is skipped, a card object with a mistyped flag is not
    // dropped quietly: the whole deck is refused.
    QTest::newRow("deck with a malformed card") << "get"
                                                << "/api/v1/decks/d1"
                                                << R"({"id":"d1","cards":[{"id":"r1","is_due":"no"}]})";
    QTest::newRow("new deck is text") << "create"
                                      << "/api/v1/decks"
                                      << R"("created")";
    QTest::newRow("queue is an object") << "queue"
                                        << "/api/v1/decks/d1/queue"
                                        << R"({"cards":[]})";
    QTest::newRow("queue with a malformed card") << "queue"
                                                 << "/api/v1/decks/d1/queue"
                                                 << R"([{"id":"r","is_due":1}])";
    QTest::newRow("added as text") << "add"
                                   << "/api/v1/decks/d1/reviews/r1"
                                   << R"({"added":"yes"})";
    QTest::newRow("add answer is a list") << "add"
                                          << "/api/v1/decks/d1/reviews/r1"
                                          << "[true]";
  }

  void malformedAnswersAreRefused() {
    QFETCH(QString, operation);
    QFETCH(QString, pathRegex);
    QFETCH(QString, answer);
    const std::map<QString, Call> calls{
        {"list", [](DeckService& s) { return discard(s.listDecks()); }},
        {"get", [](DeckService& s) { return discard(s.getDeck("d1")); }},
        {"create", [](DeckService& s) { return discard(s.createDeck("x", std::nullopt, {}, {})); }},
        {"queue", [](DeckService& s) { return discard(s.getDueQueue("d1")); }},
        {"add", [](DeckService& s) { return discard(s.addReview("d1", "r1")); }},
    };
    // The prepared answer has to be in place before the operation runs, because it is given to the
    // request which that operation sends.
    answerOnce(env->service(), pathRegex.toStdString(), answer.toStdString());
    DeckService service;
    const auto outcome = awaitTask(calls.at(operation)(service));
    QVERIFY(outcome.failed());
    // The kind of error matters: a transport or status error would also count as failed, but it
    // would not be a FormatError. The text of the actual error is printed if the check fails.
    QVERIFY2(outcome.errorAs<FormatError>(), qPrintable(outcome.errorText()));
  }

  // A missing or null "added" means false, while the text "yes" is refused in
  // malformedAnswersAreRefused. Each answer serves one call, so it is set anew before the next.
  void addedReadings() {
    DeckService service;
    answerOnce(env->service(), "/api/v1/decks/d1/reviews/r1", "{}");
    QCOMPARE(awaitTask(service.addReview("d1", "r1")).get(), false);
    answerOnce(env->service(), "/api/v1/decks/d1/reviews/r1", R"({"added":null})");
    QCOMPARE(awaitTask(service.addReview("d1", "r1")).get(), false);
    answerOnce(env->service(), "/api/v1/decks/d1/reviews/r1", R"({"added":true})");
    QCOMPARE(awaitTask(service.addReview("d1", "r1")).get(), true);
  }

  // A deck's life against the service: created, filled one card at a time,
  // practised from its due queue, emptied and deleted.
  void deckLifecycle() {
    DeckService service;
    const Deck everyday = deckNamed("Everyday words");
    // Catches the default Deck that deckNamed returns when nothing matches.
    QVERIFY(!everyday.id.isEmpty());
    const DeckDetail seeded = awaitTask(service.getDeck(everyday.id)).get();
    QCOMPARE(seeded.total, 5);
    // QCOMPARE wants both sides of one type, and a std::set reports its size as an unsigned one,
    // hence the cast.
    QCOMPARE(int(seeded.directReviewIds.size()), 5);

    const Deck created = awaitTask(service.createDeck("Trip", QString("  For the summer  "), {}, {})).get();
    QCOMPARE(created.name, QStringLiteral("Trip"));
    QCOMPARE(created.description.value_or(QString()), QStringLiteral("For the summer"));
    QVERIFY(created.createdAt);

    // "Trip" was taken by the deck created just above, so the same name again is a conflict.
    const auto duplicate = awaitTask(service.createDeck("Trip", std::nullopt, {}, {}));
    QCOMPARE(duplicate.errorAs<HttpException>()->statusCode(), std::optional<int>(409));

    // One due card and one that is not due yet.
    const auto cards = seeded.cards;
    QString dueId, laterId;
    // Read once, so that both questions about a card are judged against the same instant.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const auto& card : cards) {
      if (card.isDueAt(now) && dueId.isEmpty()) dueId = card.id;
      if (!card.isDueAt(now) && laterId.isEmpty()) laterId = card.id;
    }
    QVERIFY(!dueId.isEmpty() && !laterId.isEmpty());
    QCOMPARE(awaitTask(service.addReview(created.id, dueId)).get(), true);
    // Adding the same card again is not an error: the call succeeds and reports false. The total
    // of 2 further down confirms that it was not counted twice.
    QCOMPARE(awaitTask(service.addReview(created.id, dueId)).get(), false);
    QCOMPARE(awaitTask(service.addReview(created.id, laterId)).get(), true);

    const DeckDetail filled = awaitTask(service.getDeck(created.id)).get();
    QCOMPARE(filled.total, 2);
    // Both cards are members of the deck, but just the first is due, and the queue below must hold
    // that one alone.
    QCOMPARE(filled.due, 1);
    QCOMPARE(filled.directReviewIds, (std::set<QString>{dueId, laterId}));

    const auto queue = awaitTask(service.getDueQueue(created.id)).get();
    QCOMPARE(queue.size(), 1);
    QCOMPARE(queue[0].id, dueId);

    QVERIFY(awaitTask(service.removeReview(created.id, dueId)).ok());
    // The card not yet due is the one that stays.
    QCOMPARE(awaitTask(service.getDeck(created.id)).get().total, 1);

    // A blank description clears the stored "For the summer", since it is sent as null.
    const Deck renamed = awaitTask(service.updateDeck(created.id, "Summer trip", QString(" "), {})).get();
    QCOMPARE(renamed.name, QStringLiteral("Summer trip"));
    QVERIFY(!renamed.description);

    QVERIFY(awaitTask(service.deleteDeck(created.id)).ok());
    const auto gone = awaitTask(service.getDeck(created.id));
    QCOMPARE(gone.errorAs<HttpException>()->statusCode(), std::optional<int>(404));
    // Here the deck exists and the card does not, so the 404 is about the card.
    const auto missingCard = awaitTask(service.addReview(everyday.id, "no-such-card"));
    QCOMPARE(missingCard.errorAs<HttpException>()->statusCode(), std::optional<int>(404));
  }

  // Labels feed decks both ways round: a deck names its labels, the labels
  // name the deck, and every card saved under them belongs to it.
  void labelsFeedDecks() {
    DeckService service;
    QString idiomId, vocabularyId;
    const QList<LabelHint> labels = awaitTask(LabelService().listLabels()).get();
    for (const auto& label : labels) {
      if (label.header == QLatin1String("Idiom")) idiomId = label.id;
      if (label.header == QLatin1String("Vocabulary")) vocabularyId = label.id;
    }
    QVERIFY(!idiomId.isEmpty() && !vocabularyId.isEmpty());

    const Deck vocabulary = deckNamed("Vocabulary");
    // The system deck and the label of the same name are linked: the deck's single label must have
    // the id found in the label list.
    QVERIFY(vocabulary.isSystem);
    QCOMPARE(vocabulary.labels.size(), 1);
    QCOMPARE(vocabulary.labels[0].id, vocabularyId);
    QVERIFY(awaitTask(service.getDeck(vocabulary.id)).get().total > 0);
    // A system deck cannot be deleted, not even by the signed-in user whose list it appears in.
    const auto locked = awaitTask(service.deleteDeck(vocabulary.id));
    QCOMPARE(locked.errorAs<HttpException>()->statusCode(), std::optional<int>(403));

    const Deck created = awaitTask(service.createDeck("Sayings", std::nullopt, {idiomId}, {})).get();
    QCOMPARE(created.labels.size(), 1);
    QCOMPARE(created.labels[0].header, QStringLiteral("Idiom"));
    // The link back is already present in the answer to the creation, without listing the labels
    // again.
    QVERIFY(created.labels[0].deckIds.contains(created.id));

    // Saved under the label with no deck named, so it can reach the deck through the label alone.
    const ReviewCard idiom =
        awaitTask(ReviewService().createManualCard("spill the beans", "tell a secret", idiomId, {}, {})).get();
    // The opposite case: no label, but the deck is named outright.
    const ReviewCard direct =
        awaitTask(ReviewService().createManualCard("hit the road", "leave", std::nullopt, {created.id}, {}))
            .get();
    DeckDetail detail = awaitTask(service.getDeck(created.id)).get();
    QStringList ids;
    for (const auto& card : detail.cards) ids << card.id;
    // Sorting both lists keeps the order in which the service returns cards out of the comparison.
    ids.sort();
    QStringList expected{idiom.id, direct.id};
    expected.sort();
    QCOMPARE(ids, expected);
    // The deck shows both cards, yet the one that came through the label is not listed as added
    // directly.
    QCOMPARE(detail.directReviewIds, std::set<QString>{direct.id});

    const auto unknown =
        awaitTask(service.updateDeck(created.id, "Sayings", std::nullopt, {"no-such-label"}));
    QCOMPARE(unknown.errorAs<HttpException>()->statusCode(), std::optional<int>(422));

    // Unlinked from its deck, the label no longer names it.
    QCOMPARE(awaitTask(service.updateDeck(created.id, "Sayings", std::nullopt, {})).get().labels.size(), 0);
    // Fetched again, because the list read at the start predates the deck and could not show
    // whether the link was removed.
    const QList<LabelHint> relisted = awaitTask(LabelService().listLabels()).get();
    for (const auto& label : relisted) {
      QVERIFY2(!label.deckIds.contains(created.id), qPrintable(label.header));
    }
    // Without its label the deck loses the idiom card and keeps the one added directly, so the
    // total falls from 2 to 1.
    QCOMPARE(awaitTask(service.getDeck(created.id)).get().total, 1);
  }
};

// Supplies a main that runs the slots on a QCoreApplication, so no display is needed. The moc
// include that follows is required because a Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestDeckService)
#include "tst_deck_service.moc"
