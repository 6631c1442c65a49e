#pragma once

// Pickers on Qt's own file dialogs, for platforms without the Windows common
// dialogs. The dialog is application-modal and runs on the UI event loop;
// the caller resumes when it closes.

#include "ui/pickers/file_picker_platform.h"

#include <functional>

class FilePickerQt : public FilePickerPlatform {
 public:
  QCoro::Task<std::optional<PlatformFile>> pickFile(FileType type,
                                                    std::optional<QStringList> allowedExtensions) override;
  QCoro::Task<QList<PlatformFile>> pickFiles(QStringList extensions) override;
  QCoro::Task<std::optional<QString>> getDirectoryPath() override;

  static void registerWith();

  // objectName of the dialog while it is open, for tests and screenshots.
  static constexpr const char* kDialogObjectName = "file-picker-dialog";

  // What a dialog was asked for, as the seam below sees it.
  struct DialogRequest {
    bool directory = false;
    bool multiple = false;
    QStringList nameFilters;
    QString title;
  };
  // Tests answer the dialogs here (the chosen paths; empty for cancel)
  // instead of opening them. An empty function restores the real dialogs.
  using DialogSeam = std::function<QStringList(const DialogRequest&)>;
  static void setDialogSeamForTesting(DialogSeam seam);
};
