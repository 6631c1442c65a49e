#pragma once

// Shared steps of the media operations.

#include "core/base/json_fwd.h"

#include <QString>

namespace media_detail {

// The absolute path of an existing local regular file; throws AppException
// otherwise, so the operation takes its failure path without running a tool.
QString localInput(const QString& file);
// Standard error as far as it is printed: its first 300 characters.
QString cutStderr(const QString& text);
// Tool output as a JSON object; throws on anything else.
Json parseJsonObject(const QString& output);

}  // namespace media_detail
