#pragma once

// Recording stand-ins of the URL launcher and the clipboard. Install a fresh
// one per test and keep the raw pointer to script it and read what happened.

#include "core/platform/clipboard_access.h"
#include "core/platform/url_launcher.h"

#include <QList>

class RecordingUrlLauncher final : public UrlLauncher {
 public:
  bool openUrl(const QUrl& url) override {
    opened.append(url);
    return succeed;
  }

  QList<QUrl> opened;
  bool succeed = true;  // what openUrl answers

  // Installs a new launcher and returns it (owned by the process-wide slot).
  static RecordingUrlLauncher* install();
};

class MemoryClipboard final : public ClipboardAccess {
 public:
  std::optional<QString> readText() override {
    if (failReads || text.isEmpty()) return std::nullopt;
    return text;
  }
  bool writeText(const QString& value) override {
    ++writes;
    if (failWrites) return false;
    text = value;
    return true;
  }

  QString text;
  int writes = 0;  // attempts, failed ones included
  bool failReads = false;
  bool failWrites = false;

  static MemoryClipboard* install();
};
