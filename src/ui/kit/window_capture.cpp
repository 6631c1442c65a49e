/*
 * Takes a picture of a widget from the X server where it can, and falls back to the widget's own
 * rendering when that gives a null pixmap.
 */
#include "ui/kit/window_capture.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QPixmap captureFromWindowSystem(QWidget* widget) {
  if (!widget) return {};
  QWidget* window = widget->window();
  if (QGuiApplication::platformName() != QLatin1String("xcb") || !window->isVisible() || !window->screen())
    return {};
  // Paint what is pending and hand it to the server before reading back.
  window->repaint();
  QCoreApplication::processEvents();
  // grabWindow counts from the window's corner, so the widget's origin is mapped into its window.
  const QPoint at = widget->mapTo(window, QPoint(0, 0));
  return window->screen()->grabWindow(window->winId(), at.x(), at.y(), widget->width(), widget->height());
}

QPixmap captureAsShown(QWidget* widget) {
  if (!widget) return {};
  QPixmap shot = captureFromWindowSystem(widget);
  return shot.isNull() ? widget->grab() : shot;
}
