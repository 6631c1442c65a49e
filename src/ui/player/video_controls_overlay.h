#pragma once

// The control bar over the bottom edge of a playing video: play and pause,
// ten-second jumps, a seek bar with its buffered part and time preview, the
// time, volume, the slow-speed toggle and, when the host gives them, the
// shadowing, vocabulary-panel and full-screen buttons. While the video plays
// it hides after 3 s without interaction and leaves a thin progress line.
// It sits on its parent's bottom edge, full width, and follows its size.

#include "ui/player/video_controls_model.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <tuple>

class QGraphicsOpacityEffect;
class QHBoxLayout;
class QPropertyAnimation;

class VideoControlsOverlay final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(VideoControlsOverlay)

 public:
  static constexpr int kHeight = 108;
  static constexpr int kRowHeight = 42;
  static constexpr int kFadeMs = 220;

  VideoControlsOverlay(VideoPlayerController* controller, std::function<void(double)> onSpeedChanged,
                       std::function<void()> onToggleFullscreen = {},
                       std::function<void()> onToggleVocabularyPanel = {},
                       std::function<void()> onToggleShadowing = {}, bool isShadowing = false,
                       bool isFullscreen = false, QWidget* parent = nullptr);
  ~VideoControlsOverlay() override;

  VideoControlsModel& model() { return *m_model; }
  QWidget* expandedBar() const { return m_expanded; }
  QWidget* collapsedLine() const { return m_collapsed; }
  QWidget* progressBar() const { return m_progress; }
  // How many times the row was built (position ticks never build it).
  int rowBuilds() const { return m_rowBuilds; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void followParent();
  void applyState();
  void maskWhileCollapsed();
  void buildRow();
  void fadeTo(QGraphicsOpacityEffect* effect, QPropertyAnimation* animation, bool shown);

  std::unique_ptr<VideoControlsModel> m_model;
  QWidget* m_expanded;
  QWidget* m_collapsed;
  QWidget* m_progress;
  QWidget* m_row;
  QHBoxLayout* m_rowLayout;
  QGraphicsOpacityEffect* m_expandedOpacity;
  QGraphicsOpacityEffect* m_collapsedOpacity;
  QPropertyAnimation* m_expandedFade;
  QPropertyAnimation* m_collapsedFade;
  int m_rowWidthClass = -1;
  int m_rowBuilds = 0;
  bool m_wasInitialized = false;
  std::tuple<bool, double, double> m_builtMirror{false, -1.0, -1.0};
};
