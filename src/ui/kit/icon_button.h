#pragma once

// A round icon button: the icon on a hover-tinted circle, with a ModernTooltip.

#include "ui/kit/hover_click_widget.h"

#include <QAbstractButton>
#include <QColor>

class IconButton : public Hoverable<QAbstractButton> {
  Q_OBJECT

 public:
  IconButton(const QString& icon, const QString& tooltip = QString(), QWidget* parent = nullptr);

  QString iconName() const { return m_icon; }
  void setIconName(const QString& icon);
  QColor iconColor() const { return m_color; }
  void setIconColor(const QColor& color);
  int iconPixelSize() const { return m_iconSize; }
  void setIconPixelSize(int size);
  QString tooltipText() const { return m_tooltip; }
  void setTooltipText(const QString& tooltip);
  // Side of the square (and circle) of the button.
  void setButtonSize(int size);

  QSize sizeHint() const override { return QSize(m_buttonSize, m_buttonSize); }

 Q_SIGNALS:
  // The icon, its colour or size, or the tooltip changed (a stand-in such
  // as a title-bar button redraws itself from the button).
  void appearanceChanged();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_icon;
  QString m_tooltip;
  QColor m_color;
  int m_iconSize = 20;
  int m_buttonSize = 36;
};
