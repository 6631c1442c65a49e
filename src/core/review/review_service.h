#pragma once

// The service's review calls: all cards, one grade, statistics, history and
// hand-written cards. Holds no state. A refusal by the service passes as the
// ApiException the client raised, so its status code stays available; any
// other failure becomes a NetworkException "Failed to <action>: <error>".

#include "core/base/exceptions.h"
#include "core/base/json_fwd.h"
#include "core/net/create_once.h"
#include "core/review/review.h"

#include <QCoroTask>
#include <QStringList>
#include <QTimeZone>

#include <optional>

class Clock;

// The body of a successful answer could not be read as what was asked for.
class UnreadableAnswer : public FormatError {
 public:
  using FormatError::FormatError;
};

class ReviewService {
 public:
  static constexpr int kHistoryPageSize = 20;

  // `clock` and `zone` set the time zone offset sent with the statistics;
  // by default the process clock and the system time zone.
  explicit ReviewService(const Clock* clock = nullptr, std::optional<QTimeZone> zone = std::nullopt);

  // The answer object; its list values hold the cards. With `sessionToken`,
  // the call is made only while that token is the stored one.
  QCoro::Task<Json> getAllReviews(std::optional<QString> sessionToken = std::nullopt) const;
  // The answer object to POST /reviews/<id>/grade with the event's API form.
  QCoro::Task<Json> gradeReviewEvent(ReviewGradeEvent event,
                                     std::optional<QString> sessionToken = std::nullopt) const;
  QCoro::Task<Json> getReviewStats() const;
  QCoro::Task<ReviewStats> getTypedReviewStats() const;
  QCoro::Task<ReviewHistoryPage> getReviewHistory(int page) const;
  // A failed request is looked up among the cards: a manual card of the same
  // prompt, answer and label that is not among `held` is the one it made.
  QCoro::Task<ReviewCard> createManualCard(QString frontText, QString backText,
                                           std::optional<QString> labelId, QStringList deckIds,
                                           HeldIds held) const;
  QCoro::Task<ReviewCard> updateManualCard(QString reviewId, QString frontText, QString backText,
                                           std::optional<QString> labelId) const;
  QCoro::Task<void> deleteManualCard(QString reviewId) const;

  // Whole minutes east of UTC at `at`, seconds dropped toward zero.
  static int timezoneOffsetMinutes(const QTimeZone& zone, const QDateTime& at);

 private:
  static QCoro::Task<ReviewCard> sendManualCard(QString frontText, QString backText,
                                                std::optional<QString> labelId, QStringList deckIds);
  static QCoro::Task<std::optional<ReviewCard>> findManualCard(ReviewService service, QString frontText,
                                                               QString backText, std::optional<QString> labelId,
                                                               HeldIds held);

  const Clock* m_clock;
  QTimeZone m_zone;
};
