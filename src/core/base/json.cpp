#include "core/base/json.h"

#include "core/base/exceptions.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdio>

namespace json {

std::optional<Json> parse(const QByteArray& bytes) {
  Json value = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

QByteArray dump(const Json& value) {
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

bool isWholeNumber(const Json& value) { return value.is_number_integer() || value.is_number_unsigned(); }

std::optional<qint64> optWholeInt(const Json& object, const char* key) {
  const Json* v = find(object, key);
  if (!v || !isWholeNumber(*v)) return std::nullopt;
  return v->get<qint64>();
}

std::optional<qint64> optTruncatedInt(const Json& object, const char* key) {
  const Json* v = find(object, key);
  if (!v || !v->is_number()) return std::nullopt;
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

namespace {

bool digits(const QChar* p, int n, int& out) {
  out = 0;
  for (int i = 0; i < n; ++i) {
    const char16_t c = p[i].unicode();
    if (c < u'0' || c > u'9') return false;
    out = out * 10 + (c - u'0');
  }
  return true;
}

// "YYYY-MM-DDTHH:MM:SS[.fraction]Z", the form this application writes and
// the service sends; stored states hold thousands of them.
std::optional<QDateTime> parseUtcFast(const QString& text) {
  const qsizetype n = text.size();
  if (n < 20 || text[n - 1] != u'Z') return std::nullopt;
  const QChar* p = text.constData();
  int year, month, day, hour, minute, second;
  if (!digits(p, 4, year) || p[4] != u'-' || !digits(p + 5, 2, month) || p[7] != u'-' ||
      !digits(p + 8, 2, day) || p[10] != u'T' || !digits(p + 11, 2, hour) || p[13] != u':' ||
      !digits(p + 14, 2, minute) || p[16] != u':' || !digits(p + 17, 2, second)) {
    return std::nullopt;
  }
  int msec = 0;
  if (n > 20) {
    if (p[19] != u'.' || n == 21) return std::nullopt;
    int scale = 100;
    for (qsizetype i = 20; i < n - 1; ++i) {
      const char16_t c = p[i].unicode();
      if (c < u'0' || c > u'9') return std::nullopt;
      msec += (c - u'0') * scale;
      scale /= 10;
    }
  }
  const QDate date(year, month, day);
  if (!date.isValid() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
  const qint64 ms = (date.toJulianDay() - 2440588) * qint64(86400000) + hour * qint64(3600000) +
                    minute * qint64(60000) + second * qint64(1000) + msec;
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

}  // namespace

std::optional<QDateTime> parseTime(const QString& text) {
  if (auto fast = parseUtcFast(text)) return fast;
  QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
  if (!t.isValid()) t = QDateTime::fromString(text, Qt::ISODate);
  if (!t.isValid()) {
    // Microsecond fractions ("...:05.123456Z") are common in service answers;
    // Qt reads at most milliseconds, so cut the fraction to three digits.
    static const QRegularExpression frac(QStringLiteral("(\\.\\d{3})\\d+"));
    QString trimmed = text;
    trimmed.replace(frac, QStringLiteral("\\1"));
    t = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
  }
  if (!t.isValid()) return std::nullopt;
  // The service writes times in UTC: text without an offset is UTC, never
  // this computer's local time.
  if (t.timeSpec() == Qt::LocalTime) t = QDateTime(t.date(), t.time(), Qt::UTC);
  return t;
}

std::optional<QDateTime> optTime(const Json& object, const char* key) {
  auto s = optString(object, key);
  if (!s) return std::nullopt;
  return parseTime(*s);
}

QString formatTime(const QDateTime& time) {
  const qint64 ms = time.toMSecsSinceEpoch();
  const qint64 days = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
  const qint64 inDay = ms - days * 86400000;
  const QDate date = QDate::fromJulianDay(days + 2440588);
  if (!time.isValid() || date.year() < 1 || date.year() > 9999) {
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
  }
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", date.year(), date.month(), date.day(),
                static_cast<int>(inDay / 3600000), static_cast<int>(inDay / 60000 % 60),
                static_cast<int>(inDay / 1000 % 60), static_cast<int>(inDay % 1000));
  return QString::fromLatin1(buf);
}

QStringList stringList(const Json& object, const char* key) {
  QStringList out;
  const Json* v = find(object, key);
  if (!v || !v->is_array()) return out;
  for (const auto& item : *v) {
    if (item.is_string()) out << toQ(item.get<std::string>());
  }
  return out;
}

std::optional<bool> boolOrNull(const Json& object, const char* key) {
  const Json* v = find(object, key);
  if (!v || v->is_null()) return std::nullopt;
  if (!v->is_boolean()) {
    throw FormatError(QStringLiteral("Expected a boolean or null for \"%1\", got %2")
                          .arg(QLatin1String(key), QLatin1String(v->type_name())));
  }
  return v->get<bool>();
}

const Json& expectObject(const Json& value, const char* what) {
  if (!value.is_object()) {
    throw FormatError(QStringLiteral("Expected a JSON object for %1, got %2")
                          .arg(QLatin1String(what), QLatin1String(value.type_name())));
  }
  return value;
}

const Json& expectList(const Json& value, const char* what) {
  if (!value.is_array()) {
    throw FormatError(QStringLiteral("Expected a JSON list for %1, got %2")
                          .arg(QLatin1String(what), QLatin1String(value.type_name())));
  }
  return value;
}

}  // namespace json
