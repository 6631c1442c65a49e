#pragma once

// The Windows common dialogs: the classic open-file dialog for files and the
// shell's item dialog in folder mode for folders. Each dialog runs on a
// thread of its own, shown without an owner window, so the UI event loop
// keeps running while it is open.

#include <QtGlobal>

#ifdef Q_OS_WIN

#include "core/base/exceptions.h"
#include "ui/pickers/file_picker_platform.h"

#include <QString>
#include <QStringList>

#include <optional>

struct tagOFNW;

// A failing HRESULT of a shell or COM call.
class WindowsError : public AppException {
 public:
  explicit WindowsError(long hresult);
  long hresult() const { return m_hresult; }

 private:
  long m_hresult;
};

// Input of the open-file worker, copied to it.
struct OpenSaveFileArgs {
  FileType type = FileType::any;
  std::optional<QStringList> allowedExtensions;
  bool allowMultiple = false;
};

// Input of the folder worker.
struct DirectoryDialogArgs {
  std::optional<QString> dialogTitle;
  std::optional<QString> initialDirectory;
  bool lockParentWindow = false;
  std::optional<qint64> parentWindowHandle;
};

class FilePickerWindows : public FilePickerPlatform {
 public:
  QCoro::Task<std::optional<PlatformFile>> pickFile(FileType type,
                                                    std::optional<QStringList> allowedExtensions) override;
  QCoro::Task<QList<PlatformFile>> pickFiles(QStringList extensions) override;
  QCoro::Task<std::optional<QString>> getDirectoryPath() override;

  static void registerWith();

  static QString fileTypeToFileFilter(FileType type, const std::optional<QStringList>& allowedExtensions);
  static QStringList extractSelectedFilesFromOpenFileNameW(const tagOFNW& record);

 private:
  QCoro::Task<QList<PlatformFile>> _pickFilesInternal(FileType type,
                                                      std::optional<QStringList> allowedExtensions,
                                                      bool allowMultiple);
  static std::optional<QStringList> _callPickFiles(OpenSaveFileArgs args);
  std::optional<QStringList> _pickFiles(const OpenSaveFileArgs& args);
  static std::optional<QString> _getDirectoryPathIsolate(DirectoryDialogArgs args);
};

#endif  // Q_OS_WIN
