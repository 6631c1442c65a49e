// The AI suggestions' model against the development service: the header's
// text, what each change sends and the reload after it, the count callback,
// failures, dismissed dialogs, and results after the view is gone.
#include "ai_card_state.h"
#include "core/base/json.h"
#include "core/net/api_client.h"
#include "support/core/await.h"
#include "support/core/held_answers.h"
#include "support/core/client_answers.h"
#include "support/core/test_env.h"
#include "support/core/wire.h"
#include "ui/practice/suggested_cards_view_model.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Doubles as the prefix that calls() filters on and as the path the faults match. calls() cuts its
// first seven characters, "/api/v1", so the two have to change together.
constexpr const char* kCards = "/api/v1/ai-cards";

// Ends without suspending, so a scripted dialog answers before the model's coroutine has to wait.
// An empty optional stands for a dismissed edit dialog.
QCoro::Task<std::optional<EditedCardTexts>> edited(std::optional<EditedCardTexts> texts) { co_return texts; }
QCoro::Task<bool> answer(bool value) { co_return value; }

// Holds the signed-in environment and a record of what the model reports or asks. The model's
// callbacks capture this object, so a test declares the fixture before the model; the model is
// then destroyed first.
struct Fixture {
  Fixture() : env(TestEnv::signedIn()) {}

  // A model whose first load has ended; the dialogs answer as scripted.
  std::unique_ptr<SuggestedCardsViewModel> open() {
    auto model = std::make_unique<SuggestedCardsViewModel>([this](int count) { counts << count; });
    SuggestedCardsSeams seams;
    // The seams read `holdAnswers`, `editAnswer` and `confirm` when the dialog is asked for, not
    // when they are installed, so a test can change the script after open(). Each seam writes to
    // `asked` before it answers, so a dismissed dialog leaves a trace too.
    seams.editCard = [this](AISuggestedCard card) {
      asked << "edit " + card.frontText;
      return holdAnswers ? held.after(editAnswer) : edited(editAnswer);
    };
    seams.confirmReject = [this](AISuggestedCard card) {
      asked << "reject " + card.frontText;
      return holdAnswers ? held.after(confirm) : answer(confirm);
    };
    seams.confirmAcceptAll = [this](int count) {
      asked << "accept all " + QString::number(count);
      return holdAnswers ? held.after(confirm) : answer(confirm);
    };
    seams.openTokenManager = [this] { asked << QStringLiteral("links"); };
    model->setSeams(std::move(seams));
    // Connected before start(), so that a notice raised by the first load would be recorded as
    // well.
    listen(model.get());
    model->start();
    // Waits for the load to end, whichever way it ends. The tests check the outcome themselves,
    // mostly through `counts`, which holds a single 4 after a good first load.
    spinUntil([&] { return !model->isLoading(); });
    return model;
  }
  // The model is also the context object of the connection, so the connection goes away with the
  // model and needs no disconnecting in the tests that destroy it early.
  void listen(SuggestedCardsViewModel* model) {
    QObject::connect(model, &SuggestedCardsViewModel::noticeRequested, model,
                     [this](const QString& message) { notices << message; });
  }
  // "METHOD path[?query] body" of every call to the suggestions.
  QStringList calls() {
    QStringList out;
    for (const auto& r : env->service().requests()) {
      // rfind with position 0 matches at the start of the path alone, which makes it a prefix
      // test. Requests to other endpoints are left out, so the tests can compare the whole list
      // exactly.
      if (r.path.rfind(kCards, 0) != 0) continue;
      // With the prefix cut, "/api/v1/ai-cards" and the query status=pending become "GET
      // /ai-cards?status=pending". Query and body are appended just when present, so a call
      // without a body ends after its path.
      QString line = QString::fromStdString(r.method + " " + r.path.substr(7));
      if (!r.query.empty()) line += u'?' + queryText(r);
      if (!r.body.empty()) line += u' ' + QString::fromStdString(r.body);
      out << line;
    }
    return out;
  }
  // By default the fault hits one request and is then used up, which lets the next load succeed
  // without any cleanup. An empty `body` is replaced by a JSON error detail, so an empty answer
  // can't be scripted through this helper.
  void fail(const std::string& method, const std::string& path, int status = 500, std::string body = {},
            int times = 1) {
    env->service().addFault(dev::Fault{method, path, status, body.empty() ? R"({"detail":"broken"})" : body,
                                       "application/json", 0, times});
  }

  // Declared first and therefore destroyed last, after the recorded lists and the held answers.
  std::unique_ptr<TestEnv> env;
  QList<int> counts;
  QStringList asked;
  QStringList notices;
  // Empty from the start, so an edit dialog counts as dismissed until a test sets the texts,
  // whereas `confirm` starts as a yes.
  std::optional<EditedCardTexts> editAnswer;
  bool confirm = true;
  // The dialogs answer only when `held` lets them go.
  bool holdAnswers = false;
  HeldAnswers held;
};

// The list request as calls() spells it. Tests put it after the change to show that exactly one
// reload followed.
const QString kList = QStringLiteral("GET /ai-cards?status=pending");

}  // namespace

class TestSuggestedCardsViewModel : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void theHeaderCountsTheSuggestions_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    // Zero has a sentence of its own instead of "0 cards", and one takes the singular, so the
    // three rows cover every branch of the wording they expect.
    QTest::newRow("none") << 0 << "Cards proposed by a connected AI chat.";
    QTest::newRow("one") << 1 << "1 card awaiting your review.";
    QTest::newRow("two") << 2 << "2 cards awaiting your review.";
  }
  void theHeaderCountsTheSuggestions() {
    QFETCH(int, count);
    QFETCH(QString, text);
    QCOMPARE(SuggestedCardsViewModel::headerSubtitle(count), text);
  }

  // Each change sends its body, then the list is fetched again and the
  // count reported; a refused change says so and reloads all the same.
  void eachChangeSendsItsBodyThenReloads_data() {
    // `change` selects the method to run, and `front` and `back` are what the edit dialog returns.
    // In `sent`, {0} to {3} stand for the ids of the loaded cards, which are known only at run
    // time. `left` is the number of suggestions after the reload.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("front");
    QTest::addColumn<QString>("back");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<int>("left");
    QTest::addColumn<bool>("failed");
    QTest::newRow("accept") << "accept" << "" << "" << "POST /ai-cards/{0}/accept {}" << 3 << false;
    // Spaces, tabs and line breaks around both texts are gone from the expected body, while the
    // blanks inside them stay.
    QTest::newRow("edit trimmed") << "edit" << "  break it  " << "\ta new back \n"
                                  << R"(POST /ai-cards/{0}/accept {"front_text":"break it","back_text":"a new back"})"
                                  << 3 << false;
    // Texts equal to the card's own are still sent in full. A plain accept differs from this,
    // since its body is an empty object.
    QTest::newRow("edit unchanged")
        << "edit" << "break the ice" << "to make people feel **more relaxed** when they first meet"
        << R"(POST /ai-cards/{0}/accept {"front_text":"break the ice","back_text":"to make people feel **more relaxed** when they first meet"})"
        << 3 << false;
    // A front of blanks trims to an empty string and is sent all the same. It is the service that
    // refuses it, so the list stays at 4 and a notice appears.
    QTest::newRow("edit emptied") << "edit" << "   " << "back"
                                  << R"(POST /ai-cards/{0}/accept {"front_text":"","back_text":"back"})" << 4 << true;
    QTest::newRow("reject") << "reject" << "" << "" << "POST /ai-cards/{0}/reject" << 3 << false;
    QTest::newRow("accept all") << "all" << "" << ""
                                << R"(POST /ai-cards/accept-all {"ids":["{0}","{1}","{2}","{3}"]})" << 0 << false;
  }
  void eachChangeSendsItsBodyThenReloads() {
    QFETCH(QString, change);
    QFETCH(QString, front);
    QFETCH(QString, back);
    QFETCH(QString, sent);
    QFETCH(int, left);
    QFETCH(bool, failed);
    Fixture f;
    auto model = f.open();
    QCOMPARE(f.counts, QList<int>{4});
    // A copy, because the reload replaces the model's list and the ids are needed afterwards to
    // fill in the placeholders.
    const QList<AISuggestedCard> cards = model->cards();
    f.editAnswer = EditedCardTexts{front, back};
    // Drops the first load's request, so that calls() starts with the change itself.
    f.env->service().clearRequests();
    QCoro::Task<void> task = change == QLatin1String("accept") ? model->_accept(cards[0])
                             : change == QLatin1String("edit") ? model->_editAndAccept(cards[0])
                             : change == QLatin1String("reject") ? model->_reject(cards[0])
                                                                  : model->_acceptAll();
    // Checked before the event loop runs again. A plain accept asks nothing, so it must already be
    // busy here; the other three may instead have got as far as their dialog.
    QVERIFY(model->isBusy() || !f.asked.isEmpty());
    QVERIFY(awaitTask(std::move(task)).ok());
    // Puts the real ids in place of {0}, {1} and so on. Rows that name just {0} are untouched by
    // the later rounds.
    for (int i = 0; i < cards.size(); ++i) sent.replace(QStringLiteral("{%1}").arg(i), cards[i].id);
    QCOMPARE(f.calls(), (QStringList{sent, kList}));
    // The first 4 comes from open(), the second entry from the reload. The refused edit therefore
    // gives 4, 4: a failed change still reports a count, because its reload succeeded.
    QCOMPARE(f.counts, (QList<int>{4, left}));
    QCOMPARE(model->cards().size(), left);
    QVERIFY(!model->isBusy());
    QCOMPARE(f.notices.size(), failed ? 1 : 0);
    if (failed) QVERIFY(f.notices[0].startsWith(QStringLiteral("Action failed: ")));
  }

  // Busy is set before the change leaves and cleared after the reload.
  void busyLastsUntilTheReloadHasEnded() {
    Fixture f;
    auto model = f.open();
    // Added after open(), so this one-shot fault meets the reload that follows the accept and not
    // the first load.
    f.env->service().addFault(dev::Fault{"GET", kCards, 0, "", "application/json", 200, 1});
    auto accepting = model->_accept(model->cards()[0]);
    QVERIFY(model->isBusy());
    // Loading can be seen here while the accept is still running. Busy must hold at this moment as
    // well, otherwise the actions would be free again before the new list is in.
    QVERIFY(spinUntil([&] { return model->isLoading(); }));
    QVERIFY(model->isBusy());
    QVERIFY(awaitTask(std::move(accepting)).ok());
    QVERIFY(!model->isBusy());
    QVERIFY(!model->isLoading());
  }

  // "Refresh", then "Accept all" before the refresh answers: the older
  // list, made before the suggestions were accepted, changes nothing.
  void anOlderLoadAnsweringLateChangesNothing() {
    Fixture f;
    auto model = f.open();
    QCOMPARE(model->cards().size(), 4);
    // Fetches the pending list straight from the service while it still has four cards. The fault
    // below replays this answer later, as a refresh made before the change would have received it.
    auto listed = awaitTask(ApiClient::instance().get(QStringLiteral("/ai-cards"),
                                                      QueryParams{{QStringLiteral("status"), QStringLiteral("pending")}}));
    QVERIFY(listed.ok());
    auto gate = std::make_shared<dev::FaultGate>();
    // Limited to one request, so that the refresh alone is held and the reload made by "Accept
    // all" passes through to the service.
    dev::Fault held{"GET", kCards, 200, listed.get().data.dump(), "application/json", 0, 1};
    held.gate = gate;
    f.env->service().addFault(held);
    auto refresh = std::make_shared<Outcome<void>>();
    test_detail::capture<void>(refresh, model->_loadCards());
    // The refresh has to reach the gate before "Accept all" starts. Otherwise the reload after the
    // change could take the single fault, and the order under test would be reversed.
    QVERIFY(spinUntil([&] { return gate->held() == 1; }));

    QVERIFY(awaitTask(model->_acceptAll()).ok());
    QVERIFY(model->cards().isEmpty());
    // Now the stale answer with four cards arrives, after the newer, empty list has been shown.
    // The model must drop it by age, since its content is perfectly valid.
    gate->open();
    QVERIFY(spinUntil([&] { return refresh->finished; }));
    QVERIFY(model->cards().isEmpty());
    QVERIFY(!model->isLoading() && !model->isBusy());
    // No third entry: the outdated load must not report its 4 to the callback either.
    QCOMPARE(f.counts, (QList<int>{4, 0}));
  }

  void dismissedDialogsSendNothing() {
    Fixture f;
    auto model = f.open();
    f.confirm = false;
    f.editAnswer.reset();
    f.env->service().clearRequests();
    const AISuggestedCard card = model->cards()[0];
    QVERIFY(awaitTask(model->_editAndAccept(card)).ok());
    QVERIFY(awaitTask(model->_reject(card)).ok());
    QVERIFY(awaitTask(model->_acceptAll()).ok());
    // Each dialog was opened once and got the right card or count, so the missing requests come
    // from the answers and not from methods that returned early.
    QCOMPARE(f.asked, (QStringList{"edit break the ice", "reject break the ice", "accept all 4"}));
    QVERIFY(f.calls().isEmpty());
    QCOMPARE(model->cards().size(), 4);
    QVERIFY(!model->isBusy());
    QCOMPARE(f.counts, QList<int>{4});

    // Without suggestions "Accept all" does not even ask.
    {
      // The cards are changed under the service's lock. The inner block ends the lock before the
      // next load asks for the list.
      auto guard = f.env->service().lock();
      f.env->service().module<dev::AiCardState>().cards.clear();
    }
    // The model learns of the empty list through this load; until then it would still offer the
    // four cards it holds.
    QVERIFY(awaitTask(model->_loadCards()).ok());
    f.asked.clear();
    QVERIFY(awaitTask(model->_acceptAll()).ok());
    QVERIFY(f.asked.isEmpty());
    model->_openTokenManager();
    QCOMPARE(f.asked, QStringList{"links"});
  }

  // The callback follows successful loads only; "Retry" after a failure
  // calls it again. The suggestions of the earlier load are kept meanwhile
  // but the error is what shows.
  void failedLoadsShowTheirTextAndSkipTheCallback_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("server error") << "500";
    // An answer with status 200 whose body is an object instead of an array also has to count as a
    // failed load, not as an empty list.
    QTest::newRow("not a list") << "object";
    QTest::newRow("session ended") << "401";
    QTest::newRow("unreachable") << "offline";
  }
  void failedLoadsShowTheirTextAndSkipTheCallback() {
    QFETCH(QString, kind);
    Fixture f;
    auto model = f.open();
    // Remembered so that the "offline" row can restart the service on the same port, where the
    // client will look for it again.
    const int port = f.env->service().port();
    if (kind == QLatin1String("500")) f.fail("GET", kCards);
    if (kind == QLatin1String("object")) f.fail("GET", kCards, 200, R"({"cards":[]})");
    if (kind == QLatin1String("401")) f.fail("GET", kCards, 401, R"({"detail":"Not authenticated"})");
    if (kind == QLatin1String("offline")) f.env->service().stop();
    QVERIFY(awaitTask(model->_loadCards()).ok());
    // value_or turns a missing error text into an empty string, so the check fails with a readable
    // message instead of reading an empty optional.
    QVERIFY2(model->errorText().value_or(QString()).startsWith(QStringLiteral("Could not load AI suggestions: ")),
             qPrintable(model->errorText().value_or(QStringLiteral("none"))));
    // Something must follow the fixed prefix, so each kind of failure has to give a reason.
    QVERIFY(model->errorText()->size() > QStringLiteral("Could not load AI suggestions: ").size());
    QCOMPARE(f.counts, QList<int>{4});
    if (kind == QLatin1String("offline")) f.env->service().start(port);
    // The 401 ended the session, so the retry needs a new sign-in before it can succeed. The 500
    // and the malformed answer need nothing, since their fault is used up.
    if (kind == QLatin1String("401")) f.env->signIn();
    QVERIFY(awaitTask(model->_loadCards()).ok());
    QVERIFY(!model->errorText());
    // One entry from open() and one from the retry; the failed load between them added none.
    QCOMPARE(f.counts, (QList<int>{4, 4}));
  }

  // Elements that are not objects are skipped; a dots-only id is refused
  // before anything is sent and reads as the action's failure.
  void badElementsAndIdsAreHandled() {
    Fixture f;
    auto model = f.open();
    // Five elements, of which 1, "x" and null are dropped, leaving two cards. The front text of
    // 20000 characters must arrive uncut.
    answerOnce(f.env->service(), kCards,
               R"([1, "x", null, {"id":"..","front_text":"dots","back_text":"b"}, {"id":"ok","front_text":")" +
                   std::string(20000, 'w') + R"(","back_text":"b"}])");
    QVERIFY(awaitTask(model->_loadCards()).ok());
    QCOMPARE(model->cards().size(), 2);
    // The element has no source field, so this is the value the model's card falls back to.
    QCOMPARE(model->cards()[0].source, QStringLiteral("mcp"));
    QCOMPARE(model->cards()[1].frontText.size(), 20000);
    f.env->service().clearRequests();
    QVERIFY(awaitTask(model->_accept(model->cards()[0])).ok());
    // The accept itself is absent: the id ".." would change the meaning of the request path. The
    // reload still follows, as after any other failed action.
    QCOMPARE(f.calls(), QStringList{kList});
    QCOMPARE(f.notices.size(), 1);
    QVERIFY2(f.notices[0].startsWith(QStringLiteral("Action failed: ")) && f.notices[0].contains(QStringLiteral("..")),
             qPrintable(f.notices[0]));
  }

  // The view closed at once after the dialog's yes, while the dialog fades
  // out (its answer comes only then): the change is still sent; no reload,
  // count or notice follows it.
  void aConfirmedChangeOutlivesTheViewClosingDuringTheFade_data() {
    // A plain accept has no row, because it opens no dialog that could still be pending when the
    // view closes.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<int>("left");
    QTest::newRow("edit") << "edit"
                          << R"(POST /ai-cards/{0}/accept {"front_text":"break it","back_text":"a new back"})" << 3;
    QTest::newRow("reject") << "reject"
                            << "POST /ai-cards/{0}/reject" << 3;
    QTest::newRow("accept all") << "all" << R"(POST /ai-cards/accept-all {"ids":["{0}","{1}","{2}","{3}"]})" << 0;
  }
  void aConfirmedChangeOutlivesTheViewClosingDuringTheFade() {
    QFETCH(QString, change);
    QFETCH(QString, sent);
    QFETCH(int, left);
    Fixture f;
    auto model = f.open();
    // Copied while the model exists; it is gone by the time the expected ids are filled in.
    const QList<AISuggestedCard> cards = model->cards();
    f.editAnswer = EditedCardTexts{QStringLiteral("break it"), QStringLiteral("a new back")};
    f.holdAnswers = true;
    f.env->service().clearRequests();
    if (change == "edit") model->launch(model->_editAndAccept(cards[0]), QStringLiteral("edit"));
    if (change == "reject") model->launch(model->_reject(cards[0]), QStringLiteral("reject"));
    if (change == "all") model->launch(model->_acceptAll(), QStringLiteral("accept all"));
    // One waiting answer means the coroutine is suspended in its dialog. Destroying the model
    // earlier would test a different moment.
    QTRY_COMPARE(f.held.waiting, 1);
    model.reset();
    // The answer reaches a coroutine whose model no longer exists, so whatever it needs to send
    // the change must not be read from the model.
    f.held.release();

    for (int i = 0; i < cards.size(); ++i) sent.replace(QStringLiteral("{%1}").arg(i), cards[i].id);
    QTRY_COMPARE(f.calls(), QStringList{sent});
    // The change is recorded before it is stored; a reload, a count or a
    // notice would come only with its answer.
    QVERIFY(clientSettled());
    // Asks the service directly, since there is no model left to ask. This request is the test's
    // own and is the reason the next check finds one list call after the change.
    QCOMPARE(awaitTask(AICardService().listCards()).get().size(), left);
    QCOMPARE(f.calls(), (QStringList{sent, kList}));
    QCOMPARE(f.counts, QList<int>{4});
    QVERIFY(f.notices.isEmpty());
  }

  // A refresh lands while "Accept all 4 cards?" is open and brings a fifth
  // suggestion the connected chat proposed meanwhile: the yes accepts the
  // four counted, and the fifth stays pending, to be read and rejected.
  void acceptAllAcceptsWhatItCounted() {
    Fixture f;
    auto model = f.open();
    const QList<AISuggestedCard> counted = model->cards();
    QCOMPARE(counted.size(), 4);
    f.holdAnswers = true;
    model->launch(model->_acceptAll(), QStringLiteral("accept all"));
    // The dialog is open and has been told 4. Whatever the list becomes from here on must not
    // alter what the yes accepts.
    QTRY_COMPARE(f.held.waiting, 1);
    QCOMPARE(f.asked, QStringList{"accept all 4"});
    {
      auto guard = f.env->service().lock();
      auto& cards = f.env->service().module<dev::AiCardState>().cards;
      // A copy of an existing card with a new id and front text, stored under the same user, so
      // that it appears in the signed-in user's pending list.
      dev::Json proposed = cards.front().json;
      proposed["id"] = "ai-card-late";
      proposed["front_text"] = "a late proposal";
      cards.push_back({cards.front().userId, proposed});
    }
    QVERIFY(awaitTask(model->_loadCards()).ok());
    QCOMPARE(model->cards().size(), 5);
    // Forgets the refresh made while the dialog was open, leaving the accept and its reload as the
    // two calls to expect.
    f.env->service().clearRequests();
    f.held.release();
    // Both conditions are needed: the model might not be busy yet just after the release, and the
    // second call is recorded before its answer has been handled.
    QTRY_VERIFY(!model->isBusy() && f.calls().size() == 2);

    QString ids;
    // Builds the quoted ids in list order: a and b would give "a","b". The late card's id is not
    // among them, which is the point of the comparison below.
    for (const AISuggestedCard& card : counted) ids += (ids.isEmpty() ? "\"" : ",\"") + card.id + '"';
    QCOMPARE(f.calls(), (QStringList{R"(POST /ai-cards/accept-all {"ids":[)" + ids + "]}", kList}));
    QCOMPARE(model->cards().size(), 1);
    QCOMPARE(model->cards()[0].id, QStringLiteral("ai-card-late"));
  }

  // After the view is gone an answer neither reloads nor reports a count.
  void resultsAfterTheViewIsGoneChangeNothing() {
    Fixture f;
    auto model = f.open();
    // The pattern accepts any card id, so the test need not know which one is sent.
    dev::Fault accept{"POST", "/api/v1/ai-cards/.*/accept", 0, "", "application/json", 0, 1};
    accept.gate = std::make_shared<dev::FaultGate>();
    f.env->service().addFault(accept);
    f.env->service().clearRequests();
    model->launch(model->_accept(model->cards()[0]), QStringLiteral("accept"));
    // The request has left and is held at the service when the model is destroyed, unlike the test
    // above, where it had not yet been sent.
    QVERIFY(spinUntil([&] { return accept.gate->held() == 1; }));
    model.reset();
    // Created before the gate opens, so that the answer to the accept cannot slip past before
    // anything is counting.
    const ClientAnswers answers;
    accept.gate->open();
    QVERIFY(spinUntil([&] { return answers.to(QStringLiteral("POST"), QStringLiteral("/accept")) == 1; }));
    // A reload would have gone out before this.
    QVERIFY(clientSettled());
    QCOMPARE(f.calls().size(), 1);
    QCOMPARE(f.counts, QList<int>{4});
    QVERIFY(f.notices.isEmpty());
  }
};

QTEST_MAIN(TestSuggestedCardsViewModel)
#include "tst_suggested_cards_view_model.moc"
