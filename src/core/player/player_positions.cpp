#include "core/player/player_positions.h"

#include <cmath>
#include <limits>

std::int64_t wholeSeconds(Duration position) { return position.count() / 1000000; }

std::int64_t wholeMilliseconds(Duration position) { return position.count() / 1000; }

std::int64_t millisecondsFromSeconds(double seconds) { return std::llround(seconds * 1000.0); }

Duration microsecondsFromMpvSeconds(double seconds) {
  // libmpv reports no time as NaN in some versions; no time is zero here.
  if (!std::isfinite(seconds)) return Duration{0};
  constexpr double kLimit = static_cast<double>(std::numeric_limits<std::int64_t>::max()) / 2;
  const double micros = seconds * 1e6;
  if (micros >= kLimit) return Duration{static_cast<std::int64_t>(kLimit)};
  if (micros <= -kLimit) return Duration{static_cast<std::int64_t>(-kLimit)};
  return Duration{std::llround(micros)};
}

double mpvSecondsFromDuration(Duration position) { return static_cast<double>(position.count()) / 1e6; }
