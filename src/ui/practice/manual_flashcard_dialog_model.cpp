/*
 * Turns what the learner types, ticks and picks into one draft. A given card fills the texts and
 * the label; without one, a deck may start ticked. m_selectedLabel holds either a key of m_labels
 * or kNoLabel, and submit() turns the latter into an empty optional. The texts are public fields,
 * checked only when submit() runs.
 */
#include "ui/practice/manual_flashcard_dialog_model.h"

#include <algorithm>
#include <utility>

namespace {

// The header "written as text", none when missing or null.
std::optional<QString> headerOf(const Json& label) {
  const Json* header = label.is_object() ? json::find(label, "header") : nullptr;
  if (!header || header->is_null()) return std::nullopt;
  return json::text(*header);
}

}  // namespace

// Labels that are not a JSON object become an empty one, so the lookups and the loop below need no
// type check. The body calls setSelectedLabel(), which reads m_labels, so a card's label that is
// not among them opens as no label.
ManualFlashcardDialogModel::ManualFlashcardDialogModel(std::optional<ReviewCard> card, QList<DeckDetail> decks,
                                                       Json labels, std::optional<QString> deckToTick)
    : m_isEdit(card.has_value()),
      m_decks(std::move(decks)),
      m_labels(labels.is_object() ? std::move(labels) : Json::object()),
      m_selectedLabel(QLatin1String(kNoLabel)) {
  if (card) {
    frontText = card->frontText;
    backText = card->backText.value_or(QString());
    if (card->labelId) setSelectedLabel(*card->labelId);
  } else if (deckToTick) {
    const bool listed =
        std::any_of(m_decks.cbegin(), m_decks.cend(), [&](const DeckDetail& d) { return d.id == *deckToTick; });
    if (listed) m_selectedDeckIds.append(*deckToTick);
  }
}

QString ManualFlashcardDialogModel::title() const {
  return m_isEdit ? QStringLiteral("Edit flashcard") : QStringLiteral("Create flashcard");
}

QString ManualFlashcardDialogModel::submitLabel() const {
  return m_isEdit ? QStringLiteral("Save") : QStringLiteral("Create");
}

void ManualFlashcardDialogModel::toggleDeck(const QString& deckId) {
  practice::toggleInOrder(m_selectedDeckIds, deckId);
}

QList<ManualFlashcardDialogModel::LabelEntry> ManualFlashcardDialogModel::labelEntries() const {
  QList<LabelEntry> entries{{QLatin1String(kNoLabel), QStringLiteral("Select a label")}};
  for (auto it = m_labels.begin(); it != m_labels.end(); ++it) {
    entries.append({json::toQ(it.key()), headerOf(it.value()).value_or(QStringLiteral("Unnamed label"))});
  }
  return entries;
}

void ManualFlashcardDialogModel::setSelectedLabel(const QString& labelId) {
  m_selectedLabel = m_labels.contains(json::toStd(labelId)) ? labelId : QString::fromLatin1(kNoLabel);
}

std::optional<QString> ManualFlashcardDialogModel::askAiHeader() const {
  if (!canAskAi()) return std::nullopt;
  // canAskAi() is true only for an id that setSelectedLabel() found in m_labels, which at() relies
  // on.
  return headerOf(m_labels.at(json::toStd(m_selectedLabel)));
}

ManualFlashcardDialogModel::Submission ManualFlashcardDialogModel::submit() const {
  Submission result;
  result.frontError = practice::validateManualFlashcardText(frontText, QStringLiteral("prompt"));
  result.backError = practice::validateManualFlashcardText(backText, QStringLiteral("answer"));
  // Both fields are checked before this return, so two bad texts give two messages at once.
  if (result.frontError || result.backError) return result;
  // An edit carries no deck ids, as the decks are not shown for it.
  result.draft = practice::ManualFlashcardDraft{
      frontText.trimmed(), backText.trimmed(),
      canAskAi() ? std::optional<QString>(m_selectedLabel) : std::nullopt,
      m_isEdit ? QStringList() : m_selectedDeckIds};
  return result;
}

// Trims like submit(), so spaces around a stored text make no difference between the two drafts.
practice::ManualFlashcardDraft ManualFlashcardDialogModel::opened(const ReviewCard& card) {
  return {card.frontText.trimmed(), card.backText.value_or(QString()).trimmed(), card.labelId, {}};
}
