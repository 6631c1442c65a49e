#pragma once

// What the practice page hands each of its tab views. The views keep no
// data of their own: the page builds these from its state on every change
// and the views act only through the callbacks. QtCore only, so that the
// view-model's tests read them without widgets.

#include "core/decks/deck.h"
#include "core/review/review.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The insights of the Today tab (statistics and one page of history).
struct ReviewInsightsViewArgs {
  std::optional<ReviewStats> stats;
  std::optional<ReviewHistoryPage> historyPage;
  bool isLoading = false;
  std::optional<QString> errorMessage;
  std::function<void()> onRetry;
  // Given only while a page is shown and it is above 1.
  std::function<void()> onPreviousPage;
  // Given only while a page is shown and it is below its number of pages.
  std::function<void()> onNextPage;
};

struct ReviewTodayViewArgs {
  QList<ReviewCard> cards;
  QList<DeckDetail> decks;
  std::optional<QString> selectedDeckId;
  std::optional<QString> errorMessage;
  int failedEventCount = 0;
  std::function<void(std::optional<QString>)> onDeckSelected;
  std::function<void(QList<ReviewCard>)> onReviewCards;
  std::function<void(DeckDetail)> onStartDeck;
  std::function<void()> onCreateFlashcard;
  // Completes when the cards and the insights have been loaded again.
  std::function<QCoro::Task<void>()> onRefresh;
  ReviewInsightsViewArgs insights;
};

struct ReviewDecksViewArgs {
  QList<DeckDetail> decks;
  bool isLoading = false;
  std::optional<QString> errorMessage;
  std::function<void()> onCreateDeck;
  std::function<void()> onCreateFlashcard;
  // Completes when the decks have been loaded again.
  std::function<QCoro::Task<void>()> onRefresh;
  std::function<void(DeckDetail)> onOpenDeck;
  std::function<void(DeckDetail)> onStartDeck;
  std::function<void(DeckDetail)> onEditDeck;
  std::function<void(DeckDetail)> onDeleteDeck;
};

struct ManualFlashcardsSectionArgs {
  // The manual cards of the page's cards, in their order.
  QList<ReviewCard> cards;
  std::function<void()> onCreate;
  std::function<void(ReviewCard)> onEdit;
  std::function<void(ReviewCard)> onDelete;
};

// The Flashcards tab: the suggestions view, which loads its own list, with
// further views below its list.
struct SuggestedCardsViewArgs {
  // Called with the number of pending suggestions after every load.
  std::function<void(int)> onPendingCountChanged;
  // Shown below the suggestions in the same scrolling list (owned by the view).
  QList<QWidget*> trailing;
};
