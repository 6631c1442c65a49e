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
  for (const ReviewCard& card : cards) ++sizes[static_cast<std::size_t>(boxIndex(card.bucket))];
  std::array<QList<ReviewCard>, kBoxes> boxes;
  for (std::size_t i = 0; i < boxes.size(); ++i) boxes[i].reserve(sizes[i]);
  for (const ReviewCard& card : cards) boxes[static_cast<std::size_t>(boxIndex(card.bucket))].append(card);
  m_boxes = std::move(boxes);
}

QList<ReviewCard> CardBoxes::_allCards() const {
  QList<ReviewCard> all;
  all.reserve(_getTotalReviews());
  for (const QList<ReviewCard>& box : m_boxes) all.append(box);
  return all;
}

int CardBoxes::_getTotalReviews() const {
  qsizetype total = 0;
  for (const QList<ReviewCard>& box : m_boxes) total += box.size();
  return static_cast<int>(total);
}

const QList<ReviewCard>& CardBoxes::box(int number) const {
  return m_boxes[static_cast<std::size_t>(boxIndex(number))];
}

CachedCardIndex::CachedCardIndex(const QList<ReviewCard>& cards) : m_cards(cards) {
  m_byId.reserve(m_cards.size());
  for (qsizetype i = 0; i < m_cards.size(); ++i) m_byId.insert(m_cards[i].id, i);
}

const ReviewCard* CachedCardIndex::find(const QString& id) const {
  const auto it = m_byId.constFind(id);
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
