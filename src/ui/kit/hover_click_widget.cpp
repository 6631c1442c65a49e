#include "ui/kit/hover_click_widget.h"

#include <QEnterEvent>
#include <QEvent>
#include <QMouseEvent>

HoverClickWidget::HoverClickWidget(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_Hover); }

void HoverClickWidget::hoverChanged(bool) { update(); }

void HoverClickWidget::enterEvent(QEnterEvent* event) {
  m_hovered = true;
  hoverChanged(true);
  QWidget::enterEvent(event);
}

void HoverClickWidget::leaveEvent(QEvent* event) {
  m_hovered = false;
  hoverChanged(false);
  QWidget::leaveEvent(event);
}

void HoverClickWidget::mouseReleaseEvent(QMouseEvent* event) {
  // A press dragged off the widget and released elsewhere is no click.
  event->accept();
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT clicked();
}
