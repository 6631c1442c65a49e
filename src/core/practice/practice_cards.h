#pragma once

// The practice page's cards grouped by Leitner box, and the two rules by
// which the page rebuilds a deck from cards: with the offline state's cards
// (a grade still waiting to be sent makes the local copy newer than the
// service's) and with a given list after a flashcard change.

#include "core/decks/deck.h"
#include "core/review/review.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace practice {

// The cards by box, each box in the order the cards were given. Holds the
// records rather than their JSON form: the two read back alike.
class CardBoxes {
 public:
  static constexpr int kBoxes = 5;

  // Replaces every box: for box 1 to 5 the cards of that box, in the order
  // of `cards`. A box outside 1 to 5 (never read from the service) goes to
  // the nearest box.
  void _setCards(const QList<ReviewCard>& cards);
  // Box 1 first, box 5 last, each box in its order. Shares the held list:
  // the page asks for it on every change, over thousands of cards.
  QList<ReviewCard> _allCards() const { return m_all; }
  int _getTotalReviews() const { return static_cast<int>(m_all.size()); }
  QList<ReviewCard> box(int number) const;

 private:
  // The cards in box order, and where each box starts in it (the end last).
  // Cards given in box order, as after a change that kept every card's box,
  // are held without a copy.
  QList<ReviewCard> m_all;
  std::array<qsizetype, kBoxes + 1> m_starts{};
};

// The user's cached cards by id, built once for all the decks of one load.
class CachedCardIndex {
 public:
  CachedCardIndex() = default;
  explicit CachedCardIndex(const QList<ReviewCard>& cards);
  const ReviewCard* find(const QString& id) const;
  bool isEmpty() const { return m_byId.isEmpty(); }

 private:
  QList<ReviewCard> m_cards;
  QHash<QString, qsizetype> m_byId;
};

// The deck as the service sent it, each card replaced by the cached card of
// its id when the cached one has a greater state version (equal versions
// keep the service's); total, due at `now` and the box distribution
// computed from the merged cards; everything else the deck's.
DeckDetail _mergeDeckWithCachedCards(const DeckDetail& deck, const CachedCardIndex& cached, const QDateTime& now);

// The deck with `cards` in place of its own: its direct review ids reduced
// to those of the given cards, plus `addDirectReviewId`; counts computed at
// `now`; everything else the deck's.
DeckDetail _deckWithCards(const DeckDetail& deck, const QList<ReviewCard>& cards, const QDateTime& now,
                          const std::optional<QString>& addDirectReviewId = std::nullopt);

}  // namespace practice
