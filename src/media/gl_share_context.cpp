#include "media/gl_share_context.h"

#include "core/base/logger.h"

#include <QOpenGLContext>
#include <QSurfaceFormat>

// QtGui's own hook for the share context that Qt::AA_ShareOpenGLContexts
// makes at start; the attribute offers no way to make it later.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

namespace gl_share {

namespace {
QOpenGLContext* g_made = nullptr;
}  // namespace

QOpenGLContext* ensureContext() {
  if (QOpenGLContext* existing = QOpenGLContext::globalShareContext()) return existing;
  auto* context = new QOpenGLContext;
  context->setFormat(QSurfaceFormat::defaultFormat());
  if (!context->create()) {
    delete context;
    AppLogger::warning(QStringLiteral("OpenGL is not available: no shared context"));
    return nullptr;
  }
  qt_gl_set_global_share_context(context);
  g_made = context;
  return context;
}

void release() {
  if (!g_made) return;
  qt_gl_set_global_share_context(nullptr);
  delete g_made;
  g_made = nullptr;
}

}  // namespace gl_share
