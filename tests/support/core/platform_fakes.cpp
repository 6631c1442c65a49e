/*
 * Each install makes a fresh fake, hands ownership to the process-wide slot and returns a raw
 * pointer. The pointer is taken before the move empties the unique_ptr, and lasts only while the
 * slot keeps that fake.
 */
#include "support/core/platform_fakes.h"

RecordingUrlLauncher* RecordingUrlLauncher::install() {
  auto launcher = std::make_unique<RecordingUrlLauncher>();
  RecordingUrlLauncher* raw = launcher.get();
  UrlLauncher::setInstance(std::move(launcher));
  return raw;
}

MemoryClipboard* MemoryClipboard::install() {
  auto clipboard = std::make_unique<MemoryClipboard>();
  MemoryClipboard* raw = clipboard.get();
  ClipboardAccess::setInstance(std::move(clipboard));
  return raw;
}

FakeAppLifecycle* FakeAppLifecycle::install() {
  auto lifecycle = std::make_unique<FakeAppLifecycle>();
  FakeAppLifecycle* raw = lifecycle.get();
  AppLifecycle::setInstance(std::move(lifecycle));
  return raw;
}
