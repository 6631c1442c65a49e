/*
 * Grades a card by moving its box and adding the new box's interval to the given time, and lists
 * due cards by sorting light keys and copying the cards last.
 */
#include "core/review/leitner_scheduler.h"

#include <algorithm>

namespace {
constexpr int kIntervalDays[] = {1, 3, 7, 14, 30};
constexpr qint64 kSecondsPerDay = 86400;
}  // namespace

int LeitnerScheduler::intervalDays(int bucket) {
  return kIntervalDays[std::clamp(bucket, kMinBucket, kMaxBucket) - 1];
}

LeitnerSchedule LeitnerScheduler::grade(bool correct, int bucket, const QDateTime& now) const {
  const int current = std::clamp(bucket, kMinBucket, kMaxBucket);
  const int next = correct ? std::min(current + 1, kMaxBucket) : kMinBucket;
  // The interval is the new box's: a right answer in box 2 gives box 3, due in 7 days.
  return LeitnerSchedule{next, now.addSecs(intervalDays(next) * kSecondsPerDay)};
}

QList<ReviewCard> dueReviewCards(const QList<ReviewCard>& cards, const QDateTime& now) {
  struct Keyed {
    qint64 dueMs;
    int bucket;
    // Points into the caller's list, which must stay unchanged until the cards are copied out.
    const ReviewCard* card;
  };
  std::vector<Keyed> due;
  for (const ReviewCard& card : cards) {
    if (!card.isDueAt(now)) continue;
    due.push_back(Keyed{card.dueAt ? card.dueAt->toMSecsSinceEpoch() : 0, card.bucket, &card});
  }
  std::stable_sort(due.begin(), due.end(), [](const Keyed& a, const Keyed& b) {
    if (a.dueMs != b.dueMs) return a.dueMs < b.dueMs;
    return a.bucket < b.bucket;
  });
  QList<ReviewCard> out;
  out.reserve(static_cast<qsizetype>(due.size()));
  for (const Keyed& k : due) out.push_back(*k.card);
  return out;
}
