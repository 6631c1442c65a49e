#pragma once

// The platform side of the pickers: one process-wide implementation that
// start-up installs. Until one is installed every operation fails, so a
// missing registration shows at the first pick instead of doing nothing.

#include "ui/pickers/file_dialog_text.h"
#include "ui/pickers/platform_file.h"

#include <QCoroTask>
#include <QList>
#include <QStringList>

#include <memory>
#include <optional>

class FilePickerPlatform {
 public:
  virtual ~FilePickerPlatform() = default;

  // Nothing when the user cancels.
  virtual QCoro::Task<std::optional<PlatformFile>> pickFile(FileType type,
                                                            std::optional<QStringList> allowedExtensions);
  // An empty list when the user cancels.
  virtual QCoro::Task<QList<PlatformFile>> pickFiles(QStringList extensions);
  // The chosen folder's path; nothing when the user cancels.
  virtual QCoro::Task<std::optional<QString>> getDirectoryPath();

  static FilePickerPlatform& instance();
  static void setInstance(std::unique_ptr<FilePickerPlatform> platform);
};
