/*
 * Runs one review session over a growing list and a cursor. Construction keeps just the due cards;
 * each recorded grade moves the cursor on and may append a retry, and the session ends once the
 * cursor passes the last entry.
 */
#include "core/review/review_session.h"

#include "core/platform/clock.h"
#include "core/review/leitner_scheduler.h"

ReviewSessionQueue::ReviewSessionQueue(const QList<ReviewCard>& cards, const QDateTime& now) {
  for (const ReviewCard& card : dueReviewCards(cards, now)) m_entries.push_back(ReviewSessionEntry(card));
}

const ReviewSessionEntry* ReviewSessionQueue::current() const {
  if (m_cursor < 0 || m_cursor >= m_entries.size()) return nullptr;
  return &m_entries[m_cursor];
}

int ReviewSessionQueue::primaryTotal() const {
  int total = 0;
  // Retries are left out, so the total stays the same when a wrong answer appends one.
  for (const auto& entry : m_entries) total += entry.isRetry ? 0 : 1;
  return total;
}

void ReviewSessionQueue::recordGrade(bool correct) {
  const ReviewSessionEntry* entry = current();
  if (!entry) return;
  if (!entry->isRetry && !correct && !m_retriedCardIds.contains(entry->card.id)) {
    m_retriedCardIds.insert(entry->card.id);
    ReviewCard card = entry->card;  // copy first: appending may move the entries
    m_entries.push_back(ReviewSessionEntry(std::move(card), true));
  }
  ++m_cursor;
}

void ReviewSessionQueue::dropCurrent() {
  const ReviewSessionEntry* entry = current();
  if (!entry) return;
  // The id is copied because the removals below invalidate the entry pointer.
  const QString id = entry->card.id;
  // Entries before the cursor were shown already and stay as they were.
  for (qsizetype i = m_entries.size() - 1; i >= m_cursor; --i) {
    // Going backwards keeps the indexes still to visit valid. The cursor does not move: it now
    // points at the following entry, or past the end.
    if (m_entries[i].card.id == id) m_entries.removeAt(i);
  }
}

QList<ReviewCard> filterReviewCards(const QList<ReviewCard>& cards) {
  const QDateTime now = Clock::instance().now();
  QList<ReviewCard> out;
  for (const ReviewCard& card : cards) {
    if (card.isDueAt(now)) out.push_back(card);
  }
  return out;
}
