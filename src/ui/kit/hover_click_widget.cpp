#include "ui/kit/hover_click_widget.h"

#include "ui/theme/app_colors.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

class HoverClickAccessible : public QAccessibleWidget {
 public:
  explicit HoverClickAccessible(HoverClickWidget* widget)
      : QAccessibleWidget(widget, widget->accessibleRole()) {}

  QAccessible::Role role() const override { return item()->accessibleRole(); }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.focusable = item()->isActivatable();
    if (item()->accessibleRole() == QAccessible::PageTab || item()->isSelectedItem()) {
      s.selectable = true;
      s.selected = item()->isSelectedItem();
    }
    return s;
  }
  QStringList actionNames() const override {
    QStringList names = QAccessibleWidget::actionNames();
    if (item()->isActivatable() && item()->isEnabled()) names.prepend(pressAction());
    return names;
  }
  void doAction(const QString& action) override {
    if (action == pressAction() && item()->isActivatable() && item()->isEnabled()) {
      Q_EMIT item()->clicked();
      return;
    }
    QAccessibleWidget::doAction(action);
  }

 private:
  HoverClickWidget* item() const { return static_cast<HoverClickWidget*>(widget()); }
};

QAccessibleInterface* hoverClickFactory(const QString&, QObject* object) {
  if (auto* widget = qobject_cast<HoverClickWidget*>(object)) return new HoverClickAccessible(widget);
  return nullptr;
}

bool isActivationKey(const QKeyEvent* event) {
  return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space;
}

}  // namespace

HoverClickWidget::HoverClickWidget(QWidget* parent, QAccessible::Role role)
    : Hoverable<QWidget>(parent), m_role(role) {
  setAttribute(Qt::WA_Hover);
  // Tab, not a click, moves the focus here: a pointer user sees no ring.
  setFocusPolicy(Qt::TabFocus);
  installAccessibility();
}

void HoverClickWidget::installAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(&hoverClickFactory);
    return true;
  }();
  Q_UNUSED(installed);
}

void HoverClickWidget::setSelectedItem(bool selected) {
  if (selected == m_selected) return;
  m_selected = selected;
  if (!m_selectable) return;
  QAccessible::State changed;
  changed.selected = true;
  QAccessibleStateChangeEvent event(this, changed);
  QAccessible::updateAccessibility(&event);
}

void HoverClickWidget::setActivatable(bool activatable) {
  m_activatable = activatable;
  setFocusPolicy(activatable ? Qt::TabFocus : Qt::NoFocus);
}

bool HoverClickWidget::event(QEvent* event) {
  const bool handled = Hoverable<QWidget>::event(event);
  // Over whatever the widget painted itself.
  if (event->type() == QEvent::Paint && hasFocus() && m_ringVisible) paintFocusRing();
  return handled;
}

void HoverClickWidget::paintFocusRing() {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF ring = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
  const qreal radius = m_ringRadius < 0 ? ring.height() / 2 : m_ringRadius;
  painter.setPen(QPen(AppColors::withOpacity(AppColors::primary(), 0.95), 2));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(ring, radius, radius);
}

void HoverClickWidget::mouseReleaseEvent(QMouseEvent* event) {
  // A press dragged off the widget and released elsewhere is no click.
  event->accept();
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Q_EMIT clicked();
}

void HoverClickWidget::keyPressEvent(QKeyEvent* event) {
  if (!m_activatable || !isActivationKey(event)) {
    Hoverable<QWidget>::keyPressEvent(event);
    return;
  }
  event->accept();
  if (event->isAutoRepeat()) return;
  // Enter acts at once; Space, as on a push button, when it is released.
  if (event->key() == Qt::Key_Space) {
    m_spaceDown = true;
  } else {
    Q_EMIT clicked();
  }
}

void HoverClickWidget::keyReleaseEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space && m_spaceDown && !event->isAutoRepeat()) {
    m_spaceDown = false;
    event->accept();
    Q_EMIT clicked();
    return;
  }
  Hoverable<QWidget>::keyReleaseEvent(event);
}

void HoverClickWidget::focusInEvent(QFocusEvent* event) {
  // The ring marks where the keyboard is, as focus-visible does on the web:
  // not on the first widget of a freshly activated window, which the user
  // has not moved to; kept when a closed dialog or the window's return
  // hands the focus back.
  switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
      m_ringVisible = true;
      break;
    case Qt::ActiveWindowFocusReason:
    case Qt::PopupFocusReason:
      break;
    default:
      m_ringVisible = false;
      break;
  }
  Hoverable<QWidget>::focusInEvent(event);
  update();
}

void HoverClickWidget::focusOutEvent(QFocusEvent* event) {
  m_spaceDown = false;
  Hoverable<QWidget>::focusOutEvent(event);
  update();
}
