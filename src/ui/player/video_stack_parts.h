#pragma once

// The parts of the compact layout's video stack that only this page has:
// the tap layer (play/pause on a single tap, line jumps on a double tap)
// and the seek feedback shown after a jump. The stack sizes both to its area.

#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <utility>

// The black area that stacks the video surface and what is drawn over it.
// Covering children follow its size; placed children follow a rule of its
// size. With a corner radius it clips its children to the rounded shape.
class VideoStack final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(VideoStack)

 public:
  explicit VideoStack(QWidget* parent = nullptr);

  void cover(QWidget* child);
  void place(QWidget* child, std::function<QRect(QSize)> where);
  void setCornerRadius(int radius);
  int cornerRadius() const { return m_radius; }
  // A press that no child took (the wide full-screen form takes focus back).
  void setOnBackgroundPress(std::function<void()> onPress) { m_onPress = std::move(onPress); }
  void relayout();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QList<QPointer<QWidget>> m_covers;
  QList<std::pair<QPointer<QWidget>, std::function<QRect(QSize)>>> m_placed;
  int m_radius = 0;
  std::function<void()> m_onPress;
};

class VideoGestureLayer final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(VideoGestureLayer)

 public:
  // onDoubleTap gets the second press's position within the layer.
  VideoGestureLayer(std::function<void()> onTap, std::function<void(QPoint)> onDoubleTap,
                    QWidget* parent = nullptr);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  void secondPress(QPoint position);

  std::function<void()> m_onTap;
  std::function<void(QPoint)> m_onDoubleTap;
  // A single tap waits the double-click interval for a second press.
  QTimer m_singleTap;
};

class SubtitleSeekFeedback final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(SubtitleSeekFeedback)

 public:
  static constexpr double kStripFraction = 0.42;
  static constexpr int kIconSize = 58;

  explicit SubtitleSeekFeedback(bool forward, QWidget* parent = nullptr);
  bool isForward() const { return m_forward; }
  // The shaded strip in this widget's coordinates.
  QRect stripRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool m_forward;
};
