/*
 * Keeps a deck form's state and turns it into a result. The constructor copies the deck's fields,
 * toggleLabel() edits the chosen ids, chips() builds its list anew from the label map on every
 * call, and submit() trims the texts, or gives nothing for a blank name.
 */
#include "ui/practice/deck_editor_model.h"

#include "core/practice/manual_flashcard_draft.h"

#include <utility>

DeckEditorModel::DeckEditorModel(std::optional<DeckDetail> deck, Json labels)
    : m_isEdit(deck.has_value()), m_labels(labels.is_object() ? std::move(labels) : Json::object()) {
  if (!deck) return;
  name = deck->name;
  description = deck->description.value_or(QString());
  for (const LabelHint& label : deck->labels) {
    if (!m_selected.contains(label.id)) m_selected.append(label.id);
  }
}

QString DeckEditorModel::title() const {
  return m_isEdit ? QStringLiteral("Edit deck") : QStringLiteral("Create deck");
}

QString DeckEditorModel::submitLabel() const { return m_isEdit ? QStringLiteral("Save") : QStringLiteral("Create"); }

QList<DeckEditorModel::Chip> DeckEditorModel::chips() const {
  QList<Chip> chips;
  // A chosen id missing from the map gets no chip, yet stays in m_selected and is submitted.
  for (auto it = m_labels.begin(); it != m_labels.end(); ++it) {
    const QString id = json::toQ(it.key());
    const Json* header = it.value().is_object() ? json::find(it.value(), "header") : nullptr;
    const QString text = header && !header->is_null() ? json::text(*header) : QStringLiteral("Unnamed label");
    chips.append({id, text, m_selected.contains(id)});
  }
  return chips;
}

void DeckEditorModel::toggleLabel(const QString& labelId) { practice::toggleInOrder(m_selected, labelId); }

std::optional<QString> DeckEditorModel::validateName(const QString& value) {
  if (value.trimmed().isEmpty()) return QStringLiteral("Enter a deck name");
  return std::nullopt;
}

std::optional<DeckEditorResult> DeckEditorModel::submit() const {
  if (validateName(name)) return std::nullopt;
  return DeckEditorResult{name.trimmed(), description.trimmed(), m_selected};
}

// Trims and drops repeated ids as the constructor and submit() do, so the result of an untouched
// form with a valid name compares equal to this.
DeckEditorResult DeckEditorModel::opened(const Deck& deck) {
  QStringList labelIds;
  for (const LabelHint& label : deck.labels) {
    if (!labelIds.contains(label.id)) labelIds.append(label.id);
  }
  return {deck.name.trimmed(), deck.description.value_or(QString()).trimmed(), labelIds};
}
