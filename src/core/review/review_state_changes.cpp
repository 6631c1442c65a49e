/*
 * Computes each change to a user's stored cards and grade events as a new state. A grade moves the
 * card at once and queues an event holding the values from before it; that event later leaves the
 * queue through accepted, or through setAside, which uses those values to undo the grade. Cards
 * from the service are merged so that a waiting grade or a higher local state version keeps its
 * schedule. Cards are matched by id, and events by their client event id.
 */
#include "core/review/review_state_changes.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace review_changes {

namespace {

qsizetype indexOfCard(const QList<ReviewCard>& cards, const QString& id) {
  for (qsizetype i = 0; i < cards.size(); ++i) {
    if (cards[i].id == id) return i;
  }
  return -1;
}

// Gives the first match in queue order, which setAside relies on to find the next grade of a card.
qsizetype indexOfPendingFor(const QList<ReviewGradeEvent>& events, const QString& reviewId) {
  for (qsizetype i = 0; i < events.size(); ++i) {
    if (events[i].reviewId == reviewId) return i;
  }
  return -1;
}

// Removes every pending event with the id; tells whether there was one.
bool removePending(QList<ReviewGradeEvent>& events, const QString& clientEventId) {
  return events.removeIf([&](const ReviewGradeEvent& e) { return e.clientEventId == clientEventId; }) > 0;
}

}  // namespace

Graded grade(ReviewLocalState state, const ReviewCard& card, bool correct, qint64 responseTimeMs,
             const QDateTime& now, const QString& clientEventId, const LeitnerScheduler& scheduler) {
  const qsizetype index = indexOfCard(state.cards, card.id);
  // The stored card wins over the one passed in, so a caller holding an outdated copy still grades
  // from the current bucket and version.
  const ReviewCard base = index >= 0 ? state.cards[index] : card;
  const LeitnerSchedule next = scheduler.grade(correct, base.bucket, now);

  ReviewGradeEvent event;
  event.reviewId = base.id;
  event.correct = correct;
  event.clientEventId = clientEventId;
  event.reviewedAt = now;
  // A negative duration, as a clock set back could give, is stored as 0.
  event.responseTimeMs = std::max<qint64>(0, responseTimeMs);
  event.expectedVersion = base.stateVersion;
  event.localBucket = next.bucket;
  event.localDueAt = next.dueAt;
  // These previous values are what setAside needs to take the card back if this grade is refused.
  event.previousBucket = base.bucket;
  event.previousDueAt = base.dueAt;
  event.previousServerIsDue = base.serverIsDue;
  event.previousStateVersion = base.stateVersion;
  event.previousStateKnown = true;

  // The local version rises by one per grade: a card at version 4 queues an event expecting 4 and
  // is stored at 5, so a second grade made offline expects 5.
  ReviewCard updated = base.copyWith(next.bucket, base.stateVersion + 1, next.dueAt, false);
  if (index >= 0)
    state.cards[index] = std::move(updated);
  else
    state.cards.push_back(std::move(updated));
  // The queue gets a copy, because the event itself is moved into the result below.
  state.pendingEvents.push_back(event);
  return Graded{std::move(state), std::move(event)};
}

ReviewLocalState accepted(ReviewLocalState state, const ReviewGradeEvent& event,
                          const std::optional<ReviewGradeResult>& result) {
  removePending(state.pendingEvents, event.clientEventId);
  // Without a result the event just leaves the queue, and the card keeps its locally computed
  // schedule.
  if (!result) return state;
  const qsizetype index = indexOfCard(state.cards, event.reviewId);
  // This test must come after the removal above, or the accepted event itself would count as a
  // waiting grade and the card would never take the result.
  if (index >= 0 && indexOfPendingFor(state.pendingEvents, event.reviewId) < 0) {
    state.cards[index] =
        state.cards[index].copyWith(result->bucket, result->stateVersion, result->dueAt, false);
  }
  return state;
}

std::optional<ReviewLocalState> setAside(ReviewLocalState state, const ReviewGradeEvent& event,
                                         int statusCode, const QString& reason, const QDateTime& now) {
  // An event that was already settled changes nothing, so a second call cannot undo the card twice
  // or record the failure again.
  if (!removePending(state.pendingEvents, event.clientEventId)) return std::nullopt;
  if (statusCode == 404) {
    state.cards.removeIf([&](const ReviewCard& c) { return c.id == event.reviewId; });
  } else if (const qsizetype next = indexOfPendingFor(state.pendingEvents, event.reviewId); next >= 0) {
    // The card stays as it is, since a later grade was built on this one. If grades moved it from
    // bucket 1 to 2 and then 2 to 3, refusing the first hands bucket 1 to the second, so refusing
    // that one too returns the card to 1.
    state.pendingEvents[next] = state.pendingEvents[next].withPreviousStateFrom(event);
  } else if (const qsizetype index = indexOfCard(state.cards, event.reviewId); index >= 0) {
    // The last two arguments are true exactly when the earlier due time or due flag was absent, so
    // that absence is passed on along with the values.
    state.cards[index] = state.cards[index].copyWith(event.previousBucket, event.previousStateVersion,
                                                     event.previousDueAt, event.previousServerIsDue,
                                                     !event.previousDueAt, !event.previousServerIsDue);
  }
  state.failedEvents.push_back(ReviewFailedGradeEvent{event.toJson(), reason, statusCode, now.toUTC()});
  return state;
}

ReviewLocalState mergeRemote(ReviewLocalState state, const QList<ReviewCard>& remote,
                             const QSet<QString>& writtenSince) {
  // Cards written since the fetch are treated like those with waiting grades; the loop over the
  // remote list tells the two apart again.
  QSet<QString> pendingIds = writtenSince;
  for (const auto& e : state.pendingEvents) pendingIds.insert(e.reviewId);

  // Local cards with pending grades or written since the fetch, by id: the
  // last stored one wins, the first one's place is kept.
  QHash<QString, ReviewCard> pendingCards;
  QList<QString> pendingOrder;
  for (const auto& card : state.cards) {
    if (!pendingIds.contains(card.id)) continue;
    if (!pendingCards.contains(card.id)) pendingOrder.push_back(card.id);
    pendingCards.insert(card.id, card);
  }

  // The newest state version of every local card: an answer that the
  // service made before a grade it has since accepted still carries the
  // older version, and must not take the card back to it.
  QHash<QString, qsizetype> localById;
  localById.reserve(state.cards.size());
  for (qsizetype i = 0; i < state.cards.size(); ++i) {
    auto it = localById.find(state.cards[i].id);
    // On equal versions the earlier entry stays. The map holds indexes into state.cards, so that
    // list must not change before the merge is finished.
    if (it == localById.end() || state.cards[*it].stateVersion < state.cards[i].stateVersion)
      localById.insert(state.cards[i].id, i);
  }

  QList<ReviewCard> merged;
  merged.reserve(remote.size() + pendingOrder.size());
  QSet<QString> mergedIds;
  for (const auto& card : remote) {
    mergedIds.insert(card.id);
    if (auto it = pendingCards.constFind(card.id); it != pendingCards.constEnd()) {
      // Written here since the list was made: the list's copy is older in
      // every part. Otherwise only its place is.
      merged.push_back(writtenSince.contains(card.id) ? *it : answeredOver(*it, card, true));
      continue;
    }
    // Removed here after the list was made: it stays removed.
    if (writtenSince.contains(card.id)) continue;
    const auto local = localById.constFind(card.id);
    // Only a strictly higher local version wins: local 6 against 5 keeps the local card, while 5
    // against 5 takes the service's copy.
    const bool localNewer = local != localById.constEnd() && state.cards[*local].stateVersion > card.stateVersion;
    merged.push_back(localNewer ? state.cards[*local] : card);
  }
  for (const auto& id : pendingOrder) {
    // Cards whose id did occur in the remote list were handled above; adding them here would store
    // them twice.
    if (!mergedIds.contains(id)) merged.push_back(pendingCards.value(id));
  }
  // A local card that the service did not send, and that is neither waiting on a grade nor written
  // since, is dropped by this replacement.
  state.cards = std::move(merged);
  return state;
}

bool holds(const ReviewLocalState& state, const QString& cardId) { return indexOfCard(state.cards, cardId) >= 0; }

ReviewCard answeredOver(const ReviewCard& stored, const ReviewCard& answered, bool gradeWaits) {
  // Equal versions count as up to date, so the answer is taken whole. With stored version 6 and
  // answered version 5, the schedule below comes from the stored card and the rest from the
  // answer.
  if (!gradeWaits && stored.stateVersion <= answered.stateVersion) return answered;
  ReviewCard kept = answered;
  kept.bucket = stored.bucket;
  kept.dueAt = stored.dueAt;
  kept.stateVersion = stored.stateVersion;
  kept.serverIsDue = stored.serverIsDue;
  return kept;
}

ReviewLocalState upsert(ReviewLocalState state, const ReviewCard& card) {
  const qsizetype index = indexOfCard(state.cards, card.id);
  if (index >= 0) {
    // Even an answer with a higher version must not replace the schedule while a grade of the card
    // is still queued.
    const bool gradeWaits = indexOfPendingFor(state.pendingEvents, card.id) >= 0;
    state.cards[index] = answeredOver(state.cards[index], card, gradeWaits);
  } else {
    state.cards.push_back(card);
  }
  return state;
}

std::optional<ReviewCard> find(const ReviewLocalState& state, const QString& cardId) {
  const qsizetype index = indexOfCard(state.cards, cardId);
  if (index < 0) return std::nullopt;
  return state.cards[index];
}

ReviewLocalState remove(ReviewLocalState state, const QString& cardId) {
  state.cards.removeIf([&](const ReviewCard& c) { return c.id == cardId; });
  // The card's queued grades go with it, so none is left to send for a removed card. Failed events
  // stay on record.
  state.pendingEvents.removeIf([&](const ReviewGradeEvent& e) { return e.reviewId == cardId; });
  return state;
}

}  // namespace review_changes
