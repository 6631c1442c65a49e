#pragma once

// Each user's review state on this computer: cards, grades waiting to be
// sent, and grades set aside. One JSON text per user in the preference
// store. Damaged elements are skipped or set aside on reading; a damaged
// frame is kept once under a backup key and replaced by the lists that still
// read (the others start empty), so that one bad write never blocks that
// user's reviews for good nor strands the grades still waiting.

#include "core/base/exceptions.h"
#include "core/base/json_fwd.h"
#include "core/review/review.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class Clock;
class KeyValueStore;

struct ReviewLocalState {
  QList<ReviewCard> cards;
  QList<ReviewGradeEvent> pendingEvents;  // oldest first: the order of sending
  QList<ReviewFailedGradeEvent> failedEvents;

  static const ReviewLocalState& empty();

  // Reads the whole object; damaged elements become failed records dated
  // `now` (`repaired` tells whether any did). Throws FormatError when a list
  // field is of another type.
  static ReviewLocalState fromJson(const Json& json, const QDateTime& now, bool* repaired = nullptr);
  // Decodes stored text. Throws FormatError when it is not a JSON object.
  static ReviewLocalState decode(const QByteArray& text, const QDateTime& now, bool* repaired = nullptr);
  // What can still be read from text that `decode` refused: every list
  // field that is a list; `lostFields` names the others (all three when the
  // text is not a JSON object).
  static ReviewLocalState salvage(const QByteArray& text, const QDateTime& now,
                                  QStringList* lostFields = nullptr);
  Json toJson() const;
  QByteArray encode() const;
};

// A write that the preference store did not persist.
class ReviewStoreError : public AppException {
 public:
  using AppException::AppException;
};

class ReviewLocalStore {
 public:
  virtual ~ReviewLocalStore() = default;
  // The empty state when nothing is stored.
  virtual ReviewLocalState read(const QString& userId) = 0;
  // Throws ReviewStoreError "Could not persist local review state".
  virtual void write(const QString& userId, const ReviewLocalState& state) = 0;
};

// The store over the process's KeyValueStore, looked up on every call. The
// last state read or written for each key is kept with its exact text, so a
// read of unchanged text skips decoding: every grade reads and writes the
// whole state, which can hold thousands of cards.
class KeyValueReviewLocalStore : public ReviewLocalStore {
 public:
  // `clock` dates the failed records made while reading; none: the process clock.
  explicit KeyValueReviewLocalStore(const Clock* clock = nullptr) : m_clock(clock) {}

  ReviewLocalState read(const QString& userId) override;
  void write(const QString& userId, const ReviewLocalState& state) override;

  // "review_state_v1_" + the user id encoded as a URI component.
  static QString keyFor(const QString& userId);
  // Where a damaged state is kept; never a key of another user's state.
  static QString damagedKeyFor(const QString& userId, const QByteArray& damagedText);

 private:
  ReviewLocalState setAsideDamaged(KeyValueStore& prefs, const QString& userId, const QByteArray& text,
                                   const FormatError& error, const QDateTime& at);
  QDateTime now() const;
  const Clock* m_clock;
};
