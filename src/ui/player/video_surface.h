#pragma once

// The picture of one video-player controller: the latest frame of its video
// output, scaled to fit and centred on black. It has no size of its own and
// no controls; the player's views lay it out and draw over it.

#include "core/player/video_player_controller.h"
#include "media/mpv_video_output.h"

#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QPointer>

#include <memory>

class QOpenGLShaderProgram;

class VideoSurface final : public QOpenGLWidget, protected QOpenGLFunctions {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(VideoSurface)

 public:
  explicit VideoSurface(QWidget* parent = nullptr);
  ~VideoSurface() override;

  // Shows the controller's picture once its player exists; another
  // controller gives another picture. nullptr shows nothing.
  void setController(VideoPlayerController* controller);
  VideoPlayerController* controller() const { return m_controller; }
  // The output being drawn (nullptr before the player exists or for a back
  // end without GL output).
  MpvVideoOutput* output() const { return m_output; }

  QSize sizeHint() const override { return {}; }
  QSize minimumSizeHint() const override { return {}; }

 protected:
  void initializeGL() override;
  void paintGL() override;

 private:
  void bindOutput();
  void releaseGl();

  QPointer<VideoPlayerController> m_controller;
  QPointer<MpvVideoOutput> m_output;
  qint64 m_boundTextureId = -1;
  QMetaObject::Connection m_controllerChanged;
  QMetaObject::Connection m_frameReady;
  QMetaObject::Connection m_released;
  QMetaObject::Connection m_contextDestroyed;
  std::unique_ptr<QOpenGLShaderProgram> m_program;
};
