/*
 * Sends the three highlight requests as coroutines of one pattern: build the request, await the
 * answer, check its shape, and pass an exception from these steps to raiseServiceFailure with
 * texts that name the call. The object has no state of its own, so calls do not affect each other
 * through it.
 */
#include "core/subtitles/highlight_service.h"

#include "core/base/json.h"
#include "core/config/api_endpoints.h"
#include "core/net/api_client.h"
#include "core/net/service_failure.h"

#include <exception>

// Parameters are taken by value here and in the other calls, because the coroutine is suspended at
// co_await and a caller's own string may be gone when it resumes.
QCoro::Task<QList<Json>> HighlightService::getUserHighlights(std::optional<QString> subtitleContextId) const {
  std::exception_ptr failure;
  try {
    QueryParams query;
    if (subtitleContextId) query.push_back({QStringLiteral("subtitle_context_id"), *subtitleContextId});
    auto request = ApiClient::instance().get(QStringLiteral("/highlights"), query);
    const ApiResponse response = co_await request;
    QList<Json> highlights;
    // The shape checks sit inside the try, so a failure in them is reported like a failed request,
    // and no partial list is returned.
    for (const Json& item : json::expectList(response.data, "the highlights")) {
      highlights << json::expectObject(item, "a highlight");
    }
    co_return highlights;
  } catch (...) {
    failure = std::current_exception();
  }
  // This call has to end by throwing, since no co_return follows it.
  raiseServiceFailure(failure, QStringLiteral("HighlightService: Failed to get highlights"),
                      QStringLiteral("Failed to get highlights: "));
}

QCoro::Task<Json> HighlightService::saveHighlight(QString subtitleContextId, QString highlightWord,
                                                  qint64 wordIdx, std::optional<QString> labelId) const {
  std::exception_ptr failure;
  try {
    Json body{{"subtitle_context_id", json::toStd(subtitleContextId)},
              {"highlight_word", json::toStd(highlightWord)},
              {"word_idx", wordIdx}};
    if (labelId) body["label_id"] = json::toStd(*labelId);
    auto request = ApiClient::instance().post(QStringLiteral("/highlights"), body);
    const ApiResponse response = co_await request;
    co_return json::expectObject(response.data, "the saved highlight");
  } catch (...) {
    failure = std::current_exception();
  }
  raiseServiceFailure(failure, QStringLiteral("HighlightService: Failed to save highlight"),
                      QStringLiteral("Failed to save highlight: "),
                      Json{{"subtitle_context_id", json::toStd(subtitleContextId)}});
}

QCoro::Task<Json> HighlightService::updateLabel(QString highlightId, std::optional<QString> labelId) const {
  std::exception_ptr failure;
  try {
    // The key is sent even without a label, as null, so that clearing is stated outright;
    // saveHighlight leaves the key out instead.
    const Json body{{"label_id", labelId ? Json(json::toStd(*labelId)) : Json(nullptr)}};
    auto request = ApiClient::instance().patch(ApiEndpoints::highlight(highlightId), body);
    const ApiResponse response = co_await request;
    co_return json::expectObject(response.data, "the relabelled highlight");
  } catch (...) {
    failure = std::current_exception();
  }
  raiseServiceFailure(failure, QStringLiteral("HighlightService: Failed to update label"),
                      QStringLiteral("Failed to update highlight label: "),
                      Json{{"highlight_id", json::toStd(highlightId)}});
}
