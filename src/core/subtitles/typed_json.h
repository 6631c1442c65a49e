#pragma once

// Readers for the subtitle records, which are read by type: a value of
// another kind than its field's fails the read with a FormatError, where the
// lenient readers of base/json would fall back to a default. "Integer" means
// a JSON integer: 3.0 fails like text would.

#include "core/base/json.h"

#include <QString>

#include <optional>

namespace typed_json {

// Missing or null gives nullopt; anything but an integer fails.
std::optional<qint64> optInt(const Json& object, const char* key);
// Missing or null gives nullopt; any number is taken as a real.
std::optional<double> optNumber(const Json& object, const char* key);
// Missing or null gives nullopt; anything but text fails.
std::optional<QString> optText(const Json& object, const char* key);
// Missing or null gives nullopt; any other value gives its text form.
std::optional<QString> optTextForm(const Json& object, const char* key);
// Missing or null gives nullptr; a value of another kind fails.
const Json* optObject(const Json& object, const char* key);
const Json* optList(const Json& object, const char* key);
// Must be there as text (null fails too).
QString requiredText(const Json& object, const char* key);

}  // namespace typed_json
