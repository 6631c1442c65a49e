#pragma once

// What the flashcard dialog hands back for the page to save, and the small
// rules its forms share: the blank-text check and a selection that keeps
// the order in which items were chosen.

#include <QString>
#include <QStringList>

#include <optional>

namespace practice {

// A manual flashcard as written in the dialog; nothing of it is saved yet.
struct ManualFlashcardDraft {
  QString frontText;               // trimmed, not empty
  QString backText;                // trimmed, not empty
  std::optional<QString> labelId;  // none: no label
  QStringList deckIds;             // in the order ticked; empty for an edit
  bool operator==(const ManualFlashcardDraft&) const = default;
};

// "Enter the <field>" for none or a text of only white space; else none.
std::optional<QString> validateManualFlashcardText(const std::optional<QString>& value, const QString& field);

// Adds `id` at the end when absent, removes it otherwise; the rest keep
// their order.
void toggleInOrder(QStringList& selection, const QString& id);

}  // namespace practice
