#pragma once

// Lenient readers for records that the service sends. Each coerces whatever
// JSON value it finds instead of refusing it, so that an answer with missing
// or oddly typed fields still yields a usable record. Null and absent values
// read as none.

#include "core/base/json_fwd.h"

#include <QDateTime>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace lenient {

// The value under `key`, or nullptr when absent or null.
const Json* present(const Json& object, const char* key);

// A whole number stays; another number is truncated toward zero; anything
// else is read from its text form as a whole number.
std::optional<qint64> asInt(const Json* value);
inline std::optional<qint64> asInt(const Json& object, const char* key) {
  return asInt(present(object, key));
}

// A number as it is; anything else read from its text form.
std::optional<double> asDouble(const Json* value);
inline std::optional<double> asDouble(const Json& object, const char* key) {
  return asDouble(present(object, key));
}

// The value's text form parsed as an ISO-8601 date-time.
std::optional<QDateTime> asDateTime(const Json* value);
inline std::optional<QDateTime> asDateTime(const Json& object, const char* key) {
  return asDateTime(present(object, key));
}

// Text form of any value (12 gives "12"); none for absent or null.
std::optional<QString> text(const Json* value);
inline std::optional<QString> text(const Json& object, const char* key) { return text(present(object, key)); }

// The value when it is a JSON object.
const Json* object(const Json& parent, const char* key);
// The JSON-object elements of a list; anything else gives none.
std::vector<const Json*> mapList(const Json& parent, const char* key);
// An object read as whole number -> whole number; keys that are not whole
// numbers are skipped, unreadable values count as 0.
std::map<int, qint64> intMap(const Json& parent, const char* key);

// 1 January 1970 00:00 UTC, the default of required times.
QDateTime epoch();

}  // namespace lenient
