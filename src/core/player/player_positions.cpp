#include "core/player/player_positions.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

std::int64_t wholeSeconds(Duration position) { return position.count() / 1000000; }

std::int64_t wholeMilliseconds(Duration position) { return position.count() / 1000; }

std::int64_t millisecondsFromSeconds(double seconds) { return std::llround(seconds * 1000.0); }

namespace {

// Half the clock's range: room for the sums and differences of positions.
constexpr double kLimit = static_cast<double>(std::numeric_limits<std::int64_t>::max()) / 2;

}  // namespace

std::optional<Duration> positionFromSeconds(double seconds, Duration length) {
  if (std::isnan(seconds)) return std::nullopt;
  const Duration last = length > Duration{0} ? length : Duration{static_cast<std::int64_t>(kLimit)};
  // Compared in seconds first: only a time inside the range converts to
  // microseconds without overflowing.
  if (seconds <= 0) return Duration{0};
  if (seconds >= mpvSecondsFromDuration(last)) return last;
  const Duration position = std::chrono::milliseconds(millisecondsFromSeconds(seconds));
  return std::min(position, last);
}

Duration microsecondsFromMpvSeconds(double seconds) {
  // libmpv reports no time as NaN in some versions; no time is zero here.
  if (!std::isfinite(seconds)) return Duration{0};
  const double micros = seconds * 1e6;
  if (micros >= kLimit) return Duration{static_cast<std::int64_t>(kLimit)};
  if (micros <= -kLimit) return Duration{static_cast<std::int64_t>(-kLimit)};
  return Duration{std::llround(micros)};
}

double mpvSecondsFromDuration(Duration position) { return static_cast<double>(position.count()) / 1e6; }
