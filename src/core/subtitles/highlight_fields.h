#pragma once

// How the user's marks are read wherever they are listed (the player's lines,
// the vocabulary panels): a field is text, or none when absent or null, and
// any other kind fails the whole read; a label's header comes from the label
// cache (label id -> label object).

#include "core/base/json_fwd.h"

#include <QString>

#include <optional>

// Throws FormatError when the field holds something other than text.
std::optional<QString> highlightText(const Json& mark, const char* key);
// None without an id or a cached label; FormatError for a header of another kind.
std::optional<QString> labelHeaderOf(const Json& labels, const std::optional<QString>& labelId);
