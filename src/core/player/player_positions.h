#pragma once

// The conversions of playback positions that the player's views share.

#include "core/player/video_player_types.h"

#include <cstdint>

// Whole seconds of a position, the fraction dropped (toward zero).
std::int64_t wholeSeconds(Duration position);
// Whole milliseconds of a position, the fraction dropped (toward zero).
std::int64_t wholeMilliseconds(Duration position);
// Seconds as whole milliseconds, to the nearest, halves away from zero.
std::int64_t millisecondsFromSeconds(double seconds);
// A time in seconds as libmpv reports it, to the nearest whole microsecond.
Duration microsecondsFromMpvSeconds(double seconds);
// A position in seconds as libmpv takes it.
double mpvSecondsFromDuration(Duration position);
