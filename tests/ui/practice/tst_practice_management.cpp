// The practice page's deck and flashcard changes on its view-model, against
// the development service, with the dialogs recorded: a card written from a
// deck shows in it at once, an edit keeps its place and its decks, a
// deletion leaves every list at once, the service's refusals, no user, the
// saving flag, a page closed while the save runs; the deck editor, deck
// deletion, the label change and cards added to a deck.
#include "core/auth/auth_provider.h"
#include "core/auth/user.h"
#include "core/decks/deck_service.h"
#include "core/labels/label_service.h"
#include "core/review/review_repository.h"
#include "core/review/review_service.h"
#include "core/review/leitner_scheduler.h"
#include "core/review/review_local_store.h"
#include "deck_state.h"
#include "highlight_state.h"
#include "review_state.h"
#include "support/core/await.h"
#include "support/core/client_answers.h"
#include "support/core/held_answers.h"
#include "support/core/memory_key_value_store.h"
#include "support/core/test_env.h"
#include "ui/practice/deck_editor_model.h"
#include "ui/practice/manual_flashcard_dialog_model.h"
#include "ui/practice/review_screen_view_model.h"
#include "ui/word_lookup/word_panel_state.h"

#include <QCoroTask>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// The seams answer at once. A free coroutine holds the answer, so that no
// coroutine lambda holds a capture.
template <typename T>
QCoro::Task<T> answerNow(T value) {
  co_return value;
}

using practice::ManualFlashcardDraft;

const char* kManualFront = "How do you say 'thank you' in Persian?";

struct DialogCall {
  std::optional<ReviewCard> card;
  QStringList deckIds;
  Json labels;
  std::optional<QString> deckToTick;
};

struct Fixture {
  // `labelsLoaded` false: the page's labels have not arrived.
  explicit Fixture(bool labelsLoaded = true) {
    ReviewCoordinator::resetForTesting();
    env = TestEnv::signedIn();
    env->clock().set(QDateTime::currentDateTimeUtc());
    awaitTask(AuthProvider::instance().loadUser());
    userId = QString::fromStdString(env->userId());
    vm = std::make_unique<ReviewScreenViewModel>(&env->clock());
    PracticeManagementSeams seams;
    seams.showManualFlashcardDialog =
        [this](std::optional<ReviewCard> card, QList<DeckDetail> decks, Json labels,
               std::optional<QString> deckToTick) -> QCoro::Task<std::optional<ManualFlashcardDraft>> {
      DialogCall call{std::move(card), {}, std::move(labels), std::move(deckToTick)};
      for (const DeckDetail& deck : decks) call.deckIds << deck.id;
      dialogCalls << call;
      if (fillIn) draft = fillIn(call);
      return holdAnswers ? held.after(draft) : answerNow(draft);
    };
    seams.confirm = [this](PracticeConfirm ask) -> QCoro::Task<bool> {
      confirms << ask;
      return holdAnswers ? held.after(confirmAnswer) : answerNow(confirmAnswer);
    };
    seams.showDeckEditor = [this](std::optional<DeckDetail> deck,
                                  Json labels) -> QCoro::Task<std::optional<DeckEditorResult>> {
      editorCalls << (deck ? deck->id : QString());
      editorLabels = std::move(labels);
      return holdAnswers ? held.after(deckResult) : answerNow(deckResult);
    };
    seams.choose = [this](PracticeChoice choice) -> QCoro::Task<std::optional<QString>> {
      choices << choice;
      return holdAnswers ? held.after(chosen) : answerNow(chosen);
    };
    seams.chooseCardsToAdd =
        [this](QList<AddCardCandidate> offered) -> QCoro::Task<std::optional<QStringList>> {
      candidates = std::move(offered);
      return holdAnswers ? held.after(cardsToAdd) : answerNow(cardsToAdd);
    };
    vm->setManagementSeams(std::move(seams));
    ReviewSessionSeams session;
    session.showDeckDialog = [this](DeckDetail shown) -> QCoro::Task<std::optional<DeckDialogChoice>> {
      deckDialogs << shown;
      return holdAnswers ? held.after(deckChoice) : answerNow(deckChoice);
    };
    vm->setSessionSeams(std::move(session));
    QObject::connect(vm.get(), &ReviewScreenViewModel::noticeRequested,
                     [this](const QString& text) { notices << text; });
    QObject::connect(vm.get(), &ReviewScreenViewModel::changed,
                     [this] { savingSeen |= vm && vm->isSaving(); });
    if (labelsLoaded) awaitTask(vm->_loadLabels());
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
  void fault(const std::string& method, const std::string& path, int status, std::string body,
             int delayMs = 0, int times = -1) {
    dev::Fault f;
    f.method = method;
    f.pathRegex = "/api/v1" + path;
    f.status = status;
    f.body = std::move(body);
    f.delayMs = delayMs;
    f.times = times;
    env->service().addFault(f);
  }
  // The decks' reload is held until the gate opens: what the page shows
  // meanwhile came from the change itself.
  std::shared_ptr<dev::FaultGate> holdDeckReload() {
    auto gate = std::make_shared<dev::FaultGate>();
    env->service().addFault({.method = "GET", .pathRegex = "/api/v1/decks", .status = 0, .gate = gate});
    return gate;
  }
  const DeckDetail& deck(const QString& name) const {
    const QList<DeckDetail>& decks = vm->decks();
    const auto it =
        std::find_if(decks.begin(), decks.end(), [&](const DeckDetail& d) { return d.name == name; });
    if (it == decks.end()) throw std::logic_error("no deck " + name.toStdString());
    return *it;
  }
  ReviewCard card(const QString& front) const {
    const QList<ReviewCard> cards = vm->_allCards();
    const auto it =
        std::find_if(cards.begin(), cards.end(), [&](const ReviewCard& c) { return c.frontText == front; });
    if (it == cards.end()) throw std::logic_error("no card " + front.toStdString());
    return *it;
  }
  QString labelId(const QString& header) const {
    const Json& labels = vm->labels();
    for (auto it = labels.begin(); it != labels.end(); ++it) {
      if (json::text(it.value()["header"]) == header) return json::toQ(it.key());
    }
    throw std::logic_error("no label " + header.toStdString());
  }
  // The requests after the fixture's loads, as "METHOD path" without the
  // prefix, in the order answered.
  QStringList requestLines() {
    QStringList lines;
    for (const auto& request : env->service().requests()) {
      lines << QString::fromStdString(request.method + " " +
                                      request.path.substr(std::string("/api/v1").size()));
    }
    return lines;
  }
  bool cardShown(const QString& id) const {
    const QList<ReviewCard> cards = vm->_allCards();
    return std::any_of(cards.begin(), cards.end(), [&](const ReviewCard& c) { return c.id == id; });
  }
  QList<ReviewCard> cached() {
    const ReviewRepository repository;
    return awaitTask(repository.getCachedCards(userId)).get();
  }
  bool serviceHasDeck(const std::string& name) {
    auto guard = env->service().lock();
    return env->service().module<dev::DeckState>().findByName(env->userId(), name) != nullptr;
  }
  bool serviceDeckHolds(const std::string& name, const QStringList& reviewIds) {
    auto guard = env->service().lock();
    const auto* deck = env->service().module<dev::DeckState>().findByName(env->userId(), name);
    return deck && std::all_of(reviewIds.begin(), reviewIds.end(), [&](const QString& id) {
             return std::count(deck->directReviewIds.begin(), deck->directReviewIds.end(),
                               id.toStdString()) == 1;
           });
  }
  QStringList cachedFronts() {
    QStringList fronts;
    for (const ReviewCard& card : cached()) fronts << card.frontText;
    return fronts;
  }
  // The grades of the card that the service has applied.
  int serviceGradesOf(const QString& cardId) {
    auto guard = env->service().lock();
    const auto& history = env->service().module<dev::ReviewState>().forUser(env->userId()).history;
    return static_cast<int>(std::count_if(history.begin(), history.end(), [&](const dev::Json& grade) {
      return grade.value("review_id", std::string()) == cardId.toStdString();
    }));
  }
  dev::Json serviceCard(const QString& cardId) {
    auto guard = env->service().lock();
    const dev::Json* card = env->service().module<dev::ReviewState>().findCard(env->userId(), cardId.toStdString());
    return card ? *card : dev::Json();
  }
  dev::Json serviceHighlight(const QString& highlightId) {
    auto guard = env->service().lock();
    const dev::Json* highlight =
        env->service().module<dev::HighlightState>().find(env->userId(), highlightId.toStdString());
    return highlight ? *highlight : dev::Json();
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
  // When set, the flashcard dialog's answer is what the learner sends from
  // the dialog it was given.
  std::function<std::optional<ManualFlashcardDraft>(const DialogCall&)> fillIn;
  bool confirmAnswer = true;
  // The dialogs of the changes answer only when `held` lets them go.
  bool holdAnswers = false;
  HeldAnswers held;
  QList<DialogCall> dialogCalls;
  QList<PracticeConfirm> confirms;
  QStringList notices;
  bool savingSeen = false;
  std::optional<DeckEditorResult> deckResult;
  QStringList editorCalls;
  Json editorLabels;
  std::optional<QString> chosen;
  QList<PracticeChoice> choices;
  std::optional<QStringList> cardsToAdd;
  QList<AddCardCandidate> candidates;
  QList<DeckDetail> deckDialogs;
  std::optional<DeckDialogChoice> deckChoice;  // none: the deck dialog closed without one
};

ManualFlashcardDraft newDraft(QStringList deckIds = {}) {
  return {QStringLiteral("What does 'linger' mean?"), QStringLiteral("stay longer\n\nthan needed"),
          std::nullopt, std::move(deckIds)};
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
    const auto reload = f.holdDeckReload();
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
    // The reload was asked for and is still held: the deck above did not
    // wait for it.
    QVERIFY(spinUntil([&] { return reload->held() == 1; }));
    QCOMPARE(f.deck(QStringLiteral("Everyday words")).cards, untouched.cards);
    QCOMPARE(f.notices, QStringList{"Flashcard created."});
    QVERIFY(f.savingSeen);
    QVERIFY(!f.vm->isSaving());
    // The offline state holds it too, with its text as written.
    const QList<ReviewCard> cached = f.cached();
    const auto it =
        std::find_if(cached.begin(), cached.end(), [&](const ReviewCard& c) { return c.id == created.id; });
    QVERIFY(it != cached.end());
    QCOMPARE(it->backText, std::optional<QString>(QStringLiteral("stay longer\n\nthan needed")));
    reload->open();
  }

  // An edit sends no deck ids and keeps the card's place in its box.
  void anEditKeepsDecksAndPlace() {
    Fixture f;
    const ReviewCard card = f.card(QString::fromLatin1(kManualFront));
    const QList<ReviewCard>& box = f.vm->cardBoxes().box(card.bucket);
    const qsizetype place = std::find(box.begin(), box.end(), card) - box.begin();
    f.draft = ManualFlashcardDraft{
        QStringLiteral("Thank you, in Persian?"), QStringLiteral("merci"), std::nullopt, {}};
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

  // Another device changed the card's answer and label after the page read
  // it; the learner then fixes only the prompt: the answer and the label
  // stay as the other device left them.
  void aCardEditKeepsWhatChangedElsewhere() {
    Fixture f;
    const ReviewCard card = f.card(QString::fromLatin1(kManualFront));
    const QString idiom = f.labelId(QStringLiteral("Idiom"));
    QVERIFY(card.labelId != idiom);
    QVERIFY(awaitTask(ReviewService().updateManualCard(card.id, card.frontText, QStringLiteral("merci beaucoup"),
                                                       idiom))
                .ok());
    f.fillIn = [](const DialogCall& call) {
      ManualFlashcardDialogModel model(call.card, {}, call.labels, std::nullopt);
      model.frontText = QStringLiteral("Thank you, in Persian?");
      return model.submit().draft;
    };
    f.env->service().clearRequests();
    QVERIFY(awaitTask(f.vm->_showManualCardEditor(card)).ok());

    const dev::Json body = f.lastBody("PATCH", "/reviews/" + card.id.toStdString());
    QVERIFY2(body["front_text"] == "Thank you, in Persian?", body.dump().c_str());
    QVERIFY2(body["back_text"] == "merci beaucoup", body.dump().c_str());
    QVERIFY2(body["label_id"] == idiom.toStdString(), body.dump().c_str());
    const ReviewCard shown = f.card(QStringLiteral("Thank you, in Persian?"));
    QCOMPARE(shown.backText, std::optional<QString>(QStringLiteral("merci beaucoup")));
    QCOMPARE(shown.labelId, std::optional<QString>(idiom));
    QCOMPARE(f.notices, QStringList{"Flashcard updated."});
  }

  // The page's labels held back by a slow link while the cards show from
  // the offline state: an edit that only fixes a typo keeps the card's
  // label, as the learner chose no other.
  void anEditBeforeTheLabelsArriveKeepsTheLabel() {
    Fixture f(false);
    const LabelService labelService;
    const Json labels = awaitTask(labelService.getLabels(true)).get();
    QVERIFY(!labels.empty());
    const QString labelId = json::toQ(labels.begin().key());
    const ReviewCard before = f.card(QString::fromLatin1(kManualFront));
    QVERIFY(awaitTask(ReviewService().updateManualCard(before.id, before.frontText,
                                                       before.backText.value_or(""), labelId))
                .ok());
    awaitTask(f.vm->_loadAllReviews());
    const ReviewCard card = f.card(QString::fromLatin1(kManualFront));
    QCOMPARE(card.labelId, std::optional<QString>(labelId));

    auto gate = std::make_shared<dev::FaultGate>();
    f.env->service().addFault({.method = "GET", .pathRegex = "/api/v1/labels.*", .status = 0, .gate = gate});
    f.vm->launch(f.vm->_loadLabels(), QStringLiteral("labels"));
    QVERIFY(spinUntil([&] { return gate->held() == 1; }));
    QVERIFY(f.vm->labels().empty());
    f.fillIn = [](const DialogCall& call) {
      ManualFlashcardDialogModel model(call.card, {}, call.labels, std::nullopt);
      model.frontText = QStringLiteral("How do you say 'thank you' in Persian? (fixed)");
      return model.submit().draft;
    };
    f.env->service().clearRequests();
    QVERIFY(awaitTask(f.vm->_showManualCardEditor(card)).ok());
    gate->open();

    const dev::Json body = f.lastBody("PATCH", "/reviews/" + card.id.toStdString());
    QVERIFY(body["front_text"] == "How do you say 'thank you' in Persian? (fixed)");
    QVERIFY2(body["label_id"] == labelId.toStdString(), body.dump().c_str());
    // The dialog was given the card's own label, under the header the card carries.
    QCOMPARE(f.dialogCalls[0].labels.size(), std::size_t(1));
    const Json& given = f.dialogCalls[0].labels[labelId.toStdString()];
    QCOMPARE(
        given.at("header").is_null() ? std::nullopt : std::optional<QString>(json::text(given.at("header"))),
        card.labelHeader);
    QCOMPARE(f.card(QStringLiteral("How do you say 'thank you' in Persian? (fixed)")).labelId,
             std::optional<QString>(labelId));
    QCOMPARE(f.notices, QStringList{"Flashcard updated."});
  }

  // A grade that the service turned away waits in the offline state while
  // the card's text or label changes on the service: the service answers
  // with its copy, which lacks that grade. The card stays in the box the
  // grade moved it to, not due, on the page and in the offline state, with
  // the new text or label; once the service is back the one grade reaches
  // it, and the page does not offer the card again.
  void aGradeOnItsWayKeepsItsCardsPlace_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("front");
    QTest::newRow("an edit of a card whose grade waits") << "edit" << QString::fromLatin1(kManualFront);
    QTest::newRow("a word saved again whose card's grade waits") << "save again" << "serendipity";
    QTest::newRow("a relabel of a card whose grade waits") << "relabel" << "serendipity";
  }
  void aGradeOnItsWayKeepsItsCardsPlace() {
    QFETCH(QString, change);
    QFETCH(QString, front);
    Fixture f;
    const ReviewCard before = f.card(front);
    const int gradesBefore = f.serviceGradesOf(before.id);
    const QString idiom = f.labelId(QStringLiteral("Idiom"));
    QVERIFY(before.labelId != idiom);
    // The service turns grades away until the change has been made.
    f.fault("POST", "/reviews/[^/]+/grade", 503, R"({"detail":"Service Unavailable"})");
    QVERIFY(awaitTask(f.vm->repository().answer(before, true, 1200, f.userId)).ok());
    QVERIFY(spinUntil([&] { return !ReviewCoordinator::instance().isSyncRunning(f.userId); }));
    const auto stored = [&] {
      const QList<ReviewCard> cards = f.cached();
      const auto it =
          std::find_if(cards.begin(), cards.end(), [&](const ReviewCard& c) { return c.id == before.id; });
      return it == cards.end() ? ReviewCard{} : *it;
    };
    const ReviewCard graded = stored();
    QCOMPARE(graded.bucket, std::min(5, before.bucket + 1));
    f.vm->_setCards(f.cached());

    if (change == "edit") {
      f.draft = ManualFlashcardDraft{before.frontText, QStringLiteral("merci beaucoup"), before.labelId, {}};
      QVERIFY(awaitTask(f.vm->_showManualCardEditor(f.card(front))).ok());
      QCOMPARE(f.notices, QStringList{"Flashcard updated."});
    } else if (change == "save again") {
      const dev::Json highlight = f.serviceHighlight(*before.highlightId);
      QVERIFY(highlight.is_object());
      WordPanelArguments args;
      args.word = QString::fromStdString(highlight.value("highlight_word", std::string()));
      args.subtitleContextId = QString::fromStdString(highlight.value("subtitle_context_id", std::string()));
      args.wordIndex = highlight.value("word_idx", qint64(0));
      WordPanelState panel(std::move(args));
      QVERIFY(awaitTask(panel._saveWord(QStringLiteral("Idiom"), idiom)).ok());
      QVERIFY(panel.isSaved());
      // The practice page opened afterwards: the offline state first, then
      // the service's list.
      QVERIFY(awaitTask(f.vm->_loadAllReviews()).ok());
    } else {
      f.chosen = idiom;
      QVERIFY(awaitTask(f.vm->_relabelCard(f.card(front), f.deck(QStringLiteral("Everyday words")))).ok());
      QVERIFY(f.notices.isEmpty());
    }

    const QDateTime now = f.env->clock().now();
    const auto keptItsPlace = [&](const ReviewCard& card, const char* where) {
      if (card.bucket != graded.bucket || card.isDueAt(now) || card.stateVersion != graded.stateVersion) {
        qWarning("%s: box %d, version %lld, due %d", where, card.bucket, card.stateVersion, card.isDueAt(now));
        return false;
      }
      return change == "edit" ? card.backText == QStringLiteral("merci beaucoup") : card.labelId == idiom;
    };
    QCOMPARE(KeyValueReviewLocalStore().read(f.userId).pendingEvents.size(), qsizetype(1));
    QVERIFY(keptItsPlace(stored(), "offline state"));
    QVERIFY(keptItsPlace(f.card(front), "page"));

    // The sync the change started meets the fault too; the page's next one
    // comes after it.
    QVERIFY(spinUntil([&] { return !ReviewCoordinator::instance().isSyncRunning(f.userId); }));
    f.env->service().clearFaults();
    QVERIFY(awaitTask(f.vm->_loadDecks()).ok());
    QVERIFY(spinUntil([&] { return !ReviewCoordinator::instance().isSyncRunning(f.userId); }));
    QVERIFY(KeyValueReviewLocalStore().read(f.userId).pendingEvents.isEmpty());
    QCOMPARE(f.serviceGradesOf(before.id), gradesBefore + 1);
    QCOMPARE(f.serviceCard(before.id).value("bucket", 0), graded.bucket);
    QCOMPARE(stored().bucket, graded.bucket);
    const ReviewCard shown = f.card(front);
    QCOMPARE(shown.bucket, graded.bucket);
    const QList<ReviewCard> offered = dueReviewCards(f.vm->_allCards(), now);
    QVERIFY(std::none_of(offered.begin(), offered.end(), [&](const ReviewCard& c) { return c.id == before.id; }));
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
    QTest::newRow("create refused") << false << false << false << 422
                                    << "Could not create flashcard: front_text is blank";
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
    QVERIFY(
        awaitTask(f.vm->_showManualCardEditor(edit ? std::optional<ReviewCard>(card) : std::nullopt)).ok());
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

  // The service stored the card and its answer was lost on the way back:
  // the card is looked up, reported as created and shown in its list and
  // the offline state, and not stored a second time.
  void aCardWhoseAnswerWasLostIsShownOnce() {
    Fixture f;
    f.draft = newDraft();
    dev::Fault lost{.method = "POST", .pathRegex = "/api/v1/reviews/manual", .status = 504,
                    .body = R"({"detail":"Gateway Time-out"})", .times = 1};
    lost.afterHandling = true;
    f.env->service().addFault(lost);
    QVERIFY(awaitTask(f.vm->_showManualCardEditor()).ok());
    QCOMPARE(f.notices, QStringList{"Flashcard created."});
    const QString id = f.card(QStringLiteral("What does 'linger' mean?")).id;
    QVERIFY(f.cardShown(id));
    const QList<ReviewCard> cached = f.cached();
    QVERIFY(std::any_of(cached.begin(), cached.end(), [&](const ReviewCard& c) { return c.id == id; }));
    QCOMPARE(f.serviceCardsWithFront("What does 'linger' mean?"), 1);
    QCOMPARE(f.count("POST", "/reviews/manual"), 1);
  }

  // The barrier stands while a slow save runs, and falls after it.
  void theSavingFlagDuringASlowSave() {
    Fixture f;
    f.draft = newDraft();
    dev::Fault held;
    held.method = "POST";
    held.pathRegex = "/api/v1/reviews/manual";
    held.status = 0;
    held.times = 1;
    held.gate = std::make_shared<dev::FaultGate>();
    f.env->service().addFault(held);
    auto saving = std::make_shared<Outcome<void>>();
    test_detail::capture<void>(saving, f.vm->_showManualCardEditor());
    QVERIFY(spinUntil([&] { return held.gate->held() == 1; }));
    QVERIFY(f.vm->isSaving() && !saving->finished);
    held.gate->open();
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
      return std::any_of(cached.begin(), cached.end(), [](const ReviewCard& c) {
        return c.frontText == QStringLiteral("What does 'linger' mean?");
      });
    }));
    QCOMPARE(f.serviceCardsWithFront("What does 'linger' mean?"), 1);
    QVERIFY(f.notices.isEmpty());
  }

  // The page closed at once after the dialog's yes, while the dialog fades
  // out (its answer comes only then): the change the learner confirmed is
  // still sent and kept; no reload and no notice follow it.
  void aConfirmedChangeOutlivesThePageClosingDuringTheFade_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("request");  // method and path pattern
    QTest::newRow("new flashcard") << "new flashcard"
                                   << "POST /reviews/manual";
    QTest::newRow("edited flashcard") << "edited flashcard"
                                      << "PATCH /reviews/.*";
    QTest::newRow("deleted flashcard") << "deleted flashcard"
                                       << "DELETE /reviews/.*";
    QTest::newRow("new deck") << "new deck"
                              << "POST /decks";
    QTest::newRow("edited deck") << "edited deck"
                                 << "PATCH /decks/.*";
    QTest::newRow("deleted deck") << "deleted deck"
                                  << "DELETE /decks/.*";
  }
  void aConfirmedChangeOutlivesThePageClosingDuringTheFade() {
    QFETCH(QString, change);
    QFETCH(QString, request);
    Fixture f;
    f.holdAnswers = true;
    const ReviewCard manual = f.card(QString::fromLatin1(kManualFront));
    const DeckDetail travel = f.deck(QStringLiteral("Travel phrases"));
    f.draft = ManualFlashcardDraft{
        QStringLiteral("Thank you, in Persian?"), QStringLiteral("merci"), std::nullopt, {}};
    f.deckResult = DeckEditorResult{QStringLiteral("Trips"), QString(), {}};
    if (change == "new flashcard") f.vm->launch(f.vm->_showManualCardEditor(), QStringLiteral("create"));
    if (change == "edited flashcard")
      f.vm->launch(f.vm->_showManualCardEditor(manual), QStringLiteral("edit"));
    if (change == "deleted flashcard")
      f.vm->launch(f.vm->_deleteManualCard(manual), QStringLiteral("delete"));
    if (change == "new deck") f.vm->launch(f.vm->_showDeckEditor(), QStringLiteral("create deck"));
    if (change == "edited deck") f.vm->launch(f.vm->_showDeckEditor(travel), QStringLiteral("edit deck"));
    if (change == "deleted deck") f.vm->launch(f.vm->_deleteDeck(travel), QStringLiteral("delete deck"));
    QTRY_COMPARE(f.held.waiting, 1);
    f.vm.reset();
    f.held.release();

    const QStringList sent = request.split(QLatin1Char(' '));
    QTRY_COMPARE(f.count(sent[0].toStdString(), sent[1].toStdString()), 1);
    if (change.endsWith("flashcard")) {
      const bool deleted = change == "deleted flashcard";
      const bool oldFrontStays = change == "new flashcard";
      QTRY_COMPARE(f.serviceCardsWithFront("Thank you, in Persian?"), deleted ? 0 : 1);
      QTRY_COMPARE(f.serviceCardsWithFront(kManualFront), oldFrontStays ? 1 : 0);
      // The offline state follows the service, once the write's last step
      // (after the service's answer) is done.
      QTRY_COMPARE(f.cachedFronts().contains(QStringLiteral("Thank you, in Persian?")), !deleted);
      QTRY_COMPARE(f.cachedFronts().contains(QString::fromLatin1(kManualFront)), oldFrontStays);
    } else {
      QTRY_COMPARE(f.serviceHasDeck("Trips"), change != "deleted deck");
      QTRY_COMPARE(f.serviceHasDeck("Travel phrases"), change == "new deck");
    }
    // The service stores a change before the client has its answer; a reload
    // or a notice would come only with that answer.
    QVERIFY(clientSettled());
    QCOMPARE(f.count("GET", "/decks"), 0);
    // An edit reads the card as the service holds it before it writes.
    QCOMPARE(f.count("GET", "/reviews/all"), change == "edited flashcard" ? 1 : 0);
    QVERIFY(f.notices.isEmpty());
  }

  // Only a manual card is deleted, and only on yes; then it leaves every
  // list at once.
  void deletingAManualCard() {
    Fixture f;
    f.vm->_upsertCardInView(f.card(QString::fromLatin1(kManualFront)),
                            {f.deck(QStringLiteral("Travel phrases")).id});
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
    const auto reload = f.holdDeckReload();
    QVERIFY(awaitTask(f.vm->_deleteManualCard(manual)).ok());
    QCOMPARE(f.count("DELETE", "/reviews/" + manual.id.toStdString()), 1);
    QVERIFY(!f.cardShown(manual.id));
    const QList<ReviewCard> manualLeft = f.vm->manualCards();
    QVERIFY(std::none_of(manualLeft.begin(), manualLeft.end(),
                         [&](const ReviewCard& c) { return c.id == manual.id; }));
    QCOMPARE(f.deck(QStringLiteral("Travel phrases")).total, travelTotal - 1);
    QVERIFY(!f.deck(QStringLiteral("Travel phrases")).directReviewIds.count(manual.id));
    QCOMPARE(f.notices, QStringList{"Flashcard deleted."});
    QVERIFY(!f.vm->isSaving());
    const QList<ReviewCard> cached = f.cached();
    QVERIFY(
        std::none_of(cached.begin(), cached.end(), [&](const ReviewCard& c) { return c.id == manual.id; }));
    // All of the above came without the reload, still held.
    QVERIFY(spinUntil([&] { return reload->held() == 1; }));
    reload->open();

    // Deleted again (the service no longer has it): the lists stay.
    f.notices.clear();
    const QList<ReviewCard> before = f.vm->_allCards();
    QVERIFY(awaitTask(f.vm->_deleteManualCard(manual)).ok());
    QCOMPARE(f.notices, QStringList{"Could not delete flashcard: Review not found"});
    QCOMPARE(f.vm->_allCards(), before);
    QVERIFY(!f.vm->isSaving());
  }

  // The editor's result goes to the service as it stands, then the decks
  // reload; a refusal names the service's detail and the decks stay. A new
  // deck whose answer was lost is looked up among the decks read afresh.
  void theDeckEditor_data() {
    QTest::addColumn<QString>("deckName");  // empty: a new deck
    QTest::addColumn<QString>("resultName");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QStringList>("labelHeaders");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<bool>("answerLost");
    QTest::newRow("new, no labels, no description")
        << QString() << "Verbs" << QString() << QStringList() << QString() << false;
    QTest::newRow("new, labels in the order chosen")
        << QString() << "Phrases"
        << "From the films" << QStringList{"Phrasal verb", "Vocabulary"} << QString() << false;
    QTest::newRow("new, its answer lost")
        << QString() << "Phrases"
        << "From the films" << QStringList{"Phrasal verb"} << QString() << true;
    QTest::newRow("edit") << "Travel phrases"
                          << "Trips" << QString() << QStringList{"Idiom"} << QString() << false;
    QTest::newRow("duplicate name") << QString() << "Everyday words" << QString() << QStringList()
                                    << "Could not save deck: A deck with this name already exists" << false;
  }
  void theDeckEditor() {
    QFETCH(QString, deckName);
    QFETCH(QString, resultName);
    QFETCH(QString, description);
    QFETCH(QStringList, labelHeaders);
    QFETCH(QString, notice);
    QFETCH(bool, answerLost);
    Fixture f;
    if (answerLost) {
      dev::Fault lost{.method = "POST",
                      .pathRegex = "/api/v1/decks",
                      .status = 504,
                      .body = R"({"detail":"Gateway Time-out"})",
                      .times = 1};
      lost.afterHandling = true;
      f.env->service().addFault(lost);
    }
    QStringList labelIds;
    for (const QString& header : labelHeaders) labelIds << f.labelId(header);
    f.deckResult = DeckEditorResult{resultName, description, labelIds};
    const std::optional<DeckDetail> deck =
        deckName.isEmpty() ? std::nullopt : std::optional<DeckDetail>(f.deck(deckName));
    const qsizetype decksBefore = f.vm->decks().size();
    QVERIFY(awaitTask(f.vm->_showDeckEditor(deck)).ok());

    QCOMPARE(f.editorCalls, QStringList{deck ? deck->id : QString()});
    QVERIFY(f.editorLabels == f.vm->labels());
    const dev::Json body =
        deck ? f.lastBody("PATCH", "/decks/" + deck->id.toStdString()) : f.lastBody("POST", "/decks");
    QVERIFY(body["name"] == resultName.toStdString());
    QVERIFY(body["description"] ==
            (description.isEmpty() ? dev::Json() : dev::Json(description.toStdString())));
    dev::Json sentLabels = dev::Json::array();
    for (const QString& id : labelIds) sentLabels.push_back(id.toStdString());
    QVERIFY(body["label_ids"] == sentLabels);
    QCOMPARE(f.notices, notice.isEmpty() ? QStringList{} : QStringList{notice});
    if (!notice.isEmpty()) {
      QCOMPARE(f.vm->decks().size(), decksBefore);
      QCOMPARE(f.count("GET", "/decks"), 0);
      return;
    }
    // The look-up, then the reload.
    QCOMPARE(f.count("GET", "/decks"), answerLost ? 2 : 1);
    QCOMPARE(f.count("POST", "/decks"), deck ? 0 : 1);
    const DeckDetail& saved = f.deck(resultName);
    QCOMPARE(f.vm->decks().size(), decksBefore + (deck ? 0 : 1));
    QSet<QString> savedLabels;
    for (const LabelHint& label : saved.labels) savedLabels << label.id;
    QCOMPARE(savedLabels, QSet<QString>(labelIds.begin(), labelIds.end()));
  }

  // Another device linked a label to the deck and gave it a description
  // after the page read it; the learner renames the deck and ticks one more
  // label: the link and the description made elsewhere stay.
  void aDeckEditKeepsWhatChangedElsewhere() {
    Fixture f;
    const DeckDetail travel = f.deck(QStringLiteral("Travel phrases"));
    const QString vocabulary = f.labelId(QStringLiteral("Vocabulary"));
    const QString idiom = f.labelId(QStringLiteral("Idiom"));
    QStringList linked;
    for (const LabelHint& label : travel.labels) linked << label.id;
    QVERIFY(!linked.contains(vocabulary) && !linked.contains(idiom));
    QVERIFY(awaitTask(DeckService().updateDeck(travel.id, travel.name, QStringLiteral("For the trip"),
                                               linked + QStringList{vocabulary}))
                .ok());
    DeckEditorModel editor(travel, f.vm->labels());
    editor.name = QStringLiteral("Trips");
    editor.toggleLabel(idiom);
    f.deckResult = editor.submit();
    f.env->service().clearRequests();
    QVERIFY(awaitTask(f.vm->_showDeckEditor(travel)).ok());

    const dev::Json body = f.lastBody("PATCH", "/decks/" + travel.id.toStdString());
    QVERIFY2(body["name"] == "Trips", body.dump().c_str());
    QVERIFY2(body["description"] == "For the trip", body.dump().c_str());
    QSet<QString> sent;
    for (const auto& id : body["label_ids"]) sent << QString::fromStdString(id.get<std::string>());
    QSet<QString> expected(linked.begin(), linked.end());
    expected << vocabulary << idiom;
    QCOMPARE(sent, expected);
    QVERIFY(f.notices.isEmpty());
  }

  // Closed without a result: nothing is sent.
  void aDismissedDeckEditorSendsNothing() {
    Fixture f;
    QVERIFY(awaitTask(f.vm->_showDeckEditor(f.deck(QStringLiteral("Travel phrases")))).ok());
    QCOMPARE(f.editorCalls.size(), 1);
    QVERIFY(f.env->service().requests().empty());
    QVERIFY(f.notices.isEmpty());
  }

  // A system deck is never offered for deletion; a no sends nothing; a yes
  // deletes, clears the Today selection when it was this deck, and reloads.
  void deletingADeck() {
    Fixture f;
    const DeckDetail system = f.deck(QStringLiteral("Vocabulary"));
    QVERIFY(system.isSystem);
    QVERIFY(awaitTask(f.vm->_deleteDeck(system)).ok());
    QVERIFY(f.confirms.isEmpty());

    const DeckDetail travel = f.deck(QStringLiteral("Travel phrases"));
    f.vm->setSelectedDeckId(travel.id);
    f.confirmAnswer = false;
    QVERIFY(awaitTask(f.vm->_deleteDeck(travel)).ok());
    QCOMPARE(f.confirms.size(), 1);
    QCOMPARE(
        f.confirms[0],
        (PracticeConfirm{"Delete Travel phrases?",
                         "The deck will be removed. Its cards and review progress will stay in your shared "
                         "practice collection.",
                         "Delete", "confirm-delete-deck", true}));
    QVERIFY(f.env->service().requests().empty());
    QCOMPARE(f.vm->selectedDeckId(), std::optional<QString>(travel.id));

    f.confirmAnswer = true;
    QVERIFY(awaitTask(f.vm->_deleteDeck(travel)).ok());
    QCOMPARE(f.requestLines().first(), "DELETE /decks/" + travel.id);
    QCOMPARE(f.count("GET", "/decks"), 1);
    QVERIFY(!f.vm->selectedDeckId());
    QVERIFY(std::none_of(f.vm->decks().begin(), f.vm->decks().end(),
                         [&](const DeckDetail& d) { return d.id == travel.id; }));
    QVERIFY(f.notices.isEmpty());

    // Another deck selected, this one already gone on the service: the
    // selection stays and the learner is told.
    const DeckDetail everyday = f.deck(QStringLiteral("Everyday words"));
    f.vm->setSelectedDeckId(everyday.id);
    QVERIFY(awaitTask(f.vm->_deleteDeck(travel)).ok());
    QCOMPARE(f.vm->selectedDeckId(), std::optional<QString>(everyday.id));
    QCOMPARE(f.notices.size(), 1);
    QVERIFY(f.notices[0].startsWith("Could not delete deck: "));
  }

  // The choice lists "No label" and every label in the labels' order, the
  // card's own checked; "No label" sends a null label, then the cards and
  // the decks reload together and the deck dialog opens again, fresh.
  void relabellingACard() {
    Fixture f;
    const ReviewCard word = f.card(QStringLiteral("serendipity"));
    QVERIFY(word.highlightId && word.labelId);
    const DeckDetail deck = f.deck(QStringLiteral("Everyday words"));
    f.chosen = QString::fromLatin1(practice_management::kNoReviewLabel);
    QVERIFY(awaitTask(f.vm->_relabelCard(word, deck)).ok());

    QCOMPARE(f.choices.size(), 1);
    const PracticeChoice& choice = f.choices[0];
    QCOMPARE(choice.title, QStringLiteral("Change label for serendipity"));
    QCOMPARE(choice.options[0], (PracticeChoiceOption{"__no_review_label__", "No label", "round/label_off"}));
    QCOMPARE(choice.options.size(), static_cast<qsizetype>(f.vm->labels().size()) + 1);
    const Json& labels = f.vm->labels();
    qsizetype i = 1;
    for (auto it = labels.begin(); it != labels.end(); ++it, ++i) {
      const QString id = json::toQ(it.key());
      QCOMPARE(choice.options[i].value, id);
      QCOMPARE(choice.options[i].icon, id == *word.labelId ? QString("round/check") : QString("round/label"));
    }

    const std::string hid = word.highlightId->toStdString();
    QVERIFY(f.lastBody("PATCH", "/highlights/" + hid) == (dev::Json{{"label_id", nullptr}}));
    const QStringList lines = f.requestLines();
    QCOMPARE(lines.first(), QString::fromStdString("PATCH /highlights/" + hid));
    // Both reloads before the deck is fetched again for its dialog. The deck
    // reload reads every deck too, in any order against the cards' reload:
    // the dialog's read is the last one.
    const qsizetype fetch = lines.lastIndexOf("GET /decks/" + deck.id);
    QVERIFY(fetch > lines.indexOf("GET /reviews/all") && fetch > lines.indexOf("GET /decks"));
    QVERIFY(lines.indexOf("GET /reviews/all") > 0 && lines.indexOf("GET /decks") > 0);
    QCOMPARE(f.deckDialogs.size(), 1);
    QCOMPARE(f.deckDialogs[0].id, deck.id);
    QVERIFY(!f.card(QStringLiteral("serendipity")).labelId);
    QVERIFY(f.notices.isEmpty());
  }

  // Dismissed: the same deck's dialog again and no label change; a card
  // without its highlight: the message and no dialog; a refusal: its text
  // and no dialog.
  void aRelabelThatDoesNotHappen_data() {
    QTest::addColumn<bool>("dismissed");
    QTest::addColumn<bool>("withoutHighlight");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<int>("reopened");
    QTest::newRow("dismissed") << true << false << false << QString() << 1;
    QTest::newRow("no highlight") << false << true << false << "This card is missing its source highlight."
                                  << 0;
    QTest::newRow("refused") << false << false << true << "Could not change card label: Highlight not found"
                             << 0;
  }
  void aRelabelThatDoesNotHappen() {
    QFETCH(bool, dismissed);
    QFETCH(bool, withoutHighlight);
    QFETCH(bool, refused);
    QFETCH(QString, notice);
    QFETCH(int, reopened);
    Fixture f;
    ReviewCard word = f.card(QStringLiteral("serendipity"));
    if (withoutHighlight) word.highlightId.reset();
    if (refused) f.fault("PATCH", "/highlights/.*", 404, R"({"detail":"Highlight not found"})");
    const DeckDetail deck = f.deck(QStringLiteral("Everyday words"));
    if (!dismissed) f.chosen = f.labelId(QStringLiteral("Idiom"));
    QVERIFY(awaitTask(f.vm->_relabelCard(word, deck)).ok());
    QCOMPARE(f.notices, notice.isEmpty() ? QStringList{} : QStringList{notice});
    QCOMPARE(f.deckDialogs.size(), reopened);
    if (reopened) QCOMPARE(f.deckDialogs[0].id, deck.id);
    QCOMPARE(f.count("GET", "/reviews/all"), 0);
    if (!refused) QCOMPARE(f.count("PATCH", "/highlights/.*"), 0);
  }

  // The candidates: every card that is no direct connection, in the page's
  // order, those the deck holds through a label hint marked so.
  void theCardsOfferedToADeck() {
    Fixture f;
    const DeckDetail deck = f.deck(QStringLiteral("Idioms and phrasal verbs"));
    QVERIFY(!deck.cards.isEmpty());
    QVERIFY(awaitTask(f.vm->_addCardsToDeck(deck)).ok());
    QCOMPARE(f.candidates.size(),
             f.vm->_allCards().size() - static_cast<qsizetype>(deck.directReviewIds.size()));
    const ReviewCard phrase = f.card(QStringLiteral("take off"));
    const auto it = std::find_if(f.candidates.begin(), f.candidates.end(),
                                 [&](const AddCardCandidate& c) { return c.id == phrase.id; });
    QVERIFY(it != f.candidates.end());
    QCOMPARE(it->title, QStringLiteral("take off"));
    QCOMPARE(it->subtitle, "Included by label hint · Box " + QString::number(phrase.bucket));
    const ReviewCard manual = f.card(QString::fromLatin1(kManualFront));
    const auto manualRow = std::find_if(f.candidates.begin(), f.candidates.end(),
                                        [&](const AddCardCandidate& c) { return c.id == manual.id; });
    QVERIFY(manualRow != f.candidates.end());
    QCOMPARE(manualRow->subtitle, "Box " + QString::number(manual.bucket));
    // Dismissed: the deck's dialog again, nothing added.
    QCOMPARE(f.deckDialogs.size(), 1);
    QCOMPARE(f.count("POST", "/decks/.*"), 0);

    // Every card directly connected: nothing to offer.
    const QList<AddCardCandidate> none = practice_management::addCardCandidates(f.vm->_allCards(), [&] {
      DeckDetail all = deck;
      for (const ReviewCard& card : f.vm->_allCards()) all.directReviewIds.insert(card.id);
      return all;
    }());
    QVERIFY(none.isEmpty());
  }

  // A row's subtitle: the label hint, the card's label header, its box.
  void candidateSubtitles() {
    auto card = [](const char* id, int box, std::optional<QString> header) {
      ReviewCard c;
      c.id = QString::fromLatin1(id);
      c.frontText = c.id + QStringLiteral(" front");
      c.bucket = box;
      c.labelHeader = std::move(header);
      return c;
    };
    const QList<ReviewCard> cards{card("a", 1, "Idiom"), card("b", 1, std::nullopt), card("c", 2, "Idiom"),
                                  card("d", 3, QString()), card("e", 5, std::nullopt)};
    DeckDetail deck;
    deck.cards = {cards[2], cards[0], cards[4]};
    deck.directReviewIds = {"e"};
    const QList<AddCardCandidate> offered = practice_management::addCardCandidates(cards, deck);
    QCOMPARE(offered, (QList<AddCardCandidate>{{"a", "a front", "Included by label hint · Idiom · Box 1"},
                                               {"b", "b front", "Box 1"},
                                               {"c", "c front", "Included by label hint · Idiom · Box 2"},
                                               {"d", "d front", "Box 3"}}));
  }

  // Yes: every chosen card added at once, the decks reloaded, the deck's
  // dialog again with the fresh deck. One refusal among three: the notice,
  // the decks reloaded (the others stay added), no dialog.
  // The same from the deck dialog's label choice and "Add practice cards":
  // the page closed while the choice fades out, the change is still sent;
  // the deck dialog does not open again.
  void aChoiceMadeJustBeforeThePageClosesIsSent_data() {
    QTest::addColumn<bool>("relabel");
    QTest::newRow("label changed") << true;
    QTest::newRow("cards added") << false;
  }
  void aChoiceMadeJustBeforeThePageClosesIsSent() {
    QFETCH(bool, relabel);
    Fixture f;
    f.holdAnswers = true;
    const ReviewCard word = f.card(QStringLiteral("serendipity"));
    const DeckDetail deck = f.deck(QStringLiteral("Travel phrases"));
    const QStringList ids{word.id, f.card(QStringLiteral("thorough")).id};
    f.chosen = QString::fromLatin1(practice_management::kNoReviewLabel);
    f.cardsToAdd = ids;
    if (relabel) {
      f.vm->launch(f.vm->_relabelCard(word, deck), QStringLiteral("change label"));
    } else {
      f.vm->launch(f.vm->_addCardsToDeck(deck), QStringLiteral("manage cards"));
    }
    QTRY_COMPARE(f.held.waiting, 1);
    f.vm.reset();
    f.held.release();

    if (relabel) {
      const std::string path = "/highlights/" + word.highlightId->toStdString();
      QTRY_COMPARE(f.count("PATCH", path), 1);
      QVERIFY(f.lastBody("PATCH", path) == (dev::Json{{"label_id", nullptr}}));
    } else {
      const std::string base = "/decks/" + deck.id.toStdString() + "/reviews/";
      for (const QString& id : ids) QTRY_COMPARE(f.count("POST", base + id.toStdString()), 1);
      QTRY_VERIFY(f.serviceDeckHolds(deck.name.toStdString(), ids));
    }
    // The service stores a change before the client has its answer; a reload
    // or a notice would come only with that answer.
    QVERIFY(clientSettled());
    QCOMPARE(f.count("GET", "/decks.*"), 0);
    QCOMPARE(f.count("GET", "/reviews/all"), 0);
    QVERIFY(f.deckDialogs.isEmpty());
    QVERIFY(f.notices.isEmpty());
  }

  // A card removed from its deck in the deck dialog just before the page
  // closes is still removed; the dialog does not open again.
  void aRemovalChosenJustBeforeThePageClosesIsSent() {
    Fixture f;
    const DeckDetail deck = f.deck(QStringLiteral("Travel phrases"));
    const ReviewCard card = f.card(QString::fromLatin1(kManualFront));
    if (!f.serviceDeckHolds(deck.name.toStdString(), {card.id})) {
      QVERIFY(awaitTask(DeckService().addReview(deck.id, card.id)).ok());
    }
    QVERIFY(f.serviceDeckHolds(deck.name.toStdString(), {card.id}));
    f.env->service().clearRequests();
    f.holdAnswers = true;
    f.deckChoice = DeckDialogChoice{DeckDialogChoice::Kind::cardAction, QStringLiteral("remove"), card};
    f.vm->launch(f.vm->_openDeck(deck), QStringLiteral("open deck"));
    QTRY_COMPARE(f.held.waiting, 1);
    f.vm.reset();
    f.held.release();

    const std::string path = "/decks/" + deck.id.toStdString() + "/reviews/" + card.id.toStdString();
    QTRY_COMPARE(f.count("DELETE", path), 1);
    QTRY_VERIFY(!f.serviceDeckHolds(deck.name.toStdString(), {card.id}));
    // The service stores a change before the client has its answer; a reload
    // or a notice would come only with that answer.
    QVERIFY(clientSettled());
    QCOMPARE(f.deckDialogs.size(), 1);
    QCOMPARE(f.count("GET", "/decks"), 0);
    QVERIFY(f.notices.isEmpty());
  }

  void addingCardsToADeck_data() {
    QTest::addColumn<bool>("secondFails");
    QTest::newRow("all added") << false;
    QTest::newRow("the second refused") << true;
  }
  void addingCardsToADeck() {
    QFETCH(bool, secondFails);
    Fixture f;
    const DeckDetail deck = f.deck(QStringLiteral("Travel phrases"));
    const QStringList ids{f.card(QStringLiteral("serendipity")).id, f.card(QStringLiteral("reluctant")).id,
                          f.card(QStringLiteral("thorough")).id};
    f.cardsToAdd = ids;
    const std::string base = "/decks/" + deck.id.toStdString() + "/reviews/";
    if (secondFails) f.fault("POST", base + ids[1].toStdString(), 500, R"({"detail":"Internal error"})");
    QVERIFY(awaitTask(f.vm->_addCardsToDeck(deck)).ok());
    for (const QString& id : ids) QCOMPARE(f.count("POST", base + id.toStdString()), 1);
    QVERIFY(spinUntil([&] { return f.count("GET", "/decks") == 1; }));
    QVERIFY(spinUntil([&] { return !f.vm->isDecksLoading(); }));
    const DeckDetail& after = f.deck(QStringLiteral("Travel phrases"));
    QCOMPARE(static_cast<bool>(after.directReviewIds.count(ids[0])), true);
    QCOMPARE(static_cast<bool>(after.directReviewIds.count(ids[1])), !secondFails);
    QCOMPARE(static_cast<bool>(after.directReviewIds.count(ids[2])), true);
    if (secondFails) {
      QCOMPARE(f.notices, QStringList{"Could not add cards: Internal error"});
      QVERIFY(f.deckDialogs.isEmpty());
      return;
    }
    QVERIFY(f.notices.isEmpty());
    QCOMPARE(f.deckDialogs.size(), 1);
    QCOMPARE(f.deckDialogs[0].id, deck.id);
    QCOMPARE(f.deckDialogs[0].total, deck.total + 3);
  }
};

QTEST_GUILESS_MAIN(TestPracticeManagement)
#include "tst_practice_management.moc"
