#pragma once

// What the practice page's deck and card changes ask of the learner,
// without widgets: the flashcard dialog and the confirmations. The page
// fills these with the real dialogs; tests with recorders.

#include "core/base/json.h"
#include "core/decks/deck.h"
#include "core/practice/manual_flashcard_draft.h"
#include "core/review/review.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// An alert that asks yes or no; a tap outside or Escape is no.
struct PracticeConfirm {
  QString title;
  QString text;
  QString confirmLabel;
  QString confirmKey;        // empty: the kit's own key
  bool destructive = false;  // the confirm button on #EF4444
  bool operator==(const PracticeConfirm&) const = default;
};

struct PracticeManagementSeams {
  // The flashcard dialog for `card` (none: a new card) with the page's decks
  // and labels and the deck to tick; none when closed without submitting.
  std::function<QCoro::Task<std::optional<practice::ManualFlashcardDraft>>(
      std::optional<ReviewCard> card, QList<DeckDetail> decks, Json labels, std::optional<QString> deckToTick)>
      showManualFlashcardDialog;
  std::function<QCoro::Task<bool>(PracticeConfirm)> confirm;
};
