/*
 * Sends the review requests over the shared API client and turns the answers into JSON or typed
 * cards, statistics and history pages. Request coroutines have one shape: build and await the
 * request inside a try, check and parse the answer there too, keep what was thrown as an exception
 * pointer, and hand it to one failure function after the catch. Creating a manual card adds a
 * layer: a sender and a finder go to createOnce, and the finder reads the full card list to
 * recognise a card that an earlier attempt already made.
 */
#include "core/review/review_service.h"

#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/config/api_endpoints.h"
#include "core/net/api_client.h"
#include "core/net/create_once.h"
#include "core/platform/clock.h"
#include "core/review/review_repository.h"

namespace {

// Returns the same reference it was given, so the result lives only as long as `data`. Callers use
// it inside their try, so a list or null body ends up in fail() like a transport error.
const Json& requireObject(const Json& data) {
  if (!data.is_object()) throw UnreadableAnswer(QStringLiteral("Expected a JSON object in the answer"));
  return data;
}

// Copies the exception by its concrete type so that a caller can still tell an unreadable answer
// from other causes. UnreadableAnswer must be tested before its base FormatError; the other way
// round it would be copied as a plain FormatError. Any further type keeps only its text.
std::shared_ptr<const std::exception> keepCause(const std::exception& e) {
  if (auto* unreadable = dynamic_cast<const UnreadableAnswer*>(&e))
    return std::make_shared<UnreadableAnswer>(*unreadable);
  if (auto* format = dynamic_cast<const FormatError*>(&e)) return std::make_shared<FormatError>(*format);
  return std::make_shared<AppException>(exceptionText(e));
}

// Logs and rethrows any failure that is not already an ApiException.
[[noreturn]] void fail(const std::exception_ptr& error, const char* action, const Json& data = Json()) {
  // Rethrowing is how the stored exception gets its type back for the handlers. Something thrown
  // that is not a std::exception matches neither handler and leaves unchanged and unlogged.
  try {
    std::rethrow_exception(error);
  } catch (const ApiException&) {
    throw;
  } catch (const std::exception& e) {
    AppLogger::error(QStringLiteral("ReviewService: Failed to ") + QLatin1String(action), e, data);
    throw NetworkException(
        QStringLiteral("Failed to ") + QLatin1String(action) + QStringLiteral(": ") + exceptionText(e),
        keepCause(e));
  }
}

Json reviewData(const QString& id) { return Json{{"review_id", json::toStd(id)}}; }

}  // namespace

// The zone is fixed here, so a later change of the system zone does not reach this object. The
// clock is held by plain pointer and must outlive the service and its copies.
ReviewService::ReviewService(const Clock* clock, std::optional<QTimeZone> zone)
    : m_clock(clock), m_zone(zone.value_or(QTimeZone::systemTimeZone())) {}

int ReviewService::timezoneOffsetMinutes(const QTimeZone& zone, const QDateTime& at) {
  // The offset is in seconds and depends on `at` where daylight saving applies. Integer division
  // drops the rest: 20700 gives 345, and -12630 gives -210, not -211.
  return zone.offsetFromUtc(at) / 60;
}

QCoro::Task<Json> ReviewService::getAllReviews(std::optional<QString> sessionToken) const {
  std::exception_ptr error;
  try {
    const QString path = QStringLiteral("/reviews/all");
    auto request = sessionToken ? ApiClient::instance().getWithToken(*sessionToken, path)
                                : ApiClient::instance().get(path);
    ApiResponse response = co_await request;
    co_return requireObject(response.data);
  } catch (...) {
    error = std::current_exception();
  }
  // Reached only with `error` set, because success leaves through co_return. fail() does not
  // return, so no co_return has to follow it.
  fail(error, "get all reviews");
}

QCoro::Task<Json> ReviewService::gradeReviewEvent(ReviewGradeEvent event,
                                                  std::optional<QString> sessionToken) const {
  std::exception_ptr error;
  try {
    const QString path = ApiEndpoints::gradeReview(event.reviewId);
    auto request = sessionToken ? ApiClient::instance().postWithToken(*sessionToken, path, event.toApiJson())
                                : ApiClient::instance().post(path, event.toApiJson());
    ApiResponse response = co_await request;
    co_return requireObject(response.data);
  } catch (...) {
    error = std::current_exception();
  }
  fail(error, "grade review", reviewData(event.reviewId));
}

QCoro::Task<Json> ReviewService::getReviewStats() const {
  std::exception_ptr error;
  try {
    // Read for each call, so the offset sent is the one in force now, even after a daylight saving
    // change.
    const QDateTime now = (m_clock ? *m_clock : Clock::instance()).now();
    const QueryParams query{
        {QStringLiteral("timezone_offset_minutes"), QString::number(timezoneOffsetMinutes(m_zone, now))}};
    auto request = ApiClient::instance().get(QStringLiteral("/reviews/stats"), query);
    ApiResponse response = co_await request;
    co_return requireObject(response.data);
  } catch (...) {
    error = std::current_exception();
  }
  fail(error, "get review stats");
}

QCoro::Task<ReviewStats> ReviewService::getTypedReviewStats() const {
  auto stats = getReviewStats();
  const Json data = co_await stats;
  co_return ReviewStats::fromJson(data);
}

QCoro::Task<ReviewHistoryPage> ReviewService::getReviewHistory(int page) const {
  std::exception_ptr error;
  try {
    const QueryParams query{{QStringLiteral("page"), QString::number(page)},
                            {QStringLiteral("page_size"), QString::number(kHistoryPageSize)}};
    auto request = ApiClient::instance().get(QStringLiteral("/reviews/history"), query);
    ApiResponse response = co_await request;
    // Parsed inside the try, so a page that cannot be read is also logged and reported through
    // fail().
    co_return ReviewHistoryPage::fromJson(requireObject(response.data));
  } catch (...) {
    error = std::current_exception();
  }
  fail(error, "get review history");
}

QCoro::Task<ReviewCard> ReviewService::createManualCard(QString frontText, QString backText,
                                                        std::optional<QString> labelId, QStringList deckIds,
                                                        HeldIds held) const {
  // The decks in the order they were ticked are the same decks.
  SentForm sent = SentForm()
                      .text("front_text", frontText)
                      .text("back_text", backText)
                      .text("label_id", labelId)
                      .idSet("deck_ids", deckIds);
  CreateAttempt attempt{QStringLiteral("manual flashcard"), std::move(sent), std::move(held)};
  // Both callbacks hold copies of the form values, and the finder a copy of the service, so
  // neither refers back to this object.
  auto creating = createOnce<ReviewCard>(
      std::move(attempt), [frontText, backText, labelId, deckIds]() {
        return sendManualCard(frontText, backText, labelId, deckIds);
      },
      [service = *this, frontText, backText, labelId](HeldIds before) {
        return findManualCard(service, frontText, backText, labelId, std::move(before));
      });
  co_return co_await creating;
}

QCoro::Task<ReviewCard> ReviewService::sendManualCard(QString frontText, QString backText,
                                                      std::optional<QString> labelId, QStringList deckIds) {
  std::exception_ptr error;
  try {
    Json body{{"front_text", json::toStd(frontText)}, {"back_text", json::toStd(backText)}};
    // Without a label or decks the key is left out altogether, rather than sent as null or an
    // empty list.
    if (labelId) body["label_id"] = json::toStd(*labelId);
    if (!deckIds.isEmpty()) {
      Json ids = Json::array();
      for (const auto& id : deckIds) ids.push_back(json::toStd(id));
      body["deck_ids"] = ids;
    }
    auto request = ApiClient::instance().post(QStringLiteral("/reviews/manual"), body);
    ApiResponse response = co_await request;
    co_return ReviewCard::fromJson(requireObject(response.data));
  } catch (...) {
    error = std::current_exception();
  }
  fail(error, "create manual card");
}

QCoro::Task<std::optional<ReviewCard>> ReviewService::findManualCard(ReviewService service, QString frontText,
                                                                     QString backText,
                                                                     std::optional<QString> labelId,
                                                                     HeldIds held) {
  // Not wrapped in a try: a failed lookup throws, and so stays distinct from none, which means the
  // list was read and held no match.
  auto reading = service.getAllReviews();
  const Json all = co_await reading;
  std::optional<ReviewCard> found;
  for (ReviewCard& card : ReviewRepository::_cardsFromResponse(all)) {
    // Ids in `held` are skipped even when the texts agree. With `held` = {a} and equal cards a and
    // b in the list, b is the answer.
    if (!card.isManual() || held.contains(card.id)) continue;
    // A card without back text matches an empty `backText`, but a missing label matches only a
    // missing label, not an empty id. Decks are not compared.
    if (card.frontText != frontText || card.backText.value_or(QString()) != backText || card.labelId != labelId)
      continue;
    // The loop goes on after a match, so of several matches the last one in the list is returned.
    found = std::move(card);
  }
  co_return found;
}

QCoro::Task<ReviewCard> ReviewService::updateManualCard(QString reviewId, QString frontText, QString backText,
                                                        std::optional<QString> labelId) const {
  std::exception_ptr error;
  try {
    // Unlike in sendManualCard, the label key is always present: null states that the card has no
    // label, which a missing key in a PATCH could not express.
    Json body{{"front_text", json::toStd(frontText)},
              {"back_text", json::toStd(backText)},
              {"label_id", labelId ? Json(json::toStd(*labelId)) : Json(nullptr)}};
    auto request = ApiClient::instance().patch(ApiEndpoints::review(reviewId), body);
    ApiResponse response = co_await request;
    co_return ReviewCard::fromJson(requireObject(response.data));
  } catch (...) {
    error = std::current_exception();
  }
  fail(error, "update manual card", reviewData(reviewId));
}

QCoro::Task<void> ReviewService::deleteManualCard(QString reviewId) const {
  std::exception_ptr error;
  try {
    auto request = ApiClient::instance().del(ApiEndpoints::review(reviewId));
    co_await request;
    // The answer's body is ignored. This co_return is needed: without it a successful delete would
    // run on into fail() with a null exception pointer, which must not be rethrown.
    co_return;
  } catch (...) {
    error = std::current_exception();
  }
  fail(error, "delete manual card", reviewData(reviewId));
}
