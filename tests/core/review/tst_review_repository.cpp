// The offline-first repository against the development service: local
// grading, ordered sync under the per-user lock, joined syncs, refusals set
// aside with their rollback, deferral, user switches and merging.
#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/net/api_client.h"
#include "core/platform/key_value_store.h"
#include "core/review/review_repository.h"
#include "core/review/review_service.h"
#include "core/review/review_state_changes.h"
#include "core/subtitles/highlight_service.h"
#include "review_state.h"
#include "support/core/await.h"
#include "support/core/review_fixtures.h"
#include "support/core/test_env.h"

#include <QFloat16>  // QCOMPARE on JSON values considers its overload
#include <QTest>

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

using review_fixtures::addServiceCard;
using review_fixtures::serviceCard;

namespace {

const char* kGradePath = "/api/v1/reviews/.*/grade";

dev::Fault gradeFault(int status, int times = -1, int delayMs = 0,
                      std::string body = R"({"detail":"refused"})") {
  return dev::Fault{"POST", kGradePath, status, std::move(body), "application/json", delayMs, times};
}

// Grades that reach the service wait there until `gate` opens, then are handled.
dev::Fault heldGrades(std::shared_ptr<dev::FaultGate> gate, int times = -1) {
  dev::Fault fault = gradeFault(0, times);
  fault.gate = std::move(gate);
  return fault;
}

QStringList sentEventIds(dev::DevService& service) {
  QStringList out;
  for (const auto& r : service.requestsTo("POST", kGradePath)) {
    out << QString::fromStdString(r.json().value("client_event_id", std::string()));
  }
  return out;
}

ReviewCard findCard(const QList<ReviewCard>& cards, const QString& id) {
  for (const auto& c : cards) {
    if (c.id == id) return c;
  }
  return ReviewCard{};
}

ReviewLocalState readState(const QString& userId) { return KeyValueReviewLocalStore().read(userId); }

// Everything one test needs: a service, a signed-in demo user whose token the
// coordinator knows, and a repository with the test clock.
struct World {
  TestEnv env;
  review_fixtures::Sessions sessions{env};
  ReviewRepository repo{std::nullopt, nullptr, &env.clock()};
  QString user;

  World() { user = sessions.signIn(dev::DevService::demoEmail()); }
  dev::DevService& service() { return env.service(); }
  std::string userStd() const { return user.toStdString(); }

  // A card on the service, then loaded into the local state.
  ReviewCard serviceCardLoaded(dev::Json card) {
    const QString id = addServiceCard(service(), userStd(), std::move(card));
    auto cards = awaitTask(repo.refreshCards(user));
    if (!cards.ok()) qFatal("refresh failed: %s", qPrintable(cards.errorText()));
    return findCard(cards.get(), id);
  }
  ReviewGradeEvent grade(const ReviewCard& card, bool correct, qint64 ms = 1000) {
    auto graded = awaitTask(repo.answer(card, correct, ms, user));
    if (!graded.ok()) qFatal("answer failed: %s", qPrintable(graded.errorText()));
    return graded.get();
  }
  void sync() {
    auto done = awaitTask(repo.syncPending(user));
    if (!done.ok()) qFatal("sync failed: %s", qPrintable(done.errorText()));
  }
  bool idle() {
    return spinUntil([&] { return !ReviewCoordinator::instance().isSyncRunning(user); });
  }
};

template <typename T>
QCoro::Task<void> withoutValue(QCoro::Task<T> task) {
  co_await task;
}

// A repository that a test destroys while one of its calls waits. Its memory
// is zeroed at once (so a call that still uses it fails on a null store) and,
// under AddressSanitizer, freed, so that any use is reported.
class DoomedRepository {
 public:
  explicit DoomedRepository(const Clock* clock)
      : m_raw(static_cast<ReviewRepository*>(::operator new(sizeof(ReviewRepository)))) {
    new (m_raw) ReviewRepository(std::nullopt, nullptr, clock);
  }
  ~DoomedRepository() {
    if (m_alive) m_raw->~ReviewRepository();
    if (m_raw) ::operator delete(m_raw);
  }
  Q_DISABLE_COPY_MOVE(DoomedRepository)
  ReviewRepository* operator->() const { return m_raw; }
  void destroy() {
    m_raw->~ReviewRepository();
    m_alive = false;
    std::memset(static_cast<void*>(m_raw), 0, sizeof(ReviewRepository));
#if defined(__SANITIZE_ADDRESS__)
    ::operator delete(m_raw);
    m_raw = nullptr;
#endif
  }

 private:
  ReviewRepository* m_raw;
  bool m_alive = true;
};

}  // namespace

class TestReviewRepository : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void gradesSurviveTheServiceGoingOfflineAndOnline() {
    // The service keeps its state in memory across a stop and a start on
    // the same port: a grade sent before is there after, and a grade given
    // while it was offline waits and is sent once it is back.
    World w;
    const ReviewCard card = w.serviceCardLoaded(dev::Json{{"bucket", 1}});
    w.sync();
    w.grade(card, true);
    QVERIFY(w.idle());
    const int port = w.service().port();
    w.service().stop();
    auto cached = awaitTask(w.repo.getCachedCards(w.user));
    w.grade(findCard(cached.get(), card.id), true);
    w.sync();
    QVERIFY(w.idle());
    QCOMPARE(serviceCard(w.service(), w.userStd(), card.id).value("bucket", 0), 2);
    QCOMPARE(w.service().start(port), port);
    w.sync();
    const dev::Json stored = serviceCard(w.service(), w.userStd(), card.id);
    QCOMPARE(stored.value("bucket", 0), 3);
    QCOMPARE(stored.value("state_version", 0), 2);
  }


  void init() {
    ApiClient::resetForTesting();
    ReviewCoordinator::resetForTesting();
  }
  void cleanup() { AppLogger::setSinkForTesting({}); }

  void answerAppliesLocallyAtOnce() {
    World w;
    const ReviewCard card = w.serviceCardLoaded(
        dev::Json{{"bucket", 3}, {"state_version", 5}, {"due_at", "2026-12-01T08:00:00.000Z"}});
    w.service().addFault(gradeFault(503));

    const ReviewGradeEvent event = w.grade(card, true, -20);
    QVERIFY(w.idle());
    const ReviewCard stored = findCard(readState(w.user).cards, card.id);
    QCOMPARE(stored.bucket, 4);
    QCOMPARE(stored.dueAt, std::optional<QDateTime>(w.env.clock().now().addDays(14)));
    QCOMPARE(stored.serverIsDue, std::optional<bool>(false));
    QCOMPARE(stored.stateVersion, 6);
    QCOMPARE(event.expectedVersion, 5);
    QCOMPARE(event.previousStateVersion, 5);
    QCOMPARE(event.previousBucket, 3);
    QCOMPARE(event.previousDueAt, card.dueAt);
    QCOMPARE(event.previousServerIsDue, card.serverIsDue);
    QVERIFY(event.previousStateKnown);
    QCOMPARE(event.responseTimeMs, 0);
    QCOMPARE(event.localBucket, 4);
    QCOMPARE(event.clientEventId.size(), 36);

    ReviewCard unknown;
    unknown.id = "not-stored";
    unknown.frontText = "new";
    const ReviewGradeEvent second = w.grade(unknown, false);
    QVERIFY(w.idle());
    const ReviewLocalState state = readState(w.user);
    QCOMPARE(state.cards.last().id, QStringLiteral("not-stored"));
    QCOMPARE(state.cards.last().bucket, 1);
    QCOMPARE(state.pendingEvents.size(), 2);
    QCOMPARE(state.pendingEvents.last().clientEventId, second.clientEventId);
  }

  // Grades given while syncs run reach the service once each, in the order given.
  void orderUnderConcurrentGradingAndSyncing() {
    World w;
    QList<ReviewCard> cards;
    for (int i = 0; i < 4; ++i) cards << w.serviceCardLoaded(dev::Json{{"bucket", 1 + i}});
    w.service().addFault(gradeFault(0, -1, 15));  // every grade a little slow

    std::vector<QCoro::Task<ReviewGradeEvent>> answers;
    std::vector<QCoro::Task<void>> syncs;
    for (int i = 0; i < 16; ++i) {
      answers.push_back(w.repo.answer(cards[i % 4], i % 3 != 0, 500, w.user));
      if (i % 5 == 0) syncs.push_back(w.repo.syncPending(w.user));
    }
    QStringList given;
    for (auto& a : answers) {
      auto outcome = awaitTask(std::move(a));
      QVERIFY(outcome.ok());
      given << outcome.get().clientEventId;
    }
    for (auto& s : syncs) QVERIFY(awaitTask(std::move(s)).ok());
    w.sync();
    QVERIFY(w.idle());

    QCOMPARE(sentEventIds(w.service()), given);
    QVERIFY(readState(w.user).pendingEvents.isEmpty());
    // Local cards agree with the service once nothing waits.
    for (const ReviewCard& c : readState(w.user).cards) {
      const dev::Json remote = serviceCard(w.service(), w.userStd(), c.id);
      QCOMPARE(c.bucket, remote["bucket"].get<int>());
      QCOMPARE(c.stateVersion, remote["state_version"].get<qint64>());
    }
  }

  void secondCallerJoinsRunningSync() {
    World w;
    const ReviewCard a = w.serviceCardLoaded(dev::Json::object());
    const ReviewCard b = w.serviceCardLoaded(dev::Json::object());
    w.service().addFault(gradeFault(503));
    w.grade(a, true);
    w.grade(b, false);
    QVERIFY(w.idle());
    w.service().clearFaults();
    w.service().clearRequests();
    const auto held = std::make_shared<dev::FaultGate>();
    w.service().addFault(heldGrades(held));

    const QString teacher = QString::fromStdString(w.env.userId(dev::DevService::teacherEmail()));
    auto first = w.repo.syncPending(w.user);
    auto second = w.repo.syncPending(w.user);
    QVERIFY(ReviewCoordinator::instance().isSyncRunning(w.user));
    // Another user's sync does not join this one (and has nothing to send).
    auto other = awaitTask(w.repo.syncPending(teacher));
    QVERIFY(other.ok());
    QVERIFY(ReviewCoordinator::instance().isSyncRunning(w.user));
    held->open();
    QVERIFY(awaitTask(std::move(first)).ok());
    QVERIFY(awaitTask(std::move(second)).ok());
    QVERIFY(!ReviewCoordinator::instance().isSyncRunning(w.user));
    QCOMPARE(sentEventIds(w.service()).size(), 2);
    QVERIFY(readState(w.user).pendingEvents.isEmpty());
  }

  void refusalSetsAsideAndRollsBack_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("cardRemoved");
    QTest::newRow("404 removes the card") << 404 << true;
    QTest::newRow("409 rolls back") << 409 << false;
    QTest::newRow("422 rolls back") << 422 << false;
  }
  void refusalSetsAsideAndRollsBack() {
    QFETCH(int, status);
    QFETCH(bool, cardRemoved);
    World w;
    const ReviewCard card = w.serviceCardLoaded(
        dev::Json{{"bucket", 2}, {"state_version", 7}, {"due_at", "2026-12-20T08:00:00.000Z"}});
    const ReviewCard other = w.serviceCardLoaded(dev::Json::object());
    QStringList warnings;
    AppLogger::setSinkForTesting([&](LogLevel level, const QString& line) {
      if (level == LogLevel::warning) warnings << line;
    });
    w.service().addFault(gradeFault(status, 1));
    const ReviewGradeEvent refused = w.grade(card, true);
    w.grade(other, true);  // a later grade of another card still goes through
    w.sync();
    QVERIFY(w.idle());

    const ReviewLocalState state = readState(w.user);
    QVERIFY(state.pendingEvents.isEmpty());
    QCOMPARE(state.failedEvents.size(), 1);
    QCOMPARE(state.failedEvents[0].statusCode, std::optional<int>(status));
    QCOMPARE(state.failedEvents[0].event["client_event_id"], Json(refused.clientEventId.toStdString()));
    QCOMPARE(state.failedEvents[0].reason, QStringLiteral("refused"));
    if (cardRemoved) {
      // The refresh after a set-aside brings back what the service still holds.
      QCOMPARE(findCard(state.cards, card.id).id, card.id);
    } else {
      const ReviewCard back = findCard(state.cards, card.id);
      QCOMPARE(back.bucket, 2);
      QCOMPARE(back.stateVersion, 7);
      QCOMPARE(back.dueAt, card.dueAt);
    }
    QCOMPARE(findCard(state.cards, other.id).stateVersion, 1);
    QCOMPARE(sentEventIds(w.service()).count(refused.clientEventId), 1);
    QVERIFY(warnings.join('\n').contains(QStringLiteral("Review grade quarantined")));
    QCOMPARE(awaitTask(w.repo.getFailedEventCount(w.user)).get(), 1);
  }

  // A grade whose sync joins a running sync that is refreshing the cards
  // after a set-aside (past its last look at the queue) is still sent.
  void gradeJoiningTheRefreshAfterASetAsideIsSent() {
    World w;
    const ReviewCard refused = w.serviceCardLoaded(dev::Json::object());
    const ReviewCard later = w.serviceCardLoaded(dev::Json::object());
    w.service().addFault(gradeFault(409, 1));
    const auto refresh = std::make_shared<dev::FaultGate>();
    w.service().addFault(dev::Fault{
        .method = "GET", .pathRegex = "/api/v1/reviews/all", .status = 0, .times = 1, .gate = refresh});
    w.grade(refused, true);
    QVERIFY(spinUntil([&] { return refresh->held() == 1; }));
    QCOMPARE(readState(w.user).failedEvents.size(), 1);
    QVERIFY(ReviewCoordinator::instance().isSyncRunning(w.user));  // in its refresh
    const ReviewGradeEvent joined = w.grade(later, true);
    refresh->open();
    QVERIFY(w.idle());
    QVERIFY(readState(w.user).pendingEvents.isEmpty());
    QVERIFY(sentEventIds(w.service()).contains(joined.clientEventId));
  }

  // The local effect of a refusal when the refresh that follows fails too.
  void refusalWithoutRefresh() {
    World w;
    const ReviewCard gone = w.serviceCardLoaded(dev::Json{{"bucket", 4}});
    w.service().addFault(gradeFault(404, 1));
    w.service().addFault(dev::Fault{"GET", "/api/v1/reviews/all", 500, "{}"});
    w.grade(gone, true);
    QVERIFY(w.idle());
    QCOMPARE(findCard(readState(w.user).cards, gone.id).id, QString());
    QCOMPARE(w.service().requestsTo("GET", "/api/v1/reviews/all").size(), size_t(2));  // load + refresh
  }

  void deferralHoldsQueueUntilNextSync_data() {
    QTest::addColumn<int>("status");
    // 403 ends nothing but the sync; a 400, 405 or 410 after a change of the
    // service must not set aside every queued grade either.
    for (int s : {500, 503, 401, 403, 400, 405, 410, 408, 429}) QTest::addRow("%d", s) << s;
  }
  void deferralHoldsQueueUntilNextSync() {
    QFETCH(int, status);
    World w;
    const ReviewCard a = w.serviceCardLoaded(dev::Json::object());
    const ReviewCard b = w.serviceCardLoaded(dev::Json::object());
    w.service().addFault(gradeFault(status));
    const ReviewGradeEvent first = w.grade(a, true);
    const ReviewGradeEvent second = w.grade(b, true);
    QVERIFY(w.idle());
    QVERIFY(!sentEventIds(w.service()).contains(second.clientEventId));
    QCOMPARE(readState(w.user).pendingEvents.size(), 2);
    QCOMPARE(readState(w.user).failedEvents.size(), 0);

    w.service().clearFaults();
    if (status == 401) w.sessions.signIn(dev::DevService::demoEmail());  // the 401 ended the session
    w.service().clearRequests();
    w.sync();
    QCOMPARE(sentEventIds(w.service()), QStringList({first.clientEventId, second.clientEventId}));
    QVERIFY(readState(w.user).pendingEvents.isEmpty());
  }

  // A success whose answer cannot be read is delivered: never sent again.
  void unreadableSuccessCountsAsDelivered_data() {
    QTest::addColumn<QString>("body");
    QTest::newRow("text") << "ok";
    QTest::newRow("object without fields") << "{}";
  }
  void unreadableSuccessCountsAsDelivered() {
    QFETCH(QString, body);
    World w;
    const ReviewCard card = w.serviceCardLoaded(dev::Json{{"bucket", 2}});
    w.service().addFault(gradeFault(200, 1, 0, body.toStdString()));
    w.grade(card, true);
    QVERIFY(w.idle());
    w.sync();
    const ReviewLocalState state = readState(w.user);
    QVERIFY(state.pendingEvents.isEmpty());
    QVERIFY(state.failedEvents.isEmpty());
    QCOMPARE(findCard(state.cards, card.id).bucket, 3);
    QCOMPARE(sentEventIds(w.service()).size(), 1);
  }

  // Grades of one user are never sent with another user's token.
  void userSwitchInTheMiddleOfASync() {
    World w;
    const ReviewCard a = w.serviceCardLoaded(dev::Json::object());
    const ReviewCard b = w.serviceCardLoaded(dev::Json::object());
    w.service().addFault(gradeFault(503));
    w.grade(a, true);
    const ReviewGradeEvent later = w.grade(b, true);
    QVERIFY(w.idle());
    w.service().clearFaults();
    w.service().clearRequests();
    const auto held = std::make_shared<dev::FaultGate>();
    w.service().addFault(heldGrades(held, 1));

    auto sync = w.repo.syncPending(w.user);
    QVERIFY(spinUntil([&] { return held->held() == 1; }));
    w.sessions.signIn(dev::DevService::teacherEmail());
    held->open();
    QVERIFY(awaitTask(std::move(sync)).ok());

    const auto sent = w.service().requestsTo("POST", kGradePath);
    QCOMPARE(sent.size(), size_t(1));
    QCOMPARE(readState(w.user).pendingEvents.size(), 1);
    QCOMPARE(readState(w.user).pendingEvents[0].clientEventId, later.clientEventId);

    w.sessions.signIn(dev::DevService::demoEmail());
    w.sync();
    QVERIFY(readState(w.user).pendingEvents.isEmpty());
    for (const auto& r : w.service().requestsTo("POST", kGradePath)) {
      QCOMPARE(w.sessions.userOfToken(QString::fromStdString(r.authorization.substr(7))), w.user);
    }
  }

  // Each call is started while the user's lock is held, so it waits; the
  // repository is destroyed before the call resumes.
  void repositoryDestroyedWhileACallWaits_data() {
    QTest::addColumn<QString>("call");
    for (const char* call : {"answer", "refreshCards", "upsertCard", "removeCard", "syncPending"})
      QTest::newRow(call) << call;
  }
  void repositoryDestroyedWhileACallWaits() {
    QFETCH(QString, call);
    World w;
    const ReviewCard card = w.serviceCardLoaded(dev::Json{{"bucket", 2}});
    w.grade(card, true);
    QVERIFY(w.idle());

    DoomedRepository repo(&w.env.clock());
    std::optional<QCoro::Task<void>> pending;
    auto holding = ReviewCoordinator::instance().synchronized<void>(w.user, [&]() {
      if (call == "answer") {
        pending = withoutValue(repo->answer(card, false, 10, w.user));
      } else if (call == "refreshCards") {
        pending = withoutValue(repo->refreshCards(w.user));
      } else if (call == "upsertCard") {
        pending = withoutValue(repo->upsertCard(w.user, card));
      } else if (call == "removeCard") {
        pending = repo->removeCard(w.user, card.id);
      } else {
        pending = repo->syncPending(w.user);
      }
      repo.destroy();
    });
    QVERIFY(awaitTask(std::move(holding)).ok());
    auto outcome = awaitTask(std::move(*pending));
    QVERIFY2(outcome.ok(), qPrintable(outcome.errorText()));
    QVERIFY(w.idle());
    const ReviewLocalState state = readState(w.user);
    if (call == "removeCard") {
      QCOMPARE(findCard(state.cards, card.id).id, QString());
    } else if (call == "answer") {
      QCOMPARE(findCard(state.cards, card.id).bucket, 1);
    } else {
      QCOMPARE(findCard(state.cards, card.id).id, card.id);
    }
  }

  void cachedDueCount() {
    World w;
    w.service().clearRequests();
    QCOMPARE(awaitTask(w.repo.getCachedDueCount("nobody")).get(), 0);
    QVERIFY(w.service().requests().empty());

    const QDateTime now = w.env.clock().now();
    const auto card = [](const char* id, std::optional<QDateTime> due, std::optional<bool> flag) {
      ReviewCard c;
      c.id = id;
      c.dueAt = due;
      c.serverIsDue = flag;
      return c;
    };
    QVERIFY(awaitTask(w.repo.upsertCard("u", card("past", now.addSecs(-1), false))).ok());
    QVERIFY(awaitTask(w.repo.upsertCard("u", card("future", now.addSecs(60), true))).ok());
    QVERIFY(awaitTask(w.repo.upsertCard("u", card("flag", std::nullopt, true))).ok());
    QVERIFY(awaitTask(w.repo.upsertCard("u", card("nothing", std::nullopt, std::nullopt))).ok());
    QCOMPARE(awaitTask(w.repo.getCachedDueCount("u")).get(), 2);
    QVERIFY(w.service().requests().empty());
  }

  void refreshMergesKeepingPendingGrades() {
    World w;
    const ReviewCard a = w.serviceCardLoaded(dev::Json{{"bucket", 1}});
    const ReviewCard b = w.serviceCardLoaded(dev::Json{{"bucket", 1}});
    w.service().addFault(gradeFault(503));
    w.grade(a, true);
    QVERIFY(w.idle());
    {
      auto g = w.service().lock();
      w.service().module<dev::ReviewState>().removeCard(w.userStd(), b.id.toStdString());
    }
    const QString c = addServiceCard(w.service(), w.userStd(), dev::Json::object());

    auto merged = awaitTask(w.repo.refreshCards(w.user));
    QVERIFY(merged.ok());
    QCOMPARE(findCard(merged.get(), b.id).id, QString());  // dropped by the service, nothing pending
    QCOMPARE(findCard(merged.get(), c).id, c);
    QCOMPARE(findCard(merged.get(), a.id).bucket, 2);  // the local grade, still pending
    QCOMPARE(readState(w.user).cards, merged.get());
  }

  // A refresh whose answer the service made before something newer reached
  // the offline state, and that arrives after it: a grade the service has
  // accepted since, the merge of a refresh begun later, or a card that a
  // screen stored or removed after the service took the change. The older
  // list writes over none of them, and still brings the cards the offline
  // state lacks: on a device with no stored state yet, or one that holds
  // only the card then removed.
  void aRefreshAnsweringLateWritesNothingOlder_data() {
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("holding");  // what the offline state holds as the list is fetched
    QTest::newRow("a grade accepted") << QStringLiteral("grade") << QStringLiteral("all");
    QTest::newRow("a newer refresh merged") << QStringLiteral("refresh") << QStringLiteral("all");
    QTest::newRow("a card stored") << QStringLiteral("store") << QStringLiteral("all");
    QTest::newRow("a card removed") << QStringLiteral("remove") << QStringLiteral("all");
    QTest::newRow("a highlight's card cached") << QStringLiteral("highlight") << QStringLiteral("all");
    QTest::newRow("no stored state, a card stored") << QStringLiteral("store") << QStringLiteral("none");
    QTest::newRow("no stored state, a highlight's card cached")
        << QStringLiteral("highlight") << QStringLiteral("none");
    QTest::newRow("only the removed card stored, it is removed")
        << QStringLiteral("remove") << QStringLiteral("removed");
  }
  void aRefreshAnsweringLateWritesNothingOlder() {
    QFETCH(QString, meanwhile);
    QFETCH(QString, holding);
    World w;
    const ReviewCard card = w.serviceCardLoaded(dev::Json{{"bucket", 1}});
    const ReviewCard dropped = w.serviceCardLoaded(dev::Json{{"bucket", 1}});
    if (holding == QLatin1String("none")) {
      KeyValueStore::instance().remove(KeyValueReviewLocalStore::keyFor(w.user));
    } else if (holding == QLatin1String("removed")) {
      ReviewLocalState onlyDropped;
      onlyDropped.cards << dropped;
      KeyValueReviewLocalStore().write(w.user, onlyDropped);
    }
    // The service's list as it stands now, held back until the test lets it go.
    const Json before = awaitTask(ReviewService().getAllReviews()).get();
    auto gate = std::make_shared<dev::FaultGate>();
    dev::Fault held{"GET", "/api/v1/reviews/all", 200, before.dump(), "application/json", 0, 1};
    held.gate = gate;
    w.service().addFault(held);
    auto late = std::make_shared<Outcome<QList<ReviewCard>>>();
    test_detail::capture(late, w.repo.refreshCards(w.user));
    QVERIFY(spinUntil([&] { return gate->held() == 1; }));

    // The card that the change made or took away, as the local state must keep it.
    QString changedId = dropped.id;
    bool changedIsStored = false;
    ReviewCard written;
    if (meanwhile == QLatin1String("grade")) {
      w.grade(card, true);
      QVERIFY(w.idle());
      QVERIFY(readState(w.user).pendingEvents.isEmpty());
    } else if (meanwhile == QLatin1String("store")) {
      auto created = awaitTask(ReviewService().createManualCard("front", "back", std::nullopt, {}, {}));
      QVERIFY2(created.ok(), qPrintable(created.errorText()));
      QVERIFY(awaitTask(w.repo.upsertCard(w.user, created.get())).ok());
      changedId = created.get().id;
      changedIsStored = true;
      written = created.get();
    } else if (meanwhile == QLatin1String("highlight")) {
      auto saved = awaitTask(HighlightService().saveHighlight("ctx_demo_3", "bank", 2));
      QVERIFY2(saved.ok(), qPrintable(saved.errorText()));
      const HighlightReviewResponse response = HighlightReviewResponse::fromJson(saved.get());
      QVERIFY(awaitTask(w.repo.cacheHighlightResponse(w.user, response)).ok());
      changedId = response.card.id;
      changedIsStored = true;
      written = response.card;
    } else {
      {
        auto g = w.service().lock();
        w.service().module<dev::ReviewState>().removeCard(w.userStd(), dropped.id.toStdString());
      }
      if (meanwhile == QLatin1String("remove")) {
        QVERIFY(awaitTask(w.repo.removeCard(w.user, dropped.id)).ok());
      } else {
        QVERIFY(awaitTask(w.repo.refreshCards(w.user)).ok());
      }
    }
    const ReviewLocalState newer = readState(w.user);
    if (meanwhile != QLatin1String("grade"))
      QCOMPARE(review_changes::holds(newer, changedId), changedIsStored);
    gate->open();
    QVERIFY(spinUntil([&] { return late->finished; }));
    QVERIFY2(late->ok(), qPrintable(late->errorText()));
    // The list's other cards, then the card written here.
    QList<ReviewCard> expected = newer.cards;
    if (holding != QLatin1String("all")) {
      expected.clear();
      for (const ReviewCard& listed : ReviewRepository::_cardsFromResponse(before)) {
        if (meanwhile != QLatin1String("remove") || listed.id != dropped.id) expected << listed;
      }
      if (changedIsStored) expected << written;
      QVERIFY(expected.size() > 2);
    }
    QCOMPARE(readState(w.user).cards, expected);
    QCOMPARE(late->get(), expected);

    // The card stands at the service's version: its next grade is taken.
    const ReviewCard stored = findCard(readState(w.user).cards, card.id);
    QCOMPARE(stored.stateVersion, card.stateVersion + (meanwhile == QLatin1String("grade") ? 1 : 0));
    w.grade(stored, true);
    QVERIFY(w.idle());
    QVERIFY(readState(w.user).failedEvents.isEmpty());
    QVERIFY(readState(w.user).pendingEvents.isEmpty());
    QCOMPARE(serviceCard(w.service(), w.userStd(), card.id).value("bucket", 0),
             meanwhile == QLatin1String("grade") ? 3 : 2);
  }

  void upsertRemoveAndHighlightResponse() {
    World w;
    auto response = HighlightReviewResponse::fromJson(
        Json::parse(R"({"id": "hl1", "highlight_word": "bank", "review": {"id": "r1", "bucket": 2}})"));
    QVERIFY(awaitTask(w.repo.cacheHighlightResponse(w.user, response)).ok());
    ReviewCard changed = response.card;
    changed.bucket = 4;
    QVERIFY(awaitTask(w.repo.upsertCard(w.user, changed)).ok());
    QCOMPARE(readState(w.user).cards.size(), 1);
    QCOMPARE(readState(w.user).cards[0].bucket, 4);

    w.service().addFault(gradeFault(503));
    w.grade(changed, true);
    QVERIFY(w.idle());
    QVERIFY(awaitTask(w.repo.removeCard(w.user, "r1")).ok());
    QVERIFY(readState(w.user).cards.isEmpty());
    QVERIFY(readState(w.user).pendingEvents.isEmpty());
  }

  // The rules of the state changes that the sync applies, without a service.
  void twoGradesOfOneCard() {
    const QDateTime t0(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
    ReviewLocalState state;
    ReviewCard card;
    card.id = "c";
    card.bucket = 2;
    card.stateVersion = 3;
    card.serverIsDue = true;  // no due time, only the service's flag
    state.cards << card;
    auto g1 = review_changes::grade(state, card, true, 10, t0, "e1");
    auto g2 = review_changes::grade(g1.state, card, true, 10, t0.addSecs(5), "e2");
    QCOMPARE(g2.event.expectedVersion, 4);

    // First accepted: the card keeps the second grade's local result.
    const ReviewGradeResult r1{3, t0.addDays(7), 4};
    auto afterFirst = review_changes::accepted(g2.state, g1.event, r1);
    QCOMPARE(afterFirst.cards[0].bucket, 4);
    QCOMPARE(afterFirst.cards[0].stateVersion, 5);
    const ReviewGradeResult r2{4, t0.addDays(14), 5};
    auto afterSecond = review_changes::accepted(afterFirst, g2.event, r2);
    QCOMPARE(afterSecond.cards[0].dueAt, std::optional<QDateTime>(t0.addDays(14)));
    QCOMPARE(afterSecond.cards[0].stateVersion, 5);

    // First refused: the second inherits the state from before both; when
    // it is refused too the card goes back to that state, due time cleared.
    auto refusedFirst = review_changes::setAside(g2.state, g1.event, 409, "conflict", t0);
    QVERIFY(refusedFirst);
    QCOMPARE(refusedFirst->cards[0].bucket, 4);
    QCOMPARE(refusedFirst->pendingEvents[0].previousBucket, 2);
    QCOMPARE(refusedFirst->pendingEvents[0].previousStateVersion, 3);
    auto refusedBoth =
        review_changes::setAside(*refusedFirst, refusedFirst->pendingEvents[0], 422, "bad", t0);
    QCOMPARE(refusedBoth->cards[0].bucket, 2);
    QCOMPARE(refusedBoth->cards[0].stateVersion, 3);
    QVERIFY(!refusedBoth->cards[0].dueAt);
    QCOMPARE(refusedBoth->cards[0].serverIsDue, std::optional<bool>(true));
    QCOMPARE(refusedBoth->failedEvents.size(), 2);
    // An event no longer pending is not recorded twice.
    QVERIFY(!review_changes::setAside(*refusedBoth, g1.event, 409, "again", t0));

    // 404: the card goes; its other pending grade stays and is still sent.
    auto notFound = review_changes::setAside(g2.state, g1.event, 404, "gone", t0);
    QVERIFY(notFound->cards.isEmpty());
    QCOMPARE(notFound->pendingEvents.size(), 1);
  }

  void mergeOrder() {
    ReviewLocalState state;
    ReviewCard a, b, c;
    a.id = "A";
    a.bucket = 3;
    b.id = "B";
    c.id = "C";
    state.cards << a << b;
    state.pendingEvents
        << review_changes::grade(state, a, true, 0, QDateTime::currentDateTimeUtc(), "e").event;
    ReviewCard remoteA = a;
    remoteA.bucket = 1;
    auto merged = review_changes::mergeRemote(state, {c, remoteA});
    QCOMPARE(merged.cards.size(), 2);
    QCOMPARE(merged.cards[0].id, QStringLiteral("C"));
    QCOMPARE(merged.cards[1].bucket, 3);  // local A
    auto onlyC = review_changes::mergeRemote(state, {c});
    QCOMPARE(onlyC.cards.size(), 2);
    QCOMPARE(onlyC.cards[0].id, QStringLiteral("C"));
    QCOMPARE(onlyC.cards[1].id, QStringLiteral("A"));
  }

  // The service's copy of a stored card, alone (a card edited, a word saved
  // again) or in its list (a refresh): it knows nothing of a grade still
  // waiting here, nor of one accepted after it was made. Then the card keeps
  // its box, due time, version and due flag and takes the rest; otherwise
  // the copy replaces it.
  void theServicesCopyOfAStoredCard_data() {
    QTest::addColumn<bool>("inList");
    QTest::addColumn<bool>("gradeWaits");
    QTest::addColumn<bool>("storedNewer");  // a grade accepted after the copy was made
    QTest::addColumn<bool>("keepsPlace");
    QTest::newRow("alone, nothing newer here") << false << false << false << false;
    QTest::newRow("alone, a grade waits") << false << true << false << true;
    QTest::newRow("alone, a grade accepted since") << false << false << true << true;
    QTest::newRow("in a list, a grade waits") << true << true << false << true;
  }
  void theServicesCopyOfAStoredCard() {
    QFETCH(bool, inList);
    QFETCH(bool, gradeWaits);
    QFETCH(bool, storedNewer);
    QFETCH(bool, keepsPlace);
    const QDateTime now(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    ReviewCard stored;
    stored.id = "A";
    stored.bucket = 2;
    stored.stateVersion = 4;
    stored.dueAt = now.addSecs(-60);
    stored.serverIsDue = true;
    stored.frontText = "old prompt";
    stored.labelId = "l-old";
    stored.labelHeader = "Old";
    ReviewLocalState state;
    state.cards << stored;
    ReviewCard service = stored;  // as the service held it before any grade here
    service.frontText = "new prompt";
    service.backText = "new answer";
    service.labelId = "l-new";
    service.labelHeader = "New";
    service.subtitleContext = ReviewContext{QStringLiteral("ctx"), QStringLiteral("a new line")};
    if (gradeWaits) state = review_changes::grade(state, stored, true, 10, now, "e1").state;
    if (storedNewer) {
      const review_changes::Graded graded = review_changes::grade(state, stored, true, 10, now, "e1");
      state = review_changes::accepted(graded.state, graded.event, ReviewGradeResult{3, now.addDays(3), 5});
    }
    const ReviewCard here = state.cards[0];
    QCOMPARE(here.bucket, gradeWaits || storedNewer ? 3 : 2);

    const ReviewLocalState after =
        inList ? review_changes::mergeRemote(state, {service}) : review_changes::upsert(state, service);
    QCOMPARE(after.cards.size(), 1);
    QCOMPARE(after.pendingEvents, state.pendingEvents);
    const ReviewCard& card = after.cards[0];
    const ReviewCard& place = keepsPlace ? here : service;
    QCOMPARE(card.bucket, place.bucket);
    QCOMPARE(card.dueAt, place.dueAt);
    QCOMPARE(card.stateVersion, place.stateVersion);
    QCOMPARE(card.serverIsDue, place.serverIsDue);
    QCOMPARE(card.frontText, service.frontText);
    QCOMPARE(card.backText, service.backText);
    QCOMPARE(card.labelId, service.labelId);
    QCOMPARE(card.labelHeader, service.labelHeader);
    QCOMPARE(card.subtitleContext, service.subtitleContext);
  }

  // A card without a pending grade keeps its local form only while its
  // state version is above the service's.
  void mergeKeepsTheNewerVersion_data() {
    QTest::addColumn<int>("local");
    QTest::addColumn<int>("remote");
    QTest::addColumn<int>("box");
    QTest::newRow("local newer") << 5 << 4 << 3;
    QTest::newRow("equal") << 4 << 4 << 1;
    QTest::newRow("service newer") << 3 << 4 << 1;
  }
  void mergeKeepsTheNewerVersion() {
    QFETCH(int, local);
    QFETCH(int, remote);
    QFETCH(int, box);
    ReviewLocalState state;
    ReviewCard mine;
    mine.id = "A";
    mine.bucket = 3;
    mine.stateVersion = local;
    ReviewCard other;
    other.id = "B";
    state.cards << other << mine;
    ReviewCard theirs = mine;
    theirs.bucket = 1;
    theirs.stateVersion = remote;
    const ReviewLocalState merged = review_changes::mergeRemote(state, {theirs});
    QCOMPARE(merged.cards.size(), 1);  // B: not sent, nothing pending
    QCOMPARE(merged.cards[0].bucket, box);
    QCOMPARE(merged.cards[0].stateVersion, std::max(local, remote));
  }

  void refusalRuleByStatus_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("refused");
    const QList<QPair<int, bool>> table = {{404, true},  {409, true},  {422, true},  {400, false},
                                           {401, false}, {403, false}, {405, false}, {408, false},
                                           {410, false}, {429, false}, {500, false}, {200, false}};
    for (const auto& [status, refused] : table) QTest::addRow("%d", status) << status << refused;
  }
  void refusalRuleByStatus() {
    QFETCH(int, status);
    QFETCH(bool, refused);
    QCOMPARE(ReviewRepository::isPermanentRefusal(status), refused);
  }

  void statusCodeThroughWrappedErrors() {
    auto transport = std::make_shared<TransportError>(TransportError::Kind::BadResponse, "x", 409);
    QCOMPARE(ReviewRepository::_statusCode(std::make_exception_ptr(NetworkException("wrapped", transport))),
             std::optional<int>(409));
    auto inner = std::make_shared<ValidationException>("v");
    QCOMPARE(ReviewRepository::_statusCode(std::make_exception_ptr(NetworkException("wrapped", inner))),
             std::optional<int>(422));
    QCOMPARE(ReviewRepository::_statusCode(std::make_exception_ptr(FormatError("f"))), std::nullopt);
  }
};

QTEST_GUILESS_MAIN(TestReviewRepository)
#include "tst_review_repository.moc"
