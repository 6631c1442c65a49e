/*
 * Checks a form's text for blankness and toggles ids in an ordered selection.
 */
#include "core/practice/manual_flashcard_draft.h"

namespace practice {

std::optional<QString> validateManualFlashcardText(const std::optional<QString>& value, const QString& field) {
  if (!value || value->trimmed().isEmpty()) return QStringLiteral("Enter the ") + field;
  return std::nullopt;
}

void toggleInOrder(QStringList& selection, const QString& id) {
  // removeOne tells whether it found the id, so one search both removes it and decides whether to
  // append.
  if (!selection.removeOne(id)) selection.append(id);
}

}  // namespace practice
