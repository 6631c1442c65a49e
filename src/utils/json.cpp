/*
 * Wraps nlohmann JSON in Qt types without letting malformed bytes or wrongly typed fields throw.
 * Bytes become a value in parse(); the single-key readers then all go through find(), which turns
 * a missing key or a non-object into a null pointer, and a type check follows before converting.
 * Times travel as strings, so optTime() chains optString() and parseTime().
 */
#include "utils/json.h"

#include <QRegularExpression>

#include <cmath>

namespace json {

std::optional<Json> parse(const QByteArray& bytes) {
  // With exceptions off, bad input, empty input included, comes back as a discarded value; the
  // text "null" is valid and yields a null Json, not nullopt.
  Json value = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

QByteArray dump(const Json& value) {
  // Without the replace handler, a string holding invalid UTF-8 would make dump() throw.
  const std::string s = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

QString text(const Json& value) {
  if (value.is_string()) return toQ(value.get<std::string>());
  return QString::fromUtf8(dump(value));
}

const Json* find(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  if (it == object.end()) return nullptr;
  // The pointer reaches into object, so it lasts only while object lives and is not changed; a key
  // set to null still gives a non-null pointer.
  return &*it;
}

std::optional<QString> optString(const Json& object, const char* key) {
  const Json* v = find(object, key);
  if (!v || !v->is_string()) return std::nullopt;
  return toQ(v->get<std::string>());
}

QString string(const Json& object, const char* key, const QString& fallback) {
  return optString(object, key).value_or(fallback);
}

bool isWholeNumber(const Json& value) {
  return value.is_number_integer() || value.is_number_unsigned();
}

std::optional<qint64> optWholeInt(const Json& object, const char* key) {
  const Json* v = find(object, key);
  if (!v || !isWholeNumber(*v)) return std::nullopt;
  return v->get<qint64>();
}

std::optional<qint64> optTruncatedInt(const Json& object, const char* key) {
  const Json* v = find(object, key);
  if (!v || !v->is_number()) return std::nullopt;
  // Whole numbers skip the double, which would round above 2^53: 9007199254740993 would come back
  // as 9007199254740992.
  if (isWholeNumber(*v)) return v->get<qint64>();
  const double d = v->get<double>();
  if (!std::isfinite(d)) return std::nullopt;
  return static_cast<qint64>(std::trunc(d));
}

std::optional<double> optDouble(const Json& object, const char* key) {
  const Json* v = find(object, key);
  if (!v || !v->is_number()) return std::nullopt;
  return v->get<double>();
}

std::optional<bool> optBool(const Json& object, const char* key) {
  const Json* v = find(object, key);
  if (!v || !v->is_boolean()) return std::nullopt;
  return v->get<bool>();
}

std::optional<QDateTime> parseTime(const QString& text) {
  QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!t.isValid()) t = QDateTime::fromString(text, Qt::ISODate);
  if (!t.isValid()) {
    // Microsecond fractions ("...:05.123456Z") are common in service answers;
    // Qt reads at most milliseconds, so cut the fraction to three digits.
    static const QRegularExpression frac(QStringLiteral("(\\.\\d{3})\\d+"));
    QString trimmed = text;
    // Keeps the captured point and three digits, cutting rather than rounding: ".999999Z" becomes
    // ".999Z".
    trimmed.replace(frac, QStringLiteral("\\1"));
    t = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
  }
  if (!t.isValid()) return std::nullopt;
  return t;
}

std::optional<QDateTime> optTime(const Json& object, const char* key) {
  auto s = optString(object, key);
  if (!s) return std::nullopt;
  return parseTime(*s);
}

QString formatTime(const QDateTime& time) {
  // The "Z" is appended as plain text, so the time must be in UTC first: 14:00+02:00 prints as
  // 12:00:00.000Z.
  return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

QStringList stringList(const Json& object, const char* key) {
  QStringList out;
  const Json* v = find(object, key);
  if (!v || !v->is_array()) return out;
  for (const auto& item : *v) {
    // Other items are dropped silently: ["a",3,"b"] gives two strings, so positions may shift.
    if (item.is_string()) out << toQ(item.get<std::string>());
  }
  return out;
}

}  // namespace json
