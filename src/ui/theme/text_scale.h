#pragma once

// The system's text scaling as the routed pages use it: read from the
// system's accessibility setting and clamped to 0.8 .. 1.2.

namespace TextScale {

inline constexpr double kMinimum = 0.8;
inline constexpr double kMaximum = 1.2;

// A factor outside the range becomes its nearest end; a factor that is not a
// positive number counts as 1.
double clamp(double factor);
// The system setting, unclamped (1 where the system has none).
double systemFactor();
// The clamped factor that the theme's text styles are multiplied by.
double current();
// Test seam: replaces the system setting (0 restores it).
void setSystemFactorForTesting(double factor);

}  // namespace TextScale
