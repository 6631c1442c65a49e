// The practice page's flashcard changes on its view-model, against the
// development service, with the dialog and the confirmation recorded: a
// card written from a deck shows in it at once, an edit keeps its place and
// its decks, a deletion leaves every list at once, the service's refusals,
// no user, the saving flag, and a page closed while the save runs.
#include "core/auth/auth_provider.h"
#include "core/auth/user.h"
#include "core/decks/deck_service.h"
#include "core/review/review_repository.h"
#include "review_state.h"
#include "support/core/await.h"
#include "support/core/memory_key_value_store.h"
#include "support/core/test_env.h"
#include "ui/practice/review_screen_view_model.h"

#include <QTest>

#include <algorithm>
#include <memory>

namespace {

using practice::ManualFlashcardDraft;

const char* kManualFront = "How do you say 'thank you' in Persian?";

struct DialogCall {
  std::optional<ReviewCard> card;
  QStringList deckIds;
  Json labels;
  std::optional<QString> deckToTick;
};

struct Fixture {
  Fixture() {
    ReviewCoordinator::resetForTesting();
    env = TestEnv::signedIn();
    env->clock().set(QDateTime::currentDateTimeUtc());
    awaitTask(AuthProvider::instance().loadUser());
    userId = QString::fromStdString(env->userId());
    vm = std::make_unique<ReviewScreenViewModel>(&env->clock());
    PracticeManagementSeams seams;
    seams.showManualFlashcardDialog = [this](std::optional<ReviewCard> card, QList<DeckDetail> decks, Json labels,
                                             std::optional<QString> deckToTick)
        -> QCoro::Task<std::optional<ManualFlashcardDraft>> {
      DialogCall call{std::move(card), {}, std::move(labels), std::move(deckToTick)};
      for (const DeckDetail& deck : decks) call.deckIds << deck.id;
      dialogCalls << call;
      co_return draft;
    };
    seams.confirm = [this](PracticeConfirm ask) -> QCoro::Task<bool> {
      confirms << ask;
      co_return confirmAnswer;
    };
    vm->setManagementSeams(std::move(seams));
    QObject::connect(vm.get(), &ReviewScreenViewModel::noticeRequested,
                     [this](const QString& text) { notices << text; });
    QObject::connect(vm.get(), &ReviewScreenViewModel::changed, [this] { savingSeen |= vm && vm->isSaving(); });
    awaitTask(vm->_loadLabels());
    awaitTask(vm->_loadAllReviews());
    awaitTask(vm->_loadDecks());
    env->service().clearRequests();
  }
  ~Fixture() {
    vm.reset();
    AuthProvider::resetForTesting();
    ReviewCoordinator::resetForTesting();
  }

  int count(const std::string& method, const std::string& path) {
    return static_cast<int>(env->service().requestsTo(method, "/api/v1" + path).size());
  }
  dev::Json lastBody(const std::string& method, const std::string& path) {
    const auto requests = env->service().requestsTo(method, "/api/v1" + path);
    return requests.empty() ? dev::Json() : dev::Json::parse(requests.back().body);
  }
  void fault(const std::string& method, const std::string& path, int status, std::string body, int delayMs = 0,
             int times = -1) {
    dev::Fault f;
    f.method = method;
    f.pathRegex = "/api/v1" + path;
    f.status = status;
    f.body = std::move(body);
    f.delayMs = delayMs;
    f.times = times;
    env->service().addFault(f);
  }
  const DeckDetail& deck(const QString& name) const {
    const QList<DeckDetail>& decks = vm->decks();
    const auto it = std::find_if(decks.begin(), decks.end(), [&](const DeckDetail& d) { return d.name == name; });
    if (it == decks.end()) throw std::logic_error("no deck " + name.toStdString());
    return *it;
  }
  ReviewCard card(const QString& front) const {
    const QList<ReviewCard> cards = vm->_allCards();
    const auto it = std::find_if(cards.begin(), cards.end(), [&](const ReviewCard& c) { return c.frontText == front; });
    if (it == cards.end()) throw std::logic_error("no card " + front.toStdString());
    return *it;
  }
  bool cardShown(const QString& id) const {
    const QList<ReviewCard> cards = vm->_allCards();
    return std::any_of(cards.begin(), cards.end(), [&](const ReviewCard& c) { return c.id == id; });
  }
  QList<ReviewCard> cached() {
    const ReviewRepository repository;
    return awaitTask(repository.getCachedCards(userId)).get();
  }
  int serviceCardsWithFront(const std::string& front) {
    auto guard = env->service().lock();
    const auto& cards = env->service().module<dev::ReviewState>().cards(env->userId());
    return static_cast<int>(std::count_if(cards.begin(), cards.end(), [&](const dev::Json& c) {
      return c.value("front_text", std::string()) == front;
    }));
  }

  std::unique_ptr<TestEnv> env;
  QString userId;
  std::unique_ptr<ReviewScreenViewModel> vm;
  std::optional<ManualFlashcardDraft> draft;
  bool confirmAnswer = true;
  QList<DialogCall> dialogCalls;
  QList<PracticeConfirm> confirms;
  QStringList notices;
  bool savingSeen = false;
};

ManualFlashcardDraft newDraft(QStringList deckIds = {}) {
  return {QStringLiteral("What does 'linger' mean?"), QStringLiteral("stay longer\n\nthan needed"), std::nullopt,
          std::move(deckIds)};
}

}  // namespace

class TestPracticeManagement : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Written from a deck's dialog with that deck ticked: in the deck at
  // once, as a direct connection, while the deck reload is still on its way.
  void aNewCardShowsInItsDeckAtOnce() {
    Fixture f;
    const DeckDetail before = f.deck(QStringLiteral("Travel phrases"));
    const DeckDetail untouched = f.deck(QStringLiteral("Everyday words"));
    f.draft = newDraft({before.id});
    f.fault("GET", "/decks", 0, "", 3000);
    QVERIFY(awaitTask(f.vm->_showManualCardEditor(std::nullopt, before)).ok());

    QCOMPARE(f.dialogCalls.size(), 1);
    QVERIFY(!f.dialogCalls[0].card);
    QCOMPARE(f.dialogCalls[0].deckToTick, std::optional<QString>(before.id));
    QCOMPARE(f.dialogCalls[0].deckIds.size(), f.vm->decks().size());
    QVERIFY(f.dialogCalls[0].labels == f.vm->labels());
    QVERIFY(f.lastBody("POST", "/reviews/manual")["deck_ids"] == dev::Json::array({before.id.toStdString()}));

    const ReviewCard created = f.card(QStringLiteral("What does 'linger' mean?"));
    const DeckDetail& after = f.deck(QStringLiteral("Travel phrases"));
    QCOMPARE(after.total, before.total + 1);
    QVERIFY(after.directReviewIds.count(created.id));
    QCOMPARE(after.cards.last().id, created.id);
    // The reload was asked for; the deck above (checked well within its
    // delay) did not wait for it.
    QVERIFY(spinUntil([&] { return f.count("GET", "/decks") == 1; }));
    QCOMPARE(f.deck(QStringLiteral("Everyday words")).cards, untouched.cards);
    QCOMPARE(f.notices, QStringList{"Flashcard created."});
    QVERIFY(f.savingSeen);
    QVERIFY(!f.vm->isSaving());
    // The offline state holds it too, with its text as written.
    const QList<ReviewCard> cached = f.cached();
    const auto it = std::find_if(cached.begin(), cached.end(), [&](const ReviewCard& c) { return c.id == created.id; });
    QVERIFY(it != cached.end());
    QCOMPARE(it->backText, std::optional<QString>(QStringLiteral("stay longer\n\nthan needed")));
  }

  // An edit sends no deck ids and keeps the card's place in its box.
  void anEditKeepsDecksAndPlace() {
    Fixture f;
    const ReviewCard card = f.card(QString::fromLatin1(kManualFront));
    const QList<ReviewCard>& box = f.vm->cardBoxes().box(card.bucket);
    const qsizetype place = std::find(box.begin(), box.end(), card) - box.begin();
    f.draft = ManualFlashcardDraft{QStringLiteral("Thank you, in Persian?"), QStringLiteral("merci"), std::nullopt, {}};
    QVERIFY(awaitTask(f.vm->_showManualCardEditor(card)).ok());

    QCOMPARE(f.dialogCalls[0].card, std::optional<ReviewCard>(card));
    const dev::Json body = f.lastBody("PATCH", "/reviews/" + card.id.toStdString());
    QVERIFY(!body.contains("deck_ids"));
    QVERIFY(body["front_text"] == "Thank you, in Persian?");
    const QList<ReviewCard>& after = f.vm->cardBoxes().box(card.bucket);
    QCOMPARE(after.size(), box.size());
    QCOMPARE(after[place].id, card.id);
    QCOMPARE(after[place].frontText, QStringLiteral("Thank you, in Persian?"));
    QCOMPARE(f.notices, QStringList{"Flashcard updated."});
    QCOMPARE(f.count("POST", "/reviews/manual"), 0);
  }

  // Nothing is sent for a dismissed dialog; without a user the learner is
  // told to sign in; a refusal names the service's detail and leaves the
  // lists as they were.
  void aSaveThatDoesNotHappen_data() {
    QTest::addColumn<bool>("edit");
    QTest::addColumn<bool>("dismissed");
    QTest::addColumn<bool>("signedOut");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("notice");
    QTest::newRow("dismissed") << false << true << false << 0 << QString();
    QTest::newRow("no user") << false << false << true << 0 << "Sign in to save flashcards.";
    QTest::newRow("create refused")
        << false << false << false << 422 << "Could not create flashcard: front_text is blank";
    QTest::newRow("edit of a deleted card")
        << true << false << false << 404 << "Could not update flashcard: Review not found";
  }
  void aSaveThatDoesNotHappen() {
    QFETCH(bool, edit);
    QFETCH(bool, dismissed);
    QFETCH(bool, signedOut);
    QFETCH(int, status);
    QFETCH(QString, notice);
    Fixture f;
    const ReviewCard card = f.card(QString::fromLatin1(kManualFront));
    if (!dismissed) f.draft = newDraft();
    if (signedOut) AuthProvider::resetForTesting();
    if (status == 422) f.fault("POST", "/reviews/manual", 422, R"({"detail":"front_text is blank"})");
    if (status == 404) f.fault("PATCH", "/reviews/.*", 404, R"({"detail":"Review not found"})");
    const QList<ReviewCard> before = f.vm->_allCards();
    const QList<DeckDetail> decksBefore = f.vm->decks();
    QVERIFY(awaitTask(f.vm->_showManualCardEditor(edit ? std::optional<ReviewCard>(card) : std::nullopt)).ok());
    QCOMPARE(f.notices, notice.isEmpty() ? QStringList{} : QStringList{notice});
    QCOMPARE(f.vm->_allCards(), before);
    QCOMPARE(f.vm->decks().size(), decksBefore.size());
    QVERIFY(!f.vm->isSaving());
    QCOMPARE(f.savingSeen, status != 0);
    QCOMPARE(f.count("GET", "/decks"), 0);
  }

  // The offline state refuses the write after the service stored the card:
  // reported as a failure, the learner's retry would store a second card.
  // It is reported as saved, and the cards are reloaded to catch up.
  void aSavedCardIsNeverReportedAsFailed() {
    Fixture f;
    f.draft = newDraft();
    auto store = std::make_unique<MemoryKeyValueStore>();
    MemoryKeyValueStore* memory = store.get();
    memory->failWrites = true;
    KeyValueStore::setInstance(std::move(store));
    QVERIFY(awaitTask(f.vm->_showManualCardEditor()).ok());
    QCOMPARE(f.notices, QStringList{"Flashcard created."});
    QVERIFY(f.cardShown(f.card(QStringLiteral("What does 'linger' mean?")).id));
    QVERIFY(!f.vm->isSaving());
    QVERIFY(spinUntil([&] { return f.count("GET", "/reviews/all") == 1; }));
    memory->failWrites = false;
    QCOMPARE(f.serviceCardsWithFront("What does 'linger' mean?"), 1);
  }

  // The barrier stands while a slow save runs, and falls after it.
  void theSavingFlagDuringASlowSave() {
    Fixture f;
    f.draft = newDraft();
    f.fault("POST", "/reviews/manual", 0, "", 600);
    auto saving = std::make_shared<Outcome<void>>();
    test_detail::capture<void>(saving, f.vm->_showManualCardEditor());
    QVERIFY(spinUntil([&] { return f.vm->isSaving(); }));
    QTest::qWait(200);
    QVERIFY(f.vm->isSaving() && !saving->finished);
    QVERIFY(spinUntil([&] { return saving->finished; }));
    QVERIFY(!f.vm->isSaving());
  }

  // The page closed while the service stores the card: the page is left
  // alone, the service and the offline state keep the card.
  void thePageClosedWhileSaving() {
    Fixture f;
    f.draft = newDraft();
    f.fault("POST", "/reviews/manual", 0, "", 400);
    auto saving = std::make_shared<Outcome<void>>();
    test_detail::capture<void>(saving, f.vm->_showManualCardEditor());
    QVERIFY(spinUntil([&] { return f.count("POST", "/reviews/manual") == 1; }));
    f.vm.reset();
    QVERIFY(spinUntil([&] {
      const QList<ReviewCard> cached = f.cached();
      return std::any_of(cached.begin(), cached.end(),
                         [](const ReviewCard& c) { return c.frontText == QStringLiteral("What does 'linger' mean?"); });
    }));
    QCOMPARE(f.serviceCardsWithFront("What does 'linger' mean?"), 1);
    QVERIFY(f.notices.isEmpty());
  }

  // Only a manual card is deleted, and only on yes; then it leaves every
  // list at once.
  void deletingAManualCard() {
    Fixture f;
    f.vm->_upsertCardInView(f.card(QString::fromLatin1(kManualFront)), {f.deck(QStringLiteral("Travel phrases")).id});
    const ReviewCard manual = f.card(QString::fromLatin1(kManualFront));
    const int travelTotal = f.deck(QStringLiteral("Travel phrases")).total;

    QVERIFY(awaitTask(f.vm->_deleteManualCard(f.card(QStringLiteral("serendipity")))).ok());
    QVERIFY(f.confirms.isEmpty());

    f.confirmAnswer = false;
    QVERIFY(awaitTask(f.vm->_deleteManualCard(manual)).ok());
    QCOMPARE(f.confirms.size(), 1);
    const PracticeConfirm& ask = f.confirms[0];
    QCOMPARE(ask.title, QStringLiteral("Delete flashcard?"));
    QCOMPARE(ask.text, QLatin1Char('"') + QString::fromLatin1(kManualFront) +
                           QStringLiteral("\" and its review progress will be permanently deleted."));
    QCOMPARE(ask.confirmLabel, QStringLiteral("Delete"));
    QCOMPARE(ask.confirmKey, QStringLiteral("confirm-delete-manual-card"));
    QVERIFY(ask.destructive);
    QCOMPARE(f.count("DELETE", "/reviews/.*"), 0);
    QVERIFY(f.cardShown(manual.id));

    f.confirmAnswer = true;
    f.fault("GET", "/decks", 0, "", 3000);
    QVERIFY(awaitTask(f.vm->_deleteManualCard(manual)).ok());
    QCOMPARE(f.count("DELETE", "/reviews/" + manual.id.toStdString()), 1);
    QVERIFY(!f.cardShown(manual.id));
    const QList<ReviewCard> manualLeft = f.vm->manualCards();
    QVERIFY(std::none_of(manualLeft.begin(), manualLeft.end(), [&](const ReviewCard& c) { return c.id == manual.id; }));
    QCOMPARE(f.deck(QStringLiteral("Travel phrases")).total, travelTotal - 1);
    QVERIFY(!f.deck(QStringLiteral("Travel phrases")).directReviewIds.count(manual.id));
    QCOMPARE(f.notices, QStringList{"Flashcard deleted."});
    QVERIFY(!f.vm->isSaving());
    const QList<ReviewCard> cached = f.cached();
    QVERIFY(std::none_of(cached.begin(), cached.end(), [&](const ReviewCard& c) { return c.id == manual.id; }));

    // Deleted again (the service no longer has it): the lists stay.
    f.notices.clear();
    const QList<ReviewCard> before = f.vm->_allCards();
    QVERIFY(awaitTask(f.vm->_deleteManualCard(manual)).ok());
    QCOMPARE(f.notices, QStringList{"Could not delete flashcard: Review not found"});
    QCOMPARE(f.vm->_allCards(), before);
    QVERIFY(!f.vm->isSaving());
  }
};

QTEST_GUILESS_MAIN(TestPracticeManagement)
#include "tst_practice_management.moc"
