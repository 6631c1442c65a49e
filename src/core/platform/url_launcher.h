#pragma once

// Opening a URL outside the application (the user's default browser).
// Start-up installs the desktop's launcher; until then, and in logic tests,
// nothing opens and every call reports failure.

#include <QUrl>

#include <memory>

class UrlLauncher {
 public:
  virtual ~UrlLauncher() = default;
  // True when the platform reports that it opened the URL.
  virtual bool openUrl(const QUrl& url) = 0;

  static UrlLauncher& instance();
  // nullptr restores the launcher that opens nothing.
  static void setInstance(std::unique_ptr<UrlLauncher> launcher);
};
