/*
 * Draws a check box as a sliding switch. A single number, m_position, runs from 0 (off) to 1 (on)
 * and sets the fill, the knob's size and its place. A toggle by the user arrives in nextCheckState
 * and animates that number, while a state set from code arrives in checkStateSet and jumps it;
 * both end in a repaint.
 */
#include "ui/kit/toggle_switch.h"

#include "ui/theme/app_colors.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

ToggleSwitch::ToggleSwitch(QWidget* parent) : QCheckBox(parent), m_slide(new QVariantAnimation(this)) {
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  m_slide->setDuration(150);
  m_slide->setEasingCurve(QEasingCurve::InOutCubic);
  connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
    m_position = value.toReal();
    update();
  });
}

// Set from code (the state that was stored): no slide, the knob jumps.
void ToggleSwitch::checkStateSet() {
  QCheckBox::checkStateSet();
  // A slide still running would go on overwriting m_position, so it is stopped before the jump.
  m_slide->stop();
  m_position = isChecked() ? 1 : 0;
  update();
}

void ToggleSwitch::nextCheckState() {
  // The base class flips the state first, so isChecked() already names the side to slide to.
  QCheckBox::nextCheckState();
  slideTo(isChecked());
}

void ToggleSwitch::slideTo(bool on) {
  m_slide->stop();
  // Starting from the current position lets a second toggle in mid-slide turn back from where the
  // knob is.
  m_slide->setStartValue(m_position);
  m_slide->setEndValue(on ? 1.0 : 0.0);
  m_slide->start();
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF track = QRectF(0, 0, 52, 32).adjusted(2, 2, -2, -2);
  const QColor off = AppColors::withOpacity(AppColors::white(), 0.12);
  const QColor on = AppColors::primary();
  QColor fill = off;
  fill.setRedF(off.redF() + (on.redF() - off.redF()) * m_position);
  fill.setGreenF(off.greenF() + (on.greenF() - off.greenF()) * m_position);
  fill.setBlueF(off.blueF() + (on.blueF() - off.blueF()) * m_position);
  fill.setAlphaF(off.alphaF() + (on.alphaF() - off.alphaF()) * m_position);
  if (!isEnabled()) fill = AppColors::withOpacity(fill, 0.5);
  painter.setPen(m_position < 0.5 ? QPen(AppColors::secondaryText(), 1.5) : Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
  // The track is 48 by 28 at (2, 2), so the knob grows from 12 wide at x = 16 when off to 20 wide
  // at x = 36 when on.
  const qreal knob = 12 + 8 * m_position;
  const qreal x = track.left() + track.height() / 2 + (track.width() - track.height()) * m_position;
  painter.setPen(Qt::NoPen);
  painter.setBrush(m_position < 0.5 ? AppColors::secondaryText() : AppColors::white());
  painter.drawEllipse(QPointF(x, track.center().y()), knob / 2, knob / 2);
  if (hasFocus()) {
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(AppColors::withOpacity(AppColors::primary(), 0.8), 2));
    painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 15, 15);
  }
}
