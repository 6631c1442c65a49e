#pragma once

// The service's dictionary lookup. Holds nothing but the shared ApiClient.

#include "core/dictionary/dictionary_records.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class DictionaryService {
 public:
  // GET "/dictionary/lookup". The word is sent as given; the canonical form
  // and expression type of a multi-word expression only when not blank.
  // None when the dictionary has no entry. Every ApiException passes (a 404
  // too); any other failure is a NetworkException "Failed to look up word in
  // dictionary: <error>".
  QCoro::Task<std::optional<DictionaryLookupResult>> lookup(
      QString word, std::optional<QString> canonicalWord = std::nullopt,
      std::optional<QString> expressionType = std::nullopt) const;
};
