#pragma once

// Where labels stand among decks, read from the labels' own deck ids (never
// from the labels a deck carries), and the connection changes of one deck
// when its checklist of labels is saved.

#include "core/labels/label.h"

#include <QList>
#include <QString>
#include <QStringList>

// The ids in their order, each once.
QStringList uniqueIds(const QStringList& ids);

// The labels whose deck ids hold `deckId`, in list order.
QList<LabelHint> labelsUnderDeck(const QList<LabelHint>& labels, const QString& deckId);
// The labels with no deck id at all, in list order.
QList<LabelHint> labelsWithoutDeck(const QList<LabelHint>& labels);

// One label whose connection to the deck changed, with the deck ids to send.
struct DeckLabelChange {
  QString labelId;
  QStringList deckIds;

  bool operator==(const DeckLabelChange&) const = default;
};

// The labels, in list order, whose membership in `deckId` the user changed
// in the deck's checklist (ticked or unticked against `shown`, the ids ticked
// when it opened) and whose deck ids in `labels` (as the service holds them
// now) do not say so already. Each new list is the label's deck ids without
// repeats, the deck added at the end when ticked or taken out when unticked.
// A label the user did not touch keeps whatever another device made of it.
QList<DeckLabelChange> deckLabelChanges(const QList<LabelHint>& labels, const QString& deckId,
                                        const QStringList& shown, const QStringList& chosen);
