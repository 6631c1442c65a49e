#pragma once

// How the practice page puts a saved flashcard into its lists, and takes a
// deleted one out, at once, before the reloads that follow have answered:
// the flat card list (which the page splits by box) and every deck, rebuilt
// so that totals, due counts, boxes and direct connections are right.

#include "core/decks/deck.h"
#include "core/review/review.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

namespace practice {

struct PracticeLists {
  QList<ReviewCard> cards;  // box 1 first, as CardBoxes::_allCards gives them
  QList<DeckDetail> decks;
};

// The card replaces the one with its id (which keeps its place), or comes
// last. In each deck: a card with its id is replaced; otherwise the card is
// appended when the deck's id is in `deckIds`, else the deck is unchanged.
// A changed deck is rebuilt from its cards, the card made a direct
// connection when the deck's id is in `deckIds`.
PracticeLists upsertCardInLists(const PracticeLists& lists, const ReviewCard& card, const QSet<QString>& deckIds,
                                const QDateTime& now);

// The lists less the card with `cardId`; every deck rebuilt without it, its
// direct connections losing the id too.
PracticeLists removeCardFromLists(const PracticeLists& lists, const QString& cardId, const QDateTime& now);

}  // namespace practice
