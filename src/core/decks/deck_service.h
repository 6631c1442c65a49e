#pragma once

// Client of the deck endpoints. Every failure passes to the caller unchanged:
// the API client's ApiException, a FormatError when an answer is not of the
// expected kind, or the failed read of a card.

#include "core/decks/deck.h"
#include "core/review/review.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class DeckService {
 public:
  QCoro::Task<QList<Deck>> listDecks();
  QCoro::Task<DeckDetail> getDeck(QString id);
  // The name is sent as typed; the description trimmed, or null when blank.
  QCoro::Task<Deck> createDeck(QString name, std::optional<QString> description, QStringList labelIds = {});
  QCoro::Task<Deck> updateDeck(QString id, QString name, std::optional<QString> description,
                               QStringList labelIds);
  QCoro::Task<void> deleteDeck(QString id);
  QCoro::Task<QList<ReviewCard>> getDueQueue(QString deckId);
  QCoro::Task<bool> addReview(QString deckId, QString reviewId);
  QCoro::Task<void> removeReview(QString deckId, QString reviewId);
};
