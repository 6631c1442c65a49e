#pragma once

// The desktop's URL launcher and clipboard, installed by start-up.

#include "core/platform/clipboard_access.h"
#include "core/platform/url_launcher.h"

class DesktopUrlLauncher final : public UrlLauncher {
 public:
  bool openUrl(const QUrl& url) override;
};

class DesktopClipboard final : public ClipboardAccess {
 public:
  std::optional<QString> readText() override;
  bool writeText(const QString& text) override;
};
