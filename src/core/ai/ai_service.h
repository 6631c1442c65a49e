#pragma once

// The service's AI: word explanations, their import from an external AI
// chat, feedback, usage and Ask-AI. Holds nothing but the shared ApiClient;
// each caller creates its own.
//
// An ApiException passes unchanged (a 404 of getStoredWordDetails aside);
// any other failure (a schema break, an answer of the wrong shape) is logged
// and raised as a NetworkException "<Failed to ...>: <its text>".

#include "core/ai/ai_usage_summary.h"
#include "core/base/json_fwd.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class AiService {
 public:
  // POST "/ai/word-details": the validated answer, with the service's "id"
  // and "feedback".
  QCoro::Task<Json> getWordDetails(QString text, QString videoId,
                                   std::optional<QString> context = std::nullopt,
                                   std::optional<QString> subtitleId = std::nullopt) const;
  // GET "/ai/word-details": the stored answer object as it came (not
  // validated), or none when the service holds none (404).
  QCoro::Task<std::optional<Json>> getStoredWordDetails(QString text,
                                                        std::optional<QString> context = std::nullopt) const;
  // POST "/ai/word-details/import" of validated details; `provider` is the
  // display name ("ChatGPT", "Gemini", "Claude"). The answer object, whose
  // "id" and "feedback" callers read. After a failed request, stored details
  // of the term that are these from this provider are the ones it made.
  QCoro::Task<Json> saveExternalWordDetails(QString text, QString videoId, QString provider, Json details,
                                            std::optional<QString> context = std::nullopt,
                                            std::optional<QString> subtitleId = std::nullopt) const;
  // PUT the rating ("like" or "dislike") of a stored result; the answer's
  // "rating".
  QCoro::Task<QString> setFeedback(QString resultId, QString rating) const;
  QCoro::Task<AiUsageSummary> getUsage() const;
  // POST "/ai/ask" with the category "vocabulary", "grammar" or "general":
  // the whole answer, whose "answer_markdown" is a text that is not blank.
  QCoro::Task<Json> ask(QString text, QString category) const;

 private:
  static QCoro::Task<Json> sendImport(Json body);
  static QCoro::Task<std::optional<Json>> findImport(AiService service, QString text,
                                                     std::optional<QString> context, QString provider, Json details);
};
