/*
 * Drives the application's top-level window through an abstract WindowControl, with one version
 * acting on a QWidget and another that only logs calls. Start-up options go in first and showing
 * comes after, because changing window flags on a QWidget hides it. The widget version holds its
 * window through a QPointer and does nothing, or answers false, once that window is gone. It also
 * filters events of the widget's native window, so that pointer movement and presses near the
 * border become resize cursors and system resizes; the filter has to be put on again whenever the
 * native window is replaced.
 */
#include "ui/shell/window_control.h"

#include "core/base/process_wide.h"
#include "ui/shell/window_translucency.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace {
ProcessWide<WindowControl> windowControlInstance{
    []() -> std::unique_ptr<WindowControl> { return std::make_unique<RecordingWindowControl>(); }};

QString sizeText(QSize size) { return QStringLiteral("%1x%2").arg(size.width()).arg(size.height()); }
}  // namespace

WindowControl& WindowControl::instance() { return windowControlInstance.get(); }

void WindowControl::setInstance(std::unique_ptr<WindowControl> control) {
  windowControlInstance.install(std::move(control));
}

void applyStartupWindowOptions(WindowControl& window) {
  window.setTitleBarHidden(true);
  if (window.isFullScreen()) window.setFullScreen(false);
  if (window.isMaximized()) window.unmaximize();
  if (window.isMinimized()) window.restore();
  window.setMinimumSize(QSize(800, 600));
  window.setFullScreen(false);
  window.setBackgroundColor(QColor(0, 0, 0, 0));
  window.setSkipTaskbar(false);
}

void showAndFocusWindow(WindowControl& window) {
  window.show();
  window.focus();
}

// ---- FramelessWindowControl

FramelessWindowControl::FramelessWindowControl(QWidget* window)
    : FramelessWindowControl(window, windowSystemShowsTranslucency()) {}

// The window is not owned. It may have no native handle yet at this point, in which case
// watchWindowHandle() does nothing and the widget's own filter waits for the handle to appear.
FramelessWindowControl::FramelessWindowControl(QWidget* window, bool translucencyShows)
    : m_window(window), m_translucencyShows(translucencyShows) {
  if (m_window) m_window->installEventFilter(this);
  watchWindowHandle();
}

FramelessWindowControl::~FramelessWindowControl() = default;

void FramelessWindowControl::watchWindowHandle() {
  if (m_window && m_window->windowHandle()) m_window->windowHandle()->installEventFilter(this);
}

void FramelessWindowControl::setTitleBarHidden(bool hidden) {
  if (!m_window) return;
  m_window->setWindowFlag(Qt::FramelessWindowHint, hidden);
}

void FramelessWindowControl::setMinimumSize(QSize size) {
  // Qt sizes are logical pixels already; the display's scale applies on its own.
  if (m_window) m_window->setMinimumSize(size);
}

// Only alpha 0 counts as transparent. For QColor(0, 0, 0, 0) the window turns translucent where
// that shows, and otherwise fills itself with opaque black; a colour with alpha above 0 goes into
// the palette as given.
void FramelessWindowControl::setBackgroundColor(QColor color) {
  if (!m_window) return;
  const bool transparent = color.alpha() == 0;
  const bool translucent = transparent && m_translucencyShows;
  m_window->setAttribute(Qt::WA_TranslucentBackground, translucent);
  if (!translucent) {
    QPalette palette = m_window->palette();
    palette.setColor(QPalette::Window, transparent ? QColor(Qt::black) : color);
    m_window->setPalette(palette);
    m_window->setAutoFillBackground(true);
  }
}

void FramelessWindowControl::setSkipTaskbar(bool skip) {
  if (!m_window) return;
  // A tool window is the one kind of top-level that the taskbar leaves out.
  const Qt::WindowFlags flags = m_window->windowFlags();
  const Qt::WindowFlags kind = skip ? Qt::Tool : Qt::Window;
  // Swaps just the window type bits and keeps hints such as FramelessWindowHint. The comparison
  // matters because setWindowFlags() hides a visible window, so asking for the current kind again
  // must not reach it.
  if ((flags & Qt::WindowType_Mask) != kind) m_window->setWindowFlags((flags & ~Qt::WindowType_Mask) | kind);
}

bool FramelessWindowControl::isFullScreen() const { return m_window && m_window->isFullScreen(); }

// Flips one bit of the current state and keeps the rest: a maximised window that is minimised and
// then restored is still maximised.
void FramelessWindowControl::setState(Qt::WindowState state, bool on) {
  if (!m_window) return;
  Qt::WindowStates states = m_window->windowState();
  states.setFlag(state, on);
  m_window->setWindowState(states);
}

void FramelessWindowControl::setFullScreen(bool fullScreen) { setState(Qt::WindowFullScreen, fullScreen); }

bool FramelessWindowControl::isMaximized() const { return m_window && m_window->isMaximized(); }

void FramelessWindowControl::maximize() { setState(Qt::WindowMaximized, true); }

void FramelessWindowControl::unmaximize() { setState(Qt::WindowMaximized, false); }

bool FramelessWindowControl::isMinimized() const { return m_window && m_window->isMinimized(); }

void FramelessWindowControl::minimize() { setState(Qt::WindowMinimized, true); }

void FramelessWindowControl::restore() { setState(Qt::WindowMinimized, false); }

void FramelessWindowControl::show() {
  if (!m_window) return;
  if (m_window->isMinimized()) restore();
  m_window->show();
  // The native window may first come into being in show(), so the constructor's attempt can have
  // found none.
  watchWindowHandle();
  m_window->raise();
  m_window->activateWindow();
}

void FramelessWindowControl::focus() {
  if (!m_window) return;
  m_window->activateWindow();
  m_window->setFocus(Qt::ActiveWindowFocusReason);
}

void FramelessWindowControl::close() {
  if (m_window) m_window->close();
}

void FramelessWindowControl::startDragging() {
  if (m_window && m_window->windowHandle()) m_window->windowHandle()->startSystemMove();
}

// Takes a position in the window's logical pixels. With a margin of 6 and a width of 800, x from 0
// to 5 is the left edge and 794 to 799 the right; near a corner two edges are set together. A
// maximised or full-screen window has no edges, which turns resizing off.
Qt::Edges FramelessWindowControl::edgesAt(const QPoint& pos) const {
  Qt::Edges edges;
  if (!m_window || m_window->isMaximized() || m_window->isFullScreen()) return edges;
  const int margin = kResizeMargin;
  if (pos.x() < margin) edges |= Qt::LeftEdge;
  if (pos.x() >= m_window->width() - margin) edges |= Qt::RightEdge;
  if (pos.y() < margin) edges |= Qt::TopEdge;
  if (pos.y() >= m_window->height() - margin) edges |= Qt::BottomEdge;
  return edges;
}

// Filters two objects: the widget, just to learn of a new native handle, and that handle for the
// mouse. Taking the mouse at the window comes before Qt hands it to child widgets, so the border
// works even where children cover it.
bool FramelessWindowControl::eventFilter(QObject* watched, QEvent* event) {
  if (m_window && watched == m_window && event->type() == QEvent::WinIdChange) watchWindowHandle();
  if (!m_window || watched != m_window->windowHandle()) return false;
  if (event->type() != QEvent::MouseMove && event->type() != QEvent::MouseButtonPress) return false;
  auto* mouse = static_cast<QMouseEvent*>(event);
  const Qt::Edges edges = edgesAt(mouse->position().toPoint());
  // Movement with a button held is left alone, so a drag that passes the border does not change
  // the cursor.
  if (event->type() == QEvent::MouseMove && mouse->buttons() == Qt::NoButton) {
    if (edges) {
      const bool diagonalMain =
          edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge);
      const bool diagonalOther =
          edges == (Qt::RightEdge | Qt::TopEdge) || edges == (Qt::LeftEdge | Qt::BottomEdge);
      const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
      const Qt::CursorShape shape = diagonalMain    ? Qt::SizeFDiagCursor
                                    : diagonalOther ? Qt::SizeBDiagCursor
                                    : horizontal    ? Qt::SizeHorCursor
                                                    : Qt::SizeVerCursor;
      m_window->windowHandle()->setCursor(shape);
      m_resizeCursor = true;
      return true;
    }
    if (m_resizeCursor) {
      m_window->windowHandle()->unsetCursor();
      m_resizeCursor = false;
    }
    return false;
  }
  if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton && edges) {
    // False means the platform cannot resize this way; the press then goes on to the widgets as
    // usual.
    return m_window->windowHandle()->startSystemResize(edges);
  }
  return false;
}

// ---- RecordingWindowControl

void RecordingWindowControl::setTitleBarHidden(bool hidden) {
  calls << (hidden ? QStringLiteral("titleBarHidden") : QStringLiteral("titleBarShown"));
}
void RecordingWindowControl::setMinimumSize(QSize size) {
  calls << QStringLiteral("minimumSize ") + sizeText(size);
}
void RecordingWindowControl::setBackgroundColor(QColor color) {
  calls << QStringLiteral("background ") + color.name(QColor::HexArgb);
}
void RecordingWindowControl::setSkipTaskbar(bool skip) {
  calls << QStringLiteral("skipTaskbar ") + (skip ? QStringLiteral("on") : QStringLiteral("off"));
}
void RecordingWindowControl::setFullScreen(bool fullScreen) {
  m_fullScreen = fullScreen;
  calls << QStringLiteral("fullScreen ") + (fullScreen ? QStringLiteral("on") : QStringLiteral("off"));
}
void RecordingWindowControl::maximize() {
  m_maximized = true;
  calls << QStringLiteral("maximize");
}
void RecordingWindowControl::unmaximize() {
  m_maximized = false;
  calls << QStringLiteral("unmaximize");
}
void RecordingWindowControl::minimize() {
  m_minimized = true;
  calls << QStringLiteral("minimize");
}
void RecordingWindowControl::restore() {
  m_minimized = false;
  calls << QStringLiteral("restore");
}
// Clears the minimised state without logging a restore, while the widget version goes through
// restore() first.
void RecordingWindowControl::show() {
  m_minimized = false;
  calls << QStringLiteral("show");
}
void RecordingWindowControl::focus() { calls << QStringLiteral("focus"); }
void RecordingWindowControl::close() { calls << QStringLiteral("close"); }
void RecordingWindowControl::startDragging() { calls << QStringLiteral("startDragging"); }
