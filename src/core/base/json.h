#pragma once

// JSON values for every record exchanged with the service or stored locally.
// ordered_json keeps key order end to end and tells 3 from 3.0.

#include "core/base/json_fwd.h"

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace json {

inline std::string toStd(const QString& s) { return s.toStdString(); }
inline QString toQ(const std::string& s) { return QString::fromStdString(s); }

// The deepest nesting of lists and objects that parse() accepts. Copying,
// comparing and writing a value recurse once per level, so a text of a few
// hundred kilobytes nested 100,000 deep would overflow the stack of whoever
// touches it; no answer of the service comes near this limit.
inline constexpr int kMaxDepth = 512;

// Parses bytes; nullopt when they are not JSON or nest deeper than kMaxDepth.
std::optional<Json> parse(const QByteArray& bytes);
QByteArray dump(const Json& value);

// Text form of any value: a string as it is, anything else as compact JSON.
QString text(const Json& value);

const Json* find(const Json& object, const char* key);

// Readers of one key of an object. "opt" readers give nullopt when the key is
// missing, null or of another type.
std::optional<QString> optString(const Json& object, const char* key);
QString string(const Json& object, const char* key, const QString& fallback = {});
std::optional<qint64> optWholeInt(const Json& object, const char* key);      // refuses 3.0
std::optional<qint64> optTruncatedInt(const Json& object, const char* key);  // 3.7 -> 3
std::optional<double> optDouble(const Json& object, const char* key);
std::optional<bool> optBool(const Json& object, const char* key);
std::optional<QDateTime> optTime(const Json& object, const char* key);
QStringList stringList(const Json& object, const char* key);

// A key that must hold a boolean when present: nullopt for missing or null,
// a FormatError for any other kind.
std::optional<bool> boolOrNull(const Json& object, const char* key);

// The kind of an answer the caller relies on; a FormatError naming `what`
// when the value is of another kind.
const Json& expectObject(const Json& value, const char* what);
const Json& expectList(const Json& value, const char* what);
// The JSON-object elements of a list answer, each read with T::fromJson;
// other elements are skipped. A FormatError when the value is no list.
template <typename T>
QList<T> readObjectList(const Json& value, const char* what) {
  QList<T> out;
  for (const auto& item : expectList(value, what)) {
    if (item.is_object()) out << T::fromJson(item);
  }
  return out;
}

bool isWholeNumber(const Json& value);
std::optional<QDateTime> parseTime(const QString& text);
// UTC ISO-8601 with milliseconds and "Z".
QString formatTime(const QDateTime& time);
// Appends the text of formatTime without the string in between.
void appendTime(QByteArray& out, const QDateTime& time);

}  // namespace json
