#pragma once

// Recording stand-ins of the URL launcher, the clipboard and the
// application's lifecycle. Install a fresh one per test and keep the raw
// pointer to script it and read what happened.

#include "core/platform/app_lifecycle.h"
#include "core/platform/clipboard_access.h"
#include "core/platform/url_launcher.h"

#include <QList>

#include <functional>
#include <stdexcept>

class RecordingUrlLauncher final : public UrlLauncher {
 public:
  bool openUrl(const QUrl& url) override {
    opened.append(url);
    if (throws) throw std::runtime_error("The launcher broke");
    return succeed;
  }

  QList<QUrl> opened;
  bool succeed = true;  // what openUrl answers
  bool throws = false;  // openUrl throws instead

  // Installs a new launcher and returns it (owned by the process-wide slot).
  static RecordingUrlLauncher* install();
};

class MemoryClipboard final : public ClipboardAccess {
 public:
  std::optional<QString> readText() override {
    ++reads;
    // A platform's read may run events (the X11 clipboard waits for its owner).
    if (onRead) onRead();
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
  int reads = 0;
  std::function<void()> onRead;
  bool failReads = false;
  bool failWrites = false;

  static MemoryClipboard* install();
};

class FakeAppLifecycle final : public AppLifecycle {
 public:
  // The application came back to the foreground.
  void fireResumed() { Q_EMIT resumed(); }

  static FakeAppLifecycle* install();
};
