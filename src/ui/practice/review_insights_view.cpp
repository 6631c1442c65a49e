/*
 * Turns the review statistics and one page of history into freshly built cards for the Today tab.
 * buildEmbeddedSections() first picks the state (spinner, lone error, or full list), then
 * _buildSections() asks one helper per section, and most helpers wrap their content in a
 * SectionCard. Texts, fractions and bar heights come from the insights functions, so the widgets
 * here just lay out and paint. The painted widgets keep their own copies of what they draw, and
 * new data reaches the screen by building the sections again. User actions leave through the
 * callbacks in m_args.
 */
#include "ui/practice/review_insights_view.h"

#include "core/practice/leitner_boxes.h"
#include "ui/kit/flow_layout.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/text_view.h"
#include "ui/practice/column_grid.h"
#include "ui/practice/practice_states.h"
#include "ui/practice/review_insights_model.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/text_styles.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// The dot, the row's bar and the segment of the distribution bar take a box's colour from here, so
// the three match. fromRgba() keeps the alpha byte that fromRgb() would drop.
QColor boxColor(int box) { return QColor::fromRgba(practice::practiceBoxColor(box)); }

// The given style loses its own colour here; its other settings stay. The text wraps, unlike the
// single-line labels elsewhere in the cards.
TextView* greyText(const QString& text, const TextStyle& style = TextStyles::bodyMedium()) {
  auto* view = new TextView(text, style.withColor(AppColors::secondaryText()));
  view->setWordWrap(true);
  return view;
}

}  // namespace

// Opens its own painter on the widget, so it has to be called from that widget's paintEvent, and
// no other painter may be active on it at that moment.
void paintPracticeCard(QWidget* widget) {
  QPainter painter(widget);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(AppColors::hairline());
  painter.setBrush(AppColors::surface());
  // The half-pixel inset centres the 1 px outline on whole pixels: at a width of 200 it runs from
  // 0.5 to 199.5. Without it half of the stroke would fall outside the widget and be cut off.
  painter.drawRoundedRect(QRectF(widget->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
}

namespace {

// One summary tile: an icon badge on the left, label over value on the right. The badge is a bare
// child widget that only reserves space and holds the icon; the tile paints the tinted circle
// behind it.
class MetricTile final : public QWidget {
 public:
  explicit MetricTile(const insights::Metric& metric) : m_color(QColor::fromRgba(metric.color)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(10);
    auto* badge = new QWidget;
    badge->setFixedSize(28, 28);
    auto* badgeLayout = new QHBoxLayout(badge);
    badgeLayout->setContentsMargins(6, 6, 6, 6);
    // The 28 px badge less 6 px on both sides leaves exactly the 16 px of the icon.
    badgeLayout->addWidget(new IconView(metric.icon, m_color, 16));
    m_badge = badge;
    row->addWidget(badge, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* label = new TextView(metric.label, TextStyles::smallLabel());
    label->setMaxLines(1);
    auto* value = new TextView(metric.value, TextStyles::titleMedium().bold().primary());
    // The lookup name contains the visible label, so rewording a label in the model also renames
    // this view.
    value->setObjectName(QStringLiteral("insights-metric-") + metric.label);
    value->setMaxLines(1);
    column->addWidget(label);
    column->addWidget(value);
    row->addLayout(column, 1);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::faintSurface());
    painter.drawRoundedRect(QRectF(rect()), 10, 10);
    painter.setBrush(AppColors::withOpacity(m_color, 0.14));
    // The badge is a direct child of the tile, so its geometry is already in the tile's
    // coordinates. Nesting it in another widget would shift the circle away from the icon.
    painter.drawEllipse(QRectF(m_badge->geometry()));
  }

 private:
  QColor m_color;
  QWidget* m_badge;
};

// The grid gets the column rule as a function of its width, so the number of columns is not fixed
// when the tiles are created.
QWidget* metricsSummary(const ReviewStats& stats) {
  auto* grid = new ColumnGrid([](int width) { return insights::metricColumns(width); }, 2);
  grid->setObjectName(QStringLiteral("insights-metrics-summary"));
  for (const insights::Metric& metric : insights::metricsOf(stats)) grid->addCell(new MetricTile(metric));
  return grid;
}

// A bar filled to a fraction (clamped at the full width).
class FractionBar final : public QWidget {
 public:
  // The clamp affects the drawing alone: a fraction of 1.2 fills the whole bar while the
  // percentage beside it still reads 120%.
  FractionBar(double fraction, QColor color) : m_fraction(std::clamp(fraction, 0.0, 1.0)), m_color(color) {
    setFixedHeight(7);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::withOpacity(AppColors::white(), 0.06));
    painter.drawRoundedRect(QRectF(rect()), 5, 5);
    // An empty box shows the bare track, with no coloured sliver at the left end.
    if (m_fraction <= 0) return;
    painter.setBrush(m_color);
    painter.drawRoundedRect(QRectF(0, 0, width() * m_fraction, height()), 5, 5);
  }

 private:
  double m_fraction;
  QColor m_color;
};

class Dot final : public QWidget {
 public:
  explicit Dot(QColor color) : m_color(color) { setFixedSize(10, 10); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawEllipse(QRectF(rect()));
  }

 private:
  QColor m_color;
};

// Every row is a separate layout, so the fixed widths are what line the columns up from row to
// row. Dot, name, count and percentage take 10 + 72 + 34 + 48 px and the four gaps 32, which
// leaves the bar 200 px of a row 396 px wide.
QWidget* boxDistributionRow(int box, int count, double fraction) {
  auto* rowWidget = new QWidget;
  rowWidget->setObjectName(QStringLiteral("insights-box-row-%1").arg(box));
  auto* row = new QHBoxLayout(rowWidget);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  row->addWidget(new Dot(boxColor(box)));
  auto* name = new TextView(practice::practiceBoxName(box), TextStyles::bodySmall().primary());
  name->setMaxLines(1);
  name->setFixedWidth(72);
  row->addWidget(name);
  row->addWidget(new FractionBar(fraction, boxColor(box)), 1);
  auto* countText = new TextView(QString::number(count), TextStyles::bodySmall().primary());
  countText->setAlignment(Qt::AlignRight);
  countText->setFixedWidth(34);
  row->addWidget(countText);
  auto* percent = new TextView(insights::fractionPercentText(fraction), TextStyles::bodySmall());
  percent->setObjectName(QStringLiteral("insights-box-percent-%1").arg(box));
  percent->setAlignment(Qt::AlignRight);
  percent->setFixedWidth(48);
  row->addWidget(percent);
  return rowWidget;
}

// The bar and the rows below it use different totals: the bar divides by the sum of the counts in
// boxes 1 to 5, the rows by stats.total. With counts 3 and 1 and a total of 8, the bar splits 75
// to 25 while the rows read 38% and 13%.
QWidget* distributionSection(const ReviewStats& stats) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  column->addWidget(new DistributionBar(stats.boxDistribution));
  // All five boxes get a row even at a count of 0, though the bar above skips those boxes.
  for (int box = 1; box <= 5; ++box) {
    const int count = insights::boxCount(stats.boxDistribution, box);
    column->addWidget(boxDistributionRow(box, count, insights::boxFraction(count, stats.total)));
  }
  auto* trailing = new TextView(QString::number(stats.total) + QStringLiteral(" cards"), TextStyles::bodySmall());
  trailing->setObjectName(QStringLiteral("insights-distribution-total"));
  return new SectionCard(QStringLiteral("Box distribution"), content, trailing);
}

// One bar a day, each with its own tooltip.
class ActivityChart final : public QWidget {
 public:
  explicit ActivityChart(QList<ReviewActivity> activity)
      : m_activity(std::move(activity)), m_largest(insights::largestReviewed(m_activity)) {
    setObjectName(QStringLiteral("insights-activity-chart"));
    setFixedHeight(120);
    setMouseTracking(true);
  }

  // The width is split evenly among the days, with 2 px left free on both sides of a bar. With 7
  // days on 350 px, day 1 starts at x = 52 and is 46 wide; 5 reviews against a largest of 10 make
  // it 57 high, so its top is at 63. The tallest bar is 102 high, which fits the fixed 120, and a
  // day without reviews keeps a 12 px stub. Painting and tooltips both use this, so they agree on
  // where a day is.
  QRectF barRect(int index) const {
    const double share = double(width()) / std::max<qsizetype>(1, m_activity.size());
    const double h = insights::activityBarHeight(m_activity.at(index).reviewed, m_largest);
    return {index * share + 2, height() - h, std::max(0.0, share - 4), h};
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::withOpacity(QColor::fromRgb(0xFF2196F3), 0.65));
    for (int i = 0; i < m_activity.size(); ++i) {
      const QRectF bar = barRect(i);
      QPainterPath path;
      // The corner radius shrinks with a narrow bar, so the two top curves cannot cross: a bar 6
      // px wide gets 3 instead of 4.
      const double r = std::min({4.0, bar.width() / 2, bar.height()});
      // Only the top corners are rounded; the path starts and ends on the baseline with square
      // corners, which drawRoundedRect() could not do.
      path.moveTo(bar.bottomLeft());
      path.lineTo(bar.left(), bar.top() + r);
      path.quadTo(bar.topLeft(), QPointF(bar.left() + r, bar.top()));
      path.lineTo(bar.right() - r, bar.top());
      path.quadTo(bar.topRight(), QPointF(bar.right(), bar.top() + r));
      path.lineTo(bar.bottomRight());
      path.closeSubpath();
      painter.drawPath(path);
    }
  }

  bool event(QEvent* event) override {
    if (event->type() == QEvent::ToolTip) {
      auto* help = static_cast<QHelpEvent*>(event);
      for (int i = 0; i < m_activity.size(); ++i) {
        const QRectF bar = barRect(i);
        // Only x counts, so the space above a short bar also answers for its day. The 2 px on both
        // sides close the gaps, and the open right end gives a border to one day: at 50 px a day,
        // day 1 covers 50 up to but not including 100.
        if (help->pos().x() >= bar.left() - 2 && help->pos().x() < bar.right() + 2) {
          QToolTip::showText(help->globalPos(), insights::activityTooltip(m_activity.at(i)), this);
          return true;
        }
      }
      // No day is under the pointer, so a tooltip left from another one is taken down. Returning
      // true marks the event as handled here.
      QToolTip::hideText();
      return true;
    }
    return QWidget::event(event);
  }

 private:
  QList<ReviewActivity> m_activity;
  int m_largest;
};

// A list of days that all have 0 reviews counts as no activity; the chart would otherwise show a
// row of equal 12 px stubs.
QWidget* activitySection(const ReviewStats& stats) {
  QWidget* content = nullptr;
  if (insights::hasActivity(stats.recentActivity)) {
    content = new ActivityChart(stats.recentActivity);
  } else {
    content = greyText(QStringLiteral("No recent review activity yet."));
  }
  return new SectionCard(QStringLiteral("Recent activity"), content);
}

// The chips go into a flow layout rather than a row, so a long list wraps onto further lines.
QWidget* problemWordsSection(const ReviewStats& stats) {
  QWidget* content = nullptr;
  if (stats.problemWords.isEmpty()) {
    content = greyText(QStringLiteral("No problem words yet. Keep practicing."));
  } else {
    content = new QWidget;
    auto* flow = new FlowLayout(content, 8, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    for (const ReviewProblemWord& word : stats.problemWords) {
      auto* chip = new TextView(insights::problemWordText(word), TextStyles::bodySmall().primary());
      chip->setMaxLines(1);
      chip->setContentsMargins(10, 5, 10, 5);
      flow->addWidget(chip);
    }
  }
  return new SectionCard(QStringLiteral("Problem words"), content);
}

// remembered() decides the icon, the colour and the closing word together, so the three cannot
// disagree within a row.
QWidget* historyRow(const ReviewHistoryEvent& event) {
  auto* rowWidget = new QWidget;
  auto* row = new QHBoxLayout(rowWidget);
  row->setContentsMargins(0, 4, 0, 4);
  row->setSpacing(12);
  const QColor color = QColor::fromRgb(event.remembered() ? 0xFF4CAF50 : 0xFFF44336);
  auto* icon = new IconView(event.remembered() ? QStringLiteral("round/check_circle") : QStringLiteral("round/refresh"),
                            color, 20);
  row->addWidget(icon);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* title = new TextView(insights::eventTitle(event), TextStyles::bodyMedium().primary());
  title->setMaxLines(1);
  texts->addWidget(title);
  texts->addWidget(greyText(insights::eventSubtitle(event), TextStyles::bodySmall()));
  row->addLayout(texts, 1);
  row->addWidget(new TextView(event.remembered() ? QStringLiteral("Remembered") : QStringLiteral("Forgot"),
                              TextStyles::bodySmall().withColor(color)));
  return rowWidget;
}

// Three states: no page yet gives a progress bar and no pager, an empty page gives a hint with the
// pager still shown, and otherwise there is one row per event. An unset callback means there is no
// page in that direction.
QWidget* historyCard(const std::optional<ReviewHistoryPage>& page, const std::function<void()>& onPrevious,
                     const std::function<void()>& onNext) {
  QWidget* trailing = nullptr;
  if (page) {
    trailing = new QWidget;
    auto* pager = new QHBoxLayout(trailing);
    pager->setContentsMargins(0, 0, 0, 0);
    pager->setSpacing(4);
    auto* previous = new IconButton(QStringLiteral("round/chevron_left"), QStringLiteral("Previous page"));
    previous->setObjectName(QStringLiteral("insights-history-previous"));
    previous->setEnabled(bool(onPrevious));
    // The lambda holds its own copy of the callback, because the reference parameter is gone long
    // before a click arrives.
    QObject::connect(previous, &QAbstractButton::clicked, previous, [onPrevious] {
      if (onPrevious) onPrevious();
    });
    auto* text = new TextView(insights::pagerText(*page), TextStyles::bodySmall());
    text->setObjectName(QStringLiteral("insights-history-pager"));
    auto* next = new IconButton(QStringLiteral("round/chevron_right"), QStringLiteral("Next page"));
    next->setObjectName(QStringLiteral("insights-history-next"));
    next->setEnabled(bool(onNext));
    QObject::connect(next, &QAbstractButton::clicked, next, [onNext] {
      if (onNext) onNext();
    });
    pager->addWidget(previous);
    pager->addWidget(text, 0, Qt::AlignVCenter);
    pager->addWidget(next);
  }
  QWidget* content = nullptr;
  if (!page) {
    auto* bar = new QProgressBar;
    bar->setObjectName(QStringLiteral("insights-history-progress"));
    // An empty range puts QProgressBar into its busy mode, since the load has no known length.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(3);
    content = bar;
  } else if (page->items.isEmpty()) {
    content = greyText(QStringLiteral("Your completed reviews will appear here."));
  } else {
    content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    for (const ReviewHistoryEvent& event : page->items) column->addWidget(historyRow(event));
  }
  auto* card = new SectionCard(QStringLiteral("Review history"), content, trailing);
  card->setObjectName(QStringLiteral("insights-history"));
  return card;
}

}  // namespace

// Adding content and trailing to the layouts makes them children of the card, which then deletes
// them. Only trailing may be null. The heading takes the spare width and so pushes trailing to the
// right edge.
SectionCard::SectionCard(const QString& title, QWidget* content, QWidget* trailing, QWidget* parent)
    : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(18, 18, 18, 18);
  column->setSpacing(14);
  auto* header = new QHBoxLayout;
  header->setSpacing(8);
  auto* heading = new TextView(title, TextStyles::titleMedium().bold().primary());
  heading->setMaxLines(1);
  header->addWidget(heading, 1);
  if (trailing) header->addWidget(trailing, 0, Qt::AlignVCenter);
  column->addLayout(header);
  column->addWidget(content);
}

void SectionCard::paintEvent(QPaintEvent*) { paintPracticeCard(this); }

// Goes through setDistribution() so that the first height follows the same rule as later changes.
DistributionBar::DistributionBar(std::map<int, int> distribution, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("distribution-bar"));
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setDistribution(std::move(distribution));
}

// The height depends on whether there is anything to draw: 7 px with segments, 6 px without.
void DistributionBar::setDistribution(std::map<int, int> distribution) {
  m_distribution = std::move(distribution);
  setFixedHeight(insights::distributionSegments(m_distribution).isEmpty() ? 6 : 7);
  // Needed because two distributions can give the same height, in which case no resize would
  // trigger a repaint.
  update();
}

void DistributionBar::paintEvent(QPaintEvent*) {
  const QList<insights::Segment> segments = insights::distributionSegments(m_distribution);
  if (segments.isEmpty()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath clip;
  clip.addRoundedRect(QRectF(rect()), 8, 8);
  // The segments are plain rectangles; the clip rounds the outer ends of the bar and leaves the
  // joints between boxes straight.
  painter.setClipPath(clip);
  double x = 0;
  for (const insights::Segment& segment : segments) {
    // Each segment starts where the previous one ended. At 300 px, shares of 0.5, 0.3 and 0.2
    // start at 0, 150 and 240, and since the shares add up to 1 the last one reaches the right
    // edge.
    const double w = segment.share * width();
    painter.fillRect(QRectF(x, 0, w, height()), boxColor(segment.box));
    x += w;
  }
}

// Old statistics win over the spinner: during a reload the sections stay, and the spinner shows
// only while there is nothing else. An error without statistics stands alone, while an error with
// statistics goes above the sections. Every call creates a new set of widgets.
QList<QWidget*> ReviewInsightsView::buildEmbeddedSections() const {
  if (m_args.isLoading && !m_args.stats) {
    auto* holder = new QWidget;
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 48, 0, 48);
    auto* spinner = new ProgressRing(36, 3.5, AppColors::primary());
    spinner->setObjectName(QStringLiteral("insights-spinner"));
    column->addWidget(spinner, 0, Qt::AlignHCenter);
    return {holder};
  }
  // Copied so that the button's handler does not refer back to this object, which the widgets may
  // outlive.
  const auto onRetry = m_args.onRetry;
  const auto retry = [onRetry] {
    if (onRetry) onRetry();
  };
  // Loading without statistics has already returned, so nothing is on its way here; the default
  // text covers a missing error message.
  if (!m_args.stats) {
    return {new InlineError(m_args.errorMessage.value_or(QStringLiteral("Insights are unavailable.")), retry)};
  }
  QList<QWidget*> sections;
  if (m_args.errorMessage) sections.push_back(new InlineError(*m_args.errorMessage, retry));
  sections += _buildSections(*m_args.stats);
  return sections;
}

// Reads stats only during the call: the widgets copy the values or texts they need, so the
// reference need not outlive it.
QList<QWidget*> ReviewInsightsView::_buildSections(const ReviewStats& stats) const {
  auto* pair = new ColumnGrid([](int width) { return insights::sectionsSideBySide(width) ? 2 : 1; }, 16);
  pair->addCell(distributionSection(stats));
  pair->addCell(activitySection(stats));
  return {metricsSummary(stats), pair, problemWordsSection(stats),
          historyCard(m_args.historyPage, m_args.onPreviousPage, m_args.onNextPage)};
}
