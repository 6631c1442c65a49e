#pragma once

// What the practice page's deck and card changes ask of the learner,
// without widgets: the flashcard dialog, the deck editor, the confirmations,
// the label choice and the cards to add to a deck. The page fills these with
// the real dialogs; tests with recorders.

#include "core/base/dialog_task.h"
#include "core/base/json.h"
#include "core/decks/deck.h"
#include "core/practice/manual_flashcard_draft.h"
#include "core/review/review.h"
#include "ui/practice/deck_editor_model.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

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

// A dialog that offers a list of options; a tap outside answers nothing.
struct PracticeChoiceOption {
  QString value;
  QString text;
  QString icon;
  bool operator==(const PracticeChoiceOption&) const = default;
};

struct PracticeChoice {
  QString title;
  QList<PracticeChoiceOption> options;
  bool operator==(const PracticeChoice&) const = default;
};

// One row of "Add practice cards".
struct AddCardCandidate {
  QString id;
  QString title;
  QString subtitle;
  bool operator==(const AddCardCandidate&) const = default;
};

namespace practice_management {
// Stands for "no label" in the label choice; never sent.
inline constexpr const char* kNoReviewLabel = "__no_review_label__";

// "Change label for <front>": "No label", then each label in the labels'
// order, the card's own marked with a check.
PracticeChoice relabelChoice(const ReviewCard& card, const Json& labels);
// The cards (in the order given) that are no direct connection of the deck,
// each with "Included by label hint", its label header and its box.
QList<AddCardCandidate> addCardCandidates(const QList<ReviewCard>& cards, const DeckDetail& deck);
}  // namespace practice_management

struct PracticeManagementSeams {
  // The flashcard dialog for `card` (none: a new card) with the page's decks
  // and labels and the deck to tick; none when closed without submitting.
  std::function<DialogTask<std::optional<practice::ManualFlashcardDraft>>(
      std::optional<ReviewCard> card, QList<DeckDetail> decks, Json labels,
      std::optional<QString> deckToTick)>
      showManualFlashcardDialog;
  std::function<DialogTask<bool>(PracticeConfirm)> confirm;
  // The deck editor for `deck` (none: a new deck) with the page's labels;
  // none when closed without a valid result.
  std::function<DialogTask<std::optional<DeckEditorResult>>(std::optional<DeckDetail> deck, Json labels)>
      showDeckEditor;
  // The chosen option's value; none when closed without a choice.
  std::function<DialogTask<std::optional<QString>>(PracticeChoice)> choose;
  // "Add practice cards": the ids ticked on yes, none on no.
  std::function<DialogTask<std::optional<QStringList>>(QList<AddCardCandidate>)> chooseCardsToAdd;
};
