/*
 * Turns review statistics into the texts, colours, column counts and fractions that a view can
 * draw directly. The functions keep no state and work from their arguments alone, except that
 * eventSubtitle() also depends on the local time zone. Box figures cover boxes 1 to 5.
 */
#include "ui/practice/review_insights_model.h"

#include "core/practice/practice_text.h"

#include <QTimeZone>

#include <algorithm>
#include <cmath>

namespace insights {

QString percentText(double accuracy) {
  // NaN and infinity show as a dash instead of a number.
  if (!std::isfinite(accuracy)) return QStringLiteral("—");
  return practice::_formatPercent(accuracy) + QLatin1Char('%');
}

QList<Metric> metricsOf(const ReviewStats& stats) {
  return {
      {QStringLiteral("Reviewed today"), QString::number(stats.reviewedToday), QStringLiteral("round/today"),
       0xFF2196F3},
      {QStringLiteral("Accuracy"), percentText(stats.accuracy), QStringLiteral("round/gps_fixed"), 0xFF4CAF50},
      // Always "days", also for one: the wording is the service's product text.
      {QStringLiteral("Streak"), QString::number(stats.dailyStreak) + QStringLiteral(" days"),
       QStringLiteral("round/local_fire_department"), 0xFFFF9800},
      {QStringLiteral("Remembered"), QString::number(stats.rememberedCount), QStringLiteral("round/check_circle"),
       0xFF4CAF50},
      {QStringLiteral("Forgot"), QString::number(stats.forgotCount), QStringLiteral("round/refresh"), 0xFFF44336},
      {QStringLiteral("Mastered"), QString::number(stats.masteredCount), QStringLiteral("round/military_tech"),
       0xFF3F51B5},
  };
}

// Six, three and two all divide the six metrics evenly, so no row is left partly filled.
int metricColumns(int width) {
  if (width >= 820) return 6;
  if (width >= 500) return 3;
  return 2;
}

// The gaps are 2 wide: a width of 820 with six columns gives (820 - 10) / 6 = 135.
double metricTileWidth(int width, int columns) { return (width - (columns - 1) * 2.0) / columns; }

bool sectionsSideBySide(int width) { return width >= 760; }

// Zero totals and negative or non-finite results become 0. There is no upper limit, so a count
// above the total yields more than 1.
double boxFraction(double count, double total) {
  if (total == 0) return 0;
  const double fraction = count / total;
  if (!std::isfinite(fraction) || fraction < 0) return 0;
  return fraction;
}

// 0.125 becomes 12.5 and is shown as "13%".
QString fractionPercentText(double fraction) {
  // std::round takes halves away from zero.
  return QString::number(static_cast<qint64>(std::round(fraction * 100))) + QLatin1Char('%');
}

int boxCount(const std::map<int, int>& distribution, int box) {
  const auto it = distribution.find(box);
  return it == distribution.end() ? 0 : it->second;
}

// Boxes with no cards get no segment, and negative counts are taken as 0. With {1: 3, 2: 0, 4: 1,
// 7: 9} the sum is 4, giving box 1 at 0.75 and box 4 at 0.25; box 7 is ignored.
QList<Segment> distributionSegments(const std::map<int, int>& distribution) {
  double sum = 0;
  for (int box = 1; box <= 5; ++box) sum += std::max(0, boxCount(distribution, box));
  QList<Segment> segments;
  if (sum <= 0) return segments;
  for (int box = 1; box <= 5; ++box) {
    const int count = boxCount(distribution, box);
    if (count > 0) segments.push_back({box, count / sum});
  }
  return segments;
}

bool hasActivity(const QList<ReviewActivity>& activity) {
  return std::any_of(activity.begin(), activity.end(), [](const ReviewActivity& a) { return a.reviewed > 0; });
}

// Starting at 0 makes an empty list give 0, which activityBarHeight() accepts.
int largestReviewed(const QList<ReviewActivity>& activity) {
  int largest = 0;
  for (const ReviewActivity& a : activity) largest = std::max(largest, a.reviewed);
  return largest;
}

// Bars run from 12 to 102 when largest is the list's maximum: 5 of 10 gives 45 + 12 = 57. The
// lower limit of 1 on the divisor avoids dividing by zero when nothing was reviewed.
double activityBarHeight(int reviewed, int largest) {
  return std::max(0, reviewed) * 90.0 / std::max(largest, 1) + 12;
}

QString activityTooltip(const ReviewActivity& activity) {
  // The date as received: its own offset, never the local zone.
  const QDate date = activity.date.date();
  const QString accuracy = percentText(activity.accuracy);
  return QStringLiteral("%1/%2: %3 reviewed, %4 accuracy")
      .arg(date.month())
      .arg(date.day())
      .arg(activity.reviewed)
      .arg(accuracy);
}

QString problemWordText(const ReviewProblemWord& word) {
  // One arg() for all three: a chained one would read a "%2" inside the word.
  return QStringLiteral("%1 · %2/%3 forgotten")
      .arg(word.wordRef, QString::number(word.forgotCount), QString::number(word.reviewCount));
}

QString pagerText(const ReviewHistoryPage& page) {
  if (page.totalPages == 0) return QStringLiteral("0 pages");
  return QStringLiteral("%1 / %2").arg(page.page).arg(page.totalPages);
}

QString eventTitle(const ReviewHistoryEvent& event) {
  return event.wordRef.value_or(QStringLiteral("Removed card"));
}

QString eventSubtitle(const ReviewHistoryEvent& event) {
  // Unlike activityTooltip(), this uses the viewer's zone: a review at 23:30 UTC shows the next
  // day's date at UTC+2.
  const QDate local = event.reviewedAt.toLocalTime().date();
  return QStringLiteral("Box %1 → %2 · %3/%4/%5")
      .arg(event.beforeBox)
      .arg(event.afterBox)
      .arg(local.month())
      .arg(local.day())
      .arg(local.year());
}

}  // namespace insights
