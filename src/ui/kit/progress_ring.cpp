/*
 * Draws a turning arc, timed by a looping animation. Each tick requests a repaint, and painting
 * reads the phase back from the animation. It runs only between show and hide events, so a hidden
 * ring requests no frames.
 */
#include "ui/kit/progress_ring.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace {
constexpr int kCycleMs = 1333;
}

ProgressRing::ProgressRing(int size, qreal strokeWidth, const QColor& color, QWidget* parent)
    : QWidget(parent),
      m_size(size),
      m_stroke(strokeWidth),
      m_color(color),
      m_spin(new QVariantAnimation(this)) {
  setFixedSize(size, size);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  m_spin->setStartValue(0.0);
  m_spin->setEndValue(1.0);
  m_spin->setDuration(kCycleMs);
  m_spin->setLoopCount(-1);
  connect(m_spin, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void ProgressRing::setColor(const QColor& color) {
  m_color = color;
  update();
}

void ProgressRing::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  m_spin->start();
}

void ProgressRing::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  m_spin->stop();
}

void ProgressRing::paintRing(QPainter& painter, const QRectF& rect, qreal strokeWidth, const QColor& color,
                             qreal phase) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QPen pen(color, strokeWidth);
  pen.setCapStyle(Qt::SquareCap);
  painter.setPen(pen);
  // The pen is centred on the arc, so without this inset half the stroke would fall outside rect.
  const qreal inset = strokeWidth / 2;
  const QRectF arcRect = rect.adjusted(inset, inset, -inset, -inset);
  // The arc grows and shrinks while the whole ring turns.
  const qreal sweep = 70 + 200 * (0.5 - 0.5 * std::cos(phase * 2 * M_PI));
  // Two full turns per cycle, so a loop's end meets its beginning without a jump; the sweep
  // likewise goes from 70 degrees to 270 at phase 0.5 and back.
  const qreal start = -phase * 720;
  // drawArc counts in sixteenths of a degree, and a negative span runs clockwise.
  painter.drawArc(arcRect, static_cast<int>(start * 16), static_cast<int>(-sweep * 16));
  painter.restore();
}

void ProgressRing::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // While the animation is stopped, a fixed phase gives a still arc of about 111 degrees.
  const qreal phase = m_spin->state() == QAbstractAnimation::Running ? m_spin->currentValue().toReal() : 0.15;
  paintRing(painter, rect(), m_stroke, m_color, phase);
}
