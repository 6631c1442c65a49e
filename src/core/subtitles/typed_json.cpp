/*
 * Reads single fields of a JSON object by type. The optional readers share one lookup that folds
 * missing and null together, then check the kind and throw through one helper that names the key,
 * the expected kind and the kind found.
 */
#include "core/subtitles/typed_json.h"

#include "core/base/exceptions.h"

#include <limits>

namespace typed_json {

namespace {

// Being noreturn, it can end a reader that returns a value. The arguments are filled in by one arg
// call, so a percent sign in one of them is not substituted again.
[[noreturn]] void wrongKind(const char* key, const char* expected, const Json& value) {
  throw FormatError(QStringLiteral("Expected %1 for \"%2\", got %3")
                        .arg(QLatin1String(expected), QLatin1String(key), QLatin1String(value.type_name())));
}

// The value under `key`, or nullptr when it is missing or null.
const Json* present(const Json& object, const char* key) {
  const Json* value = json::find(object, key);
  return value && !value->is_null() ? value : nullptr;
}

}  // namespace

std::optional<qint64> optInt(const Json& object, const char* key) {
  const Json* value = present(object, key);
  if (!value) return std::nullopt;
  if (value->is_number_integer()) return value->get<qint64>();
  if (value->is_number_unsigned() && value->get<quint64>() <= quint64(std::numeric_limits<qint64>::max())) {
    return static_cast<qint64>(value->get<quint64>());
  }
  wrongKind(key, "an integer", *value);
}

// An integer passes too: 3 reads as 3.0.
std::optional<double> optNumber(const Json& object, const char* key) {
  const Json* value = present(object, key);
  if (!value) return std::nullopt;
  if (!value->is_number()) wrongKind(key, "a number", *value);
  return value->get<double>();
}

std::optional<QString> optText(const Json& object, const char* key) {
  const Json* value = present(object, key);
  if (!value) return std::nullopt;
  if (!value->is_string()) wrongKind(key, "text", *value);
  return json::toQ(value->get_ref<const std::string&>());
}

std::optional<QString> optTextForm(const Json& object, const char* key) {
  const Json* value = present(object, key);
  if (!value) return std::nullopt;
  return json::text(*value);
}

// The result points into `object`, so it is valid only as long as that value lives unchanged.
const Json* optObject(const Json& object, const char* key) {
  const Json* value = present(object, key);
  if (value && !value->is_object()) wrongKind(key, "an object", *value);
  return value;
}

// Only the list itself is checked; the kinds of its items are left to the caller.
const Json* optList(const Json& object, const char* key) {
  const Json* value = present(object, key);
  if (value && !value->is_array()) wrongKind(key, "a list", *value);
  return value;
}

QString requiredText(const Json& object, const char* key) {
  // Looks up directly and not through present(), so that a null is reported as a wrong kind and
  // not as a missing key.
  const Json* value = json::find(object, key);
  if (!value) throw FormatError(QStringLiteral("Missing required key \"%1\"").arg(QLatin1String(key)));
  if (!value->is_string()) wrongKind(key, "text", *value);
  return json::toQ(value->get_ref<const std::string&>());
}

}  // namespace typed_json
