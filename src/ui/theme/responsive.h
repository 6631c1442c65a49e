#pragma once

// Layout rules that depend only on sizes in logical pixels, so that logic
// tests need no widgets. Views pass their window's width through the
// overloads in widgets/window_metrics.h.

// Windows this wide or narrower use the compact layouts.
inline constexpr double kCompactWidthBreakpoint = 800.0;

// True when the width is 800 or less; a width that is not a number is false.
bool isCompactWidth(double windowWidth);

// The smaller of the requested width and the window width less 32. Follows
// the floating-point smaller-of rule, so a requested NaN gives NaN.
double dialogWidth(double windowWidth, double requestedWidth);

// Columns of a card grid: width / 200 rounded down, kept within 2 to 10.
int gridColumnCount(double width);

// Columns of a grid whose columns may be at most `maxColumnWidth` wide with
// `gap` between them: the smallest count that fits, at least 1
// (ceil((width + gap) / (maxColumnWidth + gap))).
int columnCountForMaxWidth(double width, double maxColumnWidth, double gap);
