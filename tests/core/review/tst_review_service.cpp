// The review calls against the development service: requests as sent, and
// which failures pass unchanged and which are wrapped.
#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/net/api_client.h"
#include "core/review/review_service.h"
#include "review_state.h"
#include "support/core/await.h"
#include "support/core/review_fixtures.h"
#include "support/core/test_env.h"

#include <QTimeZone>
#include <QFloat16>  // QCOMPARE on JSON values considers its overload
#include <QTest>

using review_fixtures::addServiceCard;

namespace {
// A missing key gives an empty string, so an absent parameter shows up as a failed comparison
// instead of a dereferenced end iterator.
std::string queryValue(const dev::RecordedRequest& r, const char* key) {
  auto it = r.query.find(key);
  return it == r.query.end() ? std::string() : it->second;
}
}  // namespace

class TestReviewService : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Qt Test calls this before each test function and each data row, so client state from one does
  // not reach the next.
  void init() { ApiClient::resetForTesting(); }

  // Offsets are minutes east of UTC, so zones to the west are negative: 3 hours 30 gives 210.
  void timezoneOffset_data() {
    QTest::addColumn<QByteArray>("zone");
    QTest::addColumn<QDateTime>("at");
    QTest::addColumn<int>("minutes");
    QTest::newRow("UTC+03:30") << QByteArray("Asia/Tehran")
                               << QDateTime(QDate(2026, 1, 10), QTime(12, 0), Qt::UTC) << 210;
    QTest::newRow("UTC-05:00") << QByteArray("America/New_York")
                               << QDateTime(QDate(2026, 1, 10), QTime(12, 0), Qt::UTC) << -300;
    // Same zone as the row before but in July, so the offset has to be taken at the given instant
    // and not once per zone.
    QTest::newRow("UTC-04:00 in summer")
        << QByteArray("America/New_York") << QDateTime(QDate(2026, 7, 10), QTime(12, 0), Qt::UTC) << -240;
    QTest::newRow("UTC") << QByteArray("UTC") << QDateTime(QDate(2026, 1, 10), QTime(12, 0), Qt::UTC) << 0;
    QTest::newRow("UTC+05:45") << QByteArray("Asia/Kathmandu")
                               << QDateTime(QDate(2026, 1, 10), QTime(12, 0), Qt::UTC) << 345;
    // The sign covers the half hour too: -(9 * 60 + 30) is -570, where -9 * 60 + 30 would give
    // -510.
    QTest::newRow("UTC-09:30") << QByteArray("Pacific/Marquesas")
                               << QDateTime(QDate(2026, 1, 10), QTime(12, 0), Qt::UTC) << -570;
  }
  void timezoneOffset() {
    QFETCH(QByteArray, zone);
    QFETCH(QDateTime, at);
    QFETCH(int, minutes);
    const QTimeZone tz(zone);
    // Skips only the current row; the other zones are still checked.
    if (!tz.isValid()) QSKIP("no time zone data");
    QCOMPARE(ReviewService::timezoneOffsetMinutes(tz, at), minutes);
  }

  // One card runs through the whole test: it is created, updated, deleted and deleted again, so
  // the later steps need the id from the first creation. The bodies are compared as exact text,
  // which fixes the key order as well as the values.
  void requestsAsSent() {
    TestEnv env;
    env.signIn();
    const QTimeZone tehran("Asia/Tehran");
    // Without zone data the service gets no zone and the test goes on, leaving out only the offset
    // check below.
    ReviewService service(&env.clock(), tehran.isValid() ? std::optional(tehran) : std::nullopt);

    auto stats = awaitTask(service.getTypedReviewStats());
    QVERIFY2(stats.ok(), qPrintable(stats.errorText()));
    QCOMPARE(stats.get().total, 12);  // the demo cards
    auto statsRequests = env.service().requestsTo("GET", "/api/v1/reviews/stats");
    // Checked before the first element is read, and it also shows that one call sends one request.
    QCOMPARE(statsRequests.size(), size_t(1));
    if (tehran.isValid())
      QCOMPARE(queryValue(statsRequests[0], "timezone_offset_minutes"), std::string("210"));

    auto history = awaitTask(service.getReviewHistory(3));
    QVERIFY(history.ok());
    auto historyRequests = env.service().requestsTo("GET", "/api/v1/reviews/history");
    QCOMPARE(queryValue(historyRequests[0], "page"), std::string("3"));
    // The caller passes only the page number; the page size of 20 comes from `ReviewService`.
    QCOMPARE(queryValue(historyRequests[0], "page_size"), std::string("20"));

    auto created = awaitTask(service.createManualCard("front", "back", std::nullopt, {}, {}));
    QVERIFY2(created.ok(), qPrintable(created.errorText()));
    QVERIFY(created.get().isManual());
    // An absent label and an empty deck list are left out of the body instead of being sent as
    // null or an empty array.
    QCOMPARE(env.service().requestsTo("POST", "/api/v1/reviews/manual")[0].body,
             std::string(R"({"front_text":"front","back_text":"back"})"));
    auto withDecks = awaitTask(service.createManualCard("f2", "b2", QString("7"), {"d1", "d2"}, {}));
    QVERIFY(withDecks.ok());
    // Index 1, because the recorded requests still include the first creation.
    QCOMPARE(env.service().requestsTo("POST", "/api/v1/reviews/manual")[1].body,
             std::string(R"({"front_text":"f2","back_text":"b2","label_id":"7","deck_ids":["d1","d2"]})"));

    auto updated = awaitTask(service.updateManualCard(created.get().id, "front 2", "back 2", std::nullopt));
    QVERIFY2(updated.ok(), qPrintable(updated.errorText()));
    QCOMPARE(updated.get().frontText, QStringLiteral("front 2"));
    // Unlike creation, an update without a label sends `label_id` as an explicit null.
    QCOMPARE(env.service().requestsTo("PATCH", "/api/v1/reviews/.*")[0].body,
             std::string(R"({"front_text":"front 2","back_text":"back 2","label_id":null})"));

    QVERIFY(awaitTask(service.deleteManualCard(created.get().id)).ok());
    // The card is already gone, so the service answers 404, and the caller gets it as an
    // HttpException that still carries the status.
    auto again = awaitTask(service.deleteManualCard(created.get().id));
    QCOMPARE(again.errorAs<HttpException>()->statusCode(), std::optional<int>(404));
  }

  // The grade endpoint: the answer's fields, idempotent replays, and a stale
  // expected version refused with 409 that reaches the caller unchanged.
  void grade() {
    TestEnv env;
    env.signIn();
    // The card starts in box 2 at version 3, so one accepted right answer must give box 3 and
    // version 4.
    const QString id =
        addServiceCard(env.service(), env.userId(), dev::Json{{"bucket", 2}, {"state_version", 3}});
    ReviewService service;
    ReviewGradeEvent event;
    event.reviewId = id;
    event.correct = true;
    event.clientEventId = "11111111-1111-4111-8111-111111111111";
    event.reviewedAt = env.clock().now();
    // Matches the stored version, so the first grade is accepted.
    event.expectedVersion = 3;

    auto first = awaitTask(service.gradeReviewEvent(event));
    QVERIFY2(first.ok(), qPrintable(first.errorText()));
    const Json answer = first.get();
    // Checked on the raw answer, before `fromJson` turns it into a result, so a missing field is
    // reported by its name.
    for (const char* key : {"id", "bucket", "due_at", "state_version"}) QVERIFY2(answer.contains(key), key);
    const ReviewGradeResult result = ReviewGradeResult::fromJson(answer);
    QCOMPARE(result.bucket, 3);
    QCOMPARE(result.stateVersion, 4);
    // The body sent must be exactly the event's own JSON, with nothing added or reordered on the
    // way.
    QCOMPARE(QString::fromStdString(env.service().requestsTo("POST", ".*/grade")[0].body),
             QString::fromUtf8(json::dump(event.toApiJson())));

    // The same event again: its expected version 3 is now behind the stored 4, yet the known
    // `clientEventId` makes it a replay and not a conflict. The card stays at version 4, so the
    // grade was not applied twice.
    auto replay = awaitTask(service.gradeReviewEvent(event));
    QVERIFY(replay.ok());
    QCOMPARE(replay.get()["idempotent_replay"], Json(true));
    QCOMPARE(review_fixtures::serviceCard(env.service(), env.userId(), id)["state_version"], dev::Json(4));

    event.clientEventId = "22222222-2222-4222-8222-222222222222";  // still expects version 3
    auto stale = awaitTask(service.gradeReviewEvent(event));
    QVERIFY(stale.failed());
    // A conflict must stay distinguishable from a connection failure, so it may not arrive as a
    // NetworkException.
    QVERIFY(!stale.errorAs<NetworkException>());
    QCOMPARE(stale.errorAs<ApiException>()->statusCode(), std::optional<int>(409));

    // An unknown card is passed on in the same way, as an ApiException with status 404.
    event.reviewId = "missing";
    QCOMPARE(awaitTask(service.gradeReviewEvent(event)).errorAs<ApiException>()->statusCode(),
             std::optional<int>(404));
  }

  void answerOfWrongKindIsWrapped() {
    TestEnv env;
    env.signIn();
    // The request itself succeeds with 200, but the body is an array, which `getAllReviews` does
    // not accept.
    env.service().addFault(dev::Fault{"GET", "/api/v1/reviews/all", 200, "[]"});
    QStringList errors;
    // The sink holds a reference to the local `errors`, so it must be removed before this function
    // returns. That happens right after the call, ahead of the first check that could return
    // early.
    AppLogger::setSinkForTesting([&](LogLevel level, const QString& line) {
      if (level == LogLevel::error) errors << line;
    });
    auto all = awaitTask(ReviewService().getAllReviews());
    AppLogger::setSinkForTesting({});
    auto network = all.errorAs<NetworkException>();
    QVERIFY(network);
    QVERIFY(network->message().startsWith(QStringLiteral("Failed to get all reviews: ")));
    // No status is set, because the failure lies in reading the answer and not in the HTTP
    // exchange.
    QVERIFY(!network->statusCode());
    // The failure is logged as an error once, not again at each layer it passes through.
    QCOMPARE(errors.size(), 1);
    QVERIFY(errors[0].contains(QStringLiteral("ReviewService: Failed to get all reviews")));
  }
};

QTEST_GUILESS_MAIN(TestReviewService)
#include "tst_review_service.moc"
