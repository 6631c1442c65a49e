/*
 * Hosts the Practice page and joins its view model to three tabs and to the dialogs. State flows
 * one way: the view model signals a change, redraw() packs its current state into an argument
 * struct, and the shown tab takes that. Actions flow back through the callbacks in those structs,
 * mostly by way of run(), which launches a task on the view model. When such a task needs a dialog
 * or toast, it calls back through the seams installed here. The constructor therefore builds
 * widgets, connects signals and installs seams before it starts the view model.
 */
#include "ui/practice/review_screen.h"

#include "core/base/dialog_task.h"
#include "core/routing/nav_sections.h"
#include "ui/kit/alert_dialog.h"
#include "ui/kit/app_dialog.h"
#include "ui/kit/glass_notification.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/progress_ring.h"
#include "ui/practice/deck_dialog.h"
#include "ui/practice/deck_editor_dialog.h"
#include "ui/practice/management_dialogs.h"
#include "ui/practice/manual_flashcard_dialog.h"
#include "ui/practice/manual_flashcards_section.h"
#include "ui/practice/practice_icons.h"
#include "ui/practice/review_decks_view.h"
#include "ui/practice/review_screen_view_model.h"
#include "ui/practice/review_session_dialogs.h"
#include "ui/practice/review_today_view.h"
#include "ui/practice/saving_barrier.h"
#include "ui/practice/suggested_cards_view.h"
#include "ui/practice/title_bar_tab.h"
#include "ui/shell/desktop_layout.h"
#include "ui/shell/section_breadcrumb.h"
#include "ui/theme/app_colors.h"

#include <QResizeEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <utility>

namespace {

// The body: the tab pages, and the barrier over them while saving.
class PracticeBody final : public QWidget {
 public:
  // There is no layout, because both children have to cover the same area. The barrier gets its
  // parent second, which stacks it above the pages; swapping the two calls would put it
  // underneath.
  PracticeBody(QStackedWidget* pages, SavingBarrier* barrier) : m_pages(pages), m_barrier(barrier) {
    setObjectName(QStringLiteral("practice-body"));
    pages->setParent(this);
    barrier->setParent(this);
    barrier->hide();
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    m_pages->setGeometry(rect());
    // Resized even while hidden, so it already covers the pages when saving begins.
    m_barrier->setGeometry(rect());
  }

 private:
  QStackedWidget* m_pages;
  SavingBarrier* m_barrier;
};

}  // namespace

ReviewScreen::ReviewScreen(const Clock* clock, QWidget* parent)
    : QWidget(parent), m_vm(new ReviewScreenViewModel(clock, std::nullopt, this)) {
  ensurePracticeIcons();
  setObjectName(QStringLiteral("review-screen"));

  m_refresh = new IconButton(QStringLiteral("round/refresh"), QStringLiteral("Refresh practice"));
  m_refresh->setObjectName(QStringLiteral("practice-refresh"));
  // Launched directly instead of through run() and a recording method, so a refresh does not reach
  // m_probe.
  connect(m_refresh, &IconButton::clicked, this,
          [this] { m_vm->launch(m_vm->_refreshDashboard(), QStringLiteral("refresh")); });

  m_strip = new PracticeTabStrip(m_vm->_tabController());
  m_pages = new QStackedWidget;
  // The pages start as empty slots in tab order, which makes the tab index, the index in m_slots
  // and the stack index the same number. showTab() fills a slot when it is first needed.
  for (int i = 0; i < kTabCount; ++i) {
    auto* slot = new QWidget;
    auto* column = new QVBoxLayout(slot);
    column->setContentsMargins(0, 0, 0, 0);
    m_slots.append(slot);
    m_pages->addWidget(slot);
  }
  m_barrier = new SavingBarrier;

  DesktopLayoutParams params;
  params.body = new PracticeBody(m_pages, m_barrier);
  params.title = QStringLiteral("Practice");
  params.actions = {m_refresh};
  params.bodyInsets = QMargins();
  params.breadcrumb = new SectionBreadcrumb(NavSections::practice());
  params.titleBarCenter = m_strip;
  m_frame = new DesktopLayout(std::move(params), this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_frame);

  // Connected before start(), so that a change or notice raised while starting is not lost.
  connect(m_vm, &ReviewScreenViewModel::changed, this, &ReviewScreen::redraw);
  connect(m_vm, &ReviewScreenViewModel::noticeRequested, this,
          [this](const QString& message) { GlassNotification::show(this, message); });
  connect(m_vm->_tabController(), &PracticeTabController::indexChanged, this, &ReviewScreen::showTab);
  installSessionSeams();
  installManagementSeams();
  // This already runs redraw(), so the strip, the pages and the barrier must exist by now.
  showTab(m_vm->_tabController()->index());
  m_vm->start();
  // Shows the state that start() leaves behind, whether or not it signalled a change.
  redraw();
}

ReviewScreen::~ReviewScreen() {
  // The modal lives in the window's overlay: it ends with its session.
  if (m_sessionModal) closeAppDialog(m_sessionModal);
}

// Two kinds of seam are set here. Those returning a DialogTask let the session wait until the
// dialog closes and, for the deck dialog, receive the choice. The four card actions launch a task
// of their own through run() and give the session nothing to wait for.
void ReviewScreen::installSessionSeams() {
  ReviewSessionSeams seams;
  seams.showCardModal = [this](ReviewCardArgs args, std::shared_ptr<SessionModalHandle> handle) {
    return showSessionModal(std::move(args), std::move(handle));
  };
  seams.showToast = [this](const PracticeToast& toast) { showPracticeToast(this, toast); };
  seams.showDeckDialog = [this](DeckDetail deck) { return showDeckDialog(std::move(deck)); };
  seams.showSummary = [this](ReviewSummary summary) { return showSummary(std::move(summary)); };
  // Takes the same route as the editor buttons on the tabs, so edits made within a session are
  // recorded too.
  seams.showManualCardEditor = [this](std::optional<ReviewCard> card, std::optional<DeckDetail> deck) {
    run(_showManualCardEditor(std::move(card), std::move(deck)), "flashcard editor");
  };
  seams.deleteManualCard = [this](ReviewCard card) {
    run(_deleteManualCard(std::move(card)), "delete flashcard");
  };
  seams.relabelCard = [this](ReviewCard card, DeckDetail deck) {
    run(_relabelCard(std::move(card), std::move(deck)), "change label");
  };
  seams.addCardsToDeck = [this](DeckDetail deck) { run(_addCardsToDeck(std::move(deck)), "manage cards"); };
  m_vm->setSessionSeams(std::move(seams));
}

void ReviewScreen::installManagementSeams() {
  // The dialogs open over the page; each completes once it is gone.
  PracticeManagementSeams seams;
  seams.showManualFlashcardDialog = [this](std::optional<ReviewCard> card, QList<DeckDetail> decks,
                                           Json labels, std::optional<QString> deckToTick) {
    return showManualFlashcardDialog(this, std::move(card), std::move(decks), std::move(labels),
                                     std::move(deckToTick));
  };
  seams.confirm = [this](PracticeConfirm ask) { return showConfirmDialog(this, std::move(ask)); };
  seams.showDeckEditor = [this](std::optional<DeckDetail> deck, Json labels) {
    return showDeckEditorDialog(this, std::move(deck), std::move(labels));
  };
  seams.choose = [this](PracticeChoice choice) { return showChoiceDialog(this, std::move(choice)); };
  seams.chooseCardsToAdd = [this](QList<AddCardCandidate> candidates) {
    return showAddCardsDialog(this, std::move(candidates));
  };
  m_vm->setManagementSeams(std::move(seams));
}

// The address of m_sessionModal is handed over so that the open modal can be noted there, which is
// what the destructor closes. The arguments are taken by value because a coroutine outlives the
// expression that called it.
DialogTask<void> ReviewScreen::showSessionModal(ReviewCardArgs args,
                                                std::shared_ptr<SessionModalHandle> handle) {
  auto showing = showReviewSessionModal(this, std::move(args), &m_sessionModal, std::move(handle));
  co_await showing;
}

// The deck is needed again after the dialog closes, to interpret the result. As a value parameter
// it lives in the coroutine frame across the wait; a reference could dangle by then.
DialogTask<std::optional<DeckDialogChoice>> ReviewScreen::showDeckDialog(DeckDetail deck) {
  auto showing = showAlertDialog(this, buildDeckDialog(deck, m_vm->now()));
  const QVariant value = co_await showing;
  co_return deckDialogChoice(value, deck);
}

DialogTask<void> ReviewScreen::showSummary(ReviewSummary summary) {
  auto showing = showAlertDialog(this, buildReviewSummaryDialog(summary));
  co_await showing;
}

// value() gives null for an index outside the slots, and the shown tab then stays as it is. A slot
// with an empty layout has not been visited, so its page is built once and kept afterwards.
void ReviewScreen::showTab(int index) {
  QWidget* slot = m_slots.value(index);
  if (!slot) return;
  if (slot->layout()->isEmpty()) slot->layout()->addWidget(buildPage(index));
  // Has to come before redraw(), which updates whichever tab is current; the other way round the
  // new tab would appear with old or no data.
  m_pages->setCurrentIndex(index);
  redraw();
}

// Each builder stores its view in a member, and redraw() takes a null member to mean that the tab
// has not been built. The last branch serves the third tab, index 2.
QWidget* ReviewScreen::buildPage(int index) {
  switch (index) {
    case 0:
      return buildToday();
    case 1:
      m_decks = new ReviewDecksView;
      return m_decks;
    default:
      return buildFlashcards();
  }
}

QWidget* ReviewScreen::buildToday() {
  m_todayStack = new QStackedWidget;
  auto* loading = new QWidget;
  auto* column = new QVBoxLayout(loading);
  m_todaySpinner = new ProgressRing(40, 4, AppColors::primary());
  m_todaySpinner->setObjectName(QStringLiteral("practice-today-spinner"));
  column->addWidget(m_todaySpinner, 0, Qt::AlignCenter);
  m_today = new ReviewTodayView;
  // The order matters: redraw() selects the spinner as index 0 and the Today view as index 1.
  m_todayStack->addWidget(loading);
  m_todayStack->addWidget(m_today);
  return m_todayStack;
}

// Both parts share one page: the manual cards, after a 32 px gap, are passed in as trailing
// widgets of the suggestions view. redraw() later feeds m_manual alone, while the suggestions view
// gets its arguments once, here.
QWidget* ReviewScreen::buildFlashcards() {
  auto* gap = new QWidget;
  gap->setFixedHeight(32);
  m_manual = new ManualFlashcardsSection;
  SuggestedCardsViewArgs args;
  // The count goes to the view model rather than straight to the strip, which reads it back in
  // redraw().
  args.onPendingCountChanged = [this](int count) { m_vm->_onAiPendingChanged(count); };
  args.trailing = {gap, m_manual};
  m_suggestions = new SuggestedCardsView(std::move(args));
  return m_suggestions;
}

void ReviewScreen::redraw() {
  m_strip->setPendingCount(m_vm->pendingAiCount());
  // Only the shown tab is rebuilt: over thousands of cards the hidden ones'
  // tiles cost more than the change itself, and `showTab` redraws a tab as it
  // comes into view.
  const int shown = m_pages->currentIndex();
  // m_today is created together with the stack, so this one check covers both pointers.
  if (m_todayStack && shown == 0) {
    // The spinner replaces the page only while cards are loading and the review total is 0. With a
    // total of 12, a reload leaves the page in place.
    const bool spinning = m_vm->isCardsLoading() && m_vm->_getTotalReviews() == 0;
    m_todayStack->setCurrentIndex(spinning ? 0 : 1);
    if (!spinning) m_today->setArgs(todayArgs());
  }
  if (m_decks && shown == 1) m_decks->setArgs(decksArgs());
  if (m_manual && shown == 2) m_manual->setArgs(manualArgs());
  if (m_vm->isSaving() != m_barrier->isVisible()) m_barrier->setVisible(m_vm->isSaving());
}

// Takes a new snapshot for each redraw. Callbacks that start work go through run(), but onRefresh
// returns the task itself, so the view can follow it to its end.
ReviewTodayViewArgs ReviewScreen::todayArgs() {
  ReviewTodayViewArgs args;
  args.cards = m_vm->_allCards();
  args.decks = m_vm->decks();
  args.selectedDeckId = m_vm->selectedDeckId();
  args.errorMessage = m_vm->cardsError();
  args.failedEventCount = m_vm->failedEventCount();
  args.onDeckSelected = [this](std::optional<QString> deckId) { m_vm->setSelectedDeckId(std::move(deckId)); };
  args.onReviewCards = [this](QList<ReviewCard> cards) {
    run(_showReviewCards(std::move(cards)), "review cards");
  };
  args.onStartDeck = [this](DeckDetail deck) { run(_startDeck(std::move(deck)), "start deck"); };
  args.onCreateFlashcard = [this] { run(_showManualCardEditor(), "create flashcard"); };
  args.onRefresh = [this] { return m_vm->_refreshTodayTab(); };
  args.insights = insightsArgs();
  return args;
}

// The paging callbacks are set only where a page exists, and the history card disables a button
// whose callback is unset. On page 1 of 3 there is just a next, loading 2; on page 3 just a
// previous, also loading 2; a single page has neither.
ReviewInsightsViewArgs ReviewScreen::insightsArgs() {
  ReviewInsightsViewArgs args;
  args.stats = m_vm->stats();
  args.historyPage = m_vm->historyPage();
  args.isLoading = m_vm->isInsightsLoading();
  args.errorMessage = m_vm->insightsError();
  args.onRetry = [this] {
    // The page number is read when the button is pressed, so a retry asks for the page that counts
    // as shown at that time.
    m_vm->launch(m_vm->_loadInsights(m_vm->shownHistoryPage()), QStringLiteral("insights"));
  };
  if (const auto& page = m_vm->historyPage()) {
    // Captured as a number, since the view model may hold another page by the time of the click;
    // the step is then relative to the page the button was drawn for.
    const int shown = page->page;
    if (shown > 1) {
      args.onPreviousPage = [this, shown] {
        m_vm->launch(m_vm->_loadInsights(shown - 1), QStringLiteral("insights"));
      };
    }
    if (shown < page->totalPages) {
      args.onNextPage = [this, shown] {
        m_vm->launch(m_vm->_loadInsights(shown + 1), QStringLiteral("insights"));
      };
    }
  }
  return args;
}

// Creating and editing a deck share one editor: no deck means a new one, a given deck means an
// edit.
ReviewDecksViewArgs ReviewScreen::decksArgs() {
  ReviewDecksViewArgs args;
  args.decks = m_vm->decks();
  args.isLoading = m_vm->isDecksLoading();
  args.errorMessage = m_vm->decksError();
  args.onCreateDeck = [this] { run(_showDeckEditor(std::nullopt), "create deck"); };
  args.onCreateFlashcard = [this] { run(_showManualCardEditor(), "create flashcard"); };
  args.onRefresh = [this] { return m_vm->_loadDecks(); };
  args.onOpenDeck = [this](DeckDetail deck) { run(_openDeck(std::move(deck)), "open deck"); };
  args.onStartDeck = [this](DeckDetail deck) { run(_startDeck(std::move(deck)), "start deck"); };
  args.onEditDeck = [this](DeckDetail deck) { run(_showDeckEditor(std::move(deck)), "edit deck"); };
  args.onDeleteDeck = [this](DeckDetail deck) { run(_deleteDeck(std::move(deck)), "delete deck"); };
  return args;
}

ManualFlashcardsSectionArgs ReviewScreen::manualArgs() {
  ManualFlashcardsSectionArgs args;
  args.cards = m_vm->manualCards();
  args.onCreate = [this] { run(_showManualCardEditor(), "create flashcard"); };
  // With a card the editor opens on that card; onCreate above passes none.
  args.onEdit = [this](ReviewCard card) { run(_showManualCardEditor(std::move(card)), "edit flashcard"); };
  args.onDelete = [this](ReviewCard card) { run(_deleteManualCard(std::move(card)), "delete flashcard"); };
  return args;
}

// The label is a plain Latin-1 literal that goes to launch() with the task, so keep it free of
// other characters.
void ReviewScreen::run(QCoro::Task<void> task, const char* what) {
  m_vm->launch(std::move(task), QString::fromLatin1(what));
}

// The probe is optional and is told the operation and its argument before the view model is
// called.
void ReviewScreen::record(const char* operation, const QString& argument) {
  if (m_probe) m_probe(QString::fromLatin1(operation), argument);
}

// A plain function rather than a coroutine, so the record is made at the call itself, not when the
// task runs. It must precede the move, after which the list's size could no longer be relied on.
// The methods below follow the same pattern.
QCoro::Task<void> ReviewScreen::_showReviewCards(QList<ReviewCard> cards) {
  record("_showReviewCards", QString::number(cards.size()));
  return m_vm->_showReviewCards(std::move(cards));
}

QCoro::Task<void> ReviewScreen::_startDeck(DeckDetail deck) {
  record("_startDeck", deck.id);
  return m_vm->_startDeck(std::move(deck));
}

QCoro::Task<void> ReviewScreen::_openDeck(DeckDetail deck) {
  record("_openDeck", deck.id);
  return m_vm->_openDeck(std::move(deck));
}

// An empty argument in the record stands for a new deck.
QCoro::Task<void> ReviewScreen::_showDeckEditor(std::optional<DeckDetail> deck) {
  record("_showDeckEditor", deck ? deck->id : QString());
  return m_vm->_showDeckEditor(std::move(deck));
}

QCoro::Task<void> ReviewScreen::_deleteDeck(DeckDetail deck) {
  record("_deleteDeck", deck.id);
  return m_vm->_deleteDeck(std::move(deck));
}

// The record prefers the card: with card "c1" and deck "d1" it holds "c1", with the deck alone
// "d1", and with neither an empty string.
QCoro::Task<void> ReviewScreen::_showManualCardEditor(std::optional<ReviewCard> card,
                                                      std::optional<DeckDetail> deck) {
  record("_showManualCardEditor", card ? card->id : deck ? deck->id : QString());
  return m_vm->_showManualCardEditor(std::move(card), std::move(deck));
}

QCoro::Task<void> ReviewScreen::_deleteManualCard(ReviewCard card) {
  record("_deleteManualCard", card.id);
  return m_vm->_deleteManualCard(std::move(card));
}

// Both ids matter here, so the record joins them: card "c1" in deck "d1" gives "c1@d1".
QCoro::Task<void> ReviewScreen::_relabelCard(ReviewCard card, DeckDetail deck) {
  record("_relabelCard", card.id + QLatin1Char('@') + deck.id);
  return m_vm->_relabelCard(std::move(card), std::move(deck));
}

QCoro::Task<void> ReviewScreen::_addCardsToDeck(DeckDetail deck) {
  record("_addCardsToDeck", deck.id);
  return m_vm->_addCardsToDeck(std::move(deck));
}
