#pragma once

// Strict readers for records whose shape the client relies on (the library,
// the subtitle records, the workspace sync data). A key that is absent or
// null gives no value unless a default is named; a value of another kind
// throws a FormatError that names the key and the kind expected, so that
// nothing is half-read.
// Integer and real are told apart from the JSON value itself: 3 is an
// integer, 3.0 is not.

#include "core/base/json_fwd.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace strict {

// The text form of any value: a string as it is, an integer in decimal, a
// real without fraction as an integer (12.0 gives "12"), any other real in
// its shortest round-trip decimal, objects, lists and flags as compact JSON.
QString textForm(const Json& value);

// The value under `key`, or nullptr when it is absent or null.
const Json* present(const Json& object, const char* key);

// text: the value must be a JSON string.
std::optional<QString> text(const Json& object, const char* key);
QString text(const Json& object, const char* key, const QString& fallback);
// Required text: an absent key fails as missing; null, like any other kind
// that is not a string, fails as a wrong kind.
QString requiredText(const Json& object, const char* key);
// text form: any value, turned into its text form.
std::optional<QString> textForm(const Json& object, const char* key);
QString textForm(const Json& object, const char* key, const QString& fallback);
// JSON text: any value, a string as it is and anything else as its compact
// JSON, so a real keeps its fraction (3.0 gives "3.0" where its text form is
// "3"). The subtitle records keep ids of other kinds this way.
std::optional<QString> jsonText(const Json& object, const char* key);
// flag: the value must be a JSON boolean.
std::optional<bool> flag(const Json& object, const char* key);
bool flag(const Json& object, const char* key, bool fallback);
// number: the value must be a JSON number, integer or real.
std::optional<double> number(const Json& object, const char* key);
double number(const Json& object, const char* key, double fallback);
// A number taken as its whole part (1.9 gives 1, -1.9 gives -1).
std::optional<qint64> wholePart(const Json& object, const char* key);
qint64 wholePart(const Json& object, const char* key, qint64 fallback);
// integer: the value must be a JSON integer.
std::optional<qint64> integer(const Json& object, const char* key);
// list of texts: a JSON array whose every element is a string; absent or
// null is an empty list.
QStringList textList(const Json& object, const char* key);
// The value must be a JSON object.
const Json* object(const Json& parent, const char* key);
// The value must be a list whose every element is a JSON object.
const Json* objectList(const Json& parent, const char* key);

// The FormatError of a value of the wrong kind.
[[noreturn]] void wrongKind(const char* key, const char* expected, const Json& value);

}  // namespace strict
