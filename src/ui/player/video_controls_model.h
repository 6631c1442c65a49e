#pragma once

// The logic of the controls overlay without widgets: the mirror of the
// controller, the auto-hide, the actions of the bar, the seek bar's
// fractions and preview, and which controls the row holds at a width.

#include "core/player/video_player_controller.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

enum class ControlKind { playPause, back, forward, time, volume, speed, shadowing, panel, menu, fullscreen };

// One control of the row: its kind, icon, tooltip and whether it is primary.
struct ControlEntry {
  ControlKind kind;
  QString icon;
  QString tooltip;
  bool primary = false;
  bool withSlider = false;    // volume: the slider beside the mute button
  bool withDuration = false;  // time: " / " and the duration
};

class VideoControlsModel final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(VideoControlsModel)

 public:
  static constexpr int kMediumWidth = 460;
  static constexpr int kWideWidth = 760;
  static constexpr int kHideMs = 3000;

  VideoControlsModel(VideoPlayerController* controller, std::function<void(double)> onSpeedChanged,
                     std::function<void()> onToggleFullscreen = {},
                     std::function<void()> onToggleVocabularyPanel = {},
                     std::function<void()> onToggleShadowing = {}, bool isShadowing = false,
                     bool isFullscreen = false, QObject* parent = nullptr);
  ~VideoControlsModel() override;

  void setHideIntervalForTesting(int ms) { m_hideTimer.setInterval(ms); }

  bool _isInitialized = false;
  bool _isPlaying = false;
  double _volume = 1.0;
  double _volumeBeforeMute = 1.0;
  double _playbackSpeed = 1.0;
  bool _controlsVisible = true;
  bool _isHoveringControls = false;
  bool hideTimerActive() const { return m_hideTimer.isActive(); }

  void _readControlState();
  void _updateControlState();
  void _restartHideTimer();
  void _registerInteraction();
  void _onControlsEnter();
  void _onControlsExit();
  void _togglePlayPause();
  void _seekRelative(int seconds);
  void _setVolume(double volume);
  void _toggleMute();
  void _setSpeed(double speed);
  bool speedSelected() const { return _playbackSpeed == 0.5; }
  void pressSpeedToggle() { _setSpeed(speedSelected() ? 1.0 : 0.5); }
  // The three host buttons and the menu entry: no interaction.
  void toggleShadowing();
  void toggleVocabularyPanel();
  void toggleFullscreen();

  QList<ControlEntry> _buildControlsRow(int width) const;
  static QString _formatDuration(Duration duration);
  static QString volumeIcon(double volume);

  VideoPlayerController* controller() const { return m_controller; }
  bool isShadowing() const { return m_isShadowing; }

  // The seek bar's and the collapsed line's figures from the controller's value.
  double playedFraction() const;
  double bufferedFraction() const;

 Q_SIGNALS:
  // One of the mirrored values or the visibility changed.
  void stateChanged();

 private:
  QPointer<VideoPlayerController> m_controller;
  std::function<void(double)> m_onSpeedChanged;
  std::function<void()> m_onToggleFullscreen;
  std::function<void()> m_onToggleVocabularyPanel;
  std::function<void()> m_onToggleShadowing;
  bool m_isShadowing;
  bool m_isFullscreen;
  QTimer m_hideTimer;
  QMetaObject::Connection m_listener;
};

// The seek bar's hover, drag and preview, without widgets.
class ProgressBarModel {
 public:
  ProgressBarModel(VideoPlayerController* controller, std::function<void()> onInteraction)
      : m_controller(controller), m_onInteraction(std::move(onInteraction)) {}

  std::optional<double> _previewFraction;
  bool _isDragging = false;
  bool _isHovering = false;

  qint64 durationMs() const;
  double shownFraction() const;
  // Left edges of the 12 px thumb and the 50 px preview label for width W.
  static double thumbLeft(double fraction, double width);
  static double previewLeft(std::optional<double> preview, double width);
  QString previewText() const;
  bool showsPreview() const { return (_isHovering || _isDragging) && _previewFraction.has_value(); }

  void _updatePreview(double x, double width);
  void _seek();
  void hoverMove(double x, double width) { _updatePreview(x, width); }
  void enter() { _isHovering = true; }
  void leave();
  void tapDown(double x, double width);
  void dragStart(double x, double width);
  void dragUpdate(double x, double width) { _updatePreview(x, width); }
  void dragEnd();
  void dragCancel();

 private:
  QPointer<VideoPlayerController> m_controller;
  std::function<void()> m_onInteraction;
};
