#pragma once

// What screens call to choose files and folders. Each operation forwards to
// the installed FilePickerPlatform. Only one dialog is open at a time: a pick
// asked for while one is open (a second click on the same button while the
// first dialog is still up) gets the cancelled result at once.

#include "ui/pickers/file_picker_platform.h"

class FilePicker {
 public:
  // `allowedExtensions` without dots; required and non-empty for FileType::custom.
  static QCoro::Task<std::optional<PlatformFile>> pickFile(
      FileType type, std::optional<QStringList> allowedExtensions = std::nullopt);
  static QCoro::Task<QList<PlatformFile>> pickFiles(QStringList extensions);
  static QCoro::Task<std::optional<QString>> getDirectoryPath();

  static bool isPickOpen();
};

// Installs the platform's pickers: the Windows common dialogs on Windows, Qt's
// file dialogs elsewhere. A failure is printed and start-up goes on.
void registerFilePickerPlatform();
