#pragma once

// The refresh gesture of a scrolling list, in the desktop's terms: a pull
// past the top (the wheel, or a drag of the list's empty space, 80 px) and
// F5 while the list holds the focus. The indicator shows while pulling and,
// when a refresh action is set, stays until that action completes; a
// gesture while one runs starts nothing.

#include <QObject>
#include <QPointer>

#include <QCoroTask>

#include <functional>
#include <optional>

class ProgressRing;
class QScrollArea;
class QTimer;
class QWidget;

class PullToRefresh final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(PullToRefresh)

 public:
  using Action = std::function<QCoro::Task<void>()>;

  // How far a pull past the top must go to refresh.
  static constexpr int kPullDistance = 80;

  PullToRefresh(QScrollArea* area, const QString& indicatorName);

  // Awaited on every gesture; without one the gesture only emits pulled().
  void setAction(Action action) { m_action = std::move(action); }
  // F5 anywhere in the list refreshes (screens with a key of their own skip it).
  void enableRefreshKey();
  // Runs the gesture's refresh as F5 does.
  void trigger();

  // A disabled gesture ignores the wheel and the pointer (F5 still refreshes).
  void setEnabled(bool enabled);
  bool isEnabled() const { return m_enabled; }
  bool isRefreshing() const { return m_refreshing; }
  qreal pullProgress() const { return m_pull / double(kPullDistance); }
  ProgressRing* indicator() const { return m_indicator; }

 Q_SIGNALS:
  void pulled();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool atTop() const;
  void addPull(int delta);
  void endPull();
  void placeIndicator();
  QCoro::Task<void> runAction();

  QScrollArea* m_area;
  QWidget* m_viewport;
  ProgressRing* m_indicator;
  QTimer* m_pullEnd;
  Action m_action;
  int m_pull = 0;
  bool m_refreshing = false;
  bool m_enabled = true;
  std::optional<int> m_dragY;
};
