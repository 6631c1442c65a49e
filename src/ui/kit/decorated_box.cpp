/*
 * Paints a stored decoration over the widget's whole rectangle; replacing it only schedules a
 * repaint and leaves the size alone.
 */
#include "ui/kit/decorated_box.h"

#include <QPainter>

DecoratedBox::DecoratedBox(const BoxDecoration& decoration, QWidget* parent)
    : QWidget(parent), m_decoration(decoration) {}

void DecoratedBox::setDecoration(const BoxDecoration& decoration) {
  m_decoration = decoration;
  update();
}

void DecoratedBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  m_decoration.paint(painter, QRectF(rect()));
}
