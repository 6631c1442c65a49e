/*
 * Decides from two sizes whether the panel goes beside or below the grid, and its height when
 * below.
 */
#include "ui/library/library_layout.h"

#include "ui/theme/responsive.h"

#include <algorithm>
#include <cmath>

LibraryLayout libraryLayoutFor(double windowWidth, double availableHeight) {
  LibraryLayout layout;
  layout.wide = !isCompactWidth(windowWidth);
  // 600 gives 270; 900 would give 405 and is cut to 320; a negative height counts as 0.
  const double share = std::max(0.0, availableHeight) * LibraryLayout::kPanelHeightShare;
  layout.panelHeight = int(std::round(std::min(share, double(LibraryLayout::kPanelMaxHeight))));
  return layout;
}
