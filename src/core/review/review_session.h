#pragma once

// One review session: the due cards in order, and each card answered wrongly
// on its first showing repeated once at the end.

#include "core/review/review.h"

#include <QDateTime>
#include <QList>
#include <QSet>

struct ReviewSessionEntry {
  ReviewCard card;
  bool isRetry = false;

  explicit ReviewSessionEntry(ReviewCard card, bool isRetry = false)
      : card(std::move(card)), isRetry(isRetry) {}
};

class ReviewSessionQueue {
 public:
  ReviewSessionQueue(const QList<ReviewCard>& cards, const QDateTime& now);

  const QList<ReviewSessionEntry>& entries() const { return m_entries; }
  const QSet<QString>& retriedCardIds() const { return m_retriedCardIds; }
  int cursor() const { return m_cursor; }

  // The entry now shown, or nullptr when the session is over.
  const ReviewSessionEntry* current() const;
  bool isComplete() const { return current() == nullptr; }
  int primaryTotal() const;
  void recordGrade(bool correct);
  // Takes the current entry and any retry of its card out of the session
  // (the card was deleted meanwhile): it is neither shown nor counted.
  void dropCurrent();

 private:
  QList<ReviewSessionEntry> m_entries;
  QSet<QString> m_retriedCardIds;
  int m_cursor = 0;
};

// The cards due at the present time (the process clock), in their given order.
QList<ReviewCard> filterReviewCards(const QList<ReviewCard>& cards);
