/*
 * Works out deck membership from the labels' own deck ids, and which labels to send after a
 * checklist is saved: deckLabelChanges keeps a label only when the user's tick changed and its
 * current deck ids disagree with that tick.
 */
#include "core/settings/deck_label_changes.h"

#include <QSet>

QStringList uniqueIds(const QStringList& ids) {
  QStringList out;
  QSet<QString> seen;
  for (const QString& id : ids) {
    if (seen.contains(id)) continue;
    seen.insert(id);
    out << id;
  }
  return out;
}

QList<LabelHint> labelsUnderDeck(const QList<LabelHint>& labels, const QString& deckId) {
  QList<LabelHint> out;
  for (const LabelHint& label : labels) {
    if (label.deckIds.contains(deckId)) out << label;
  }
  return out;
}

QList<LabelHint> labelsWithoutDeck(const QList<LabelHint>& labels) {
  QList<LabelHint> out;
  for (const LabelHint& label : labels) {
    if (label.deckIds.isEmpty()) out << label;
  }
  return out;
}

QList<DeckLabelChange> deckLabelChanges(const QList<LabelHint>& labels, const QString& deckId,
                                        const QStringList& shown, const QStringList& chosen) {
  QList<DeckLabelChange> out;
  const QSet<QString> before(shown.cbegin(), shown.cend());
  const QSet<QString> ticked(chosen.cbegin(), chosen.cend());
  for (const LabelHint& label : labels) {
    const bool now = ticked.contains(label.id);
    if (before.contains(label.id) == now) continue;
    if (label.deckIds.contains(deckId) == now) continue;
    // Repeats go before the deck is added: ids a, b, a with c ticked give a, b, c. An untick that
    // leaves no ids gives an empty list, which is still reported as a change.
    QStringList deckIds = uniqueIds(label.deckIds);
    if (now)
      deckIds << deckId;
    else
      deckIds.removeAll(deckId);
    out << DeckLabelChange{label.id, deckIds};
  }
  return out;
}
