/*
 * Builds a row once, in the constructor, from a section item and an optional sideways-scrolling
 * strip of crumbs. Both kinds of item are the same clickable widget, which counts as tappable only
 * if it was given a callback. After construction only the text size changes: each resize compares
 * the window's width with the compact breakpoint and restyles the texts found among the children.
 */
#include "ui/shell/section_breadcrumb.h"

#include "core/routing/router.h"
#include "ui/kit/hover_click_widget.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/text_view.h"
#include "ui/kit/window_metrics.h"
#include "ui/theme/app_theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// A tappable item with the ink of a rounded (radius 8) highlight.
class CrumbItem : public HoverClickWidget {
 public:
  // The callback alone decides the behaviour: without one the item keeps the normal cursor, cannot
  // be activated and paints no highlight.
  CrumbItem(std::function<void()> onTap, QWidget* parent = nullptr)
      : HoverClickWidget(parent, QAccessible::Link), m_onTap(std::move(onTap)) {
    if (m_onTap) setCursor(Qt::PointingHandCursor);
    setActivatable(static_cast<bool>(m_onTap));
    connect(this, &HoverClickWidget::clicked, this, [this] { tap(); });
  }
  bool isTappable() const { return static_cast<bool>(m_onTap); }
  void tap() {
    // Calling an empty std::function would throw, so a tap without a callback does nothing.
    if (m_onTap) m_onTap();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    if (!m_onTap || !isHovered()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::withOpacity(AppColors::white(), 0.08));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
  }

 private:
  std::function<void()> m_onTap;
};

IconView* chevron(qreal opacity) {
  return new IconView(QStringLiteral("chevron_right"),
                      AppColors::withOpacity(AppColors::secondaryText(), opacity), 14);
}

}  // namespace

SectionBreadcrumb::SectionBreadcrumb(NavSection section, QList<NavCrumb> crumbs, std::optional<QString> label,
                                     std::function<void()> onSectionTap, QWidget* parent)
    : QWidget(parent), m_section(std::move(section)) {
  setObjectName(QStringLiteral("section-breadcrumb"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);

  std::function<void()> sectionTap;
  // Without crumbs the callback stays empty, so the section item is inert even if onSectionTap was
  // passed. With crumbs, onSectionTap takes precedence over going to the section's route.
  if (!crumbs.isEmpty()) {
    if (onSectionTap) {
      sectionTap = onSectionTap;
    } else {
      const QString route = m_section.route;
      // The router is looked up at the tap, not now, because the breadcrumb may not yet sit in its
      // final parent during construction. If none is found, the tap does nothing.
      sectionTap = [this, route] {
        if (Router* router = Router::of(this)) router->go(route);
      };
    }
  }
  auto* item = new CrumbItem(sectionTap);
  item->setObjectName(QStringLiteral("breadcrumb-section"));
  // Reads m_section because the `section` parameter has been moved from.
  item->setAccessibleName(label.value_or(m_section.label));
  auto* itemRow = new QHBoxLayout(item);
  itemRow->setContentsMargins(4, 4, 4, 4);
  itemRow->setSpacing(4);
  itemRow->addWidget(new IconView(m_section.icon, AppColors::secondaryText(), 16));
  TextStyle sectionStyle;
  sectionStyle.color = AppColors::secondaryText();
  sectionStyle.weight = 600;
  sectionStyle.letterSpacing = 0.5;
  auto* sectionText = new TextView(label.value_or(m_section.label), sectionStyle);
  sectionText->setWordWrap(false);
  sectionText->setMaxLines(1);
  itemRow->addWidget(sectionText);
  m_sectionItem = item;
  row->addWidget(item, 0, Qt::AlignVCenter);

  if (!crumbs.isEmpty()) {
    row->addSpacing(8);
    row->addWidget(chevron(0.6), 0, Qt::AlignVCenter);
    ++m_chevrons;
    row->addSpacing(8);
    // The crumbs scroll sideways when they do not fit.
    auto* scroll = new QScrollArea();
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    scroll->viewport()->setAutoFillBackground(false);
    auto* strip = new QWidget();
    auto* stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(0, 0, 0, 0);
    stripRow->setSpacing(0);
    // One chevron was added before the strip and one goes before each crumb but the first, so
    // m_chevrons equals the number of crumbs: with three crumbs it is 1 + 2 = 3.
    for (int i = 0; i < crumbs.size(); ++i) {
      const bool last = i == crumbs.size() - 1;
      if (i > 0) {
        stripRow->addSpacing(8);
        // 153 / 255 is 0.6, the same opacity as the first chevron.
        stripRow->addWidget(chevron(153.0 / 255.0), 0, Qt::AlignVCenter);
        ++m_chevrons;
        stripRow->addSpacing(8);
      }
      auto* crumb = new CrumbItem(crumbs[i].onTap);
      crumb->setObjectName(QStringLiteral("breadcrumb-crumb"));
      crumb->setAccessibleName(crumbs[i].label);
      auto* crumbRow = new QHBoxLayout(crumb);
      crumbRow->setContentsMargins(4, 4, 4, 4);
      TextStyle style;
      style.color = last ? AppColors::white() : AppColors::secondaryText();
      style.weight = last ? 600 : 400;
      auto* text = new TextView(crumbs[i].label, style);
      text->setWordWrap(false);
      text->setMaxLines(1);
      crumbRow->addWidget(text);
      m_crumbItems << crumb;
      stripRow->addWidget(crumb, 0, Qt::AlignVCenter);
    }
    // Takes up the spare width, so short trails stay at the left instead of spreading out.
    stripRow->addStretch();
    scroll->setWidget(strip);
    // Must follow setWidget, which switches the background fill of its widget on; set earlier, it
    // would be undone and the strip would cover what lies behind it.
    strip->setAutoFillBackground(false);
    scroll->setFixedHeight(strip->sizeHint().height());
    row->addWidget(scroll, 1, Qt::AlignVCenter);
  } else {
    row->addStretch();
  }
  // Runs last because it finds the texts through the widget tree, which is complete only once the
  // rows are attached.
  applyTextSize();
}

// Uses the window's width, not the breadcrumb's own: 14 above the breakpoint, 12 at or below it.
// The search is recursive and so reaches the crumbs inside the scroll area.
void SectionBreadcrumb::applyTextSize() {
  const qreal size = windowWidthOf(this) > kCompactWidthBreakpoint ? 14 : 12;
  for (TextView* text : findChildren<TextView*>()) {
    // Resizes that stay on one side of the breakpoint leave the texts untouched.
    if (text->style().size != size) text->setStyle(text->style().withSize(size));
  }
}

void SectionBreadcrumb::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  applyTextSize();
}
