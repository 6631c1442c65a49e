#pragma once

// What the Today tab derives from the page's cards and decks at every update.
// QtCore only, tested without widgets.

#include "core/decks/deck.h"
#include "core/review/review.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

struct TodayModel {
  std::optional<DeckDetail> selectedDeck;
  QList<ReviewCard> scopeCards;
  QList<ReviewCard> dueCards;
  std::array<int, 5> boxTotals{};
  std::array<int, 5> boxDues{};
  // Due cards among all the cards, whatever the scope (the "All cards" chip).
  int allDue = 0;

  static TodayModel derive(const QList<ReviewCard>& cards, const QList<DeckDetail>& decks,
                           const std::optional<QString>& selectedDeckId);

  // The due cards of one box (1 to 5), in their order.
  QList<ReviewCard> dueCardsOfBox(int box) const;
  QString scopeLabel() const;
  // "1 card due", "0 cards due".
  QString dueText() const;
  // "<scope> · <n> cards" (always "cards").
  QString scopeLine() const;
};

namespace today {

// "<n> practice update(s) could not be applied."
QString failedNoticeTitle(int count);
// "1 day" ... "30 days" for boxes 1 to 5.
QString boxInterval(int box);
// "New" ... "Mastered".
QString boxSubtitle(int box);
// #15171F on a light colour (WCAG 2.0 relative luminance above 0.5), else white.
quint32 _onColor(quint32 argb);

}  // namespace today
