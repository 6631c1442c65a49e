#pragma once

// The system clipboard as plain text. Start-up installs the desktop's
// clipboard; until then, and in logic tests, it holds nothing and refuses
// writes.

#include <QString>

#include <memory>
#include <optional>

class ClipboardAccess {
 public:
  virtual ~ClipboardAccess() = default;
  // The clipboard's plain text; none when it is empty or cannot be read.
  virtual std::optional<QString> readText() = 0;
  // True when the text was written.
  virtual bool writeText(const QString& text) = 0;

  static ClipboardAccess& instance();
  // nullptr restores the clipboard that holds nothing.
  static void setInstance(std::unique_ptr<ClipboardAccess> clipboard);
};
