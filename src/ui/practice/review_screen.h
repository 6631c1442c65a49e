#pragma once

// The practice page at "/review": the title bar with its refresh action and
// the tab strip, and a body of three tab pages (Today, Decks, Flashcards)
// built when first shown and kept while the page lives, under the saving
// barrier while a flashcard change runs. A view over ReviewScreenViewModel,
// which owns every load; the page hands its views their inputs and binds
// their callbacks to the page's operations.

#include "core/base/dialog_task.h"
#include "core/decks/deck.h"
#include "core/review/review.h"
#include "ui/practice/practice_view_args.h"
#include "ui/practice/review_session.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class Clock;
class DesktopLayout;
class IconButton;
class ManualFlashcardsSection;
class PracticeTabStrip;
class QStackedWidget;
class ReviewDecksView;
class ReviewScreenViewModel;
class ReviewTodayView;
class SavingBarrier;
class SuggestedCardsView;

class ReviewScreen final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ReviewScreen)

 public:
  static constexpr int kTabCount = 3;

  explicit ReviewScreen(const Clock* clock = nullptr, QWidget* parent = nullptr);
  ~ReviewScreen() override;

  ReviewScreenViewModel* viewModel() const { return m_vm; }
  DesktopLayout* frame() const { return m_frame; }
  IconButton* refreshButton() const { return m_refresh; }
  PracticeTabStrip* tabStrip() const { return m_strip; }
  QStackedWidget* pages() const { return m_pages; }
  SavingBarrier* savingBarrier() const { return m_barrier; }
  // The tab pages built so far (nullptr until first shown).
  ReviewTodayView* todayView() const { return m_today; }
  QWidget* todaySpinner() const { return m_todaySpinner; }
  ReviewDecksView* decksView() const { return m_decks; }
  SuggestedCardsView* suggestionsView() const { return m_suggestions; }
  ManualFlashcardsSection* manualSection() const { return m_manual; }

  // What the page hands its views now.
  ReviewTodayViewArgs todayArgs();
  ReviewInsightsViewArgs insightsArgs();
  ReviewDecksViewArgs decksArgs();
  ManualFlashcardsSectionArgs manualArgs();

  // Review sessions and the deck dialog (run by the view-model), and the
  // deck and card management that they lead to.
  QCoro::Task<void> _showReviewCards(QList<ReviewCard> cards);
  QCoro::Task<void> _startDeck(DeckDetail deck);
  QCoro::Task<void> _openDeck(DeckDetail deck);
  QCoro::Task<void> _showDeckEditor(std::optional<DeckDetail> deck);
  QCoro::Task<void> _deleteDeck(DeckDetail deck);
  QCoro::Task<void> _showManualCardEditor(std::optional<ReviewCard> card = std::nullopt,
                                          std::optional<DeckDetail> deck = std::nullopt);
  QCoro::Task<void> _deleteManualCard(ReviewCard card);
  QCoro::Task<void> _relabelCard(ReviewCard card, DeckDetail deck);
  QCoro::Task<void> _addCardsToDeck(DeckDetail deck);
  // The session modal now shown, or nullptr.
  QWidget* sessionModal() const { return m_sessionModal; }

  // Tests see the operations' calls here (each also runs): the operation's
  // name and its argument's id ("" without one).
  void setOperationProbe(std::function<void(const QString&, const QString&)> probe) {
    m_probe = std::move(probe);
  }

 private:
  void redraw();
  void showTab(int index);
  QWidget* buildPage(int index);
  QWidget* buildToday();
  QWidget* buildFlashcards();
  void record(const char* operation, const QString& argument = QString());
  void run(QCoro::Task<void> task, const char* what);
  void installSessionSeams();
  void installManagementSeams();
  DialogTask<void> showSessionModal(ReviewCardArgs args, std::shared_ptr<SessionModalHandle> handle);
  DialogTask<std::optional<DeckDialogChoice>> showDeckDialog(DeckDetail deck);
  DialogTask<void> showSummary(ReviewSummary summary);

  ReviewScreenViewModel* m_vm;
  DesktopLayout* m_frame = nullptr;
  IconButton* m_refresh = nullptr;
  PracticeTabStrip* m_strip = nullptr;
  QStackedWidget* m_pages = nullptr;
  QList<QWidget*> m_slots;
  SavingBarrier* m_barrier = nullptr;
  QStackedWidget* m_todayStack = nullptr;
  QWidget* m_todaySpinner = nullptr;
  ReviewTodayView* m_today = nullptr;
  ReviewDecksView* m_decks = nullptr;
  SuggestedCardsView* m_suggestions = nullptr;
  ManualFlashcardsSection* m_manual = nullptr;
  std::function<void(const QString&, const QString&)> m_probe;
  QPointer<QWidget> m_sessionModal;
};
