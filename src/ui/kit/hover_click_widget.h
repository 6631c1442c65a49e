#pragma once

// Hover and click for the kit's and the shell's own widgets.
//  - Hoverable<Base> knows whether the pointer is over the widget and
//    repaints when that changes (buttons, search field).
//  - HoverClickWidget is the base of plain widgets that the pointer hovers
//    and clicks (menu rows, tabs, title bar buttons, breadcrumb items): it
//    emits clicked() when the left button is released inside it. Widgets that
//    also take the keyboard focus are buttons: Hoverable<QAbstractButton>.

#include <QWidget>

class QEnterEvent;
class QEvent;
class QMouseEvent;

template <typename Base>
class Hoverable : public Base {
 public:
  using Base::Base;

  bool isHovered() const { return m_hovered; }

 protected:
  // Called when the pointer enters or leaves; by default repaints.
  virtual void hoverChanged(bool) { this->update(); }

  void enterEvent(QEnterEvent* event) override {
    m_hovered = true;
    hoverChanged(true);
    Base::enterEvent(event);
  }
  void leaveEvent(QEvent* event) override {
    m_hovered = false;
    hoverChanged(false);
    Base::leaveEvent(event);
  }

 private:
  bool m_hovered = false;
};

class HoverClickWidget : public Hoverable<QWidget> {
  Q_OBJECT

 public:
  explicit HoverClickWidget(QWidget* parent = nullptr);

 Q_SIGNALS:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};
