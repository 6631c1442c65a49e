/*
 * Blocks input by lying on top and accepting each mouse, wheel and key event it receives, so that
 * none travels on to the parent. Showing it raises it and takes the focus; the bar's animation
 * starts and stops with visibility. The barrier doesn't set its own geometry: its owner must size
 * it over the body.
 */
#include "ui/practice/saving_barrier.h"

#include "ui/theme/app_colors.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QWheelEvent>

namespace {

constexpr int kBarHeight = 4;

// A linear progress bar without a value: a segment that runs across.
class RunningBar final : public QWidget {
 public:
  explicit RunningBar(QWidget* parent) : QWidget(parent), m_animation(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("manual-card-saving"));
    setAccessibleName(QStringLiteral("Saving flashcard"));
    // Presses on the bar fall through to the barrier beneath, which swallows them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(1400);
    // Loops until stopped, so hideEvent() has to end it or it would keep ticking unseen.
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
      m_phase = value.toReal();
      update();
    });
  }

 protected:
  void showEvent(QShowEvent*) override { m_animation->start(); }
  void hideEvent(QHideEvent*) override { m_animation->stop(); }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), AppColors::withOpacity(AppColors::primary(), 0.25));
    const qreal segment = width() * 0.35;
    // Starts and ends wholly outside the bar, which hides the jump between loops. At width 400 the
    // segment is 140 wide and x runs from -140 through 130 at half phase to 400.
    const qreal x = -segment + (width() + segment) * m_phase;
    painter.fillRect(QRectF(x, 0, segment, height()), AppColors::primary());
  }

 private:
  QVariantAnimation* m_animation;
  qreal m_phase = 0;
};

}  // namespace

SavingBarrier::SavingBarrier(QWidget* parent) : QWidget(parent), m_bar(new RunningBar(this)) {
  setObjectName(QStringLiteral("practice-saving-barrier"));
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_NoMousePropagation);
}

void SavingBarrier::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(0, 0, 0, 0x11));
}

void SavingBarrier::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  m_bar->setGeometry(0, 0, width(), kBarHeight);
}

void SavingBarrier::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Siblings added or raised since the last showing would otherwise lie above the barrier.
  raise();
  // Keys typed into the body while it is blocked reach the barrier instead.
  setFocus(Qt::OtherFocusReason);
}

void SavingBarrier::mousePressEvent(QMouseEvent* event) { event->accept(); }
void SavingBarrier::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void SavingBarrier::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
void SavingBarrier::mouseMoveEvent(QMouseEvent* event) { event->accept(); }
void SavingBarrier::wheelEvent(QWheelEvent* event) { event->accept(); }
void SavingBarrier::keyPressEvent(QKeyEvent* event) { event->accept(); }
void SavingBarrier::keyReleaseEvent(QKeyEvent* event) { event->accept(); }

// Tab stays on the barrier rather than moving into the blocked body.
bool SavingBarrier::focusNextPrevChild(bool) { return true; }
