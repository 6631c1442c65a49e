#pragma once

// The name of the JSON value type without the library: headers that only
// pass Json around include this, so that files which never look inside a
// value do not parse the library's templates. Code that builds, reads or
// copies values includes core/base/json.h.

#include <nlohmann/json_fwd.hpp>

using Json = nlohmann::ordered_json;
