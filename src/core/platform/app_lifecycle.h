#pragma once

// The application's life on the desktop as views need it: one resumed()
// each time the application comes back to the foreground from another
// application. Start-up installs the desktop's form; until then, and in
// logic tests, nothing ever resumes.

#include <QObject>

#include <memory>

class AppLifecycle : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(AppLifecycle)

 public:
  AppLifecycle() = default;
  ~AppLifecycle() override = default;

  static AppLifecycle& instance();
  // nullptr restores the lifecycle that never resumes. Listeners of the old
  // instance are dropped with it.
  static void setInstance(std::unique_ptr<AppLifecycle> lifecycle);

 Q_SIGNALS:
  // Once per return: a change into the active state from any other state.
  void resumed();
};
