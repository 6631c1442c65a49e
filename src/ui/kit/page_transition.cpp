/*
 * Slides a page up to its resting place while fading it in, with one 0-to-1 animation driving
 * both. The call returns at once and the event loop delivers the frames. Animation and effect are
 * children of the page, so they go away with it.
 */
#include "ui/kit/page_transition.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

void playFadeUpwardsTransition(QWidget* page) {
  if (!page) return;
  // Read before the shift below: each frame is computed from this point, so the page must already
  // be in its final position.
  const QPoint rest = page->pos();
  const int rise = page->height() / 4;
  auto* effect = new QGraphicsOpacityEffect(page);
  effect->setOpacity(0);
  page->setGraphicsEffect(effect);
  page->move(rest.x(), rest.y() + rise);
  auto* animation = new QVariantAnimation(page);
  animation->setDuration(kPageTransitionMs);
  animation->setStartValue(0.0);
  animation->setEndValue(1.0);
  QPointer<QWidget> guard(page);
  QObject::connect(animation, &QVariantAnimation::valueChanged, page,
                   [guard, rest, rise](const QVariant& value) {
                     if (!guard) return;
                     const qreal t = value.toReal();
                     // The rise follows a fast-out, slow-in curve and the fade an ease-in one.
                     const qreal position = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t);
                     const qreal opacity = QEasingCurve(QEasingCurve::InQuad).valueForProgress(t);
                     // With a rise of 200 and t = 0.5, position is 0.875, so the page sits 25
                     // pixels low at opacity 0.25.
                     guard->move(rest.x(), rest.y() + static_cast<int>(rise * (1 - position)));
                     if (auto* fade = qobject_cast<QGraphicsOpacityEffect*>(guard->graphicsEffect()))
                       fade->setOpacity(opacity);
                   });
  QObject::connect(animation, &QVariantAnimation::finished, page, [guard, rest] {
    if (!guard) return;
    guard->move(rest);
    guard->setGraphicsEffect(nullptr);
  });
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}
