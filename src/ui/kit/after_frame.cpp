/*
 * Watches a widget through an event filter until a paint event reaches it, then leaves the action
 * to a zero timer bound to that widget and removes the watcher.
 */
#include "ui/kit/after_frame.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

class AfterFrame : public QObject {
 public:
  AfterFrame(QWidget* widget, std::function<void()> action)
      : QObject(widget), m_widget(widget), m_action(std::move(action)) {
    widget->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == m_widget && event->type() == QEvent::Paint && !m_queued) {
      m_queued = true;
      // Queued: the frame being painted is handed on before the action runs.
      QTimer::singleShot(0, m_widget, [action = std::move(m_action)] { action(); });
      m_widget->removeEventFilter(this);
      // Deleted later because the object is still inside its own filter.
      deleteLater();
    }
    // The paint event is passed on, so the widget still paints itself.
    return false;
  }

 private:
  QPointer<QWidget> m_widget;
  std::function<void()> m_action;
  bool m_queued = false;
};

}  // namespace

void runAfterNextFrame(QWidget* widget, std::function<void()> action) {
  if (!widget || !action) return;
  new AfterFrame(widget, std::move(action));
}
