/*
 * Holds cards in one list ordered by box, with the offset at which each box starts, and rebuilds
 * decks whose cards changed. _setCards must run before box(), which cuts its slice by those
 * offsets. Both deck functions work on a copy of the deck and end with countCards, so the counts
 * describe the final cards.
 */
#include "core/practice/practice_cards.h"

#include <algorithm>

namespace practice {

namespace {

int boxIndex(int box) { return std::clamp(box, 1, CardBoxes::kBoxes) - 1; }

// Total, due and box distribution of a deck from its cards.
void countCards(DeckDetail& deck, const QDateTime& now) {
  deck.total = static_cast<int>(deck.cards.size());
  deck.due = 0;
  deck.boxDistribution.clear();
  for (const ReviewCard& card : deck.cards) {
    if (card.isDueAt(now)) ++deck.due;
    ++deck.boxDistribution[card.bucket];
  }
}

}  // namespace

void CardBoxes::_setCards(const QList<ReviewCard>& cards) {
  std::array<qsizetype, kBoxes> sizes{};
  bool inBoxOrder = true;
  int previous = 0;
  for (const ReviewCard& card : cards) {
    const int index = boxIndex(card.bucket);
    ++sizes[static_cast<std::size_t>(index)];
    inBoxOrder = inBoxOrder && index >= previous;
    previous = index;
  }
  m_starts[0] = 0;
  // Running sums: sizes 2, 0, 3, 0, 1 give starts 0, 2, 2, 5, 5, 6. An empty box has the same
  // start as the next, and the last entry is the total.
  for (std::size_t i = 0; i < sizes.size(); ++i) m_starts[i + 1] = m_starts[i] + sizes[i];
  if (inBoxOrder) {
    m_all = cards;
    return;
  }
  QList<ReviewCard> all;
  all.reserve(cards.size());
  // One pass per box keeps the given order inside each box, which an unstable sort would not.
  for (int index = 0; index < kBoxes; ++index) {
    for (const ReviewCard& card : cards) {
      if (boxIndex(card.bucket) == index) all.append(card);
    }
  }
  m_all = std::move(all);
}

QList<ReviewCard> CardBoxes::box(int number) const {
  const auto index = static_cast<std::size_t>(boxIndex(number));
  return m_all.mid(m_starts[index], m_starts[index + 1] - m_starts[index]);
}

CachedCardIndex::CachedCardIndex(const QList<ReviewCard>& cards) : m_cards(cards) {
  m_byId.reserve(m_cards.size());
  // insert replaces an earlier entry, so of cards that share an id the last one is found.
  for (qsizetype i = 0; i < m_cards.size(); ++i) m_byId.insert(m_cards[i].id, i);
}

const ReviewCard* CachedCardIndex::find(const QString& id) const {
  const auto it = m_byId.constFind(id);
  // The pointer leads into m_cards, so it must not be used after this index is gone.
  return it == m_byId.cend() ? nullptr : &m_cards[*it];
}

DeckDetail _mergeDeckWithCachedCards(const DeckDetail& deck, const CachedCardIndex& cached, const QDateTime& now) {
  DeckDetail merged = deck;
  if (!cached.isEmpty()) {
    for (ReviewCard& card : merged.cards) {
      const ReviewCard* local = cached.find(card.id);
      if (local && card.stateVersion < local->stateVersion) card = *local;
    }
  }
  // Needed even when no card was replaced, since the due count depends on `now`.
  countCards(merged, now);
  return merged;
}

DeckDetail _deckWithCards(const DeckDetail& deck, const QList<ReviewCard>& cards, const QDateTime& now,
                          const std::optional<QString>& addDirectReviewId) {
  DeckDetail rebuilt = deck;
  rebuilt.cards = cards;
  rebuilt.directReviewIds.clear();
  for (const ReviewCard& card : cards) {
    if (deck.directReviewIds.count(card.id)) rebuilt.directReviewIds.insert(card.id);
  }
  if (addDirectReviewId) rebuilt.directReviewIds.insert(*addDirectReviewId);
  countCards(rebuilt, now);
  return rebuilt;
}

}  // namespace practice
