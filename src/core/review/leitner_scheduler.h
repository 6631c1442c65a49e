#pragma once

// The five-box Leitner scheme: where a graded card goes and when it is due
// next, and which cards are due at a given time.

#include "core/review/review.h"

#include <QDateTime>
#include <QList>

struct LeitnerSchedule {
  int bucket = 1;
  QDateTime dueAt;
};

class LeitnerScheduler {
 public:
  static constexpr int kMinBucket = 1;
  static constexpr int kMaxBucket = 5;

  // Whole days of the box's interval; a box out of range is held within 1..5.
  static int intervalDays(int bucket);

  // A right answer moves the card up one box (at most 5), a wrong one back to
  // box 1. A day is exactly 24 hours, not a calendar day, so the due time
  // keeps its distance across daylight-saving changes.
  LeitnerSchedule grade(bool correct, int bucket, const QDateTime& now) const;
};

// The cards due at `now`, earliest due time first (a card due only by the
// service's flag counts as due at 1970), then lower box first; cards that tie
// on both keep their given order.
QList<ReviewCard> dueReviewCards(const QList<ReviewCard>& cards, const QDateTime& now);
