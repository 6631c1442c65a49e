/*
 * Parses, reads and writes JSON values and their times. Bytes pass a nesting check before the
 * library builds a value; the key readers then go through find(), which accepts a value of any
 * kind. The opt readers answer a mismatch with nullopt, while boolOrNull and the expect functions
 * throw FormatError. Times have a hand-written path for the common UTC form in both directions and
 * fall back to Qt for the rest.
 */
#include "core/base/json.h"

#include "core/base/exceptions.h"
#include "core/base/json_nesting.h"

#include <QRegularExpression>

#include <cmath>

namespace json {

// One pass with a counter and no recursion, so the check itself cannot exhaust the stack. Brackets
// inside strings do not count, and a backslash shields the next character, so an escaped quote
// does not end the string: {"a":"\"[["} has depth 1.
bool nestsDeeperThan(const QByteArray& bytes, int limit) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : bytes) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // Depth equal to the limit passes: with a limit of 2, [[1]] is accepted and [[[1]]] stops at
      // the third bracket.
      if (++depth > limit) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

std::optional<Json> parse(const QByteArray& bytes) {
  if (nestsDeeperThan(bytes, kMaxDepth)) return std::nullopt;
  // With exceptions off, bad input comes back as a discarded value. The text null is valid and
  // gives a JSON null, which is not the same as nullopt.
  Json value = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

QByteArray dump(const Json& value) {
  // The replace handler puts U+FFFD in place of invalid UTF-8; the library's default would throw
  // here.
  const std::string s = value.dump(-1, ' ', false, Json::error_handler_t::replace);
  return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

QString text(const Json& value) {
  if (value.is_string()) return toQ(value.get<std::string>());
  return QString::fromUtf8(dump(value));
}

// The result points into the object, so it must not be used after the object is changed or
// destroyed. A value that is no object reads like a missing key.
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
  // Whole numbers skip the detour through double, which would round values beyond 2^53.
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

// Accepts ASCII digits only. On failure `out` may hold a partial number, so callers must check the
// result first.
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
  // The shortest match, "2024-05-01T10:20:30Z", has 20 characters; this check also keeps the fixed
  // positions read below inside the text. A nullopt from this function means "not this form", and
  // parseTime then tries Qt.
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
    // A length of 21 would be a point with no digit after it.
    if (p[19] != u'.' || n == 21) return std::nullopt;
    // Each digit weighs a tenth of the one before: ".25" gives 200 + 50 = 250 ms. After three
    // digits the scale is 0, so further ones are checked but add nothing, and ".123456" gives 123.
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
  // 2440588 is the Julian day of 1970-01-01, so the difference is whole days since the epoch. The
  // qint64 factors keep the products out of int range, which one month in milliseconds would
  // already exceed.
  const qint64 ms = (date.toJulianDay() - 2440588) * qint64(86400000) + hour * qint64(3600000) +
                    minute * qint64(60000) + second * qint64(1000) + msec;
  return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

}  // namespace

// Tries the forms from cheapest to most general. Text without an offset keeps its clock digits and
// is only relabelled as UTC, so "2024-05-01T10:00:00" is 10:00 UTC on every computer.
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

namespace {

// The text of formatTime in `buf` (32 bytes); 0 when the time needs the
// general form (invalid, or a year outside 1..9999).
int formatTimeInto(const QDateTime& time, char* buf) {
  if (!time.isValid()) return 0;
  const qint64 ms = time.toMSecsSinceEpoch();
  // Rounds down for times before 1970 too, where plain division would round toward zero. For ms =
  // -1 this gives day -1 and inDay 86399999, which is 23:59:59.999 of the day before.
  const qint64 days = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
  const qint64 inDay = ms - days * 86400000;
  // Days since 1970-01-01 to the civil date (proleptic Gregorian), in whole
  // numbers: the offline review state writes tens of thousands of times.
  const qint64 z = days + 719468;
  // Shifts the count to start at 1 March of year 0 and splits it into 400-year eras of 146097
  // days. Years that begin in March have the leap day last, so month lengths follow one formula.
  // Day 0: z = 719468, era 4, doe 135080, yoe 369, doy 306, mp 10, which gives day 1, month 1 and
  // year 369 + 1600 + 1 = 1970.
  const qint64 era = (z >= 0 ? z : z - 146096) / 146097;
  const qint64 doe = z - era * 146097;
  const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const qint64 mp = (5 * doy + 2) / 153;
  const qint64 day = doy - (153 * mp + 2) / 5 + 1;
  const qint64 month = mp < 10 ? mp + 3 : mp - 9;
  // January and February close the March-based year, so they belong to the next calendar year.
  const qint64 year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  if (year < 1 || year > 9999) return 0;
  // Fills from the last digit back, which pads with zeros: value 7 at width 3 gives "007".
  const auto put = [&buf](int at, qint64 value, int width) {
    for (int i = width - 1; i >= 0; --i, value /= 10) buf[at + i] = static_cast<char>('0' + value % 10);
  };
  put(0, year, 4);
  buf[4] = '-';
  put(5, month, 2);
  buf[7] = '-';
  put(8, day, 2);
  buf[10] = 'T';
  put(11, inDay / 3600000, 2);
  buf[13] = ':';
  put(14, inDay / 60000 % 60, 2);
  buf[16] = ':';
  put(17, inDay / 1000 % 60, 2);
  buf[19] = '.';
  put(20, inDay % 1000, 3);
  buf[23] = 'Z';
  return 24;
}

QString formatTimeGeneral(const QDateTime& time) {
  return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + QLatin1Char('Z');
}

}  // namespace

QString formatTime(const QDateTime& time) {
  char buf[32];
  const int n = formatTimeInto(time, buf);
  return n > 0 ? QString::fromLatin1(buf, n) : formatTimeGeneral(time);
}

void appendTime(QByteArray& out, const QDateTime& time) {
  char buf[32];
  const int n = formatTimeInto(time, buf);
  if (n > 0)
    out.append(buf, n);
  else
    out += formatTimeGeneral(time).toUtf8();
}

QStringList stringList(const Json& object, const char* key) {
  QStringList out;
  const Json* v = find(object, key);
  if (!v || !v->is_array()) return out;
  for (const auto& item : *v) {
    // Other kinds are dropped without a gap: ["a", 1, "b"] gives a and b, so positions need not
    // match the source list.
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

// Returns the argument itself, not a copy, so the check can wrap a value in place; the value must
// outlive the use of the result.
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
