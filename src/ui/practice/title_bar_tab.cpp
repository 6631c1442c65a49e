/*
 * Paints each tab by hand and places three of them side by side in the strip. A tap only runs the
 * tab's callback, which asks the controller to animate; the selected look comes back through
 * indexChanged and follow(), so a tab does not select itself. Changes of selection and hover go
 * through animateLook(), which moves the two fade values that paintEvent() reads. Widths start in
 * a tab's sizeHint(), badge included, and relayout() turns them into geometry, as the strip has no
 * layout object.
 */
#include "ui/practice/title_bar_tab.h"

#include "ui/kit/window_metrics.h"
#include "ui/practice/practice_icons.h"
#include "ui/practice/review_screen_view_model.h"
#include "ui/theme/app_assets.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/text_styles.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

constexpr int kIconSize = 16;
constexpr int kIconGap = 7;
constexpr int kBadgeGap = 6;
constexpr int kLineHeight = 2;
constexpr int kAnimationMs = 150;

TextStyle labelStyle(bool selected) {
  return TextStyle{.size = 13, .weight = selected ? 600 : 500, .letterSpacing = 0.2};
}

TextStyle badgeStyle() { return TextStyle{.size = 10, .weight = 700}; }

}  // namespace

TitleBarTab::TitleBarTab(QString icon, QString label, std::function<void()> onTap, QWidget* parent)
    : HoverClickWidget(parent, QAccessible::PageTab),
      m_icon(std::move(icon)),
      m_label(std::move(label)),
      m_onTap(std::move(onTap)),
      m_animation(new QVariantAnimation(this)) {
  ensurePracticeIcons();
  setSelectable(true);
  setAccessibleName(m_label);
  setCursor(Qt::PointingHandCursor);
  setFixedHeight(kHeight);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  m_animation->setDuration(kAnimationMs);
  m_animation->setStartValue(0.0);
  m_animation->setEndValue(1.0);
  connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant&) { update(); });
  connect(this, &HoverClickWidget::clicked, this, [this] {
    if (m_onTap) m_onTap();
  });
}

// follow() calls this on every tab for each index change; the early return keeps the tabs that
// stay as they are from restarting their fade. m_selected must be set before animateLook(), which
// takes its targets from it.
void TitleBarTab::setSelected(bool selected) {
  if (m_selected == selected) return;
  m_selected = selected;
  setSelectedItem(selected);
  updateGeometry();
  animateLook();
}

// None and 0 count as different values here although neither draws a badge. The badge is part of
// sizeHint(), so a new count needs a new layout as well as a repaint.
void TitleBarTab::setBadgeCount(std::optional<int> count) {
  if (m_badge == count) return;
  m_badge = count;
  updateGeometry();
  update();
}

// Empty for none, zero and negative counts. badgeSize() builds on this, so the same test decides
// both the room kept and the painting.
QString TitleBarTab::badgeText() const {
  if (!m_badge || *m_badge <= 0) return QString();
  return QString::number(*m_badge);
}

// The argument is not used: animateLook() asks isHovered(), which must already hold the new state
// at this point.
void TitleBarTab::hoverChanged(bool) { animateLook(); }

// Both decorations fade from where they stand to their new look together.
void TitleBarTab::animateLook() {
  // Starting from the current values keeps an interrupted fade from jumping. If the pointer leaves
  // while the hover fill is at 0.4, the new run goes from 0.4 to 0 and stands at 0.2 when t is
  // 0.5.
  const qreal selectedFrom = m_selectedLook;
  const qreal hoverFrom = m_hoverLook;
  const qreal selectedTo = m_selected ? 1.0 : 0.0;
  // A selected tab has no hover fill, so selecting a hovered tab fades the fill out while the line
  // fades in.
  const qreal hoverTo = isHovered() && !m_selected ? 1.0 : 0.0;
  m_animation->stop();
  // The handler of the previous run holds that run's start and end values. Left connected, it
  // would write the same two fields on each step with outdated numbers.
  disconnect(m_animation, &QVariantAnimation::valueChanged, this, nullptr);
  connect(m_animation, &QVariantAnimation::valueChanged, this, [=, this](const QVariant& value) {
    const qreal t = value.toReal();
    m_selectedLook = selectedFrom + (selectedTo - selectedFrom) * t;
    m_hoverLook = hoverFrom + (hoverTo - hoverFrom) * t;
    update();
  });
  m_animation->start();
}

int TitleBarTab::horizontalPadding() const { return isCompactWidth(this) ? 8 : 14; }

// Without a badge this is a default QSize, which is not valid; callers test isValid() before they
// add the gap. A text advance of 5.6 gives 6 + 12 = 18 pixels of width.
QSize TitleBarTab::badgeSize() const {
  const QString text = badgeText();
  if (text.isEmpty()) return {};
  const QFontMetricsF metrics(badgeStyle().font());
  return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text))) + 12,
               static_cast<int>(std::ceil(metrics.height())) + 4);
}

QSize TitleBarTab::sizeHint() const {
  // The selected weight is the wider one: the tab keeps its width when selected.
  const QFontMetricsF metrics(labelStyle(true).font());
  // With a padding of 14 and a label advance of 40.3 this is 28 + 16 + 7 + 41 = 92; a badge 18
  // wide adds 6 + 18 and makes it 116.
  int width = 2 * horizontalPadding() + kIconSize + kIconGap + static_cast<int>(std::ceil(metrics.horizontalAdvance(m_label)));
  const QSize badge = badgeSize();
  if (badge.isValid()) width += kBadgeGap + badge.width();
  return QSize(width, kHeight);
}

// Room for the icon and the padding only: 32 pixels in a compact window, 44 otherwise. The label
// gives way first when a tab is squeezed.
QSize TitleBarTab::minimumSizeHint() const { return QSize(2 * horizontalPadding() + kIconSize, kHeight); }

void TitleBarTab::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (m_hoverLook > 0) painter.fillRect(rect(), AppColors::withOpacity(AppColors::white(), 0.10 * m_hoverLook));

  // The text and icon colour switches at once with m_selected; only the line and the hover fill
  // fade.
  const QColor foreground = m_selected ? AppColors::white() : AppColors::secondaryText();
  const int padding = horizontalPadding();
  const QSize badge = badgeSize();
  const int badgeWidth = badge.isValid() ? kBadgeGap + badge.width() : 0;
  const QFont labelFont = labelStyle(m_selected).font();
  const QFontMetricsF metrics(labelFont);
  // What is left for the label once the fixed parts are taken. A tab 100 wide with a padding of 14
  // and 24 for the badge leaves 100 - 28 - 23 - 24 = 25.
  const int available = std::max(0, width() - 2 * padding - kIconSize - kIconGap - badgeWidth);
  const QString label = metrics.elidedText(m_label, Qt::ElideRight, available);
  const int labelWidth = static_cast<int>(std::ceil(metrics.horizontalAdvance(label)));
  const int contentWidth = kIconSize + kIconGap + labelWidth + badgeWidth;
  // Centres the content, but never starts it left of the padding when there is too little room.
  int x = std::max(padding, (width() - contentWidth) / 2);
  const int centreY = height() / 2;

  painter.drawPixmap(x, centreY - kIconSize / 2,
                     AppAssets::iconPixmap(m_icon, foreground, kIconSize, devicePixelRatioF()));
  x += kIconSize + kIconGap;
  painter.setFont(labelFont);
  painter.setPen(foreground);
  painter.drawText(QRectF(x, 0, labelWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, label);
  x += labelWidth;

  if (badge.isValid()) {
    x += kBadgeGap;
    const QRectF pill(x, centreY - badge.height() / 2.0, badge.width(), badge.height());
    QPainterPath path;
    // The half-pixel inset puts the one-pixel outline on whole pixels, inside the pill.
    path.addRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), pill.height() / 2, pill.height() / 2);
    painter.fillPath(path, AppColors::withOpacity(AppColors::primary(), 0.18));
    painter.setPen(QPen(AppColors::withOpacity(AppColors::primary(), 0.45), 1));
    painter.drawPath(path);
    painter.setFont(badgeStyle().font());
    painter.setPen(AppColors::primary());
    painter.drawText(pill, Qt::AlignCenter, badgeText());
  }

  // Follows the fade and not m_selected, so a tab just deselected keeps its line until the fade
  // has reached 0.
  if (m_selectedLook > 0) {
    painter.fillRect(QRect(0, height() - kLineHeight, width(), kLineHeight),
                     AppColors::withOpacity(AppColors::primary(), m_selectedLook));
  }
}

PracticeTabStrip::PracticeTabStrip(PracticeTabController* controller, QWidget* parent)
    : QWidget(parent), m_controller(controller) {
  setObjectName(QStringLiteral("practice-tab-strip"));
  const struct {
    const char* icon;
    const char* label;
    const char* key;
  } kTabs[] = {{"outlined/today", "Today", "practice-tab-today"},
               {"outlined/style", "Decks", "practice-tab-decks"},
               {"outlined/auto_awesome", "Flashcards", "practice-tab-flashcards"}};
  // The position in kTabs is the controller's index, and setPendingCount() relies on Flashcards
  // being at 2. A change of the order must be made in all three places.
  for (int i = 0; i < 3; ++i) {
    auto* tab = new TitleBarTab(QString::fromLatin1(kTabs[i].icon), QString::fromLatin1(kTabs[i].label),
                                [this, i] { m_controller->animateTo(i); }, this);
    tab->setObjectName(QString::fromLatin1(kTabs[i].key));
    m_tabs.append(tab);
  }
  setFixedHeight(TitleBarTab::kHeight);
  connect(m_controller, &PracticeTabController::indexChanged, this, &PracticeTabStrip::follow);
  // The signal tells only of later changes, so the index at the start is applied by hand.
  follow(m_controller->index());
}

void PracticeTabStrip::follow(int index) {
  for (int i = 0; i < m_tabs.size(); ++i) m_tabs[i]->setSelected(i == index);
}

void PracticeTabStrip::setPendingCount(int count) {
  m_tabs[2]->setBadgeCount(count);
  // The title bar places its centre view again by the new size hint.
  updateGeometry();
  relayout();
}

int PracticeTabStrip::naturalTabWidth() const {
  int widest = 0;
  for (const TitleBarTab* tab : m_tabs) widest = std::max(widest, tab->sizeHint().width());
  return widest;
}

QSize PracticeTabStrip::sizeHint() const {
  // Every tab gets the widest one's width: natural widths of 92, 95 and 130 ask for 390, so a
  // badge on one tab widens all three.
  return QSize(naturalTabWidth() * static_cast<int>(m_tabs.size()), TitleBarTab::kHeight);
}

QSize PracticeTabStrip::minimumSizeHint() const { return QSize(0, TitleBarTab::kHeight); }

void PracticeTabStrip::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

// With no layout on the strip, a tab's updateGeometry() arrives here as a LayoutRequest too.
bool PracticeTabStrip::event(QEvent* event) {
  // A change of the window's width may switch between stretched and natural.
  if (event->type() == QEvent::LayoutRequest) relayout();
  return QWidget::event(event);
}

// Compact: the tabs share the whole width given. Otherwise each is as wide
// as the widest tab's natural width, the row centred in what it was given.
void PracticeTabStrip::relayout() {
  const int count = static_cast<int>(m_tabs.size());
  const bool stretch = isCompactWidth(this);
  // In a strip 400 wide with a natural width of 110, each tab gets min(110, 133) = 110 and the row
  // starts at (400 - 330) / 2 = 35. Stretched, the tabs are 133, 133 and 134 wide.
  const int tabWidth = stretch ? width() / count : std::min(naturalTabWidth(), width() / count);
  int x = stretch ? 0 : (width() - tabWidth * count) / 2;
  for (int i = 0; i < count; ++i) {
    // The last stretched tab takes the pixels the division left over.
    const int w = stretch && i == count - 1 ? width() - x : tabWidth;
    m_tabs[i]->setGeometry(x, 0, w, TitleBarTab::kHeight);
    x += w;
  }
}
