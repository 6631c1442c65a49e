/*
 * Draws libmpv's frames into two textures that take turns: one is drawn while the other stays
 * available to video surfaces. libmpv's update callback posts an event, and the event handler
 * renders on the object's own thread, then publishes the texture and emits frameReady(). The GL
 * context is made current only for the length of each operation. A failed setup leaves no render
 * context, and rendering then does nothing.
 */
#include "media/mpv_video_output.h"

#include "core/base/logger.h"
#include "media/gl_share_context.h"

#include <mpv/render_gl.h>

#include <QCoreApplication>
#include <QEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>

namespace {

const QEvent::Type kUpdateEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

void* procAddress(void* context, const char* name) {
  auto* gl = static_cast<QOpenGLContext*>(context);
  return reinterpret_cast<void*>(gl->getProcAddress(QByteArray(name)));
}

}  // namespace

MpvVideoOutput::MpvVideoOutput(mpv_handle* handle, QObject* parent) : QObject(parent) {
  if (!handle) return;  // a player that renders no video (headless tests)
  QOpenGLContext* share = gl_share::ensureContext();
  if (!share) {
    AppLogger::warning(QStringLiteral("Video output without OpenGL: no shared context"));
    return;
  }
  m_context = std::make_unique<QOpenGLContext>();
  m_context->setShareContext(share);
  m_context->setFormat(share->format());
  m_surface = std::make_unique<QOffscreenSurface>();
  m_surface->setFormat(m_context->format());
  m_surface->create();
  // Dropping both objects on failure also makes release() return at once, since it tests
  // m_context.
  if (!m_context->create() || !m_context->makeCurrent(m_surface.get())) {
    AppLogger::warning(QStringLiteral("Video output without OpenGL: context not made"));
    m_context.reset();
    m_surface.reset();
    return;
  }
  mpv_opengl_init_params init{&procAddress, m_context.get()};
  int advanced = 0;
  mpv_render_param params[] = {
      {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_OPENGL)},
      {MPV_RENDER_PARAM_OPENGL_INIT_PARAMS, &init},
      {MPV_RENDER_PARAM_ADVANCED_CONTROL, &advanced},
      {MPV_RENDER_PARAM_INVALID, nullptr},
  };
  if (mpv_render_context_create(&m_renderContext, handle, params) < 0) {
    AppLogger::warning(QStringLiteral("Video output without OpenGL: render context not made"));
    m_renderContext = nullptr;
  } else {
    mpv_render_context_set_update_callback(m_renderContext, &MpvVideoOutput::onUpdate, this);
  }
  m_context->doneCurrent();
}

MpvVideoOutput::~MpvVideoOutput() { release(); }

// Runs again harmlessly from the destructor, because the first run resets m_context.
void MpvVideoOutput::release() {
  if (!m_context) return;
  const bool hadFrame = hasFrame();
  m_frontTexture = 0;
  m_frontSize = QSize();
  // Emitted once hasFrame() is already false but before the GL objects are freed, so a slot that
  // asks for the frame gets none.
  if (hadFrame || m_renderContext) Q_EMIT released();
  m_context->makeCurrent(m_surface.get());
  if (m_renderContext) {
    // The callback is removed first, so that libmpv cannot post updates for a context being freed.
    mpv_render_context_set_update_callback(m_renderContext, nullptr, nullptr);
    mpv_render_context_free(m_renderContext);
    m_renderContext = nullptr;
  }
  for (auto& target : m_targets) target.reset();
  m_context->doneCurrent();
  m_context.reset();
  m_surface.reset();
}

void MpvVideoOutput::setVideoSize(QSize size) {
  if (!size.isValid() || size.isEmpty() || size == m_videoSize) return;
  m_videoSize = size;
  // Draws the frame that arrived before its size; a paused video might not send another update.
  if (m_frameWaiting) renderIfNeeded();
}

void MpvVideoOutput::onUpdate(void* context) {
  // Any thread: post one update at a time to the UI thread.
  auto* self = static_cast<MpvVideoOutput*>(context);
  // If an event is already queued it will cover this update too, so the queue cannot fill up with
  // them.
  if (self->m_updatePending.exchange(true)) return;
  QCoreApplication::postEvent(self, new QEvent(kUpdateEvent));
}

bool MpvVideoOutput::event(QEvent* event) {
  if (event->type() == kUpdateEvent) {
    // Cleared before rendering: an update that arrives during the drawing then posts a new event
    // instead of being lost.
    m_updatePending.store(false);
    renderIfNeeded();
    return true;
  }
  return QObject::event(event);
}

void MpvVideoOutput::renderIfNeeded() {
  if (!m_renderContext || !m_context->makeCurrent(m_surface.get())) return;
  if (mpv_render_context_update(m_renderContext) & MPV_RENDER_UPDATE_FRAME) m_frameWaiting = true;
  // Until the display size is known a frame would come out distorted; it is
  // drawn as soon as the size arrives.
  if (!m_frameWaiting || m_videoSize.isEmpty()) {
    m_context->doneCurrent();
    return;
  }
  m_frameWaiting = false;
  const QSize size = m_videoSize;
  auto& target = m_targets[m_back];
  // Only the back target is remade. After a change from 1280x720 to 1920x1080 the front texture
  // keeps its old size and content until this frame is finished.
  if (!target || target->size() != size) target = std::make_unique<QOpenGLFramebufferObject>(size);
  mpv_opengl_fbo fbo{static_cast<int>(target->handle()), size.width(), size.height(), 0};
  int flipY = 0;
  int block = 0;  // the UI thread never waits for a frame's display time
  mpv_render_param params[] = {
      {MPV_RENDER_PARAM_OPENGL_FBO, &fbo},
      {MPV_RENDER_PARAM_FLIP_Y, &flipY},
      {MPV_RENDER_PARAM_BLOCK_FOR_TARGET_TIME, &block},
      {MPV_RENDER_PARAM_INVALID, nullptr},
  };
  mpv_render_context_render(m_renderContext, params);
  // Finished before any surface samples it: never a half-drawn frame.
  m_context->functions()->glFinish();
  m_frontTexture = target->texture();
  m_frontSize = size;
  // The index goes 0, 1, 0, so the next frame is drawn into the target that was not just
  // published.
  m_back = 1 - m_back;
  ++m_framesRendered;
  m_context->doneCurrent();
  Q_EMIT frameReady();
}
