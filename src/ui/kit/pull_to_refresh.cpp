/*
 * Turns wheel and left-button drag events on a scroll area's viewport into a refresh. The event
 * filter passes distances to addPull, which sums them, moves the ring and calls trigger at the
 * full distance. A button release, or 250 ms after the last counted step, leads to endPull, which
 * zeroes the sum. F5 reaches trigger directly; with an action set, trigger starts a coroutine that
 * keeps the ring in view until the action finishes.
 */
#include "ui/kit/pull_to_refresh.h"

#include "core/base/logger.h"
#include "ui/kit/progress_ring.h"
#include "ui/theme/app_colors.h"

#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <exception>

PullToRefresh::PullToRefresh(QScrollArea* area, const QString& indicatorName) : QObject(area), m_area(area) {
  m_indicator = new ProgressRing(28, 3, AppColors::primary(), area->viewport());
  m_indicator->setObjectName(indicatorName);
  m_indicator->hide();
  // A pull ends when the wheel or the pointer has been still for a moment.
  m_pullEnd = new QTimer(this);
  m_pullEnd->setSingleShot(true);
  m_pullEnd->setInterval(250);
  connect(m_pullEnd, &QTimer::timeout, this, &PullToRefresh::endPull);
  m_viewport = area->viewport();
  m_viewport->installEventFilter(this);
}

void PullToRefresh::enableRefreshKey() {
  auto* shortcut = new QShortcut(QKeySequence(Qt::Key_F5), m_area);
  shortcut->setContext(Qt::WidgetWithChildrenShortcut);
  connect(shortcut, &QShortcut::activated, this, &PullToRefresh::trigger);
}

bool PullToRefresh::atTop() const {
  const QScrollBar* bar = m_area->verticalScrollBar();
  return bar->value() == bar->minimum();
}

void PullToRefresh::setEnabled(bool enabled) {
  m_enabled = enabled;
  if (!enabled) {
    m_dragY.reset();
    endPull();
  }
}

bool PullToRefresh::eventFilter(QObject* watched, QEvent* event) {
  // Compared with the viewport kept at the start: while the list is being
  // destroyed its viewport still sends events, and the list is no longer a
  // scroll area to ask.
  if (watched != m_viewport) return false;
  // A resize passes even while disabled, so the ring stays centred.
  if (!m_enabled && event->type() != QEvent::Resize) return false;
  switch (event->type()) {
    case QEvent::Wheel: {
      const int dy = static_cast<QWheelEvent*>(event)->angleDelta().y();
      if (dy > 0 && atTop()) {
        // A usual wheel notch reports 120, which adds 30 here, so the third notch reaches the 80
        // px.
        addPull(dy / 4);
        event->accept();
        return true;
      }
      break;
    }
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() == Qt::LeftButton) m_dragY = int(mouse->position().y());
      break;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (m_dragY && atTop()) {
        const int y = int(mouse->position().y());
        if (y > *m_dragY) addPull(y - *m_dragY);
        // The anchor follows the pointer, so each move adds only its own distance and moving up
        // subtracts nothing: from 10, moves to 30, 25 and 40 add 20, 0 and 15.
        m_dragY = y;
      }
      break;
    }
    case QEvent::MouseButtonRelease:
      m_dragY.reset();
      endPull();
      break;
    case QEvent::Resize:
      placeIndicator();
      break;
    default:
      break;
  }
  return false;
}

void PullToRefresh::addPull(int delta) {
  // A full pull takes no more steps until endPull zeroes it, so it triggers only once.
  if (m_pull >= kPullDistance) return;
  m_pull = std::min(kPullDistance, m_pull + std::max(0, delta));
  m_indicator->show();
  m_indicator->raise();
  placeIndicator();
  m_pullEnd->start();
  if (m_pull >= kPullDistance) trigger();
}

void PullToRefresh::endPull() {
  m_pull = 0;
  placeIndicator();
  if (!m_refreshing) m_indicator->hide();
}

void PullToRefresh::placeIndicator() {
  // Half a pull, 40 px, puts the ring 12 px down.
  const int travel = m_refreshing ? 24 : int(24 * std::min(1.0, pullProgress()));
  m_indicator->move((m_viewport->width() - m_indicator->width()) / 2, travel);
}

void PullToRefresh::trigger() {
  if (m_refreshing) return;
  Q_EMIT pulled();
  if (!m_action) return;
  // Set before the call because a QCoro task starts running at once and may clear it before
  // runAction returns.
  m_refreshing = true;
  m_indicator->show();
  m_indicator->raise();
  placeIndicator();
  runAction();
}

QCoro::Task<void> PullToRefresh::runAction() {
  QPointer<PullToRefresh> self(this);
  try {
    auto task = m_action();
    co_await task;
  } catch (const std::exception& error) {
    AppLogger::warning(QStringLiteral("Refresh failed: ") + QString::fromUtf8(error.what()));
  } catch (...) {
    AppLogger::warning(QStringLiteral("Refresh failed"));
  }
  // The action may outlive this object, so no member is touched before this check.
  if (!self) co_return;
  m_refreshing = false;
  // A pull begun meanwhile keeps the ring; endPull hides it.
  if (m_pull == 0) m_indicator->hide();
}
