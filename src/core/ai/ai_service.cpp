/*
 * Sends the AI requests through the shared ApiClient and checks the shape of each answer before
 * handing it on. The public methods follow one pattern: the request and the checks run inside a
 * try block, a failure is kept as an exception_ptr, and raiseServiceFailure receives it after the
 * block together with a log text and a message prefix. The import takes a longer path through
 * createOnce, which is given sendImport to make the request and findImport to recognise a result
 * that is already stored. findImport in turn reads through getStoredWordDetails.
 */
#include "core/ai/ai_service.h"

#include "core/ai/ai_word_details.h"
#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/strict_json.h"
#include "core/config/api_endpoints.h"
#include "core/net/api_client.h"
#include "core/net/create_once.h"
#include "core/net/service_failure.h"

#include <exception>
#include <utility>

namespace {

Json textData(const QString& text) { return Json{{"text", json::toStd(text)}}; }

// The body of a word-details request, in the order the service documents:
// "text", "context"?, "video_id", "subtitle_id"?.
Json termBody(const QString& text, const QString& videoId, const std::optional<QString>& context,
              const std::optional<QString>& subtitleId) {
  // An optional that is none leaves its key out altogether instead of sending null; one that holds
  // an empty string is still sent.
  Json body{{"text", json::toStd(text)}};
  if (context) body["context"] = json::toStd(*context);
  body["video_id"] = json::toStd(videoId);
  if (subtitleId) body["subtitle_id"] = json::toStd(*subtitleId);
  return body;
}

}  // namespace

QCoro::Task<Json> AiService::getWordDetails(QString text, QString videoId, std::optional<QString> context,
                                            std::optional<QString> subtitleId) const {
  // Set only in the handler, so raiseServiceFailure is reached only with a failure in hand: on
  // success co_return has already left the coroutine.
  std::exception_ptr failure;
  try {
    auto request = ApiClient::instance().post(QStringLiteral("/ai/word-details"),
                                              termBody(text, videoId, context, subtitleId));
    ApiResponse response = co_await request;
    // The response is not const, so its data can be moved into the validator, which returns that
    // same object. A FormatException from the checks lands in the handler below like a failed
    // request.
    co_return validateAiWordDetails(std::move(response.data));
  } catch (...) {
    failure = std::current_exception();
  }
  raiseServiceFailure(failure, QStringLiteral("AiService: Failed to get word details"),
                      QStringLiteral("Failed to get AI word details: "), textData(text));
}

QCoro::Task<std::optional<Json>> AiService::getStoredWordDetails(QString text,
                                                                 std::optional<QString> context) const {
  std::exception_ptr failure;
  try {
    QueryParams query{{QStringLiteral("text"), text}};
    if (context) query.push_back({QStringLiteral("context"), *context});
    auto request = ApiClient::instance().get(QStringLiteral("/ai/word-details"), query);
    ApiResponse response = co_await request;
    json::expectObject(response.data, "the stored AI word details");
    // The explicit move is needed: data is a member of a local, not a local itself, so co_return
    // would copy it.
    co_return std::move(response.data);
  } catch (const HttpException& error) {
    // The service holds no explanation of that term in that sentence.
    if (error.statusCode() == 404) co_return std::nullopt;
    // This handler has already taken the exception, so the catch (...) after it will not run; a
    // status other than 404 has to be kept here too.
    failure = std::current_exception();
  } catch (...) {
    failure = std::current_exception();
  }
  raiseServiceFailure(failure, QStringLiteral("AiService: Failed to fetch stored word details"),
                      QStringLiteral("Failed to fetch stored AI word details: "), textData(text));
}

QCoro::Task<Json> AiService::saveExternalWordDetails(QString text, QString videoId, QString provider,
                                                     Json details, std::optional<QString> context,
                                                     std::optional<QString> subtitleId) const {
  std::exception_ptr failure;
  try {
    Json body = termBody(text, videoId, context, subtitleId);
    body["provider"] = json::toStd(provider);
    body["details"] = details;
    // The sent form is the whole body as one text, so a change in any field, the details included,
    // gives another form. The held ids stay empty because findImport recognises an import by its
    // content, not by a new id.
    CreateAttempt attempt{QStringLiteral("imported word details"), SentForm().text("body", json::toQ(body.dump())),
                          {}};
    // Both lambdas capture copies and only call static coroutines that take their parameters by
    // value. Each task therefore owns what it reads and does not depend on this object or on the
    // lambda still being alive.
    auto creating = createOnce<Json>(
        std::move(attempt), [body]() { return sendImport(body); },
        [service = *this, text, context, provider, details](HeldIds) {
          return findImport(service, text, context, provider, details);
        });
    co_return co_await creating;
  } catch (...) {
    failure = std::current_exception();
  }
  raiseServiceFailure(failure, QStringLiteral("AiService: Failed to save external word details"),
                      QStringLiteral("Failed to save AI word details: "), textData(text));
}

// Failures leave here unwrapped; the message is added once, in saveExternalWordDetails.
QCoro::Task<Json> AiService::sendImport(Json body) {
  auto request = ApiClient::instance().post(QStringLiteral("/ai/word-details/import"), std::move(body));
  const ApiResponse response = co_await request;
  co_return json::expectObject(response.data, "the saved AI word details");
}

// Returns the stored answer only when it has the sent content and the same provider. Sent details
// D match a stored D with an id, feedback and provider "Gemini" if the import was for "Gemini",
// but not if it was for "Claude".
QCoro::Task<std::optional<Json>> AiService::findImport(AiService service, QString text,
                                                       std::optional<QString> context, QString provider,
                                                       Json details) {
  auto reading = service.getStoredWordDetails(text, context);
  std::optional<Json> stored = co_await reading;
  if (!stored) co_return std::nullopt;
  // The stored answer is the sent details with the service's id, feedback
  // and the provider's name.
  Json held = *stored;
  // Erased on both sides, since the sent details may carry these keys as well and would then never
  // compare equal. Erasing by key needs objects: getStoredWordDetails has checked the stored one,
  // and the caller must pass details that are one.
  for (const char* key : {"id", "feedback", "provider"}) {
    held.erase(key);
    details.erase(key);
  }
  // Read from the untouched stored answer, because the copy has just lost its provider. A provider
  // that is missing or not a string counts as no match.
  const Json* storedProvider = json::find(*stored, "provider");
  if (!storedProvider || *storedProvider != json::toStd(provider) || held != details) co_return std::nullopt;
  co_return stored;
}

QCoro::Task<QString> AiService::setFeedback(QString resultId, QString rating) const {
  std::exception_ptr failure;
  try {
    auto request = ApiClient::instance().put(ApiEndpoints::aiResultFeedback(resultId),
                                             Json{{"rating", json::toStd(rating)}});
    const ApiResponse response = co_await request;
    // The result is the rating found in the answer, not the argument, so a caller should show this
    // value.
    co_return strict::requiredText(json::expectObject(response.data, "the AI feedback"), "rating");
  } catch (...) {
    failure = std::current_exception();
  }
  raiseServiceFailure(failure, QStringLiteral("AiService: Failed to report feedback"),
                      QStringLiteral("Failed to report AI feedback: "),
                      Json{{"resultId", json::toStd(resultId)}, {"rating", json::toStd(rating)}});
}

QCoro::Task<AiUsageSummary> AiService::getUsage() const {
  std::exception_ptr failure;
  try {
    auto request = ApiClient::instance().get(QStringLiteral("/ai/usage"));
    const ApiResponse response = co_await request;
    co_return AiUsageSummary::fromJson(response.data);
  } catch (...) {
    failure = std::current_exception();
  }
  raiseServiceFailure(failure, QStringLiteral("AiService: Failed to get AI usage"),
                      QStringLiteral("Failed to get AI usage: "));
}

QCoro::Task<Json> AiService::ask(QString text, QString category) const {
  std::exception_ptr failure;
  try {
    auto request = ApiClient::instance().post(
        QStringLiteral("/ai/ask"), Json{{"text", json::toStd(text)}, {"category", json::toStd(category)}});
    const ApiResponse response = co_await request;
    const Json* markdown = json::find(response.data, "answer_markdown");
    // The order matters: get<std::string>() throws on another type, so it runs only after
    // is_string(). An answer of nothing but spaces or line feeds is refused as well, and the
    // exception goes through the handler below.
    if (!markdown || !markdown->is_string() || json::toQ(markdown->get<std::string>()).trimmed().isEmpty())
      throw FormatException(QStringLiteral("Invalid Ask AI response"));
    co_return response.data;
  } catch (...) {
    failure = std::current_exception();
  }
  raiseServiceFailure(failure, QStringLiteral("AiService: Failed to ask AI"),
                      QStringLiteral("Failed to ask AI: "), textData(text));
}
