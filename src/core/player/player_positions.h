#pragma once

// The conversions of playback positions that the player's views share.

#include "core/player/video_player_types.h"

#include <cstdint>
#include <optional>

// Whole seconds of a position, the fraction dropped (toward zero).
std::int64_t wholeSeconds(Duration position);
// Whole milliseconds of a position, the fraction dropped (toward zero).
std::int64_t wholeMilliseconds(Duration position);
// Seconds as whole milliseconds, to the nearest, halves away from zero. Only
// for a time already known to lie inside the media: a time from outside goes
// through positionFromSeconds.
std::int64_t millisecondsFromSeconds(double seconds);
// A time in seconds from outside the player (a link's start, a transcript's
// line, a card's time stamp) as a position in media `length` long: to the
// nearest whole millisecond, clamped to 0 .. `length`. None for a time that
// is not a number. While the length is not known (0), the clamp is the
// longest position the player's clock holds. Any double converts without
// overflowing, however large.
std::optional<Duration> positionFromSeconds(double seconds, Duration length);
// A time in seconds as libmpv reports it, to the nearest whole microsecond.
Duration microsecondsFromMpvSeconds(double seconds);
// A position in seconds as libmpv takes it.
double mpvSecondsFromDuration(Duration position);
