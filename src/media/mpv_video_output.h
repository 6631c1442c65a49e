#pragma once

// The video output of one libmpv player: a hidden GL context that shares
// with the application's share context, an offscreen surface, and the mpv
// render context drawing each new frame into a texture at the video's
// display size. Video surfaces sample the latest finished texture.

#include <QObject>
#include <QSize>

#include <array>
#include <atomic>
#include <memory>

struct mpv_handle;
struct mpv_render_context;
class QOffscreenSurface;
class QOpenGLContext;
class QOpenGLFramebufferObject;

class MpvVideoOutput final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(MpvVideoOutput)

 public:
  // Must exist before the media opens: libmpv's "libmpv" video output fails
  // without a render context. Without OpenGL the output stays invalid and
  // the player plays without a picture.
  explicit MpvVideoOutput(mpv_handle* handle, QObject* parent = nullptr);
  ~MpvVideoOutput() override;

  bool isValid() const { return m_renderContext != nullptr; }
  // Frees the render context with the GL context current, then the textures
  // and the GL context. Called before the libmpv core is destroyed.
  void release();
  void setVideoSize(QSize size);

  // The latest complete frame: a texture of the share group, and its size.
  bool hasFrame() const { return m_frontTexture != 0; }
  unsigned int frameTexture() const { return m_frontTexture; }
  QSize frameSize() const { return m_frontSize; }
  int framesRendered() const { return m_framesRendered; }

 Q_SIGNALS:
  void frameReady();
  // The textures are gone; a surface drops what it sampled.
  void released();

 protected:
  bool event(QEvent* event) override;

 private:
  static void onUpdate(void* context);
  void renderIfNeeded();

  std::unique_ptr<QOpenGLContext> m_context;
  std::unique_ptr<QOffscreenSurface> m_surface;
  mpv_render_context* m_renderContext = nullptr;
  std::array<std::unique_ptr<QOpenGLFramebufferObject>, 2> m_targets;
  int m_back = 0;
  unsigned int m_frontTexture = 0;
  QSize m_frontSize;
  QSize m_videoSize;
  int m_framesRendered = 0;
  bool m_frameWaiting = false;
  std::atomic<bool> m_updatePending{false};
};
