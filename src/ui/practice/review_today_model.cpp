/*
 * Works out what the Today tab shows from the cards, the decks and the selected deck id.
 * TodayModel::derive fixes the scope first, then filters the due cards from it and counts both
 * lists per box; the text methods only read that result. The functions in namespace today are
 * independent of the model and give the notice, box texts and the text colour for a background.
 */
#include "ui/practice/review_today_model.h"

#include "core/platform/clock.h"
#include "core/review/review_session.h"

#include <cmath>

TodayModel TodayModel::derive(const QList<ReviewCard>& cards, const QList<DeckDetail>& decks,
                              const std::optional<QString>& selectedDeckId) {
  TodayModel model;
  // An id that matches no deck leaves selectedDeck empty, and the scope falls back to all cards.
  if (selectedDeckId) {
    for (const DeckDetail& deck : decks) {
      if (deck.id == *selectedDeckId) {
        model.selectedDeck = deck;
        break;
      }
    }
  }
  model.scopeCards = model.selectedDeck ? model.selectedDeck->cards : cards;
  model.dueCards = filterReviewCards(model.scopeCards);
  for (const ReviewCard& card : model.scopeCards) {
    // Box n is counted at index n - 1. The check keeps the index inside the array; a card with
    // another bucket stays in scopeCards but counts for no box.
    if (card.bucket >= 1 && card.bucket <= 5) ++model.boxTotals[card.bucket - 1];
  }
  for (const ReviewCard& card : model.dueCards) {
    if (card.bucket >= 1 && card.bucket <= 5) ++model.boxDues[card.bucket - 1];
  }
  // dueCards covers only the scope. With a deck selected, the due cards of all the cards must
  // therefore be counted separately.
  if (model.selectedDeck) {
    const QDateTime now = Clock::instance().now();
    for (const ReviewCard& card : cards) model.allDue += card.isDueAt(now) ? 1 : 0;
  } else {
    model.allDue = static_cast<int>(model.dueCards.size());
  }
  return model;
}

QList<ReviewCard> TodayModel::dueCardsOfBox(int box) const {
  QList<ReviewCard> out;
  for (const ReviewCard& card : dueCards) {
    if (card.bucket == box) out.push_back(card);
  }
  return out;
}

QString TodayModel::scopeLabel() const { return selectedDeck ? selectedDeck->name : QStringLiteral("All cards"); }

QString TodayModel::dueText() const {
  return QString::number(dueCards.size()) +
         (dueCards.size() == 1 ? QStringLiteral(" card due") : QStringLiteral(" cards due"));
}

QString TodayModel::scopeLine() const {
  return scopeLabel() + QStringLiteral(" · ") + QString::number(scopeCards.size()) + QStringLiteral(" cards");
}

namespace today {

QString failedNoticeTitle(int count) {
  return QString::number(count) + QStringLiteral(" practice update") +
         (count == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" could not be applied.");
}

QString boxInterval(int box) {
  static const char* const kIntervals[] = {"1 day", "3 days", "7 days", "14 days", "30 days"};
  // Box 3 gives "7 days"; a number outside 1 to 5 gives an empty string instead of reading past
  // the array.
  return box >= 1 && box <= 5 ? QString::fromLatin1(kIntervals[box - 1]) : QString();
}

QString boxSubtitle(int box) {
  static const char* const kNames[] = {"New", "Learning", "Familiar", "Strong", "Mastered"};
  return box >= 1 && box <= 5 ? QString::fromLatin1(kNames[box - 1]) : QString();
}

namespace {
// Turns an sRGB channel of 0 to 255 into linear light. Channels up to 10 take the straight part,
// since 10 / 255 is 0.0392; from 11 on the power curve applies.
double linear(int channel) {
  const double c = channel / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
}  // namespace

// The alpha byte is ignored. Pure green has luminance 0.7152 and gets the dark text, pure red has
// 0.2126 and gets white.
quint32 _onColor(quint32 argb) {
  const double luminance = 0.2126 * linear((argb >> 16) & 0xFF) + 0.7152 * linear((argb >> 8) & 0xFF) +
                           0.0722 * linear(argb & 0xFF);
  return luminance > 0.5 ? 0xFF15171F : 0xFFFFFFFF;
}

}  // namespace today
