#pragma once

// The word-details object: the one format of every AI explanation of a word
// or phrase in its sentence, whether the service's AI wrote it or the user
// pasted the answer of an external AI chat. Both functions raise a
// FormatException with a fixed message; no message ever quotes the checked
// or pasted text.

#include "core/base/json_fwd.h"

#include <QString>

// The top-level object, with every key it had, once it passed every check of
// the schema. Hand the value over with std::move where it is not needed
// afterwards.
Json validateAiWordDetails(Json value);

// The text the user copied from an external AI chat -> validated word details.
// The JSON is taken from the first fenced block, else from the first "{" to
// the last "}".
Json parseAiWordDetails(const QString& text);

// The deepest nesting of objects and lists that a pasted answer may have
// (the schema needs 4); deeper text is refused before it is built.
inline constexpr int kMaxAiJsonDepth = 64;
