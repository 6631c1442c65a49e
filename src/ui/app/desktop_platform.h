#pragma once

// The desktop's URL launcher, clipboard and application lifecycle,
// installed by start-up.

#include "core/platform/app_lifecycle.h"
#include "core/platform/clipboard_access.h"
#include "core/platform/url_launcher.h"

#include <Qt>

class DesktopUrlLauncher final : public UrlLauncher {
 public:
  bool openUrl(const QUrl& url) override;
};

class DesktopClipboard final : public ClipboardAccess {
 public:
  std::optional<QString> readText() override;
  bool writeText(const QString& text) override;
};

// Follows the application's state as the window system reports it. Focus
// moving between the application's own windows keeps it active and so is no
// return; only a change into the active state from another state is.
class DesktopAppLifecycle final : public AppLifecycle {
 public:
  DesktopAppLifecycle();
  // One report of the application's state.
  void applicationStateChanged(Qt::ApplicationState state);

 private:
  Qt::ApplicationState m_state;
};
