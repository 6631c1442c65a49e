#pragma once

// What the insights view derives from its statistics and history: texts,
// fractions, bar heights and grid shapes. QtCore only, tested without widgets.

#include "core/review/review.h"

#include <QList>
#include <QString>

#include <map>

namespace insights {

struct Metric {
  QString label;
  QString value;
  QString icon;
  quint32 color;  // 0xAARRGGBB
};

// The six tiles of the summary, in their order.
QList<Metric> metricsOf(const ReviewStats& stats);
// "87%", "66.7%"; "—" for an accuracy that is not a finite number.
QString percentText(double accuracy);
// Tiles a row of the summary for its width, and one tile's width.
int metricColumns(int width);
double metricTileWidth(int width, int columns);
// Whether the distribution and the activity stand side by side.
bool sectionsSideBySide(int width);

// count / total, 0 when the total is 0; a negative or non-finite result
// gives 0 and anything above 1 is kept (the bar clamps, the text shows it).
double boxFraction(double count, double total);
// The fraction as a whole percentage, halves away from zero, with "%".
QString fractionPercentText(double fraction);
// Box count of a distribution (0 without an entry).
int boxCount(const std::map<int, int>& distribution, int box);

// The segments of a distribution bar: boxes 1 to 5 with a positive count,
// each with its share of the sum of those counts. Empty when nothing to draw.
struct Segment {
  int box;
  double share;
};
QList<Segment> distributionSegments(const std::map<int, int>& distribution);

// Whether any activity has a reviewed count above 0.
bool hasActivity(const QList<ReviewActivity>& activity);
// Height of one activity bar: reviewed x 90 / max(m, 1) + 12.
double activityBarHeight(int reviewed, int largest);
int largestReviewed(const QList<ReviewActivity>& activity);
// "<M>/<D>: <n> reviewed, <p>% accuracy", month and day as written in the
// date's own offset.
QString activityTooltip(const ReviewActivity& activity);

// "<word> · <forgot>/<reviews> forgotten"
QString problemWordText(const ReviewProblemWord& word);

// "<page> / <count>" or "0 pages".
QString pagerText(const ReviewHistoryPage& page);
QString eventTitle(const ReviewHistoryEvent& event);
// "Box <before> → <after> · <M>/<D>/<YYYY>" in local time.
QString eventSubtitle(const ReviewHistoryEvent& event);

}  // namespace insights
