/*
 * Asks the service for a word's dictionary entry and turns the answer into records. The request,
 * the check of the answer and the parsing share one try block, so a failure in any of them reaches
 * the single raise at the end.
 */
#include "core/dictionary/dictionary_service.h"

#include "core/base/json.h"
#include "core/net/api_client.h"
#include "core/net/service_failure.h"

#include <exception>

QCoro::Task<std::optional<DictionaryLookupResult>> DictionaryService::lookup(
    QString word, std::optional<QString> canonicalWord, std::optional<QString> expressionType) const {
  // Kept outside the try block so that the failure outlives its handler and is raised after it.
  std::exception_ptr failure;
  try {
    // "word" always goes as given: the service trims and matches it itself.
    QueryParams query{{QStringLiteral("word"), word}};
    if (canonicalWord && !canonicalWord->trimmed().isEmpty())
      query.push_back({QStringLiteral("canonical_word"), *canonicalWord});
    if (expressionType && !expressionType->trimmed().isEmpty())
      query.push_back({QStringLiteral("expression_type"), *expressionType});
    auto request = ApiClient::instance().get(QStringLiteral("/dictionary/lookup"), query);
    const ApiResponse response = co_await request;
    const Json& answer = json::expectObject(response.data, "the dictionary lookup");
    const Json* found = json::find(answer, "found");
    // A "found" that is absent, not a boolean or false means no entry, and the rest of the answer
    // is not read.
    if (!found || !found->is_boolean() || !found->get<bool>()) co_return std::nullopt;
    co_return DictionaryLookupResult::fromJson(answer);
  } catch (...) {
    failure = std::current_exception();
  }
  raiseServiceFailure(failure, QStringLiteral("DictionaryService: Failed to look up word"),
                      QStringLiteral("Failed to look up word in dictionary: "),
                      Json{{"word", json::toStd(word)}});
}
