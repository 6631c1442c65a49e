/*
 * Settles layout questions by plain arithmetic on widths, dealing with NaN and non-positive input
 * before a result is converted to int.
 */
#include "ui/theme/responsive.h"

#include <algorithm>
#include <cmath>

bool isCompactWidth(double windowWidth) {
  // NaN compares false with everything, which gives the wide layout.
  return windowWidth <= kCompactWidthBreakpoint;
}

double dialogWidth(double windowWidth, double requestedWidth) {
  const double room = windowWidth - 32.0;
  // std::min would return the requested width if only the room were NaN.
  if (std::isnan(requestedWidth) || std::isnan(room)) return std::nan("");
  return std::min(requestedWidth, room);
}

int gridColumnCount(double width) {
  if (!(width > 0.0)) return 2;  // also NaN
  const double columns = std::floor(width / 200.0);
  return static_cast<int>(std::clamp(columns, 2.0, 10.0));
}

int columnCountForMaxWidth(double width, double maxColumnWidth, double gap) {
  if (!(width > 0.0) || !(maxColumnWidth > 0.0)) return 1;  // also NaN
  // The last column has no gap after it, hence the added one: 1000 wide, 300 at most, gap 20 gives
  // ceil(1020 / 320) = 4.
  const double columns = std::ceil((width + gap) / (maxColumnWidth + gap));
  return static_cast<int>(std::clamp(columns, 1.0, 1000.0));
}
