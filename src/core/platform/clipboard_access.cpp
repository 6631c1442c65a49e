/*
 * Holds the process-wide clipboard, which starts as a NoClipboard: reading gives none and writing
 * answers false, so callers can use instance() before a real clipboard is installed.
 */
#include "core/platform/clipboard_access.h"

#include "core/base/process_wide.h"

namespace {

class NoClipboard final : public ClipboardAccess {
 public:
  std::optional<QString> readText() override { return std::nullopt; }
  bool writeText(const QString&) override { return false; }
};

ProcessWide<ClipboardAccess> clipboardInstance{
    []() -> std::unique_ptr<ClipboardAccess> { return std::make_unique<NoClipboard>(); }};

}  // namespace

ClipboardAccess& ClipboardAccess::instance() { return clipboardInstance.get(); }

void ClipboardAccess::setInstance(std::unique_ptr<ClipboardAccess> clipboard) {
  clipboardInstance.install(std::move(clipboard));
}
