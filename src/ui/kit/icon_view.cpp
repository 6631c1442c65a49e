/*
 * Paints one named icon in a fixed square, repainting whenever its name, colour or size is set.
 */
#include "ui/kit/icon_view.h"

#include "ui/theme/app_assets.h"

#include <QPainter>

IconView::IconView(const QString& name, const QColor& color, int size, QWidget* parent)
    : QWidget(parent), m_name(name), m_color(color), m_size(size) {
  setFixedSize(size, size);
  // Mouse events pass to the widget beneath, so an icon laid over a clickable widget does not
  // swallow its clicks.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconView::setIconName(const QString& name) {
  m_name = name;
  update();
}

void IconView::setColor(const QColor& color) {
  m_color = color;
  update();
}

void IconView::setIconSize(int size) {
  m_size = size;
  setFixedSize(size, size);
  update();
}

void IconView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  AppAssets::paintIcon(painter, m_name, m_color, rect(), m_size);
}
