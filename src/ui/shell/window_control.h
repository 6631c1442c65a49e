#pragma once

// Control of the application's frameless window: what start-up and the title
// bar ask of it. One process-wide instance; start-up installs the real one,
// tests get a recording fake.

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QStringList>

#include <memory>

class QWidget;

class WindowControl {
 public:
  virtual ~WindowControl() = default;

  virtual void setTitleBarHidden(bool hidden) = 0;
  virtual void setMinimumSize(QSize size) = 0;
  virtual void setBackgroundColor(QColor color) = 0;
  virtual void setSkipTaskbar(bool skip) = 0;

  virtual bool isFullScreen() const = 0;
  virtual void setFullScreen(bool fullScreen) = 0;
  virtual bool isMaximized() const = 0;
  virtual void maximize() = 0;
  virtual void unmaximize() = 0;
  virtual bool isMinimized() const = 0;
  virtual void minimize() = 0;
  virtual void restore() = 0;  // from minimised

  virtual void show() = 0;  // restored first when minimised, and made active
  virtual void focus() = 0;
  virtual void close() = 0;
  // Lets the window system move the window with the pressed pointer.
  virtual void startDragging() = 0;

  static WindowControl& instance();
  static void setInstance(std::unique_ptr<WindowControl> control);
};

// The start-up window options, in their order: hidden title bar, out of full
// screen, maximised and minimised states undone, minimum size 800 x 600, full
// screen off, transparent background, shown in the taskbar.
void applyStartupWindowOptions(WindowControl& window);
// Shows the window (restoring it when minimised) and gives it the focus.
void showAndFocusWindow(WindowControl& window);

// A top-level QWidget without the system frame. It can be resized from its
// edges, which a frameless window otherwise loses.
class FramelessWindowControl : public QObject, public WindowControl {
  Q_OBJECT
 public:
  explicit FramelessWindowControl(QWidget* window);
  // translucencyShows: whether a transparent background lets what lies
  // behind the window show (windowSystemShowsTranslucency). Where it does
  // not, the window stays opaque, painted as its transparent pixels would
  // come out (black).
  FramelessWindowControl(QWidget* window, bool translucencyShows);
  ~FramelessWindowControl() override;

  void setTitleBarHidden(bool hidden) override;
  void setMinimumSize(QSize size) override;
  void setBackgroundColor(QColor color) override;
  void setSkipTaskbar(bool skip) override;
  bool isFullScreen() const override;
  void setFullScreen(bool fullScreen) override;
  bool isMaximized() const override;
  void maximize() override;
  void unmaximize() override;
  bool isMinimized() const override;
  void minimize() override;
  void restore() override;
  void show() override;
  void focus() override;
  void close() override;
  void startDragging() override;

  static constexpr int kResizeMargin = 6;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setState(Qt::WindowState state, bool on);
  Qt::Edges edgesAt(const QPoint& windowPos) const;
  void watchWindowHandle();

  QPointer<QWidget> m_window;
  bool m_translucencyShows = true;
  bool m_resizeCursor = false;
};

// Remembers every call, in order, and keeps the window state it implies.
class RecordingWindowControl : public WindowControl {
 public:
  void setTitleBarHidden(bool hidden) override;
  void setMinimumSize(QSize size) override;
  void setBackgroundColor(QColor color) override;
  void setSkipTaskbar(bool skip) override;
  bool isFullScreen() const override { return m_fullScreen; }
  void setFullScreen(bool fullScreen) override;
  bool isMaximized() const override { return m_maximized; }
  void maximize() override;
  void unmaximize() override;
  bool isMinimized() const override { return m_minimized; }
  void minimize() override;
  void restore() override;
  void show() override;
  void focus() override;
  void close() override;
  void startDragging() override;

  QStringList calls;
  bool m_fullScreen = false;
  bool m_maximized = false;
  bool m_minimized = false;
};
