#pragma once

// A file picker that answers from the test's script and records what it was
// asked, installed as the process's picker platform for one test.

#include "ui/pickers/file_picker_platform.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class FakeFilePicker : public FilePickerPlatform {
 public:
  struct Call {
    QString op;  // "pickFile", "pickFiles" or "getDirectoryPath"
    FileType type = FileType::any;
    std::optional<QStringList> extensions;
  };

  // Installs a new fake and gives it (owned by the picker platform).
  static FakeFilePicker& install();

  QList<Call> calls;
  std::optional<PlatformFile> file;  // what pickFile gives
  QList<PlatformFile> files;         // what pickFiles gives
  std::optional<QString> directory;  // what getDirectoryPath gives
  std::optional<QString> failure;    // set: the dialog throws with this text

  QCoro::Task<std::optional<PlatformFile>> pickFile(FileType type,
                                                    std::optional<QStringList> allowedExtensions) override;
  QCoro::Task<QList<PlatformFile>> pickFiles(QStringList extensions) override;
  QCoro::Task<std::optional<QString>> getDirectoryPath() override;
};
