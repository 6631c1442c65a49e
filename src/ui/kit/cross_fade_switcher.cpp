#include "ui/kit/cross_fade_switcher.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QVBoxLayout>

CrossFadeSwitcher::CrossFadeSwitcher(QWidget* parent, int durationMs)
    : QWidget(parent), m_layout(new QVBoxLayout(this)), m_durationMs(durationMs) {
  m_layout->setContentsMargins(0, 0, 0, 0);
  m_layout->setSpacing(0);
}

void CrossFadeSwitcher::setCurrent(QWidget* view, bool animate) {
  if (view == m_current) return;
  if (m_leaving) delete m_leaving;
  QWidget* old = m_current;
  m_current = view;
  if (view) {
    m_layout->addWidget(view);
    // Shown at once, not after the layout's queued show. While the switcher
    // itself is hidden the view shows with it: showing it now would lay it
    // out at a size it never has.
    if (isVisible() || view->testAttribute(Qt::WA_WState_ExplicitShowHide)) view->show();
  }

  if (old) {
    m_layout->removeWidget(old);
    if (!animate || !isVisible()) {
      delete old;
    } else {
      // The old view fades out as a still picture over the new one.
      auto* still = new QLabel(this);
      still->setPixmap(old->grab());
      still->setGeometry(old->geometry());
      still->setAttribute(Qt::WA_TransparentForMouseEvents);
      delete old;
      m_leaving = still;
      auto* effect = new QGraphicsOpacityEffect(still);
      still->setGraphicsEffect(effect);
      still->show();
      still->raise();
      auto* fade = new QPropertyAnimation(effect, "opacity", still);
      fade->setDuration(m_durationMs);
      fade->setStartValue(1.0);
      fade->setEndValue(0.0);
      connect(fade, &QPropertyAnimation::finished, still, &QObject::deleteLater);
      fade->start();
    }
  }
  if (view && animate && old && isVisible()) {
    auto* effect = new QGraphicsOpacityEffect(view);
    effect->setOpacity(0.0);
    view->setGraphicsEffect(effect);
    auto* fade = new QPropertyAnimation(effect, "opacity", view);
    fade->setDuration(m_durationMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    // The effect goes with the animation so that later paints are direct.
    connect(fade, &QPropertyAnimation::finished, view, [view] { view->setGraphicsEffect(nullptr); });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
  }
}

void CrossFadeSwitcher::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (m_leaving) m_leaving->resize(m_leaving->width(), m_leaving->height());
}
