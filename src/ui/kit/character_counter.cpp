/*
 * Draws a small rounded pill with the text "current/max", coloured by how close the count is to
 * the limit. levelFor() picks the level from the two numbers, and both the text and background
 * colours follow from it. The level is worked out at each paint and not stored, so setCounts()
 * only has to keep the numbers and ask for a new layout and repaint.
 */
#include "ui/kit/character_counter.h"

#include "ui/theme/app_colors.h"
#include "ui/theme/text_styles.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

CharacterCounter::CharacterCounter(int current, int max, QWidget* parent)
    : QWidget(parent), m_current(current), m_max(max) {
  // Clicks pass through to the widget beneath the pill.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CharacterCounter::setCounts(int current, int max) {
  if (current == m_current && max == m_max) return;
  m_current = current;
  m_max = max;
  // The size hint depends on the text, which grows from "9/100" to "10/100".
  updateGeometry();
  update();
}

void CharacterCounter::setOpacity(qreal opacity) {
  m_opacity = opacity;
  update();
}

QString CharacterCounter::text() const { return QStringLiteral("%1/%2").arg(m_current).arg(m_max); }

CharacterCounter::Level CharacterCounter::levelFor(int current, int max) {
  // A limit of 0 or less never counts as reached and yields the normal level. With a limit of 10,
  // 7 is normal, 8 is near, and 10 or more is reached.
  if (max >= 1 && current >= max) return Level::limitReached;
  const double ratio = max > 0 ? static_cast<double>(current) / max : 0.0;
  if (ratio >= 0.8) return Level::nearLimit;
  return Level::normal;
}

QColor CharacterCounter::textColor(Level level) {
  switch (level) {
    case Level::limitReached:
      return AppColors::error();
    case Level::nearLimit:
      return AppColors::warning();
    case Level::normal:
      break;
  }
  return AppColors::secondaryText();
}

QColor CharacterCounter::backgroundColor(Level level) {
  if (level == Level::normal) return AppColors::surface();
  // A 12 % tint of the text colour, mixed into the surface colour.
  return AppColors::blend(AppColors::withOpacity(textColor(level), 0.12), AppColors::surface());
}

QFont CharacterCounter::counterFont() const {
  TextStyle style;
  style.size = 9;
  style.weight = 600;
  // Roboto's figures are tabular by default, so the pill keeps its width
  // while the count changes.
  return style.font();
}

QSize CharacterCounter::sizeHint() const {
  const QFontMetricsF fm(counterFont());
  // Leaves 5 pixels on each side and 1 above and below, as the text is drawn centred.
  return QSize(static_cast<int>(std::ceil(fm.horizontalAdvance(text()) + 10)),
               static_cast<int>(std::ceil(fm.height() + 2)));
}

void CharacterCounter::paintEvent(QPaintEvent*) {
  if (m_opacity <= 0) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setOpacity(m_opacity);
  const Level lvl = level();
  painter.setPen(Qt::NoPen);
  painter.setBrush(backgroundColor(lvl));
  painter.drawRoundedRect(QRectF(rect()), 8, 8);
  painter.setFont(counterFont());
  painter.setPen(textColor(lvl));
  painter.drawText(QRectF(rect()), Qt::AlignCenter, text());
}
