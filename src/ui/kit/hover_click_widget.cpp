#include "ui/kit/hover_click_widget.h"

#include <QMouseEvent>

HoverClickWidget::HoverClickWidget(QWidget* parent) : Hoverable<QWidget>(parent) {
  setAttribute(Qt::WA_Hover);
}

void HoverClickWidget::mouseReleaseEvent(QMouseEvent* event) {
  // A press dragged off the widget and released elsewhere is no click.
  event->accept();
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT clicked();
}
