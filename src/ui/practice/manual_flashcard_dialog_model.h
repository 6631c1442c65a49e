#pragma once

// The flashcard dialog's state without widgets: the two texts, the decks
// that may be ticked and those ticked (in the order ticked), the chosen
// label, what Ask AI is given, and what a submit gives back.

#include "core/base/json.h"
#include "core/decks/deck.h"
#include "core/practice/manual_flashcard_draft.h"
#include "core/review/review.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class ManualFlashcardDialogModel {
 public:
  // Stands for "no label" in the drop-down; never sent.
  static constexpr const char* kNoLabel = "__no_manual_card_label__";

  struct LabelEntry {
    QString id;  // kNoLabel for "Select a label"
    QString text;
    bool operator==(const LabelEntry&) const = default;
  };

  // Either a draft, or the message of each field that failed.
  struct Submission {
    std::optional<practice::ManualFlashcardDraft> draft;
    std::optional<QString> frontError;
    std::optional<QString> backError;
  };

  // `labels`: label id -> label object, in the order shown. `deckToTick`
  // is ticked for a new card when it is among `decks`.
  ManualFlashcardDialogModel(std::optional<ReviewCard> card, QList<DeckDetail> decks, Json labels,
                             std::optional<QString> deckToTick);

  bool isEdit() const { return m_isEdit; }
  QString title() const;
  QString submitLabel() const;
  bool showsDecks() const { return !m_isEdit; }

  QString frontText;
  QString backText;

  const QList<DeckDetail>& decks() const { return m_decks; }
  const QStringList& selectedDeckIds() const { return m_selectedDeckIds; }
  bool isDeckTicked(const QString& deckId) const { return m_selectedDeckIds.contains(deckId); }
  void toggleDeck(const QString& deckId);

  // "Select a label" first, then each label ("Unnamed label" without a
  // header).
  QList<LabelEntry> labelEntries() const;
  const QString& selectedLabel() const { return m_selectedLabel; }
  // An id the labels do not hold chooses no label.
  void setSelectedLabel(const QString& labelId);
  bool canAskAi() const { return m_selectedLabel != QLatin1String(kNoLabel); }
  // The chosen label's header; none without a label or a header.
  std::optional<QString> askAiHeader() const;

  Submission submit() const;
  // What an edit of `card` gives back when nothing is changed in it.
  static practice::ManualFlashcardDraft opened(const ReviewCard& card);

 private:
  bool m_isEdit = false;
  QList<DeckDetail> m_decks;
  Json m_labels;
  QStringList m_selectedDeckIds;
  QString m_selectedLabel;
};
