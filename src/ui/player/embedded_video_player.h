#pragma once

// One line of a library video played as a short clip beside the library's
// vocabulary panel: black, with a spinner while the video opens, then the
// video with the line's subtitle (the word marked), the playback controls
// and a close button in the top-right corner, or the failure face. The
// close button runs `onClose`; the host decides what closing means and
// removes the player.

#include "core/library/video.h"
#include "core/player/video_player_controller.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class EmbeddedVideoPlayerModel;
class SubtitleOverlay;
class VideoControlsOverlay;
class VideoStack;

class EmbeddedVideoPlayer final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(EmbeddedVideoPlayer)

 public:
  static constexpr int kCloseInset = 16;
  static constexpr int kCloseIconSize = 24;
  static constexpr int kCloseSquare = 40;

  EmbeddedVideoPlayer(Video video, std::optional<double> startSeconds, std::optional<QString> highlightWord,
                      std::function<void()> onClose, QWidget* parent = nullptr);
  ~EmbeddedVideoPlayer() override;

  EmbeddedVideoPlayerModel& model() const { return *m_model; }
  // The host rebuilt the player with these arguments.
  void setArguments(Video video, std::optional<double> startSeconds, std::optional<QString> highlightWord);

  // Widget tests without an OpenGL context draw the video with a plain
  // widget; nullptr restores the video surface.
  using SurfaceFactory = std::function<QWidget*(VideoPlayerController*)>;
  static void setSurfaceFactoryForTesting(SurfaceFactory factory);

 private:
  enum class Face { none, loading, video, failed };
  void sync();
  void showFace(Face face);
  void buildVideoFace();
  void syncOverlays();

  std::unique_ptr<EmbeddedVideoPlayerModel> m_model;
  std::function<void()> m_onClose;
  Face m_face = Face::none;
  QPointer<QWidget> m_faceWidget;
  QPointer<VideoStack> m_stack;
  QPointer<VideoPlayerController> m_shownController;
  QPointer<QWidget> m_surface;
  QPointer<SubtitleOverlay> m_subtitles;
  QPointer<VideoControlsOverlay> m_controls;
  QPointer<QWidget> m_close;
  quint64 m_overlayGeneration = 0;
};
