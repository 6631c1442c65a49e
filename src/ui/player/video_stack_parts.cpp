/*
 * Lays out and paints a black stack of child widgets, tells single presses from double ones, and
 * draws a shaded strip with an icon at one side. The stack keeps guarded pointers to its children
 * and recomputes their geometry and its own rounded mask on every resize. The gesture layer holds
 * back the first press on a timer until a second press or the timeout decides which callback runs.
 */
#include "ui/player/video_stack_parts.h"

#include "ui/player/player_icons.h"
#include "ui/theme/app_assets.h"
#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>

VideoStack::VideoStack(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("video_stack"));
  // Holds because paintEvent fills the whole rect, so Qt need not clear the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void VideoStack::cover(QWidget* child) {
  child->setParent(this);
  m_covers.push_back(child);
  child->setGeometry(rect());
  // setParent hides a widget, so it has to be shown again.
  child->show();
}

void VideoStack::place(QWidget* child, std::function<QRect(QSize)> where) {
  child->setParent(this);
  // Must come before the move below, which empties `where`.
  child->setGeometry(where(size()));
  m_placed.push_back({child, std::move(where)});
  child->show();
}

void VideoStack::setCornerRadius(int radius) {
  m_radius = radius;
  relayout();
}

void VideoStack::relayout() {
  // Children deleted elsewhere leave null pointers, which must go before the loop dereferences
  // them.
  m_covers.removeAll(nullptr);
  for (const auto& child : m_covers) child->setGeometry(rect());
  m_placed.removeIf([](const auto& entry) { return entry.first.isNull(); });
  for (const auto& [child, where] : m_placed) child->setGeometry(where(size()));
  if (m_radius > 0 && !size().isEmpty()) {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    // The mask clips the children and mouse input too, not just this widget's own painting.
    setMask(QRegion(path.toFillPolygon().toPolygon()));
  } else {
    clearMask();
  }
  update();
}

void VideoStack::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), AppColors::black());
}

void VideoStack::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayout();
}

void VideoStack::mousePressEvent(QMouseEvent* event) {
  if (m_onPress) m_onPress();
  QWidget::mousePressEvent(event);
}

VideoGestureLayer::VideoGestureLayer(std::function<void()> onTap, std::function<void(QPoint)> onDoubleTap,
                                     QWidget* parent)
    : QWidget(parent), m_onTap(std::move(onTap)), m_onDoubleTap(std::move(onDoubleTap)) {
  setObjectName(QStringLiteral("video_gesture_layer"));
  m_singleTap.setSingleShot(true);
  connect(&m_singleTap, &QTimer::timeout, this, [this] {
    if (m_onTap) m_onTap();
  });
}

void VideoGestureLayer::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  // Two quick presses can also arrive as two plain presses, for instance when too far apart for
  // Qt's double click. With an interval of 400 ms, a second press at 250 ms lands here, while a
  // lone press runs onTap at 400 ms.
  if (m_singleTap.isActive()) {
    secondPress(event->position().toPoint());
    return;
  }
  m_singleTap.start(QApplication::doubleClickInterval());
}

void VideoGestureLayer::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseDoubleClickEvent(event);
  secondPress(event->position().toPoint());
}

void VideoGestureLayer::secondPress(QPoint position) {
  // Without this the pending single tap would fire after the double tap.
  m_singleTap.stop();
  if (m_onDoubleTap) m_onDoubleTap(position);
}

SubtitleSeekFeedback::SubtitleSeekFeedback(bool forward, QWidget* parent)
    : QWidget(parent), m_forward(forward) {
  ensurePlayerIcons();
  setObjectName(QStringLiteral("subtitle_seek_feedback"));
  // Presses go through to the widgets below, so tapping still works while the feedback shows.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

QRect SubtitleSeekFeedback::stripRect() const {
  // The fraction is cut off: a width of 640 gives 268, so the forward strip starts at x = 372.
  const int w = static_cast<int>(width() * kStripFraction);
  return m_forward ? QRect(width() - w, 0, w, height()) : QRect(0, 0, w, height());
}

void SubtitleSeekFeedback::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRect strip = stripRect();
  // Transparent on the inner side, black at 55 % at the edge.
  QLinearGradient shade(m_forward ? strip.topLeft() : strip.topRight(),
                        m_forward ? strip.topRight() : strip.topLeft());
  shade.setColorAt(0, AppColors::withOpacity(AppColors::black(), 0));
  shade.setColorAt(1, AppColors::withOpacity(AppColors::black(), 0.55));
  painter.fillRect(strip, shade);
  AppAssets::paintIcon(painter, m_forward ? QStringLiteral("skip_next") : QStringLiteral("skip_previous"),
                       AppColors::white(), QRectF(strip), kIconSize);
}
