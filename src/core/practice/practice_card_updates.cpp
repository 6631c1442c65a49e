/*
 * Builds new card and deck lists after one card was saved or deleted, leaving the lists passed in
 * as they were. Both functions treat the flat list first, then go through the decks in order and
 * let _deckWithCards recompute the counts of those they rebuild.
 */
#include "core/practice/practice_card_updates.h"

#include "core/practice/practice_cards.h"

#include <algorithm>
#include <optional>

namespace practice {

namespace {

// Replaces the card with `card`'s id in place; false when none has it.
// Searched without writing: a shared list is copied only when it changes.
bool replaceById(QList<ReviewCard>& cards, const ReviewCard& card) {
  const auto it = std::find_if(cards.cbegin(), cards.cend(), [&](const ReviewCard& c) { return c.id == card.id; });
  if (it == cards.cend()) return false;
  // The index is worked out before the non-const operator[] runs, because that call may detach a
  // shared list, after which `it` would no longer belong to this one.
  cards[it - cards.cbegin()] = card;
  return true;
}

}  // namespace

PracticeLists upsertCardInLists(const PracticeLists& lists, const ReviewCard& card, const QSet<QString>& deckIds,
                                const QDateTime& now) {
  PracticeLists result;
  result.cards = lists.cards;
  if (!replaceById(result.cards, card)) result.cards.append(card);

  result.decks.reserve(lists.decks.size());
  for (const DeckDetail& deck : lists.decks) {
    const bool inSet = deckIds.contains(deck.id);
    QList<ReviewCard> cards = deck.cards;
    if (!replaceById(cards, card)) {
      if (!inSet) {
        // Passed on without a recount, so its due count stays as it was even if `now` has made
        // more of its cards due.
        result.decks.append(deck);
        continue;
      }
      cards.append(card);
    }
    // Without an id to add, a deck outside `deckIds` that holds the card keeps a direct connection
    // it already had but gains none.
    result.decks.append(_deckWithCards(deck, cards, now, inSet ? std::optional<QString>(card.id) : std::nullopt));
  }
  return result;
}

PracticeLists removeCardFromLists(const PracticeLists& lists, const QString& cardId, const QDateTime& now) {
  const auto other = [&](const ReviewCard& c) { return c.id != cardId; };
  PracticeLists result;
  result.cards.reserve(lists.cards.size());
  std::copy_if(lists.cards.cbegin(), lists.cards.cend(), std::back_inserter(result.cards), other);

  result.decks.reserve(lists.decks.size());
  for (const DeckDetail& deck : lists.decks) {
    QList<ReviewCard> cards;
    cards.reserve(deck.cards.size());
    std::copy_if(deck.cards.cbegin(), deck.cards.cend(), std::back_inserter(cards), other);
    result.decks.append(_deckWithCards(deck, cards, now));
  }
  return result;
}

}  // namespace practice
