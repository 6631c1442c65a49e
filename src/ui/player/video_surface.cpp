#include "ui/player/video_surface.h"

#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/player/video_player_backend.h"
#include "core/player/video_player_controller.h"
#include "media/gl_share_context.h"
#include "media/mpv_video_output.h"

#include <QOpenGLContext>
#include <QOpenGLShaderProgram>

#include <algorithm>
#include <array>

namespace {

const char* kVertexShader = R"(
attribute vec2 position;
attribute vec2 texCoord;
varying vec2 uv;
void main() {
  uv = texCoord;
  gl_Position = vec4(position, 0.0, 1.0);
}
)";

const char* kFragmentShader = R"(
#ifdef GL_ES
precision mediump float;
#endif
varying vec2 uv;
uniform sampler2D frame;
void main() {
  gl_FragColor = texture2D(frame, uv);
}
)";

}  // namespace

VideoSurface::VideoSurface(QWidget* parent) : QOpenGLWidget(parent) {
  // Before the window first composes OpenGL content, so that the frames of
  // the video outputs are visible in this surface's context.
  gl_share::ensureContext();
  // Composed in its place among the widgets, so that the views drawn over
  // the video (controls, subtitle line, panels) show over the picture and
  // take the pointer; stacked on top, it would cover every sibling. The bars
  // are opaque black: nothing beneath the surface is meant to show through,
  // and a translucent window would otherwise be see-through there.
  setAutoFillBackground(false);
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

VideoSurface::~VideoSurface() {
  // QOpenGLWidget's own destructor destroys the context after this one has
  // run; the release below is then done, and the handler must not run on a
  // half-destroyed surface.
  disconnect(m_contextDestroyed);
  disconnect(m_controllerChanged);
  disconnect(m_frameReady);
  disconnect(m_released);
  if (context()) {
    makeCurrent();
    releaseGl();
    doneCurrent();
  }
}

void VideoSurface::setController(VideoPlayerController* controller) {
  if (controller == m_controller) return;
  disconnect(m_controllerChanged);
  m_controller = controller;
  if (controller) {
    // The player exists only once the controller has created it.
    m_controllerChanged =
        connect(controller, &VideoPlayerController::changed, this, &VideoSurface::bindOutput);
  }
  bindOutput();
}

void VideoSurface::bindOutput() {
  // Runs on every change of the controller's value: once bound, only a new
  // player or its end changes anything.
  const qint64 textureId = m_controller && !m_controller->isDisposed() ? m_controller->textureId() : -1;
  if (m_output && textureId == m_boundTextureId) return;
  m_boundTextureId = textureId;
  MpvVideoOutput* output = nullptr;
  if (m_controller && !m_controller->isDisposed() && m_controller->textureId() >= 0) {
    try {
      QPointer<QObject> view = VideoPlayerBackend::instance().buildView(m_controller->textureId());
      output = qobject_cast<MpvVideoOutput*>(view.data());
    } catch (const std::exception& error) {
      AppLogger::warning(QStringLiteral("VideoSurface: no video output"), Json{{"error", error.what()}});
    }
  }
  if (output == m_output) return;
  disconnect(m_frameReady);
  disconnect(m_released);
  m_output = output;
  if (output) {
    m_frameReady = connect(output, &MpvVideoOutput::frameReady, this, qOverload<>(&QWidget::update));
    m_released = connect(output, &MpvVideoOutput::released, this, [this]() {
      // Stop sampling before the output's textures go.
      m_output = nullptr;
      update();
    });
  }
  update();
}

void VideoSurface::initializeGL() {
  initializeOpenGLFunctions();
  // Made with each context: a move to another window brings a new context,
  // and the old objects go with the old one.
  disconnect(m_contextDestroyed);
  m_contextDestroyed = connect(
      context(), &QOpenGLContext::aboutToBeDestroyed, this,
      [this]() {
        makeCurrent();
        releaseGl();
        doneCurrent();
      },
      Qt::DirectConnection);
  m_program = std::make_unique<QOpenGLShaderProgram>();
  m_program->addShaderFromSourceCode(QOpenGLShader::Vertex, kVertexShader);
  m_program->addShaderFromSourceCode(QOpenGLShader::Fragment, kFragmentShader);
  m_program->bindAttributeLocation("position", 0);
  m_program->bindAttributeLocation("texCoord", 1);
  if (!m_program->link()) {
    AppLogger::warning(QStringLiteral("VideoSurface: shader not linked"),
                       Json{{"log", m_program->log().toStdString()}});
    m_program.reset();
  }
}

void VideoSurface::releaseGl() { m_program.reset(); }

void VideoSurface::paintGL() {
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  if (!m_program || !m_output || !m_output->hasFrame()) return;
  const QSize frame = m_output->frameSize();
  const qreal ratio = devicePixelRatioF();
  const double boxWidth = width() * ratio;
  const double boxHeight = height() * ratio;
  if (frame.isEmpty() || boxWidth <= 0 || boxHeight <= 0) return;

  // Aspect fit, centred, in normalised device coordinates.
  const double scale = std::min(boxWidth / frame.width(), boxHeight / frame.height());
  const float halfWidth = static_cast<float>(frame.width() * scale / boxWidth);
  const float halfHeight = static_cast<float>(frame.height() * scale / boxHeight);
  const std::array<GLfloat, 8> positions = {-halfWidth, halfHeight,  halfWidth, halfHeight,
                                            -halfWidth, -halfHeight, halfWidth, -halfHeight};
  // The output's rows run from the picture's top at texture row 0.
  const std::array<GLfloat, 8> texCoords = {0, 0, 1, 0, 0, 1, 1, 1};

  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, m_output->frameTexture());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  m_program->bind();
  m_program->setUniformValue("frame", 0);
  m_program->enableAttributeArray(0);
  m_program->enableAttributeArray(1);
  m_program->setAttributeArray(0, GL_FLOAT, positions.data(), 2);
  m_program->setAttributeArray(1, GL_FLOAT, texCoords.data(), 2);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  m_program->disableAttributeArray(0);
  m_program->disableAttributeArray(1);
  m_program->release();
  glBindTexture(GL_TEXTURE_2D, 0);
}
