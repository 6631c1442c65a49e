#pragma once

// Media files of the demo library, generated with ffmpeg's lavfi sources the
// first time they are needed and kept in a cache folder of the temporary
// directory, so that a seed after the first costs one existence check.

#include <optional>
#include <string>
#include <vector>

namespace dev {

// The absolute path of a Matroska video of `seconds` with one SubRip track
// (language "eng") holding `lines`, one cue per line; none when ffmpeg is
// not available or fails.
std::optional<std::string> demoVideoFile(const std::string& name, double seconds,
                                         const std::vector<std::string>& lines);

}  // namespace dev
