#pragma once

// The base of plain widgets that the pointer hovers and clicks (menu rows,
// tabs, title bar buttons, breadcrumb items): it knows whether the pointer is
// over it and emits clicked() when the left button is released inside it.
// Widgets that also take the keyboard focus are buttons (QAbstractButton).

#include <QWidget>

class QEnterEvent;
class QEvent;
class QMouseEvent;

class HoverClickWidget : public QWidget {
  Q_OBJECT

 public:
  explicit HoverClickWidget(QWidget* parent = nullptr);

  bool isHovered() const { return m_hovered; }

 Q_SIGNALS:
  void clicked();

 protected:
  // Called when the pointer enters or leaves; by default repaints.
  virtual void hoverChanged(bool hovered);

  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  bool m_hovered = false;
};
