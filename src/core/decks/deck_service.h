#pragma once

// Client of the deck endpoints. Every failure passes to the caller unchanged:
// the API client's ApiException, a FormatError when an answer is not of the
// expected kind, or the failed read of a card.

#include "core/decks/deck.h"
#include "core/net/create_once.h"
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
  // After a failure that may have come after the service stored it, the
  // deck is looked up among the decks read afresh: one of that name,
  // description and labels that is not among `held` (the decks held before
  // the attempt) is the answer.
  QCoro::Task<Deck> createDeck(QString name, std::optional<QString> description, QStringList labelIds,
                               HeldIds held);
  QCoro::Task<Deck> updateDeck(QString id, QString name, std::optional<QString> description,
                               QStringList labelIds);
  QCoro::Task<void> deleteDeck(QString id);
  QCoro::Task<QList<ReviewCard>> getDueQueue(QString deckId);
  QCoro::Task<bool> addReview(QString deckId, QString reviewId);
  QCoro::Task<void> removeReview(QString deckId, QString reviewId);
};
