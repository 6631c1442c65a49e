#pragma once

// The start order of the application after the toolkit is up: platform
// registrations, the window and its control, the root view. main() runs it,
// and the start-wiring test builds the application through it, so a
// registration dropped here shows in a test and not at a user's first pick.

#include "ui/app/my_app.h"

#include <memory>

class MainWindow;

class AppStartup {
 public:
  explicit AppStartup(MyApp::UpdateCheck updateCheck);
  ~AppStartup();
  AppStartup(const AppStartup&) = delete;
  AppStartup& operator=(const AppStartup&) = delete;

  MainWindow& window() const { return *m_window; }
  MyApp* root() const { return m_root; }

 private:
  std::unique_ptr<MainWindow> m_window;
  MyApp* m_root = nullptr;
};
