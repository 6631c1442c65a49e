#pragma once

// JSON values for every record exchanged with the service or stored locally.
// ordered_json keeps key order end to end and tells 3 from 3.0.

#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

using Json = nlohmann::ordered_json;

namespace json {

inline std::string toStd(const QString& s) { return s.toStdString(); }
inline QString toQ(const std::string& s) { return QString::fromStdString(s); }

// Parses bytes; nullopt when they are not JSON.
std::optional<Json> parse(const QByteArray& bytes);
QByteArray dump(const Json& value);

// Text form of any value: a string as it is, anything else as compact JSON.
QString text(const Json& value);

const Json* find(const Json& object, const char* key);

// Readers of one key of an object. "opt" readers give nullopt when the key is
// missing, null or of another type.
std::optional<QString> optString(const Json& object, const char* key);
QString string(const Json& object, const char* key, const QString& fallback = {});
std::optional<qint64> optWholeInt(const Json& object, const char* key);  // refuses 3.0
std::optional<qint64> optTruncatedInt(const Json& object, const char* key);  // 3.7 -> 3
std::optional<double> optDouble(const Json& object, const char* key);
std::optional<bool> optBool(const Json& object, const char* key);
std::optional<QDateTime> optTime(const Json& object, const char* key);
QStringList stringList(const Json& object, const char* key);

bool isWholeNumber(const Json& value);
std::optional<QDateTime> parseTime(const QString& text);
// UTC ISO-8601 with milliseconds and "Z".
QString formatTime(const QDateTime& time);

}  // namespace json
