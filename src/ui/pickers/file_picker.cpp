/*
 * Forwards picks to the installed platform while letting one run at a time. Each operation first
 * asks refuseWhileOpen, then holds an OpenPick until the platform's task has finished.
 */
#include "ui/pickers/file_picker.h"

#include "core/base/exceptions.h"
#include "core/base/logger.h"
#include "ui/pickers/file_picker_qt.h"
#include "ui/pickers/file_picker_windows.h"

#include <cstdio>

namespace {

// Shared by all three operations, so an open folder dialog also blocks a file pick. It has no
// locking, so picks must start on one thread.
bool g_pickOpen = false;

class OpenPick {
 public:
  OpenPick() { g_pickOpen = true; }
  ~OpenPick() { g_pickOpen = false; }
  OpenPick(const OpenPick&) = delete;
  OpenPick& operator=(const OpenPick&) = delete;
};

bool refuseWhileOpen() {
  if (!g_pickOpen) return false;
  AppLogger::info(QStringLiteral("File picker already open; the new pick is ignored"));
  return true;
}

}  // namespace

bool FilePicker::isPickOpen() { return g_pickOpen; }

QCoro::Task<std::optional<PlatformFile>> FilePicker::pickFile(FileType type,
                                                              std::optional<QStringList> allowedExtensions) {
  if (refuseWhileOpen()) co_return std::nullopt;
  // This lives in the coroutine's frame, so the flag stays set across the await and is cleared on
  // return or exception alike.
  OpenPick open;
  auto task = FilePickerPlatform::instance().pickFile(type, std::move(allowedExtensions));
  co_return co_await task;
}

QCoro::Task<QList<PlatformFile>> FilePicker::pickFiles(QStringList extensions) {
  if (refuseWhileOpen()) co_return QList<PlatformFile>{};
  OpenPick open;
  auto task = FilePickerPlatform::instance().pickFiles(std::move(extensions));
  co_return co_await task;
}

QCoro::Task<std::optional<QString>> FilePicker::getDirectoryPath() {
  if (refuseWhileOpen()) co_return std::nullopt;
  OpenPick open;
  auto task = FilePickerPlatform::instance().getDirectoryPath();
  co_return co_await task;
}

void registerFilePickerPlatform() {
  try {
#ifdef Q_OS_WIN
    FilePickerWindows::registerWith();
#else
    FilePickerQt::registerWith();
#endif
  } catch (const std::exception& e) {
    std::printf("Could not register the file pickers: %s\n", e.what());
    // Flushed so that the message appears at once even when standard output is buffered.
    std::fflush(stdout);
  }
}
