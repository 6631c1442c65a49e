/*
 * Holds the process-wide picker implementation, which starts as the base class, whose operations
 * all throw.
 */
#include "ui/pickers/file_picker_platform.h"

#include "core/base/exceptions.h"

namespace {
std::unique_ptr<FilePickerPlatform>& current() {
  static std::unique_ptr<FilePickerPlatform> platform = std::make_unique<FilePickerPlatform>();
  return platform;
}
}  // namespace

QCoro::Task<std::optional<PlatformFile>> FilePickerPlatform::pickFile(FileType, std::optional<QStringList>) {
  throw AppException(QStringLiteral("pickFile() has not been implemented."));
  // Never reached, but it makes the function a coroutine, so the exception is kept in the task and
  // surfaces when awaited.
  co_return std::nullopt;
}

QCoro::Task<QList<PlatformFile>> FilePickerPlatform::pickFiles(QStringList) {
  throw AppException(QStringLiteral("pickFiles() has not been implemented."));
  co_return {};
}

QCoro::Task<std::optional<QString>> FilePickerPlatform::getDirectoryPath() {
  throw AppException(QStringLiteral("getDirectoryPath() has not been implemented."));
  co_return std::nullopt;
}

FilePickerPlatform& FilePickerPlatform::instance() { return *current(); }

void FilePickerPlatform::setInstance(std::unique_ptr<FilePickerPlatform> platform) {
  // A null argument restores the throwing base, so instance() can dereference without a check. The
  // previous implementation is destroyed here.
  current() = platform ? std::move(platform) : std::make_unique<FilePickerPlatform>();
}
