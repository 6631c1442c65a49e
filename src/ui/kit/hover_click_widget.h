#pragma once

// Hover and click for the kit's and the shell's own widgets.
//  - Hoverable<Base> knows whether the pointer is over the widget and
//    repaints when that changes (buttons, search field).
//  - HoverClickWidget is the base of plain widgets that the pointer hovers
//    and clicks (menu rows, tabs, title bar buttons, breadcrumb items): it
//    emits clicked() when the left button is released inside it. It is also
//    what keyboard and assistive-technology users reach: it takes the focus
//    with Tab, shows the theme's focus ring while focused, is pressed with
//    Enter or Space, and tells accessibility its role, its name and whether
//    it is the selected one of a group (the current tab).

#include <QAccessible>
#include <QWidget>

class QEnterEvent;
class QEvent;
class QKeyEvent;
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
  explicit HoverClickWidget(QWidget* parent = nullptr, QAccessible::Role role = QAccessible::Button);

  QAccessible::Role accessibleRole() const { return m_role; }
  void setAccessibleRole(QAccessible::Role role) { m_role = role; }
  // The selected one of a group (the current tab); told to accessibility.
  bool isSelectedItem() const { return m_selectable && m_selected; }
  void setSelectable(bool selectable) { m_selectable = selectable; }
  void setSelectedItem(bool selected);
  // An inert item (a breadcrumb without an action) neither takes the focus
  // nor answers keys.
  void setActivatable(bool activatable);
  bool isActivatable() const { return m_activatable; }
  // True while the focus ring shows (the focus came from the keyboard).
  bool showsFocusRing() const { return hasFocus() && m_ringVisible; }
  // Corner radius of the focus ring; negative: half the height (a pill).
  void setFocusRingRadius(qreal radius) { m_ringRadius = radius; }

  // Makes accessibility describe these widgets through the members above.
  static void installAccessibility();

 Q_SIGNALS:
  void clicked();

 protected:
  bool event(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void paintFocusRing();

  QAccessible::Role m_role;
  bool m_selectable = false;
  bool m_selected = false;
  bool m_activatable = true;
  bool m_spaceDown = false;
  bool m_ringVisible = false;
  qreal m_ringRadius = 8;
};
