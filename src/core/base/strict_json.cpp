/*
 * Each reader that takes a key finds its value through present(), which folds an absent key and a
 * null into nullptr, then checks the kind and converts; requiredText alone looks the key up
 * itself. The overloads with a fallback wrap the optional ones, so a default replaces a missing or
 * null value but not one of the wrong kind. Every mismatch of kind ends in wrongKind, which
 * throws, so the code after a check may rely on the kind.
 */
#include "core/base/strict_json.h"

#include "core/base/exceptions.h"
#include "core/base/json.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace strict {

namespace {

// A double holds this power of two exactly, but not 2^63 - 1, the largest qint64, which would
// round up to it. So the upper test has to be >=.
constexpr double kInt64Bound = 9223372036854775808.0;  // 2^63

// Clamps before the cast, because casting an out-of-range double to an integer is undefined: 1e19
// gives the largest qint64, -1e19 the smallest.
qint64 clampedWhole(double value) {
  const double whole = std::trunc(value);
  if (whole >= kInt64Bound) return std::numeric_limits<qint64>::max();
  // -2^63 is itself a valid qint64, hence < here and not <=.
  if (whole < -kInt64Bound) return std::numeric_limits<qint64>::min();
  return static_cast<qint64>(whole);
}

// The caller must have made sure that the value is an integer. The JSON library keeps large
// positive integers as unsigned; one past the range, such as 2^63, becomes 2^63 - 1 instead of
// wrapping to a negative number.
qint64 integerValue(const Json& value) {
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) {
      return std::numeric_limits<qint64>::max();
    }
    return static_cast<qint64>(u);
  }
  return value.get<qint64>();
}

}  // namespace

// The message carries the kind found, not the value: 1 under "is_liked" gives "is_liked" must be a
// flag, got number. One arg() call fills all three places, so a percent sign in a key is not taken
// for a place marker.
void wrongKind(const char* key, const char* expected, const Json& value) {
  throw FormatError(QStringLiteral("\"%1\" must be %2, got %3")
                        .arg(QLatin1String(key), QLatin1String(expected), QLatin1String(value.type_name())));
}

QString textForm(const Json& value) {
  if (value.is_string()) return json::toQ(value.get<std::string>());
  // Must come before the signed test, which is true for unsigned values too: 2^64 - 1 read as a
  // qint64 would come out negative.
  if (value.is_number_unsigned()) return QString::number(value.get<std::uint64_t>());
  if (value.is_number_integer()) return QString::number(value.get<qint64>());
  if (value.is_number_float()) {
    const double d = value.get<double>();
    if (std::isfinite(d) && std::trunc(d) == d) {
      // Going through qint64 also makes -0.0 "0", where the 'f' format would keep the sign.
      if (d > -kInt64Bound && d < kInt64Bound) return QString::number(static_cast<qint64>(d));
      // Too large for qint64, so written out in full without an exponent: 1e20 gives 1 followed by
      // 20 zeros.
      return QString::number(d, 'f', 0);
    }
    // nlohmann writes the shortest text that reads back as the same double.
  }
  return json::text(value);
}

const Json* present(const Json& object, const char* key) {
  const Json* value = json::find(object, key);
  if (!value || value->is_null()) return nullptr;
  return value;
}

std::optional<QString> text(const Json& object, const char* key) {
  const Json* value = present(object, key);
  if (!value) return std::nullopt;
  if (!value->is_string()) wrongKind(key, "text", *value);
  return json::toQ(value->get<std::string>());
}

QString text(const Json& object, const char* key, const QString& fallback) {
  return text(object, key).value_or(fallback);
}

// Does not use present(), so that a null reaches the string check and is reported as a wrong kind,
// not as missing. An empty string passes.
QString requiredText(const Json& object, const char* key) {
  const Json* value = json::find(object, key);
  if (!value) throw FormatError(QStringLiteral("Missing required key \"%1\"").arg(QLatin1String(key)));
  if (!value->is_string()) wrongKind(key, "text", *value);
  return json::toQ(value->get<std::string>());
}

std::optional<QString> textForm(const Json& object, const char* key) {
  const Json* value = present(object, key);
  if (!value) return std::nullopt;
  return textForm(*value);
}

QString textForm(const Json& object, const char* key, const QString& fallback) {
  return textForm(object, key).value_or(fallback);
}

std::optional<QString> jsonText(const Json& object, const char* key) {
  const Json* value = present(object, key);
  if (!value) return std::nullopt;
  return json::text(*value);
}

// Nothing is converted: 0, 1 and "true" all throw.
std::optional<bool> flag(const Json& object, const char* key) {
  const Json* value = present(object, key);
  if (!value) return std::nullopt;
  if (!value->is_boolean()) wrongKind(key, "a flag", *value);
  return value->get<bool>();
}

bool flag(const Json& object, const char* key, bool fallback) { return flag(object, key).value_or(fallback); }

// Integers beyond 2^53 are rounded to the nearest double.
std::optional<double> number(const Json& object, const char* key) {
  const Json* value = present(object, key);
  if (!value) return std::nullopt;
  if (!value->is_number()) wrongKind(key, "a number", *value);
  // An unsigned integer past 2^63 keeps its own value as a real.
  return value->get<double>();
}

double number(const Json& object, const char* key, double fallback) {
  return number(object, key).value_or(fallback);
}

std::optional<qint64> wholePart(const Json& object, const char* key) {
  const Json* value = present(object, key);
  if (!value) return std::nullopt;
  if (!value->is_number()) wrongKind(key, "a number", *value);
  // Only reals take the way through double. An integer such as 9007199254740993 (2^53 + 1) would
  // lose its last digit there.
  if (value->is_number_float()) return clampedWhole(value->get<double>());
  return integerValue(*value);
}

qint64 wholePart(const Json& object, const char* key, qint64 fallback) {
  return wholePart(object, key).value_or(fallback);
}

std::optional<qint64> integer(const Json& object, const char* key) {
  const Json* value = present(object, key);
  if (!value) return std::nullopt;
  if (!json::isWholeNumber(*value)) wrongKind(key, "an integer", *value);
  return integerValue(*value);
}

QStringList textList(const Json& object, const char* key) {
  const Json* value = present(object, key);
  if (!value) return {};
  if (!value->is_array()) wrongKind(key, "a list of texts", *value);
  QStringList out;
  out.reserve(qsizetype(value->size()));
  for (const auto& element : *value) {
    // One bad element fails the whole list; the error names the list's key with the element's
    // kind.
    if (!element.is_string()) wrongKind(key, "a list of texts", element);
    out << json::toQ(element.get<std::string>());
  }
  return out;
}

const Json* object(const Json& parent, const char* key) {
  const Json* value = present(parent, key);
  if (value && !value->is_object()) wrongKind(key, "an object", *value);
  return value;
}

// All elements are checked before the list is handed out, so a caller can walk it without checks
// of its own. An empty list gives a non-null pointer, unlike an absent key.
const Json* objectList(const Json& parent, const char* key) {
  const Json* value = present(parent, key);
  if (!value) return nullptr;
  if (!value->is_array()) wrongKind(key, "a list of objects", *value);
  for (const auto& element : *value) {
    if (!element.is_object()) wrongKind(key, "a list of objects", element);
  }
  return value;
}

}  // namespace strict
