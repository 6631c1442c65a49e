#pragma once

// Where the library screen puts its grid and its vocabulary panel, from the
// window's width and the height the content has: pure, so that the rules
// are tested without widgets.

struct LibraryLayout {
  static constexpr int kPanelWidth = 400;
  static constexpr int kPanelMaxHeight = 320;
  static constexpr double kPanelHeightShare = 0.45;

  bool wide = false;  // the panel on the right; else below the grid
  int panelWidth = kPanelWidth;
  int panelHeight = 0;  // the narrow layout's panel
};

// Wide above a window width of 800; the narrow panel is 45 % of the
// available height, at most 320.
LibraryLayout libraryLayoutFor(double windowWidth, double availableHeight);
