/*
 * Draws a round button by hand, a translucent circle under an icon, and signals
 * appearanceChanged() from the setters of icon, colour, icon size and tooltip so that a mirroring
 * widget can follow.
 */
#include "ui/kit/icon_button.h"

#include "ui/kit/modern_tooltip.h"
#include "ui/theme/app_assets.h"
#include "ui/theme/app_theme.h"

#include <QPainter>

IconButton::IconButton(const QString& icon, const QString& tooltip, QWidget* parent)
    : Hoverable<QAbstractButton>(parent), m_icon(icon), m_color(AppTheme::iconColor()) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::TabFocus);
  setFixedSize(m_buttonSize, m_buttonSize);
  setTooltipText(tooltip);
}

void IconButton::setIconName(const QString& icon) {
  m_icon = icon;
  update();
  Q_EMIT appearanceChanged();
}

void IconButton::setIconColor(const QColor& color) {
  m_color = color;
  update();
  Q_EMIT appearanceChanged();
}

void IconButton::setIconPixelSize(int size) {
  m_iconSize = size;
  update();
  Q_EMIT appearanceChanged();
}

void IconButton::setTooltipText(const QString& tooltip) {
  m_tooltip = tooltip;
  setAccessibleName(tooltip);
  if (!tooltip.isEmpty()) ModernTooltip::attach(this, tooltip);
  Q_EMIT appearanceChanged();
}

// Changes the side of the button only: the icon keeps its own pixel size, and appearanceChanged()
// is not emitted.
void IconButton::setButtonSize(int size) {
  m_buttonSize = size;
  setFixedSize(size, size);
}

void IconButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // A disabled button gets no circle. Otherwise pressing wins over hover and focus: 12 per cent
  // white while down, 8 per cent for the other two.
  if (isEnabled() && (isHovered() || isDown() || hasFocus())) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::withOpacity(AppColors::white(), isDown() ? 0.12 : 0.08));
    painter.drawEllipse(QRectF(rect()));
  }
  const QColor color = isEnabled() ? m_color : AppColors::withOpacity(m_color, 0.38);
  AppAssets::paintIcon(painter, m_icon, color, QRectF(rect()), m_iconSize);
}
