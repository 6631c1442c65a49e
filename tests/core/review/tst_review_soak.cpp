// Reliability of the offline grade sync under a hostile service: three users,
// two thousand grades, the service failing, delaying, timing out and
// answering 401 at random, cards changed and deleted on another device,
// syncs started concurrently and users switched in between. Afterwards every
// grade reached the service exactly once, in the order given per user, or
// was set aside with a recorded reason; every grade request carried its
// owner's token; and every local card agrees with the service's.
//
// The seed is printed; QUORVANE_SOAK_SEED replays a run.
#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/config/app_config.h"
#include "core/net/api_client.h"
#include "core/net/session_store.h"
#include "core/review/review_repository.h"
#include "review_state.h"
#include "support/core/await.h"
#include "support/core/memory_key_value_store.h"
#include "support/core/review_fixtures.h"
#include "support/core/test_env.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <map>
#include <set>

namespace {

const char* const kGradePath = "/api/v1/reviews/.*/grade";
constexpr int kGrades = 2000;
constexpr int kCardsPerUser = 25;
// The client gives up after this; a delayed request past it still reaches
// the service, which applies it: the case that makes resending dangerous.
// Both stretch with the run's slowness (the shortened time-out through
// AppConfig's seam), so that an ordinary request still ends within the
// time-out and a delayed one still ends past it.
constexpr double kTimeoutSeconds = 0.15;
int pastTheTimeoutMs() { return quorvane_tests::scaledWait(250); }

// Background work whose outcome the test reads from the end state only.
QCoro::Task<void> ignoreFailure(QCoro::Task<void> task) {
  try {
    co_await task;
  } catch (...) {
  }
}

QCoro::Task<void> ignoreFailure(QCoro::Task<QList<ReviewCard>> task) {
  try {
    co_await task;
  } catch (...) {
  }
}

quint32 soakSeed() {
  bool ok = false;
  const quint32 fixed = qEnvironmentVariable("QUORVANE_SOAK_SEED").toUInt(&ok);
  return ok ? fixed : QRandomGenerator::global()->generate();
}

dev::Fault gradeFault(int status, const char* body, int delayMs) {
  return dev::Fault{"POST", kGradePath, status, body, "application/json", delayMs, 1};
}

}  // namespace

class TestReviewSoak : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init() {
    ApiClient::resetForTesting();
    ReviewCoordinator::resetForTesting();
    // Thousands of expected warnings.
    AppLogger::setSinkForTesting([](LogLevel, const QString&) {});
  }
  void cleanup() {
    AppLogger::setSinkForTesting({});
    AppConfig::setTimeoutScaleForTesting(1.0);
  }

  void gradesSurviveAHostileService() {
    TestEnv env;
    // The subject is the sync, not the disk.
    KeyValueStore::setInstance(std::make_unique<MemoryKeyValueStore>());
    review_fixtures::Sessions sessions(env);
    ReviewRepository repo(std::nullopt, nullptr, &env.clock());
    const quint32 seed = soakSeed();
    qInfo("soak seed %u", seed);
    QRandomGenerator rng(seed);
    auto pick = [&rng](auto size) { return static_cast<int>(rng.bounded(static_cast<quint32>(size))); };

    const std::vector<std::string> emails{dev::DevService::demoEmail(), dev::DevService::teacherEmail(),
                                          dev::DevService::adminEmail()};
    std::vector<QString> users;
    std::map<QString, QString> ownerOfCard;
    for (const auto& email : emails) {
      const QString user = sessions.signIn(email);
      users.push_back(user);
      for (int i = 0; i < kCardsPerUser; ++i) {
        review_fixtures::addServiceCard(env.service(), user.toStdString(),
                                        dev::Json{{"bucket", 1 + i % 5}, {"state_version", i % 3}});
      }
      auto loaded = awaitTask(repo.refreshCards(user));
      QVERIFY2(loaded.ok(), qPrintable(loaded.errorText()));
      for (const auto& card : loaded.get()) ownerOfCard[card.id] = user;
    }
    AppConfig::setTimeoutScaleForTesting(kTimeoutSeconds /
                                         std::chrono::duration<double>(AppConfig::apiTimeout()).count());

    auto signedInUser = [&]() -> std::optional<QString> {
      auto token = awaitTask(SessionStore().getAccessToken());
      if (!token.ok() || !token.get()) return std::nullopt;
      return sessions.userOfToken(*token.get());
    };
    auto switchTo = [&](int index) { sessions.signIn(emails[static_cast<std::size_t>(index)]); };

    std::map<QString, QStringList> given;  // user -> client event ids, in the order given
    std::vector<QCoro::Task<void>> background;
    int current = static_cast<int>(users.size()) - 1;
    for (int step = 0; step < kGrades; ++step) {
      // Users come and go; a 401 may have ended the session.
      if (rng.bounded(100) < 3 || !signedInUser()) {
        current = pick(users.size());
        switchTo(current);
      }
      const QString user = users[static_cast<std::size_t>(current)];

      const int roll = pick(1000);
      if (roll < 30) {
        env.service().addFault(gradeFault(500, R"({"detail":"boom"})", 0));
      } else if (roll < 50) {
        env.service().addFault(gradeFault(0, "", 20 + pick(60)));
      } else if (roll < 60) {
        env.service().addFault(gradeFault(0, "", pastTheTimeoutMs()));
      } else if (roll < 70) {
        env.service().addFault(gradeFault(401, R"({"detail":"Could not validate credentials"})", 0));
      } else if (roll < 76 || roll == 999) {
        // Another device grades (a newer version) or deletes a card of some user.
        auto guard = env.service().lock();
        auto& state = env.service().module<dev::ReviewState>();
        const std::string owner = users[static_cast<std::size_t>(pick(users.size()))].toStdString();
        auto& cards = state.forUser(owner).cards;
        if (!cards.empty()) {
          dev::Json& card = cards[static_cast<std::size_t>(pick(cards.size()))];
          if (roll == 999)
            state.removeCard(owner, card["id"].get<std::string>());
          else
            card["state_version"] = card["state_version"].get<long long>() + 1;
        }
      }

      auto cached = awaitTask(repo.getCachedCards(user));
      QVERIFY(cached.ok());
      if (!cached.get().isEmpty()) {
        const ReviewCard card = cached.get()[pick(cached.get().size())];
        auto graded = awaitTask(repo.answer(card, rng.bounded(3) != 0, pick(4000), user));
        QVERIFY2(graded.ok(), qPrintable(graded.errorText()));
        given[user] << graded.get().clientEventId;
      }

      if (rng.bounded(100) < 8)
        background.push_back(ignoreFailure(repo.syncPending(users[pick(users.size())])));
      if (rng.bounded(100) < 2) background.push_back(ignoreFailure(repo.refreshCards(user)));
      // Let the background syncs interleave with the grading.
      if (rng.bounded(100) < 30) spinUntil([] { return false; }, std::chrono::milliseconds(1 + pick(5)));
    }

    // The service recovers; each user signs in once more and catches up.
    env.service().clearFaults();
    AppConfig::setTimeoutScaleForTesting(1.0);
    for (auto& task : background) QVERIFY(awaitTask(std::move(task), std::chrono::seconds(30)).finished);
    // The syncs that grading started are awaited by nobody, and a request
    // they sent before the recovery still runs under the hostile time-out
    // (or meets a fault it matched): joined by the catch-up below, such a
    // sync would end deferred and the catch-up with it. Let them end first.
    QVERIFY(spinUntil(
        [&] {
          return std::none_of(users.begin(), users.end(), [](const QString& u) {
            return ReviewCoordinator::instance().isSyncRunning(u);
          });
        },
        std::chrono::seconds(150)));
    for (std::size_t i = 0; i < users.size(); ++i) {
      switchTo(static_cast<int>(i));
      auto refreshed = awaitTask(repo.refreshCards(users[i]));
      QVERIFY2(refreshed.ok(), qPrintable(refreshed.errorText()));
    }

    int applied = 0;
    int setAside = 0;
    int total = 0;
    for (const auto& user : users) {
      const ReviewLocalState local = KeyValueReviewLocalStore(&env.clock()).read(user);
      QVERIFY(local.pendingEvents.isEmpty());

      std::map<QString, int> failedStatus;  // client event id -> status
      for (const auto& record : local.failedEvents) {
        QVERIFY(record.statusCode);
        QVERIFY2(*record.statusCode == 404 || *record.statusCode == 409, qPrintable(record.reason));
        QVERIFY(!record.reason.isEmpty());
        failedStatus[QString::fromStdString(record.event.value("client_event_id", std::string()))] =
            *record.statusCode;
      }

      dev::ReviewState::UserReviews remote;
      {
        auto guard = env.service().lock();
        remote = env.service().module<dev::ReviewState>().forUser(user.toStdString());
      }
      QStringList appliedOrder;
      std::set<QString> seen;
      for (const auto& h : remote.history) {
        const QString id = QString::fromStdString(h.value("client_event_id", std::string()));
        QVERIFY2(seen.insert(id).second, qPrintable("applied twice: " + id));
        appliedOrder << id;
      }
      QStringList expectedOrder;
      for (const QString& id : given[user]) {
        const bool wasApplied = seen.count(id) > 0;
        const bool wasSetAside = failedStatus.count(id) > 0;
        QVERIFY2(wasApplied != wasSetAside, qPrintable(QStringLiteral("event %1 applied %2, set aside %3")
                                                           .arg(id)
                                                           .arg(wasApplied)
                                                           .arg(wasSetAside)));
        if (wasApplied) expectedOrder << id;
      }
      QCOMPARE(appliedOrder, expectedOrder);
      applied += static_cast<int>(appliedOrder.size());
      setAside += static_cast<int>(failedStatus.size());
      total += static_cast<int>(given[user].size());

      QCOMPARE(local.cards.size(), static_cast<qsizetype>(remote.cards.size()));
      for (const auto& r : remote.cards) {
        const QString id = QString::fromStdString(r["id"].get<std::string>());
        auto it = std::find_if(local.cards.begin(), local.cards.end(),
                               [&](const ReviewCard& c) { return c.id == id; });
        QVERIFY2(it != local.cards.end(), qPrintable(id));
        QCOMPARE(it->bucket, r["bucket"].get<int>());
        QCOMPARE(it->stateVersion, r["state_version"].get<qint64>());
        QCOMPARE(it->dueAt, json::parseTime(QString::fromStdString(r["due_at"].get<std::string>())));
      }
    }
    QCOMPARE(applied + setAside, total);

    // Every grade request carried the token of the card's owner.
    const auto requests = env.service().requestsTo("POST", kGradePath);
    for (const auto& r : requests) {
      const QString cardId = QString::fromStdString(r.path).section('/', -2, -2);
      QVERIFY2(r.authorization.rfind("Bearer ", 0) == 0, qPrintable("grade sent without a token: " + cardId));
      QCOMPARE(sessions.userOfToken(QString::fromStdString(r.authorization.substr(7))), ownerOfCard[cardId]);
    }
    qInfo("applied %d, set aside %d, grade requests %zu", applied, setAside, requests.size());
  }
};

QTEST_GUILESS_MAIN(TestReviewSoak)
#include "tst_review_soak.moc"
