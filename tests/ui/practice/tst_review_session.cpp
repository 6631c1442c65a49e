// Review sessions and the deck dialog's logic on the practice page's
// view-model, against the development service, with the dialogs recorded:
// the session card by card (positions, retries, counts, summary, grade
// requests), the grading toast, an early close, a failed store write, the
// box that was recorded, deck opening and starting with the two merge
// rules, the deck dialog's choices and their failures.
#include "core/auth/auth_provider.h"
#include "core/auth/user.h"
#include "core/review/leitner_scheduler.h"
#include "core/review/review_repository.h"
#include "review_state.h"
#include "support/core/await.h"
#include "support/core/client_answers.h"
#include "support/core/memory_key_value_store.h"
#include "support/core/review_fixtures.h"
#include "support/core/test_env.h"
#include "support/ui/fake_session_dialogs.h"
#include "ui/practice/review_screen_view_model.h"

#include <QHash>
#include <QSet>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

using dev::Fault;

// A pattern, not a plain path: "[^/]+" stands for one path segment, the id of the card. It goes
// both to count() and to hold(), which put "/api/v1" in front, so the prefix must stay out of
// here.
const std::string kGradePath = "/reviews/[^/]+/grade";

// The world of one test: a signed-in user, the development service, the cards in the offline
// state, and the view-model wired to recording dialogs. Tests drive the view-model through the
// dialogs and then compare three records: what the dialogs showed, what the service was asked, and
// what the local store holds.
struct Fixture {
  Fixture() {
    ReviewCoordinator::resetForTesting();
    env = TestEnv::signedIn();
    // The service dates its cards from the real clock.
    env->clock().set(QDateTime::currentDateTimeUtc());
    awaitTask(AuthProvider::instance().loadUser());
    userId = QString::fromStdString(env->userId());
    const ReviewRepository repository;
    // Fills the offline state that cached() and card() read. Without it card() would throw for the
    // fronts the tests name.
    awaitTask(repository.refreshCards(userId));
    vm = std::make_unique<ReviewScreenViewModel>(&env->clock());
    // The seams go in before a test can start a session, so that cards, toasts, summaries and deck
    // dialogs land in the recorder.
    vm->setSessionSeams(dialogs.seams());
    QObject::connect(vm.get(), &ReviewScreenViewModel::noticeRequested,
                     [this](const QString& text) { notices << text; });
    // Drops the requests that the set-up itself made. The tests compare exact counts, and the
    // loading of the user and the cards would be in them.
    env->service().clearRequests();
  }
  // The view-model goes first, while the service, the dialogs and the list of notices still stand.
  // The members would otherwise be destroyed in reverse order, and notices, which the connected
  // lambda writes to, would go before the view-model.
  ~Fixture() {
    vm.reset();
    AuthProvider::resetForTesting();
    ReviewCoordinator::resetForTesting();
  }

  QList<ReviewCard> cached() {
    const ReviewRepository repository;
    return awaitTask(repository.getCachedCards(userId)).get();
  }
  // Looks a card up by its front text in the offline state as it is now, so a test that calls it
  // again after a grade sees the new box.
  ReviewCard card(const QString& front) {
    const QList<ReviewCard> cards = cached();
    const auto it =
        std::find_if(cards.begin(), cards.end(), [&](const ReviewCard& c) { return c.frontText == front; });
    // A thrown error names the missing card. QVERIFY cannot be used here, as it returns without a
    // value and this method must return a card.
    if (it == cards.end()) throw std::logic_error("no card " + front.toStdString());
    return *it;
  }
  // Keeps the order of the names given. That is not the order of the session, which sorts by due
  // time: theGradingToast passes "cosy" second and sees it third.
  QList<ReviewCard> cards(const QStringList& fronts) {
    QList<ReviewCard> out;
    for (const QString& front : fronts) out << card(front);
    return out;
  }
  // Counts the matching requests since the last clearRequests(), which both the constructor and
  // deck() call. The path is a pattern, as in kGradePath.
  int count(const std::string& method, const std::string& path) {
    return static_cast<int>(env->service().requestsTo(method, "/api/v1" + path).size());
  }
  // Makes the service answer the route with the given status and body. The path is a pattern
  // without its "/api/v1" prefix, as for count().
  void fault(const std::string& method, const std::string& path, int status, std::string body,
             int times = -1) {
    Fault f;
    f.method = method;
    f.pathRegex = "/api/v1" + path;
    f.status = status;
    f.body = std::move(body);
    f.times = times;
    env->service().addFault(f);
  }
  // The service's copy of a card: its version, box and due time.
  void setServiceCard(const QString& id, long long version, int box, bool due) {
    // findCard() hands out a pointer to the service's own card, so the lock is held until the last
    // field is written.
    auto guard = env->service().lock();
    dev::Json* card = env->service().module<dev::ReviewState>().findCard(env->userId(), id.toStdString());
    // A failed QVERIFY here leaves the helper alone, not the test that called it; the test is
    // marked as failed but runs on. The due time below is four hours past for a due card and fifty
    // hours ahead for the other.
    QVERIFY(card);
    (*card)["state_version"] = version;
    (*card)["bucket"] = box;
    (*card)["due_at"] = dev::ReviewState::isoFromNow(std::chrono::hours(due ? -4 : 50));
  }
  // Stores a local copy of a card with the given version and box, due now.
  void setCachedCard(const QString& front, long long version, int box) {
    // Starts from the stored card, so that the id and the texts stay and the copy differs in
    // version, box and due time alone.
    ReviewCard copy = card(front);
    copy.stateVersion = version;
    copy.bucket = box;
    // Taken from the test's clock, which the view-model also reads: one hour before its present
    // time.
    copy.dueAt = env->clock().now().addSecs(-3600);
    const ReviewRepository repository;
    QVERIFY(awaitTask(repository.upsertCard(userId, copy)).ok());
  }
  // Finds a deck by name in the list and then fetches it by id. It talks to the service directly
  // and not through the view-model, so no dialog or notice comes of it.
  DeckDetail deck(const QString& name) {
    DeckService service;
    const QList<Deck> decks = awaitTask(service.listDecks()).get();
    for (const Deck& listed : decks) {
      if (listed.name != name) continue;
      DeckDetail found = awaitTask(service.getDeck(listed.id)).get();
      // The lookup must not show in the test's counts. This clears earlier requests as well, so
      // call deck() before the steps whose requests are to be counted.
      env->service().clearRequests();
      return found;
    }
    throw std::logic_error("no deck " + name.toStdString());
  }
  // Starts the session and waits for its first card.
  std::shared_ptr<Outcome<void>> start(QList<ReviewCard> session) {
    // The outcome is shared with the running task, so it outlives a test that returns early. The
    // session goes on after this returns: tests wait for cards with waitForModal() and for the end
    // with finished.
    auto outcome = std::make_shared<Outcome<void>>();
    test_detail::capture<void>(outcome, vm->_showReviewCards(std::move(session)));
    return outcome;
  }
  // Holds the next request of the route until the test opens the gate.
  std::shared_ptr<dev::FaultGate> hold(const std::string& method, const std::string& path) {
    // The gate is shared by the fault and the test. The test sees in held() that the request has
    // arrived and calls open() to let it go on, which fixes the order of two things that would
    // otherwise race.
    auto gate = std::make_shared<dev::FaultGate>();
    Fault f;
    f.method = method;
    f.pathRegex = "/api/v1" + path;
    f.status = 0;
    // One request is held and later ones pass. A test can thus tell a queue waiting behind the
    // first request from requests that are each stopped.
    f.times = 1;
    f.gate = gate;
    env->service().addFault(f);
    return gate;
  }
  // Grades every card shown right until the session has ended; the number of cards.
  int gradeAllRight(const Outcome<void>& session) {
    // Counts the cards graded so far. A modal is new when the dialogs have recorded more modals
    // than that: with two graded, the third is awaited until modals.size() is 3. Comparing the
    // sizes keeps the loop from grading a card twice while its modal is still closing.
    int graded = 0;
    while (
        spinUntil([&] { return session.finished || (dialogs.isOpen && dialogs.modals.size() > graded); })) {
      // The wait also ends when the session does, and then there is no card left to grade. If the
      // wait runs out instead, the loop ends with the session unfinished, so callers check the
      // session's outcome too.
      if (session.finished) break;
      ++graded;
      if (!dialogs.grade(true).ok()) break;
    }
    return graded;
  }
  // Two conditions, because a request is counted when the service gets it, while its event is
  // pending until the client has dealt with the answer. The result must be checked by the caller.
  // With n = 0 it can hold at once, so it does not show that no grade comes later.
  bool gradesSent(int n) {
    return spinUntil([&] { return count("POST", kGradePath) == n && pendingCount() == 0; });
  }
  // Reads the stored state afresh, not the view-model, so it still works after the page is gone or
  // the user signed out: userId was kept by the fixture.
  int pendingCount() {
    return static_cast<int>(KeyValueReviewLocalStore().read(userId).pendingEvents.size());
  }

  // Declared first and so destroyed last: the other members work on the service and the clock it
  // owns.
  std::unique_ptr<TestEnv> env;
  QString userId;
  FakeSessionDialogs dialogs;
  std::unique_ptr<ReviewScreenViewModel> vm;
  QStringList notices;
};

// Pairs of a box and the number of cards that reached it, in the order the summary lists them. The
// named list type lets QCOMPARE compare like with like.
QList<QPair<int, int>> boxes(std::initializer_list<QPair<int, int>> list) {
  return QList<QPair<int, int>>(list);
}

// Agrees to a confirmation at once, so that a deletion can run without a dialog.
QCoro::Task<bool> yes(PracticeConfirm) { co_return true; }

}  // namespace

// Qt Test runs each private slot as a test, and one with a matching _data slot once per row. The
// tests that use the view-model build their own Fixture, so neither offline state nor requests
// pass from one row to the next.
class TestReviewSession : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Three cards, the second answered wrong: it comes back once at the end,
  // and its retry is neither sent, counted nor announced.
  void threeCardsWithTheSecondWrong() {
    Fixture f;
    auto session = f.start(f.cards({"serendipity", "take off", "reluctant"}));
    // Four answers for three cards: the wrong second answer queues "take off" once more behind
    // "reluctant".
    const QList<bool> answers{true, false, true, false};
    for (int i = 0; i < answers.size(); ++i) {
      QVERIFY(f.dialogs.waitForModal(i + 1));
      QVERIFY(f.dialogs.grade(answers[i]).ok());
    }
    QVERIFY(spinUntil([&] { return session->finished; }));
    // The total grows when the retry is added. The first two cards are shown out of 3; after the
    // wrong answer the third is out of 4.
    QCOMPARE(f.dialogs.positions(), (QStringList{"1/3", "2/3", "3/4", "4/4"}));
    const QList<ReviewCardArgs>& shown = f.dialogs.modals;
    QCOMPARE(shown[0].frontText, QStringLiteral("serendipity"));
    QCOMPARE(shown[1].frontText, QStringLiteral("take off"));
    QCOMPARE(shown[2].frontText, QStringLiteral("reluctant"));
    QCOMPARE(shown[3].frontText, QStringLiteral("take off"));
    QVERIFY(shown[3].isRetry && !shown[1].isRetry);
    QCOMPARE(shown[3].box, 2);  // as the session began
    // Four grades but three toasts, as the retry has none.
    QCOMPARE(f.dialogs.toasts.size(), 3);

    QCOMPARE(f.dialogs.summaries.size(), 1);
    const ReviewSummary& summary = f.dialogs.summaries.first();
    QCOMPARE(summary.total, 3);
    QCOMPARE(summary.correct, 2);
    QCOMPARE(summary.incorrect, 1);
    // Two of three is 66.7 percent, rounded to 67. The right answer on the retry does not raise
    // it.
    QCOMPARE(summary.accuracy(), 67);
    // "serendipity" and "reluctant" went from box 1 to box 2, and "take off" fell from box 2 to
    // box 1. The right retry leaves it there.
    QCOMPARE(summary.boxCounts, boxes({{2, 2}, {1, 1}}));
    QVERIFY(f.gradesSent(3));
    // Three grades have been sent by now, but a fourth for the retry could still be on its way.
    // The client is left to settle and the count is taken again.
    QVERIFY(clientSettled());
    QCOMPARE(f.count("POST", kGradePath), 3);
    // The refresh after the session reloads the page's three sections.
    QVERIFY(
        spinUntil([&] { return f.count("GET", "/reviews/stats") == 1 && f.count("GET", "/decks") == 1; }));
  }

  // What the card is given: a manual card, a word card with its sentence
  // and its video and one with neither.
  void theCardsInputs() {
    Fixture f;
    // A word card without a sentence or a video. Due forty hours ago, it comes before the other
    // two cards of the session.
    review_fixtures::addServiceCard(
        f.env->service(), f.env->userId(),
        dev::Json{{"word_ref", "linger"},
                  {"bucket", 3},
                  {"due_at", dev::ReviewState::isoFromNow(-std::chrono::hours(40))}});
    // The card was added to the service after the fixture had filled the offline state, so a
    // second refresh is needed before cards() can find it.
    const ReviewRepository repository;
    QVERIFY(awaitTask(repository.refreshCards(f.userId)).ok());
    auto session = f.start(f.cards({"linger", "serendipity", "How do you say 'thank you' in Persian?"}));
    for (int i = 1; i <= 3; ++i) {
      QVERIFY(f.dialogs.waitForModal(i));
      QVERIFY(f.dialogs.grade(true).ok());
    }
    QVERIFY(spinUntil([&] { return session->finished; }));
    // The languages come from the signed-in user, not from the card, so the same pair is expected
    // on the three modals.
    const User& user = *AuthProvider::instance().user();
    for (const ReviewCardArgs& args : f.dialogs.modals) {
      QCOMPARE(args.studyLanguage, user.studyLanguage);
      QCOMPARE(args.translationLanguage, user.translationLanguage);
    }
    QVERIFY(!f.dialogs.modals[0].video && !f.dialogs.modals[2].video);
    QVERIFY(f.dialogs.modals[1].video);
    QCOMPARE((*f.dialogs.modals[1].video)->value("id", std::string()), std::string("demo0001-video"));
    const ReviewCardArgs& word = f.dialogs.modals[0];  // due first
    QCOMPARE(word.frontText, QStringLiteral("linger"));
    QVERIFY(!word.isManual && !word.sourceSentence);
    QCOMPARE(word.box, 3);
    const ReviewCardArgs& withSentence = f.dialogs.modals[1];
    QCOMPARE(QString::fromStdString((*withSentence.sourceSentence)["text"].get<std::string>()),
             QStringLiteral("It was pure serendipity that we met at the station."));
    QCOMPARE(withSentence.timestamp, std::optional<double>(12.0));
    const ReviewCardArgs& manual = f.dialogs.modals[2];
    QVERIFY(manual.isManual && !manual.sourceSentence);
    QCOMPARE(manual.backText, std::optional<QString>(QStringLiteral("merci / mamnoon")));
  }

  // A retry answered wrong is not queued again, or the session would never end for someone who
  // keeps failing. Two wrong answers to one card give the positions 1/1 and 2/2, and the summary
  // still counts one card and one mistake.
  void aWrongRetryAddsNoFurtherEntry() {
    Fixture f;
    auto session = f.start(f.cards({"serendipity"}));
    QVERIFY(f.dialogs.waitForModal(1));
    QVERIFY(f.dialogs.grade(false).ok());
    QVERIFY(f.dialogs.waitForModal(2));
    QVERIFY(f.dialogs.grade(false).ok());
    QVERIFY(spinUntil([&] { return session->finished; }));
    QCOMPARE(f.dialogs.positions(), (QStringList{"1/1", "2/2"}));
    QCOMPARE(f.dialogs.summaries.first().total, 1);
    QCOMPARE(f.dialogs.summaries.first().incorrect, 1);
  }

  // Neither card is due by the fixture's clock, so the session filters both out and ends by
  // itself. No grade or close is given here; a modal that did open would leave the session
  // waiting.
  void nothingDueShowsNothing() {
    Fixture f;
    auto session = f.start(f.cards({"cosy", "meticulous"}));
    QVERIFY(spinUntil([&] { return session->finished; }));
    QVERIFY(f.dialogs.modals.isEmpty());
    QVERIFY(f.dialogs.summaries.isEmpty());
  }

  // The toast of each grade: the box names the stored card reached.
  void theGradingToast() {
    Fixture f;
    // Everything is due a month on, box 5 included.
    f.env->clock().advanceSecs(40 * 24 * 3600);
    auto session = f.start(f.cards({"take off", "cosy", "wander"}));
    // In due order: take off (box 2), wander (box 3), cosy (box 5), then
    // the retry of wander.
    const QList<bool> answers{true, false, true, true};
    // The third answer goes to "cosy" and the fourth to the retry of "wander", which is asked
    // after the cards not yet seen.
    for (int i = 0; i < answers.size(); ++i) {
      QVERIFY(f.dialogs.waitForModal(i + 1));
      QVERIFY(f.dialogs.grade(answers[i]).ok());
    }
    QVERIFY(spinUntil([&] { return session->finished; }));
    QCOMPARE(f.dialogs.modals[2].frontText, QStringLiteral("cosy"));
    const auto seconds2 = std::chrono::milliseconds(2000);
    // "take off" goes from box 2 to 3, "wander" from 3 back to 1, and "cosy" stays in 5, the last
    // box, which has its own text and kind. The fourth grade, a retry, adds no toast.
    QCOMPARE(f.dialogs.toasts,
             (QList<PracticeToast>{
                 {QStringLiteral("Great! Moved to Level 3 (7 days) 📈"), PracticeToastKind::success, seconds2},
                 {QStringLiteral("Moved back to Level 1 (1 day). Keep practicing! 💪"),
                  PracticeToastKind::warning, seconds2},
                 {QStringLiteral("Mastered! 🎉"), PracticeToastKind::info, seconds2}}));
  }

  // The wording on its own, without a session. The kind travels as an int, so the enum needs no
  // registration as a column type.
  void feedbackRules_data() {
    QTest::addColumn<int>("previous");
    QTest::addColumn<int>("next");
    QTest::addColumn<bool>("correct");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    const int success = static_cast<int>(PracticeToastKind::success);
    const int warning = static_cast<int>(PracticeToastKind::warning);
    const int info = static_cast<int>(PracticeToastKind::info);
    QTest::newRow("box 2 right") << 2 << 3 << true << QStringLiteral("Great! Moved to Level 3 (7 days) 📈")
                                 << success;
    // Reaching box 5 is still a move and gets the success toast. The next row starts in box 5 and
    // stays there, which gives "Mastered!" as information instead.
    QTest::newRow("box 4 right") << 4 << 5 << true << QStringLiteral("Great! Moved to Mastered (30 days) 📈")
                                 << success;
    QTest::newRow("box 5 right") << 5 << 5 << true << QStringLiteral("Mastered! 🎉") << info;
    QTest::newRow("box 3 wrong") << 3 << 1 << false
                                 << QStringLiteral("Moved back to Level 1 (1 day). Keep practicing! 💪")
                                 << warning;
    // A wrong answer in box 1 moves nothing, yet the text is the same as for a card that falls
    // from box 3.
    QTest::newRow("box 1 wrong") << 1 << 1 << false
                                 << QStringLiteral("Moved back to Level 1 (1 day). Keep practicing! 💪")
                                 << warning;
    // Box 6 lies outside the boxes 1 to 5. Its name falls back to "Unknown" and no interval is
    // given.
    QTest::newRow("box 6 wrong") << 6 << 6 << false
                                 << QStringLiteral("Moved back to Unknown. Keep practicing! 💪") << warning;
  }
  void feedbackRules() {
    QFETCH(int, previous);
    QFETCH(int, next);
    QFETCH(bool, correct);
    QFETCH(QString, text);
    QFETCH(int, kind);
    const PracticeToast toast = bucketChangeFeedback(previous, next, correct);
    QCOMPARE(toast.text, text);
    QCOMPARE(static_cast<int>(toast.kind), kind);
    QCOMPARE(toast.duration, std::chrono::milliseconds(2000));
  }

  void summaryFigures_data() {
    QTest::addColumn<int>("correct");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("accuracy");
    // With no cards there is nothing to divide by, and the accuracy is 0.
    QTest::newRow("no cards") << 0 << 0 << 0;
    QTest::newRow("two of three") << 2 << 3 << 67;
    QTest::newRow("one of three") << 1 << 3 << 33;
    // One of eight is 12.5 percent, which tells rounding up from cutting off: the latter would
    // give 12.
    QTest::newRow("a half up") << 1 << 8 << 13;  // 12.5
    QTest::newRow("all") << 4 << 4 << 100;
  }
  void summaryFigures() {
    QFETCH(int, correct);
    QFETCH(int, total);
    QFETCH(int, accuracy);
    ReviewSummary summary;
    summary.correct = correct;
    summary.incorrect = total - correct;
    summary.total = total;
    QCOMPARE(summary.accuracy(), accuracy);
  }

  // The first argument is the box, the second the number of cards. "word" is used for one card
  // alone, and a box without a name, here 0, reads "Unknown" with no interval.
  void progressLines() {
    QCOMPARE(ReviewSummary::progressLine(1, 1), QStringLiteral("1 word → Level 1 (1 day)"));
    QCOMPARE(ReviewSummary::progressLine(1, 2), QStringLiteral("2 words → Level 1 (1 day)"));
    QCOMPARE(ReviewSummary::progressLine(0, 3), QStringLiteral("3 words → Unknown"));
  }

  // Closing the modal ends the session there: no next card, no summary.
  // The grades given stay and are sent, and the page is refreshed only when
  // there is one.
  void anEarlyClose_data() {
    // The number of cards graded before the modal is closed. The row with 0 checks that a session
    // without a grade leaves the page unrefreshed.
    QTest::addColumn<int>("graded");
    QTest::newRow("on card 2 of 5") << 1;
    QTest::newRow("before any grade") << 0;
  }
  void anEarlyClose() {
    QFETCH(int, graded);
    Fixture f;
    auto session = f.start(f.cards({"serendipity", "take off", "reluctant", "wander", "nevertheless"}));
    for (int i = 0; i < graded; ++i) {
      QVERIFY(f.dialogs.waitForModal(i + 1));
      QVERIFY(f.dialogs.grade(true).ok());
    }
    QVERIFY(f.dialogs.waitForModal(graded + 1));
    // Still 5, because the answers given were right and no retry has been added.
    QCOMPARE(f.dialogs.modals.last().total, 5);
    f.dialogs.closeModal();
    QVERIFY(spinUntil([&] { return session->finished; }));
    QVERIFY(session->ok());
    QCOMPARE(f.dialogs.modals.size(), graded + 1);
    QVERIFY(f.dialogs.summaries.isEmpty());
    QVERIFY(f.gradesSent(graded));
    if (graded > 0) {
      QVERIFY(spinUntil(
          [&] { return f.count("GET", "/reviews/all") == 1 && f.count("GET", "/reviews/stats") == 1; }));
    } else {
      // Nothing can be awaited when no request is expected. The client is left to settle first, so
      // that a refresh just under way would be counted.
      QVERIFY(clientSettled());
      QCOMPARE(f.count("GET", "/reviews/all"), 0);
      QCOMPARE(f.count("GET", "/decks"), 0);
    }
  }

  // A grade the store cannot write: the card stays, nothing is counted, and
  // the same card can be graded again.
  void aFailedStoreWrite() {
    Fixture f;
    auto session = f.start(f.cards({"serendipity", "reluctant"}));
    QVERIFY(f.dialogs.waitForModal(1));
    // setInstance() takes the store over, so a plain pointer is kept to switch failWrites later.
    // It is good as long as this store stays installed.
    auto store = std::make_unique<MemoryKeyValueStore>();
    MemoryKeyValueStore* memory = store.get();
    // The same offline state, on a store that cannot write.
    const QString key = KeyValueReviewLocalStore::keyFor(f.userId);
    // The state is copied as it stands, so that the grade finds the same cards as before and fails
    // on the write alone.
    memory->values.insert(key, KeyValueStore::instance().getString(key).value_or(QString()));
    memory->failWrites = true;
    // The store is swapped once the first card is on view, so the session has started on a store
    // that works.
    KeyValueStore::setInstance(std::move(store));
    // ok() says that the grade ran to its end, not that it was recorded. The failure shows in the
    // toast below.
    QVERIFY(f.dialogs.grade(true).ok());
    QCOMPARE(f.dialogs.toasts.size(), 1);
    QCOMPARE(f.dialogs.toasts.first().text,
             QStringLiteral("Failed to grade practice item: Could not persist local review state"));
    QCOMPARE(f.dialogs.toasts.first().kind, PracticeToastKind::info);
    QCOMPARE(f.dialogs.toasts.first().duration, std::chrono::milliseconds(3000));
    // The grade has run to its end: a modal that was to close is closing.
    QVERIFY(f.dialogs.isOpen);
    QCOMPARE(f.dialogs.modals.size(), 1);

    // With writes working again the same modal takes the grade. "reluctant" is then answered wrong
    // and comes back as the third modal.
    memory->failWrites = false;
    QVERIFY(f.dialogs.grade(true).ok());
    QVERIFY(f.dialogs.waitForModal(2));
    QVERIFY(f.dialogs.grade(false).ok());
    QVERIFY(f.dialogs.waitForModal(3));
    QVERIFY(f.dialogs.grade(true).ok());
    QVERIFY(spinUntil([&] { return session->finished; }));
    QCOMPARE(f.dialogs.summaries.first().total, 2);
    QCOMPARE(f.dialogs.summaries.first().correct, 1);
    // The failed attempt left no event behind and the retry sends none, so two requests remain for
    // two cards.
    QVERIFY(spinUntil([&] { return f.count("POST", kGradePath) == 2; }));
  }

  // The session's copy of a card can stand in another box than the stored
  // card that answer() grades: the toast and the summary tell what was
  // recorded.
  void theRecordedBoxDecides() {
    Fixture f;
    ReviewCard stale = f.card("serendipity");  // box 1 in the offline state
    // Counted from the session's copy, a right answer would lead to box 4. The stored card is in
    // box 1, so box 2 is expected in the toast, the summary and the offline state.
    stale.bucket = 3;
    auto session = f.start({stale});
    QVERIFY(f.dialogs.waitForModal(1));
    QVERIFY(f.dialogs.grade(true).ok());
    QVERIFY(spinUntil([&] { return session->finished; }));
    QCOMPARE(f.dialogs.toasts.first().text, QStringLiteral("Great! Moved to Level 2 (3 days) 📈"));
    QCOMPARE(f.dialogs.summaries.first().boxCounts, boxes({{2, 1}}));
    QCOMPARE(f.card("serendipity").bucket, 2);
  }

  // Without a signed-in user a grade does nothing: the card stays.
  void signedOutTheCardStays() {
    Fixture f;
    auto session = f.start(f.cards({"serendipity"}));
    QVERIFY(f.dialogs.waitForModal(1));
    // The user goes away while the card is on view, so the next grade finds nobody to record it
    // for.
    AuthProvider::resetForTesting();
    QVERIFY(f.dialogs.grade(true).ok());
    // The grade has run to its end: a modal that was to close is closing.
    QVERIFY(f.dialogs.isOpen);
    QVERIFY(f.dialogs.toasts.isEmpty());
    QCOMPARE(f.pendingCount(), 0);
    // A grade does not move the session on here, so the close is what ends it. The toasts and
    // pending events are checked again afterwards, in case the end of the session wrote something
    // late.
    f.dialogs.closeModal();
    QVERIFY(spinUntil([&] { return session->finished; }));
    QCOMPARE(f.dialogs.modals.size(), 1);
    QVERIFY(f.dialogs.toasts.isEmpty());
    QCOMPARE(f.pendingCount(), 0);
  }

  // The page closed with a card on view: the grades given are kept and
  // sent; the card left in the overlay grades nothing more.
  void thePageClosedMidSession() {
    Fixture f;
    auto session = f.start(f.cards({"serendipity", "reluctant"}));
    QVERIFY(f.dialogs.waitForModal(1));
    QVERIFY(f.dialogs.grade(true).ok());
    QVERIFY(f.dialogs.waitForModal(2));
    // Destroys the view-model while its session waits on the second card. The session must still
    // come to its end without it, which the wait for finished below checks.
    f.vm.reset();
    QVERIFY(f.dialogs.grade(true).ok());
    f.dialogs.closeModal();
    QVERIFY(spinUntil([&] { return session->finished; }));
    QVERIFY(f.dialogs.summaries.isEmpty());
    // Two grades were given, but the second came after the page had gone. One request and one
    // toast are left.
    QVERIFY(f.gradesSent(1));
    QCOMPARE(f.dialogs.toasts.size(), 1);
  }

  // --- One review at a time.

  // While a deck's queue is on its way (nothing shows yet), a second start
  // of any kind does nothing: one session, each card graded once and one
  // box up.
  void aSecondStartWhileOneIsStarting_data() {
    QTest::addColumn<QString>("second");
    QTest::newRow("the deck again") << QStringLiteral("deck");
    QTest::newRow("Today's cards") << QStringLiteral("cards");
    QTest::newRow("the deck dialog") << QStringLiteral("open");
  }
  void aSecondStartWhileOneIsStarting() {
    QFETCH(QString, second);
    Fixture f;
    const DeckDetail everyday = f.deck("Everyday words");
    // The boxes before the session, by front text, to work out the expected box of each card at
    // the end.
    QHash<QString, int> boxBefore;
    for (const ReviewCard& card : f.cached()) boxBefore.insert(card.frontText, card.bucket);
    auto gate = f.hold("GET", "/decks/[^/]+/queue");
    auto first = std::make_shared<Outcome<void>>();
    test_detail::capture<void>(first, f.vm->_startDeck(everyday));
    // The second start must fall between the request and its answer. Waiting until the gate holds
    // the queue request makes sure that the first start has got that far.
    QVERIFY(spinUntil([&] { return gate->held() == 1; }));
    QCoro::Task<void> again = second == QLatin1String("deck")    ? f.vm->_startDeck(everyday)
                              : second == QLatin1String("cards") ? f.vm->_showReviewCards(f.cached())
                                                                 : f.vm->_openDeck(everyday);
    // The gate is still closed. A second start that waited for the first or asked for a queue of
    // its own would not end in time, so the short limit turns such a hang into a failure.
    QVERIFY(awaitTask(std::move(again), std::chrono::seconds(5)).ok());
    // No deck was fetched by the second start, which for the row "open" means that _openDeck()
    // turned back before its request.
    QCOMPARE(f.count("GET", "/decks/[^/]+"), 0);
    QVERIFY(f.dialogs.modals.isEmpty());

    gate->open();
    const int graded = f.gradeAllRight(*first);
    QVERIFY(first->ok());
    QVERIFY(graded > 0);
    QCOMPARE(f.dialogs.summaries.size(), 1);
    // The answers were all right, so there are no retries and the cards graded equal the cards
    // counted.
    QCOMPARE(f.dialogs.summaries.first().total, graded);
    QVERIFY(f.dialogs.deckDialogs.isEmpty());
    QCOMPARE(f.count("GET", "/decks/[^/]+/queue"), 1);
    QVERIFY(f.gradesSent(graded));
    // The path holds the card's id. As many different paths as grades means that no card was
    // graded twice.
    QSet<QString> sentFor;
    for (const auto& request : f.env->service().requestsTo("POST", "/api/v1" + kGradePath)) {
      sentFor.insert(QString::fromStdString(request.path));
    }
    QCOMPARE(sentFor.size(), graded);
    for (const ReviewCardArgs& shown : f.dialogs.modals) {
      // One box up and no further than box 5: a card from box 2 ends in 3, and one from box 5
      // stays in 5. A second grade of the same card would show here as two boxes.
      QCOMPARE(f.card(shown.frontText).bucket, std::min(5, boxBefore.value(shown.frontText) + 1));
    }
    QVERIFY(!f.vm->isSessionActive());
  }

  // A deck asked for before a session started, whose answer comes once
  // the session shows its card: the deck dialog does not open over it.
  void theDeckDialogNeverOpensOverASession() {
    Fixture f;
    const DeckDetail everyday = f.deck("Everyday words");
    auto gate = f.hold("GET", "/decks/[^/]+");
    auto opening = std::make_shared<Outcome<void>>();
    test_detail::capture<void>(opening, f.vm->_openDeck(everyday));
    // The opening has passed its first checks and waits for the deck. The session starts after
    // that, so the opening has to look again once the answer is there.
    QVERIFY(spinUntil([&] { return gate->held() == 1; }));
    auto session = f.start(f.cards({"serendipity"}));
    QVERIFY(f.dialogs.waitForModal(1));
    // Opened only after the first card is on view, so that the deck's answer arrives in the middle
    // of the session.
    gate->open();
    QVERIFY(spinUntil([&] { return opening->finished; }));
    QVERIFY(f.dialogs.deckDialogs.isEmpty());
    QVERIFY(f.dialogs.grade(true).ok());
    QVERIFY(spinUntil([&] { return session->finished; }));
    QCOMPARE(f.dialogs.summaries.size(), 1);
  }

  // A second opening, of the same deck or another, while a deck is fetched
  // or its dialog is shown does nothing: one fetch, one dialog. Once that
  // dialog has closed, a deck opens again.
  void oneDeckDialogAtATime_data() {
    // The two moments at which a second opening can come: while the deck is on its way, held by a
    // gate, or while its dialog stands open.
    QTest::addColumn<bool>("whileFetched");
    QTest::addColumn<QString>("second");
    QTest::newRow("the same deck while it is fetched") << true << QStringLiteral("Everyday words");
    QTest::newRow("another deck while it is fetched") << true << QStringLiteral("Travel phrases");
    QTest::newRow("the same deck while its dialog shows") << false << QStringLiteral("Everyday words");
    QTest::newRow("another deck while its dialog shows") << false << QStringLiteral("Travel phrases");
  }
  void oneDeckDialogAtATime() {
    QFETCH(bool, whileFetched);
    QFETCH(QString, second);
    Fixture f;
    const DeckDetail everyday = f.deck("Everyday words");
    const DeckDetail other = f.deck(second);
    // Keeps the first dialog open until closeDeckDialog(). The last opening of the test runs with
    // this off and ends without being closed.
    f.dialogs.holdDeckDialogs = true;
    std::shared_ptr<dev::FaultGate> gate;
    if (whileFetched) gate = f.hold("GET", "/decks/[^/]+");
    auto first = std::make_shared<Outcome<void>>();
    test_detail::capture<void>(first, f.vm->_openDeck(everyday));
    // Without a gate the pointer is empty, and the open dialog is the sign that the first opening
    // has got far enough.
    QVERIFY(spinUntil([&] { return gate ? gate->held() == 1 : f.dialogs.isDeckDialogOpen; }));

    // The first opening is still held up, so the second must return by itself. The limit catches
    // one that queues behind it.
    QVERIFY(awaitTask(f.vm->_openDeck(other), std::chrono::seconds(5)).ok());
    if (gate) gate->open();
    QVERIFY(spinUntil([&] { return f.dialogs.isDeckDialogOpen; }));
    // deck() has cleared its own lookups, so the one fetch counted here belongs to the first
    // opening.
    QCOMPARE(f.count("GET", "/decks/[^/]+"), 1);
    QCOMPARE(f.dialogs.deckDialogs.size(), 1);
    QCOMPARE(f.dialogs.deckDialogs.first().id, everyday.id);

    f.dialogs.closeDeckDialog();
    QVERIFY(spinUntil([&] { return first->finished; }));
    QVERIFY(first->ok());
    f.dialogs.holdDeckDialogs = false;
    // Shows that the guard is released when the dialog closes. For the rows with the same deck
    // this opens that very deck a second time.
    QVERIFY(awaitTask(f.vm->_openDeck(other)).ok());
    QCOMPARE(f.dialogs.deckDialogs.size(), 2);
    QCOMPARE(f.dialogs.deckDialogs.last().id, other.id);
  }

  // A card deleted while a session holds it is neither shown nor graded
  // back into the offline state (its grade would be refused for good).
  void aCardDeletedDuringTheSession_data() {
    QTest::addColumn<bool>("onView");
    QTest::newRow("while on view") << true;
    QTest::newRow("before its turn, by the page") << false;
  }
  void aCardDeletedDuringTheSession() {
    QFETCH(bool, onView);
    Fixture f;
    const ReviewCard manual = f.card(QStringLiteral("How do you say 'thank you' in Persian?"));
    // Due first: serendipity, then the manual card.
    auto session = f.start(f.cards({"serendipity", manual.frontText}));
    QVERIFY(f.dialogs.waitForModal(1));
    const ReviewRepository repository;
    if (onView) {
      QVERIFY(f.dialogs.grade(true).ok());
      QVERIFY(f.dialogs.waitForModal(2));
      QCOMPARE(f.dialogs.modals.last().frontText, manual.frontText);
      // Removed behind the session's back, through the repository. The grade that follows finds no
      // stored card: it gives no toast and is not counted, and the session ends.
      QVERIFY(awaitTask(repository.removeCard(f.userId, manual.id)).ok());
      QVERIFY(f.dialogs.grade(true).ok());
    } else {
      PracticeManagementSeams management;
      // The deletion on the page asks first; the seam answers yes. "serendipity" is on view
      // meanwhile, and the manual card is then skipped without a modal.
      management.confirm = yes;
      f.vm->setManagementSeams(std::move(management));
      QVERIFY(awaitTask(f.vm->_deleteManualCard(manual)).ok());
      QVERIFY(f.dialogs.grade(true).ok());
    }
    QVERIFY(spinUntil([&] { return session->finished; }));
    QCOMPARE(f.dialogs.modals.size(), onView ? 2 : 1);
    QCOMPARE(f.dialogs.summaries.size(), 1);
    // One card in both rows. The deleted card does not count, whether it was shown or not.
    QCOMPARE(f.dialogs.summaries.first().total, 1);
    QCOMPARE(f.dialogs.toasts.size(), 1);
    QVERIFY(f.gradesSent(1));
    const QList<ReviewCard> stored = f.cached();
    QVERIFY(
        std::none_of(stored.begin(), stored.end(), [&](const ReviewCard& c) { return c.id == manual.id; }));
    // A grade for a deleted card would be refused by the service and end up among the failed
    // events.
    QCOMPARE(awaitTask(repository.getFailedEventCount(f.userId)).get(), 0);
  }

  // The page shows the session's result as soon as the session has ended,
  // while its grades are still on their way: "Start review" then offers
  // none of the graded cards again.
  void thePageShowsTheSessionAtOnce() {
    Fixture f;
    f.vm->start();
    // The page's first loading has to be over. Otherwise the cards seen later could come from it
    // and not from the session.
    QVERIFY(spinUntil(
        [&] { return !f.vm->isCardsLoading() && !f.vm->isDecksLoading() && !f.vm->isInsightsLoading(); }));
    const QList<ReviewCard> due = dueReviewCards(f.vm->_allCards(), f.env->clock().now());
    // With one card the queue behind the held grade would be empty, and the check on the pending
    // events would say little.
    QVERIFY(due.size() > 1);
    auto gate = f.hold("POST", kGradePath);
    auto session = f.start(due);
    QCOMPARE(f.gradeAllRight(*session), static_cast<int>(due.size()));
    QVERIFY(session->ok());
    QVERIFY(spinUntil([&] { return dueReviewCards(f.vm->_allCards(), f.env->clock().now()).isEmpty(); },
                      std::chrono::seconds(5)));
    // One request is held, and as many events are pending as cards were graded. The gate stops one
    // request only, so the others have not been sent: grades go out one after another.
    QCOMPARE(gate->held(), 1);
    QCOMPARE(f.pendingCount(), static_cast<int>(due.size()));
    const QList<ReviewCard> shown = f.vm->_allCards();
    for (const ReviewCard& graded : due) {
      const auto it =
          std::find_if(shown.begin(), shown.end(), [&](const ReviewCard& c) { return c.id == graded.id; });
      QVERIFY(it != shown.end());
      // The page already shows the new box of each graded card, although the service has not
      // answered a single grade.
      QCOMPARE(it->bucket, std::min(5, graded.bucket + 1));
    }
    gate->open();
    QVERIFY(f.gradesSent(static_cast<int>(due.size())));
  }

  // --- Opening and starting a deck.

  // Listing and opening keep the service's card on equal versions; a deck
  // review takes the stored one.
  void theTwoMergeRules_data() {
    QTest::addColumn<int>("cachedVersion");
    QTest::addColumn<int>("dialogBox");
    // The higher version wins, so the dialog shows the stored card in box 4. In the row below the
    // versions are equal and the dialog takes the service's box 2.
    QTest::newRow("cached v4, service v3") << 4 << 4;
    QTest::newRow("both v3") << 3 << 2;
  }
  void theTwoMergeRules() {
    QFETCH(int, cachedVersion);
    QFETCH(int, dialogBox);
    Fixture f;
    const QString id = f.card("wander").id;
    // The service holds version 3 in box 2 and the offline state box 4 with the row's version.
    // Different boxes are what lets the test tell which copy was shown.
    f.setServiceCard(id, 3, 2, true);
    f.setCachedCard("wander", cachedVersion, 4);
    const DeckDetail everyday = f.deck("Everyday words");

    QVERIFY(awaitTask(f.vm->_openDeck(everyday)).ok());
    QCOMPARE(f.dialogs.deckDialogs.size(), 1);
    const QList<ReviewCard>& shown = f.dialogs.deckDialogs.first().cards;
    const auto inDialog =
        std::find_if(shown.begin(), shown.end(), [&](const ReviewCard& c) { return c.id == id; });
    QVERIFY(inDialog != shown.end());
    QCOMPARE(inDialog->bucket, dialogBox);

    QVERIFY(awaitTask(f.vm->_loadDecks()).ok());
    const auto listed = std::find_if(f.vm->decks().begin(), f.vm->decks().end(),
                                     [&](const DeckDetail& d) { return d.id == everyday.id; });
    const auto inList = std::find_if(listed->cards.begin(), listed->cards.end(),
                                     [&](const ReviewCard& c) { return c.id == id; });
    QCOMPARE(inList->bucket, dialogBox);

    // One prepared answer for the next deck dialog: review the deck. The two openings that follow
    // share the deck but not the merge rule.
    f.dialogs.choices << DeckDialogChoice{DeckDialogChoice::Kind::review, {}, {}};
    auto opened = std::make_shared<Outcome<void>>();
    test_detail::capture<void>(opened, f.vm->_openDeck(everyday));
    QVERIFY(f.dialogs.waitForModal(1));
    // The modal shows one card at a time: walk to the one wanted.
    while (f.dialogs.modals.last().frontText != QLatin1String("wander")) {
      // The size is read before the grade, because the next modal is awaited as one more than
      // this. The cards passed on the way are really graded.
      const int shownCount = static_cast<int>(f.dialogs.modals.size());
      QVERIFY(f.dialogs.grade(true).ok());
      QVERIFY(f.dialogs.waitForModal(shownCount + 1));
    }
    // Box 4 in both rows. With equal versions the dialog showed box 2, but the review goes by the
    // stored card.
    QCOMPARE(f.dialogs.modals.last().box, 4);
    f.dialogs.closeModal();
    QVERIFY(spinUntil([&] { return opened->finished; }));
  }

  // A card graded on another device since this one stored it: the session
  // grades the newer copy, and the service takes the grade.
  void aNewerQueueCardIsStoredBeforeItIsGraded() {
    Fixture f;
    const QString id = f.card("serendipity").id;
    // Changed after the fixture filled the offline state, so the stored copy is older than the one
    // the queue will bring.
    f.setServiceCard(id, 2, 2, true);
    const DeckDetail everyday = f.deck("Everyday words");
    auto started = std::make_shared<Outcome<void>>();
    test_detail::capture<void>(started, f.vm->_startDeck(everyday));
    QVERIFY(f.dialogs.waitForModal(1));
    while (f.dialogs.modals.last().frontText != QLatin1String("serendipity")) {
      const int shownCount = static_cast<int>(f.dialogs.modals.size());
      QVERIFY(f.dialogs.grade(true).ok());
      QVERIFY(f.dialogs.waitForModal(shownCount + 1));
    }
    QCOMPARE(f.dialogs.modals.last().box, 2);
    // The newer copy was stored before the card was shown. answer() grades the stored card, so the
    // grade would otherwise rest on the old version.
    QCOMPARE(f.card("serendipity").stateVersion, 2);
    const int before = f.count("POST", kGradePath);
    QVERIFY(f.dialogs.grade(true).ok());
    // From box 2 of the newer copy to box 3. The old copy, in box 1, would have given Level 2.
    QCOMPARE(f.dialogs.toasts.last().text, QStringLiteral("Great! Moved to Level 3 (7 days) 📈"));
    QVERIFY(f.dialogs.waitForModal(2));
    f.dialogs.closeModal();
    QVERIFY(spinUntil([&] { return started->finished; }));
    QVERIFY(f.gradesSent(before + 1));
    const ReviewRepository repository;
    QCOMPARE(awaitTask(repository.getFailedEventCount(f.userId)).get(), 0);
    // Looks at the service's own card, under its lock, to see that the grade arrived there and did
    // not just leave the client.
    auto guard = f.env->service().lock();
    const dev::Json* stored =
        f.env->service().module<dev::ReviewState>().findCard(f.env->userId(), id.toStdString());
    QCOMPARE(stored->value("bucket", 0), 3);
  }

  void startingADeckFails_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("notice");
    QTest::newRow("an empty queue") << QStringLiteral("empty")
                                    << QStringLiteral("This deck has no cards due right now.");
    QTest::newRow("a malformed card")
        << QStringLiteral("malformed") << QStringLiteral("Could not start deck review: ");
    QTest::newRow("the queue fails") << QStringLiteral("500")
                                     << QStringLiteral("Could not start deck review: broken");
  }
  void startingADeckFails() {
    QFETCH(QString, fault);
    QFETCH(QString, notice);
    Fixture f;
    const DeckDetail everyday = f.deck("Everyday words");
    const std::string queue = "/decks/[^/]+/queue";
    if (fault == QLatin1String("empty")) f.fault("GET", queue, 200, "[]");
    // is_due is a text where a truth value belongs, so the answer has status 200 and still cannot
    // be read. The notice is compared by its beginning, as the rest is the reader's own message.
    if (fault == QLatin1String("malformed"))
      f.fault("GET", queue, 200, R"([{"id":"rev_x","is_due":"soon"}])");
    if (fault == QLatin1String("500")) f.fault("GET", queue, 500, R"({"detail":"broken"})");
    const QStringList& notices = f.notices;
    // The task ends well even when the start fails: the failure is told by a notice and not passed
    // on to the caller.
    QVERIFY(awaitTask(f.vm->_startDeck(everyday)).ok());
    QCOMPARE(notices.size(), 1);
    // The request count below ends its pattern with "$", so that the deck's queue request is not
    // taken for a reload of the list.
    QVERIFY2(notices.first().startsWith(notice), qPrintable(notices.first()));
    QVERIFY(f.dialogs.modals.isEmpty());
    // Only a queue without due cards reloads the decks (their counts were stale).
    QCOMPARE(f.count("GET", "/decks$") > 0, fault == QLatin1String("empty"));
  }

  void aDeckThatIsGone() {
    Fixture f;
    DeckDetail gone;
    // An id that the service does not know. Its reason, "Deck not found", is put behind the
    // notice's own beginning.
    gone.id = QStringLiteral("deck_gone");
    const QStringList& notices = f.notices;
    QVERIFY(awaitTask(f.vm->_openDeck(gone)).ok());
    QCOMPARE(notices, QStringList{QStringLiteral("Could not open deck: Deck not found")});
    QVERIFY(f.dialogs.deckDialogs.isEmpty());
  }

  // What each choice of the deck dialog leads to.
  void theDeckDialogsChoices_data() {
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("action");
    // The expected call, with CARD and DECK standing for the ids. An empty side of the "@" means
    // that none is passed: a new flashcard has a deck but no card, an edited one a card but no
    // deck, and relabelling takes both.
    QTest::addColumn<QString>("call");
    using K = DeckDialogChoice::Kind;
    QTest::newRow("create") << int(K::createFlashcard) << QString() << QStringLiteral("editor:@DECK");
    QTest::newRow("manage") << int(K::manageCards) << QString() << QStringLiteral("addCards:DECK");
    QTest::newRow("edit") << int(K::cardAction) << QStringLiteral("edit") << QStringLiteral("editor:CARD@");
    QTest::newRow("delete") << int(K::cardAction) << QStringLiteral("delete")
                            << QStringLiteral("delete:CARD");
    QTest::newRow("label") << int(K::cardAction) << QStringLiteral("label")
                           << QStringLiteral("relabel:CARD@DECK");
  }
  void theDeckDialogsChoices() {
    QFETCH(int, kind);
    QFETCH(QString, action);
    QFETCH(QString, call);
    Fixture f;
    const DeckDetail travel = f.deck("Travel phrases");
    const ReviewCard card = travel.cards.last();
    // The card is set for each kind. "create" and "manage" must ignore it, which their expected
    // calls show.
    f.dialogs.choices << DeckDialogChoice{static_cast<DeckDialogChoice::Kind>(kind), action, card};
    QVERIFY(awaitTask(f.vm->_openDeck(travel)).ok());
    // The whole list is compared, so a choice that led to a second call would fail as well.
    QCOMPARE(
        f.dialogs.calls,
        QStringList{
            QString(call).replace(QLatin1String("CARD"), card.id).replace(QLatin1String("DECK"), travel.id)});
  }

  void removingADirectConnection() {
    Fixture f;
    const DeckDetail everyday = f.deck("Everyday words");
    const ReviewCard card = everyday.cards.first();
    // One choice for two dialogs: the first answers with the removal, and the second, opened
    // afterwards, finds no choice left and ends the chain.
    f.dialogs.choices << DeckDialogChoice{DeckDialogChoice::Kind::cardAction, QStringLiteral("remove"), card};
    QVERIFY(awaitTask(f.vm->_openDeck(everyday)).ok());
    QCOMPARE(f.dialogs.deckDialogs.size(), 2);
    const DeckDetail& again = f.dialogs.deckDialogs.last();
    QVERIFY(!again.directReviewIds.contains(card.id));
    QCOMPARE(again.cards.size(), everyday.cards.size() - 1);
    // In order: the removal, the decks reloaded, the deck fetched and opened again.
    std::vector<std::string> asked;
    // deck() cleared the requests, so the list starts with the first opening. Requests for other
    // routes, which may come in between, are left out.
    for (const auto& request : f.env->service().requests()) {
      if (request.path.find("/decks") != std::string::npos)
        asked.push_back(request.method + " " + request.path);
    }
    const std::string deckPath = "/api/v1/decks/" + everyday.id.toStdString();
    // The position of the first match, or the length of the list when there is none.
    const auto at = [&](const std::string& what) {
      return std::find(asked.begin(), asked.end(), what) - asked.begin();
    };
    const auto removal = at("DELETE " + deckPath + "/reviews/" + card.id.toStdString());
    const auto list = at("GET /api/v1/decks");
    // A missing removal would stand at the length of the list and so could not come before
    // anything. With the next check, this shows that both requests were made, and in this order.
    QVERIFY(removal < list);
    QVERIFY(list < static_cast<long>(asked.size()));
    // The deck was fetched twice, before the removal and after the reload. The last request must
    // be that second fetch, which brings the dialog its shorter list.
    QCOMPARE(asked.back(), "GET " + deckPath);
    QVERIFY(f.vm->decks().size() == 4);
  }

  void aFailedRemoval() {
    Fixture f;
    const DeckDetail everyday = f.deck("Everyday words");
    // The removal alone is refused, so the deck still opens as usual. The service's "detail"
    // becomes the end of the notice.
    f.fault("DELETE", "/decks/[^/]+/reviews/.*", 500, R"({"detail":"broken"})");
    f.dialogs.choices << DeckDialogChoice{DeckDialogChoice::Kind::cardAction, QStringLiteral("remove"),
                                          everyday.cards.first()};
    const QStringList& notices = f.notices;
    QVERIFY(awaitTask(f.vm->_openDeck(everyday)).ok());
    QCOMPARE(notices, QStringList{QStringLiteral("Could not remove card: broken")});
    // After a failure the chain stops at the first dialog, and the deck is not opened again.
    QCOMPARE(f.dialogs.deckDialogs.size(), 1);
  }
};

// The class with Q_OBJECT stands in a source file and not in a header, so moc's output for it has
// to be included here, below the class.
QTEST_MAIN(TestReviewSession)
#include "tst_review_session.moc"
