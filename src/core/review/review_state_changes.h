#pragma once

// The changes that the review repository makes to one user's offline state,
// as plain functions: each takes the state it read (by value, so a caller
// that moves it in pays no copy) and returns the state to write. The
// repository runs each under the user's lock.

#include "core/review/leitner_scheduler.h"
#include "core/review/review.h"
#include "core/review/review_local_store.h"

#include <QSet>

#include <optional>

namespace review_changes {

struct Graded {
  ReviewLocalState state;
  ReviewGradeEvent event;
};

// Moves the card (the stored one with the same id, else the given one) to
// its new box and due time, raises its state version, and queues the event.
Graded grade(ReviewLocalState state, const ReviewCard& card, bool correct, qint64 responseTimeMs,
             const QDateTime& now, const QString& clientEventId, const LeitnerScheduler& scheduler = {});

// The service accepted the event. With a result, the card takes the
// service's box, due time and version unless a later grade of it waits.
ReviewLocalState accepted(ReviewLocalState state, const ReviewGradeEvent& event,
                          const std::optional<ReviewGradeResult>& result);

// The service refused the event for good. 404 removes the card; any other
// status undoes the grade: the next pending grade of the card inherits the
// state from before it, or else the card goes back to that state. None when
// the event is no longer pending (nothing to record).
std::optional<ReviewLocalState> setAside(ReviewLocalState state, const ReviewGradeEvent& event,
                                         int statusCode, const QString& reason, const QDateTime& now);

// The service's cards, in its order. A card that still has pending grades
// keeps its local place (answeredOver); one with a higher state version than
// the service's copy is kept in its local form; local cards with pending
// grades that the service did not send are kept at the end. The cards in
// `writtenSince` were stored or removed locally after the service made its
// list: each stays as the local state has it (kept in its local form, or
// left out when it is not stored).
ReviewLocalState mergeRemote(ReviewLocalState state, const QList<ReviewCard>& remote,
                             const QSet<QString>& writtenSince = {});

// Whether the state holds a card with the id.
bool holds(const ReviewLocalState& state, const QString& cardId);

// The service's copy of a card put over the stored one. That copy knows
// nothing of a grade still waiting here, and one made before a grade it has
// accepted since still carries the older place: in either case the stored
// card keeps its box, due time, state version and due flag, and takes the
// rest (prompt, answer, label, context, video) from the service's copy.
ReviewCard answeredOver(const ReviewCard& stored, const ReviewCard& answered, bool gradeWaits);

// A card the service answered with: it replaces the stored card with its id
// (keeping that card's place as answeredOver says), or comes last.
ReviewLocalState upsert(ReviewLocalState state, const ReviewCard& card);
// The stored card with the id (the first one), or none.
std::optional<ReviewCard> find(const ReviewLocalState& state, const QString& cardId);
ReviewLocalState remove(ReviewLocalState state, const QString& cardId);

}  // namespace review_changes
