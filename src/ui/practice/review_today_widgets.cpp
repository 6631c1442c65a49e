/*
 * Paints the deck chips and Leitner box tiles by hand and turns a left click into the callback
 * each was given. New numbers come in through setCount() on the chip and update() on the tile,
 * which schedule a repaint for them only when a number differs. The chip also refits its fixed
 * width to label and badge, with the same constants its painting uses. The tile adds a hover lift,
 * an animated offset that paintEvent() takes off the top of the face; stack, texts and pill are
 * placed from the face and so move with it.
 */
#include "ui/practice/review_today_widgets.h"

#include "core/practice/leitner_boxes.h"
#include "ui/practice/review_today_model.h"
#include "ui/theme/app_assets.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/text_styles.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Icon and label of an unselected chip; a selected one draws both in white.
const QColor kChipGrey = QColor::fromRgb(0xFF9CA3AF);
const QColor kAmber = QColor::fromRgb(0xFFF59E0B);
// Number and interval of a box without cards, and also the check icon of a box that has cards but
// none due.
const QColor kNoCardsGrey = QColor::fromRgb(0xFF6B7280);

// The gradient runs between the corners of `rect` in painter coordinates, so it must be built from
// the very rectangle it fills.
QLinearGradient accentGradient(const QRectF& rect) {
  QLinearGradient gradient(rect.topLeft(), rect.bottomRight());
  gradient.setColorAt(0, QColor::fromRgb(0xFF6366F1));
  gradient.setColorAt(1, QColor::fromRgb(0xFF8B5CF6));
  return gradient;
}

}  // namespace

// Icon and label live in dynamic properties, not members, and both must be set before fitWidth()
// reads the label. Neither they nor the selection have a setter here, so a chip that changes its
// selection has to be replaced; only the count can change in place.
DeckChip::DeckChip(const QString& icon, const QString& label, int count, bool selected, std::function<void()> onTap)
    : m_selected(selected), m_count(count), m_onTap(std::move(onTap)) {
  setProperty("chipIcon", icon);
  setProperty("chipLabel", label);
  setCursor(Qt::PointingHandCursor);
  fitWidth();
}

void DeckChip::setCount(int count) {
  if (count == m_count) return;
  m_count = count;
  fitWidth();
  update();
}

void DeckChip::fitWidth() {
  const QFontMetrics metrics(TextStyles::labelLarge().font());
  // The label's exact advance rounded up: a rounded-down width elides a label
  // that fits ("Deck 00…").
  const int label = static_cast<int>(
      std::ceil(QFontMetricsF(TextStyles::labelLarge().font()).horizontalAdvance(property("chipLabel").toString())));
  // Left padding, icon, gap, label, one spare pixel, right padding. A label 60 wide gives 14 + 15
  // + 6 + 60 + 1 + 14 = 110; a count whose digits measure 8 adds a gap of 6 and a badge of 20,
  // making 136. paintEvent() repeats these numbers, so change both together.
  int width = 14 + 15 + 6 + label + 1 + 14;
  if (m_count > 0) width += 6 + std::max(20, metrics.horizontalAdvance(QString::number(m_count)) + 12);
  // Past 360 the chip stops growing and paintEvent() elides the label; the badge keeps its full
  // width.
  setFixedSize(std::min(width, 360), 34);
}

void DeckChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF pill = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  if (m_selected) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(accentGradient(pill));
  } else {
    painter.setPen(AppColors::withOpacity(AppColors::white(), 0.10));
    painter.setBrush(AppColors::withOpacity(AppColors::white(), 0.04));
  }
  painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
  const QColor content = m_selected ? AppColors::white() : kChipGrey;
  AppAssets::paintIcon(painter, property("chipIcon").toString(), content, QRect(14, 9, 15, 15), 15);
  const TextStyle style = TextStyles::labelLarge();
  painter.setFont(style.font());
  painter.setPen(content);
  const QFontMetrics metrics(style.font());
  int badgeWidth = 0;
  if (m_count > 0) badgeWidth = std::max(20, metrics.horizontalAdvance(QString::number(m_count)) + 12);
  // What remains between the icon and the badge or right padding. In the 110 wide chip that is 110
  // - 35 - 14 = 61, one more than the label needs, so nothing is elided.
  const QRect textRect(35, 0, width() - 35 - 14 - (badgeWidth ? badgeWidth + 6 : 0), height());
  painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft,
                   metrics.elidedText(property("chipLabel").toString(), Qt::ElideRight, textRect.width()));
  if (m_count > 0) {
    const QRectF badge(width() - 14 - badgeWidth, 8, badgeWidth, 18);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_selected ? AppColors::withOpacity(AppColors::white(), 0.22) : AppColors::withOpacity(kAmber, 0.16));
    painter.drawRoundedRect(badge, 9, 9);
    painter.setPen(m_selected ? AppColors::white() : kAmber);
    painter.drawText(badge, Qt::AlignCenter, QString::number(m_count));
  }
}

// Fires on release and only inside the chip, so dragging off before letting go cancels the tap. An
// empty callback makes the chip inert.
void DeckChip::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) m_onTap();
}

BoxTile::BoxTile(int box, QWidget* parent) : QWidget(parent), m_box(box) {
  setObjectName(QStringLiteral("today-box-%1").arg(box));
  // 8 above the face as room for the lift, 178 for the face, 12 below it for the stacked layers.
  // paintEvent() counts on this split.
  setFixedHeight(198);
  m_liftAnimation = new QVariantAnimation(this);
  m_liftAnimation->setDuration(150);
  m_liftAnimation->setEasingCurve(QEasingCurve::OutCubic);
  connect(m_liftAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    m_lift = value.toReal();
    // The three-argument BoxTile::update() hides the base class's overloads, so the repaint has to
    // be asked for by its qualified name.
    QWidget::update();
  });
}

void BoxTile::update(int total, int due, std::function<void()> onTap) {
  // The page hands every tile new counts on each change of any card; the
  // tile's painting is its costliest part, so it repaints only when what it
  // shows changed.
  const bool changed = total != m_total || due != m_due;
  m_total = total;
  m_due = due;
  m_onTap = std::move(onTap);
  setCursor(m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
  // The pointer may be resting on the tile while its due count changes: going from 0 to 3 lifts it
  // and from 3 to 0 lowers it, without a new enter or leave event.
  animateLift();
  if (changed) QWidget::update();
}

QColor BoxTile::color() const { return QColor::fromRgba(practice::practiceBoxColor(m_box, m_total > 0)); }

// The number sits on a circle filled with the box's colour, so its own colour is derived from that
// fill. Without cards the circle is a faint white and the number turns grey.
QColor BoxTile::numberColor() const {
  if (m_total == 0) return kNoCardsGrey;
  return QColor::fromRgba(today::_onColor(practice::practiceBoxColor(m_box)));
}

// Due cards win over the rest: 12 cards with 3 due give the bolt, 12 with none due the check. An
// empty box yields an empty name, and paintEvent() then draws no icon.
QString BoxTile::bottomIcon() const {
  if (m_due > 0) return QStringLiteral("round/bolt");
  if (m_total > 0) return QStringLiteral("round/check_circle");
  return {};
}

// Hover is recorded even when nothing is due, so that a later update() can still lift the tile.
void BoxTile::enterEvent(QEnterEvent*) {
  m_hovered = true;
  animateLift();
}

void BoxTile::leaveEvent(QEvent*) {
  m_hovered = false;
  animateLift();
}

void BoxTile::animateLift() {
  const qreal target = m_hovered && m_due > 0 ? 8 : 0;
  // qFuzzyCompare is unreliable against zero, hence the 1 added to both sides. A running animation
  // is never left alone here, since its end value may be the old target.
  if (qFuzzyCompare(target + 1, m_lift + 1) && m_liftAnimation->state() != QAbstractAnimation::Running) return;
  m_liftAnimation->stop();
  // Starting from the current lift avoids a jump: a pointer that leaves at 5 animates from 5 down
  // to 0, not from 8.
  m_liftAnimation->setStartValue(m_lift);
  m_liftAnimation->setEndValue(target);
  m_liftAnimation->start();
}

void BoxTile::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap) m_onTap();
}

void BoxTile::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor c = color();
  const bool hasCards = m_total > 0;
  // The stack: two layers showing 6 and 12 below the face, which rises on hover.
  const QRectF face = QRectF(0, 8 - m_lift, width(), height() - 20).adjusted(0.5, 0.5, -0.5, -0.5);
  // Back to front, so that the nearer layer overlaps the farther one. At rest the face ends at
  // 185.5 and the layers at 191.5 and 197.5, just inside the 198 high tile.
  for (int layer = 2; layer >= 1; --layer) {
    const QRectF back = face.adjusted(6 * layer, 6 * layer, -6 * layer, 6 * layer);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::withOpacity(c, hasCards ? 0.10 + 0.04 * (2 - layer) : 0.04));
    painter.drawRoundedRect(back, 16, 16);
  }
  // A glow that fades in with the lift, up to 10% at 8. It is shifted down by the lift, so it
  // stays where the resting face was. It relies on the loop above having switched the pen off.
  if (m_lift > 0) {
    painter.setBrush(AppColors::withOpacity(c, 0.10 * m_lift / 8));
    painter.drawRoundedRect(face.adjusted(-2, -2 + m_lift, 2, 2 + m_lift), 18, 18);
  }
  QLinearGradient faceFill(face.topLeft(), face.bottomLeft());
  faceFill.setColorAt(0, AppColors::withOpacity(c, hasCards ? 0.16 : 0.05));
  faceFill.setColorAt(1, AppColors::surface());
  // An opaque base comes first because the tint drawn over it is translucent at the top, and the
  // stacked layers would otherwise show through.
  painter.setBrush(AppColors::surface());
  painter.drawRoundedRect(face, 16, 16);
  painter.setBrush(faceFill);
  const QColor border = !hasCards ? AppColors::withOpacity(AppColors::white(), 0.08)
                                  : AppColors::withOpacity(c, m_due > 0 ? 0.55 : 0.25);
  painter.setPen(QPen(border, 1));
  painter.drawRoundedRect(face, 16, 16);

  const qreal left = face.left() + 14;
  qreal y = face.top() + 14;
  const QRectF circle(left, y, 32, 32);
  if (m_due > 0) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::withOpacity(c, 0.25));
    painter.drawEllipse(circle.adjusted(-4, -4, 4, 4));
  }
  if (hasCards) {
    QLinearGradient fill(circle.topLeft(), circle.bottomRight());
    fill.setColorAt(0, c);
    fill.setColorAt(1, QColor::fromRgbF(c.redF() * 0.72, c.greenF() * 0.72, c.blueF() * 0.72));
    painter.setBrush(fill);
  } else {
    painter.setBrush(AppColors::withOpacity(AppColors::white(), 0.06));
  }
  // Without due cards the face's border pen is still set at this point and would outline the
  // circle.
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(circle);
  painter.setFont(TextStyles::titleSmall().bold().font());
  painter.setPen(numberColor());
  painter.drawText(circle, Qt::AlignCenter, QString::number(m_box));

  const qreal textWidth = face.width() - 28;
  // Draws one elided line and returns the y just below it, so the lines stack by their real font
  // heights and a changed text style moves whatever follows.
  auto drawLine = [&](const QString& text, const TextStyle& style, const QColor& colour, qreal top) {
    painter.setFont(style.font());
    painter.setPen(colour);
    const QFontMetrics metrics(style.font());
    painter.drawText(QRectF(left, top, textWidth, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(text, Qt::ElideRight, int(textWidth)));
    return top + metrics.height();
  };
  // Past the 32 high circle plus a gap of 8.
  y += 40;
  y = drawLine(practice::practiceBoxName(m_box), TextStyles::titleSmall().bold(), AppColors::white(), y);
  y = drawLine(today::boxSubtitle(m_box), TextStyles::bodySmall(), AppColors::secondaryText(), y);
  y += 4;
  y = drawLine(today::boxInterval(m_box), TextStyles::titleLarge().bold(), hasCards ? c : kNoCardsGrey, y);
  drawLine(QStringLiteral("interval"), TextStyles::labelSmall(), AppColors::secondaryText(), y);

  // The bottom row is 22 high and ends 14 above the face's lower edge, independent of the text
  // lines above.
  const qreal bottom = face.bottom() - 14 - 22;
  qreal x = left;
  painter.setFont(TextStyles::labelMedium().bold().font());
  if (m_due > 0) {
    const QString text = QString::number(m_due) + QStringLiteral(" due");
    const QFontMetrics metrics(painter.font());
    // The text starts 26 in, after the icon at 7 to 23. A text 32 wide gives a pill of 68, which
    // leaves 10 to its right. The metrics come from the painter's font, so the font must be set
    // before this.
    const QRectF pill(x, bottom, 14 + 16 + 4 + metrics.horizontalAdvance(text) + 2, 22);
    painter.setPen(Qt::NoPen);
    painter.setBrush(c);
    painter.drawRoundedRect(pill, 11, 11);
    const QColor on = QColor::fromRgba(today::_onColor(practice::practiceBoxColor(m_box)));
    AppAssets::paintIcon(painter, bottomIcon(), on, QRect(int(x + 7), int(bottom + 3), 16, 16), 16);
    painter.setPen(on);
    painter.drawText(pill.adjusted(26, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
    x = pill.right() + 8;
  } else if (hasCards) {
    AppAssets::paintIcon(painter, bottomIcon(), kNoCardsGrey, QRect(int(x), int(bottom + 2), 18, 18), 18);
    x += 24;
  }
  painter.setFont(TextStyles::bodySmall().font());
  painter.setPen(AppColors::secondaryText());
  const QString total = QString::number(m_total);
  // `x` now marks where free space begins. On a tile 120 wide with a 68 wide pill, x is 14.5 + 68
  // + 8 = 90.5 and right is 105.5, leaving 15: a total 7 wide stays beside the pill, one 20 wide
  // moves up by 24.
  const qreal right = face.right() - 14;
  // Beside a wide due pill on a narrow tile the total goes up a line rather
  // than losing its first digits.
  const qreal row = QFontMetricsF(painter.font()).horizontalAdvance(total) <= right - x ? bottom : bottom - 24;
  painter.drawText(QRectF(left, row, right - left, 22), Qt::AlignVCenter | Qt::AlignRight, total);
}
