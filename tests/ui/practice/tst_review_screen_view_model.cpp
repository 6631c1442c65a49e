// The practice page's state and loads against the development service: the
// start sequence, cached cards before the refresh, each section's error,
// the newest load of a section deciding, the pending count, and a page
// closed while its loads run.
#include "core/auth/auth_provider.h"
#include "core/review/review_repository.h"
#include "support/core/await.h"
#include "support/core/client_answers.h"
#include "support/core/review_fixtures.h"
#include "support/core/test_env.h"
#include "ui/practice/review_screen_view_model.h"

#include <QTest>

#include <algorithm>
#include <memory>

namespace {

using dev::Fault;

// Sets up the service and the sign-in state, but no view model: tests add faults, holds or cached
// cards first and then call started(). Signed out, userId stays empty and no user is loaded.
struct Fixture {
  explicit Fixture(bool signedIn = true) {
    ReviewCoordinator::resetForTesting();
    if (signedIn) {
      env = TestEnv::signedIn();
      awaitTask(AuthProvider::instance().loadUser());
      userId = QString::fromStdString(env->userId());
    } else {
      env = std::make_unique<TestEnv>();
      AuthProvider::resetForTesting();
    }
    // Signing in makes requests of its own; clearing them lets the counts begin with the view
    // model.
    env->service().clearRequests();
  }
  // The singletons outlive a fixture, so they are reset here while env still exists, and the next
  // test begins without this user.
  ~Fixture() {
    AuthProvider::resetForTesting();
    ReviewCoordinator::resetForTesting();
  }

  // The offline state holds the service's cards, as after an earlier visit.
  void cacheServiceCards() {
    const ReviewRepository repository;
    QVERIFY(awaitTask(repository.refreshCards(userId)).ok());
    env->service().clearRequests();
  }
  // Returns as soon as the loads have begun, not when they are done. The caller owns the view
  // model and can destroy it while they run.
  std::unique_ptr<ReviewScreenViewModel> started() {
    auto vm = std::make_unique<ReviewScreenViewModel>(&env->clock());
    vm->start();
    return vm;
  }
  // The path is a pattern for the whole path after the prefix: "/ai-cards" does not count a
  // request to "/ai-cards/count", and "/decks" does not count single decks.
  int count(const std::string& method, const std::string& path) {
    return static_cast<int>(env->service().requestsTo(method, "/api/v1" + path).size());
  }
  // The next answer to the path held until the gate given back opens.
  std::shared_ptr<dev::FaultGate> hold(const std::string& method, const std::string& path, int status = 0) {
    auto gate = std::make_shared<dev::FaultGate>();
    holdOn(gate, method, path, 1, status);
    return gate;
  }
  // The next `times` answers to the path held until `gate` opens.
  void holdOn(std::shared_ptr<dev::FaultGate> gate, const std::string& method, const std::string& path,
              int times = 1, int status = 0) {
    // Status 0 lets the usual answer through once the gate opens, while 500 makes the held request
    // fail late. Requests beyond `times` are not held, so a newer load of the same path can
    // overtake an older one.
    Fault fault;
    fault.method = method;
    fault.pathRegex = "/api/v1" + path;
    fault.status = status;
    fault.times = times;
    fault.gate = std::move(gate);
    env->service().addFault(fault);
  }
  // Without a body the answer is a JSON error. With status 200 and a body of the wrong shape it
  // stands for an answer that arrives but cannot be used.
  void fail(const std::string& method, const std::string& path, int status = 500, std::string body = {}) {
    Fault fault;
    fault.method = method;
    fault.pathRegex = "/api/v1" + path;
    fault.status = status;
    fault.body = body.empty() ? R"({"detail":"broken"})" : std::move(body);
    env->service().addFault(fault);
  }

  std::unique_ptr<TestEnv> env;
  QString userId;
};

// Looks at the flags once, without waiting. Cached cards lower the cards flag before their refresh
// has answered, so with a filled cache this can be true while that request is still under way.
bool settled(const ReviewScreenViewModel& vm) {
  return !vm.isCardsLoading() && !vm.isDecksLoading() && !vm.isInsightsLoading();
}

// Position of the first request whose path begins with the given text, or -1 if there is none.
// Here the path is plain text, not a pattern as in count().
int indexOf(const std::vector<dev::RecordedRequest>& log, const std::string& method, const std::string& path) {
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i].method == method && log[i].path.rfind("/api/v1" + path, 0) == 0) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

class TestReviewScreenViewModel : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void startBeginsFiveLoadsAndSendsPendingGradesFirst() {
    Fixture f;
    f.cacheServiceCards();
    // A grade the service could not take yet stays pending in the offline state.
    f.fail("POST", "/reviews/[^/]+/grade");
    const ReviewRepository repository;
    const QList<ReviewCard> cached = awaitTask(repository.getCachedCards(f.userId)).get();
    // The answer is stored offline first. The sync then meets the failing service and still
    // finishes normally, which leaves the grade pending.
    QVERIFY(awaitTask(repository.answer(cached.first(), true, 900, f.userId)).ok());
    QVERIFY(awaitTask(repository.syncPending(f.userId)).ok());
    // The fault must go before the start so the grade can be delivered, and the failed attempt
    // must leave the log so that one POST is counted.
    f.env->service().clearFaults();
    f.env->service().clearRequests();

    // The first answers wait together: what reaches the service while they
    // are held began before any answer.
    const auto firstWave = std::make_shared<dev::FaultGate>();
    // All five paths share one gate. If one load waited for another's answer, its request would
    // never arrive and held() would stop below 5.
    f.holdOn(firstWave, "POST", "/reviews/[^/]+/grade");
    for (const std::string path : {"/labels", "/reviews/stats", "/reviews/history", "/ai-cards/count"})
      f.holdOn(firstWave, "GET", path);
    // The deck reads get their own gate for four answers. Fetched one after another, only one
    // would ever be held and the wait for 4 would fail.
    const auto deckReads = std::make_shared<dev::FaultGate>();
    f.holdOn(deckReads, "GET", "/decks/[^/]+", 4);
    auto vm = f.started();
    QVERIFY(spinUntil([&] { return firstWave->held() == 5; }));
    QCOMPARE(f.count("POST", "/reviews/[^/]+/grade"), 1);
    for (const std::string path : {"/labels", "/reviews/stats", "/reviews/history", "/ai-cards/count"})
      QCOMPARE(f.count("GET", path), 1);
    firstWave->open();
    // The deck GETs are under way together: all four before the first answers.
    QVERIFY(spinUntil([&] { return deckReads->held() == 4; }));
    deckReads->open();
    QVERIFY(spinUntil([&] { return settled(*vm); }));

    const auto log = f.env->service().requests();
    // The grade has to reach the service before the cards are read, or the refresh would bring
    // back the card as it was before the grade. indexOf gives -1 for a missing request, but the
    // count above has already shown the POST.
    QVERIFY(indexOf(log, "POST", "/reviews/") < indexOf(log, "GET", "/reviews/all"));
    QCOMPARE(f.count("GET", "/ai-cards"), 0);  // the suggestions load with their tab
    QCOMPARE(vm->_getTotalReviews(), 12);
    QCOMPARE(vm->decks().size(), 4);
    QVERIFY(vm->stats().has_value());
    QCOMPARE(vm->pendingAiCount(), 4);
    QVERIFY(!vm->labels().empty());
    QVERIFY(!vm->cardsError() && !vm->decksError() && !vm->insightsError());
  }

  void cachedCardsShowBeforeTheRefreshAndAreReplacedByIt() {
    Fixture f;
    f.cacheServiceCards();
    // The service now has 13 cards and the cache 12, so the total tells which of the two is on
    // show.
    review_fixtures::addServiceCard(f.env->service(), f.userId.toStdString());
    const auto refresh = f.hold("GET", "/reviews/all");
    auto vm = f.started();
    // The refresh is held, so only the cached cards can have ended the loading state.
    QVERIFY(spinUntil([&] { return !vm->isCardsLoading(); }));
    QCOMPARE(vm->_getTotalReviews(), 12);
    QVERIFY(spinUntil([&] { return refresh->held() == 1; }));
    refresh->open();
    QVERIFY(spinUntil([&] { return vm->_getTotalReviews() == 13; }));
    QVERIFY(!vm->isCardsLoading());
  }

  // The counterpart with nothing cached: the loading state must last as long as the request is
  // held, and the cards come from the service alone.
  void anEmptyCacheKeepsTheSpinnerUntilTheRefresh() {
    Fixture f;
    const auto refresh = f.hold("GET", "/reviews/all");
    auto vm = f.started();
    QVERIFY(spinUntil([&] { return refresh->held() == 1; }));
    QVERIFY(vm->isCardsLoading());
    QCOMPARE(vm->_getTotalReviews(), 0);
    refresh->open();
    QVERIFY(spinUntil([&] { return !vm->isCardsLoading(); }));
    QCOMPARE(vm->_getTotalReviews(), 12);
  }

  void aFailedRefreshKeepsTheCachedCards_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::newRow("server error") << 500 << QString();
    // The request succeeds here, so the failure can only be noticed from the shape of the answer.
    // It must lead to the same message as a server error.
    QTest::newRow("a list instead of the object") << 200 << QStringLiteral("[]");
  }
  void aFailedRefreshKeepsTheCachedCards() {
    QFETCH(int, status);
    QFETCH(QString, body);
    Fixture f;
    f.cacheServiceCards();
    f.fail("GET", "/reviews/all", status, body.toStdString());
    auto vm = f.started();
    QVERIFY(spinUntil([&] { return vm->cardsError().has_value(); }));
    QCOMPARE(*vm->cardsError(), QStringLiteral("Could not refresh practice items."));
    QCOMPARE(vm->_getTotalReviews(), 12);
    // The failure is handled as the section's message and must not be counted as a failed event
    // too.
    QCOMPARE(vm->failedEventCount(), 0);
    QVERIFY(!vm->isCardsLoading());
  }

  void signedOutShowsNoCardsAndNoCardError() {
    // Without a user there is neither a cache to show nor anything to refresh, and the missing
    // cards must not be reported as an error.
    Fixture f(/*signedIn=*/false);
    auto vm = f.started();
    QVERIFY(spinUntil([&] { return settled(*vm); }));
    QCOMPARE(vm->_getTotalReviews(), 0);
    QVERIFY(!vm->cardsError());
    QCOMPARE(f.count("GET", "/reviews/all"), 0);
    QCOMPARE(f.count("POST", "/reviews/.*"), 0);
  }

  void theServiceStoppedAndStartedAgain() {
    Fixture f;
    f.cacheServiceCards();
    // The port is kept so that the service can come back at the address the client already uses.
    const int port = f.env->service().port();
    f.env->service().stop();
    auto vm = f.started();
    // Waits for the three errors as well as the flags, because cached cards can lower their flag
    // before the refresh has failed.
    QVERIFY(spinUntil([&] { return settled(*vm) && vm->cardsError() && vm->decksError() && vm->insightsError(); }));
    QCOMPARE(vm->_getTotalReviews(), 12);
    QCOMPARE(*vm->decksError(), QStringLiteral("Could not load decks."));
    QCOMPARE(*vm->insightsError(), QStringLiteral("Could not load review insights."));

    QCOMPARE(f.env->service().start(port), port);
    // One dashboard refresh must clear the errors of all three sections, not only load their data.
    QVERIFY(awaitTask(vm->_refreshDashboard()).ok());
    QVERIFY(!vm->cardsError() && !vm->decksError() && !vm->insightsError());
    QCOMPARE(vm->decks().size(), 4);
  }

  void decks_data() {
    QTest::addColumn<QString>("fault");
    QTest::newRow("one deck failing") << QStringLiteral("one-deck");
    QTest::newRow("a deck holding a malformed card") << QStringLiteral("malformed");
    QTest::newRow("selected deck gone") << QStringLiteral("deselect");
  }
  void decks() {
    QFETCH(QString, fault);
    Fixture f;
    auto vm = f.started();
    QVERIFY(spinUntil([&] { return settled(*vm); }));
    const QList<DeckDetail> before = vm->decks();
    QCOMPARE(before.size(), 4);
    const std::string second = before[1].id.toStdString();
    f.env->service().clearRequests();
    if (fault == QLatin1String("deselect")) {
      // An id that is not in the loaded list is dropped by the next load. The second half shows
      // that an id still in the list survives the same load, so loading does not simply clear the
      // selection.
      vm->setSelectedDeckId(QStringLiteral("no-such-deck"));
      QVERIFY(awaitTask(vm->_loadDecks()).ok());
      QVERIFY(!vm->selectedDeckId());
      vm->setSelectedDeckId(before[2].id);
      QVERIFY(awaitTask(vm->_loadDecks()).ok());
      QCOMPARE(vm->selectedDeckId(), std::optional<QString>(before[2].id));
      return;
    }
    if (fault == QLatin1String("one-deck"))
      f.fail("GET", "/decks/" + second);
    else
      f.fail("GET", "/decks/" + second, 200, R"({"id":")" + second + R"(","cards":[{"is_due":"yes"}]})");
    // The load itself finishes normally although one deck failed. The failure appears as the
    // message, and the deck keeps its place in the list as it was known before.
    QVERIFY(awaitTask(vm->_loadDecks()).ok());
    QCOMPARE(*vm->decksError(), QStringLiteral("Could not load decks."));
    QCOMPARE(vm->decks().size(), 4);
    QCOMPARE(vm->decks()[1].id, before[1].id);
    // Every deck was asked for, the failing one included.
    QCOMPARE(f.count("GET", "/decks/[^/]+"), 4);
    QVERIFY(!vm->isDecksLoading());
  }

  void theNewestLoadOfASectionDecides() {
    Fixture f;
    auto vm = f.started();
    QVERIFY(spinUntil([&] { return settled(*vm); }));

    // History page 2 answers after page 3 was asked for: page 3 stays.
    const auto page2 = f.hold("GET", "/reviews/history");
    // launch starts the load without waiting for it. Page 2 takes the single hold, so the request
    // for page 3 is answered at once.
    vm->launch(vm->_loadInsights(2), QStringLiteral("page 2"));
    QVERIFY(spinUntil([&] { return page2->held() == 1; }));
    QVERIFY(awaitTask(vm->_loadInsights(3)).ok());
    QCOMPARE(vm->historyPage()->page, 3);
    // Created just before the gate opens, so it counts only the late answer. Without waiting for
    // that answer, the check for page 3 would pass before page 2 had a chance to overwrite it.
    const ClientAnswers lateHistory;
    page2->open();
    QVERIFY(spinUntil([&] { return lateHistory.to(QStringLiteral("GET"), QStringLiteral("/reviews/history")) == 1; }));
    QCOMPARE(vm->historyPage()->page, 3);
    QVERIFY(!vm->isInsightsLoading());

    // An older card refresh that fails late does not overwrite a newer success.
    const auto older = f.hold("GET", "/reviews/all", 500);
    vm->launch(vm->_loadAllReviews(), QStringLiteral("older"));
    QVERIFY(spinUntil([&] { return older->held() == 1; }));
    QVERIFY(awaitTask(vm->_loadAllReviews()).ok());
    const ClientAnswers lateCards;
    older->open();
    QVERIFY(spinUntil([&] { return lateCards.to(QStringLiteral("GET"), QStringLiteral("/reviews/all")) == 1; }));
    QVERIFY(!vm->cardsError());
  }

  void pendingCount() {
    Fixture f;
    auto vm = f.started();
    QVERIFY(spinUntil([&] { return settled(*vm) && vm->pendingAiCount() == 4; }));
    f.env->service().clearRequests();

    vm->_onAiPendingChanged(5);  // a rise: the badge only
    vm->_onAiPendingChanged(5);  // the same: the badge only
    // That no request was made can be checked only after the client has come to rest; otherwise a
    // reload about to start would be missed.
    QVERIFY(clientSettled());
    QCOMPARE(f.count("GET", "/reviews/all"), 0);
    QCOMPARE(vm->pendingAiCount(), 5);

    vm->_onAiPendingChanged(3);  // a drop: cards and decks reload
    QCOMPARE(vm->pendingAiCount(), 3);
    QVERIFY(spinUntil([&] { return f.count("GET", "/reviews/all") == 1 && f.count("GET", "/decks") == 1; }));

    // A count that is not a number, then a failing count: the badge keeps 3.
    f.fail("GET", "/ai-cards/count", 200, R"({"count":"three"})");
    QVERIFY(awaitTask(vm->_loadPendingAiCards()).ok());
    QCOMPARE(vm->pendingAiCount(), 3);
    // The first fault is removed so that the second answer is the plain failure and not the
    // malformed count again.
    f.env->service().clearFaults();
    f.fail("GET", "/ai-cards/count");
    QVERIFY(awaitTask(vm->_loadPendingAiCards()).ok());
    QCOMPARE(vm->pendingAiCount(), 3);
  }

  void malformedInsightsKeepWhatWasShown_data() {
    QTest::addColumn<std::string>("path");
    QTest::addColumn<std::string>("body");
    QTest::newRow("statistics of the wrong kinds") << std::string("/reviews/stats") << std::string("[1,2]");
    QTest::newRow("history without items") << std::string("/reviews/history") << std::string("{\"page\":1}");
  }
  void malformedInsightsKeepWhatWasShown() {
    QFETCH(std::string, path);
    QFETCH(std::string, body);
    Fixture f;
    auto vm = f.started();
    QVERIFY(spinUntil([&] { return settled(*vm); }));
    // Taken before the fault is set, to compare with after the failed load.
    const int total = vm->stats()->total;
    // Only one of the two insight requests is broken in each row, yet the whole section reports
    // the error and the earlier statistics stay.
    f.fail("GET", path, 200, body);
    QVERIFY(awaitTask(vm->_loadInsights(1)).ok());
    QCOMPARE(vm->insightsError(), std::optional<QString>(QStringLiteral("Could not load review insights.")));
    QCOMPARE(vm->stats()->total, total);
  }

  void aPageClosedDuringTheRefreshStillGetsTheOfflineStateMerged() {
    Fixture f;
    f.cacheServiceCards();
    const QString added = review_fixtures::addServiceCard(f.env->service(), f.userId.toStdString());
    const auto refresh = f.hold("GET", "/reviews/all");
    auto vm = f.started();
    QVERIFY(spinUntil([&] { return refresh->held() == 1; }));
    // Destroys the view model while its refresh is held, so the answer arrives when no page is
    // there to receive it.
    vm.reset();
    refresh->open();
    const ReviewRepository repository;
    // With the view model gone, there is no state left to watch, so the offline cards are read
    // again and again until the added one appears.
    QVERIFY(spinUntil([&] {
      const auto cards = awaitTask(repository.getCachedCards(f.userId)).get();
      return std::any_of(cards.begin(), cards.end(), [&](const ReviewCard& c) { return c.id == added; });
    }));
  }
};

// These tests create no widgets, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestReviewScreenViewModel)
#include "tst_review_screen_view_model.moc"
