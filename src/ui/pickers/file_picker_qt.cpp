/*
 * Asks the user for files or a folder through QFileDialog, as coroutines that resume once the
 * dialog is done. The three pick methods differ in file mode, filters and title and share
 * runDialog, whose empty list they turn into their own form of no choice. A process-wide seam
 * function, when set, answers in place of the dialog.
 */
#include "ui/pickers/file_picker_qt.h"

#include "core/base/async.h"

#include <QApplication>
#include <QFileDialog>
#include <QPointer>

namespace {

// A function-local static, so the seam is constructed on first use and shared by all later calls.
FilePickerQt::DialogSeam& dialogSeam() {
  static FilePickerQt::DialogSeam seam;
  return seam;
}

// The paths chosen, or an empty list when the dialog was cancelled or closed.
QCoro::Task<QStringList> runDialog(QFileDialog::FileMode mode, QStringList nameFilters, QString title) {
  if (dialogSeam()) {
    co_return dialogSeam()(FilePickerQt::DialogRequest{
        mode == QFileDialog::Directory, mode == QFileDialog::ExistingFiles, nameFilters, title});
  }
  // The active window is the parent and may be destroyed, dialog included, while the coroutine
  // waits; QPointer then reads null and the check after co_await ends the call as a cancel.
  QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow(), title);
  dialog->setObjectName(QString::fromLatin1(FilePickerQt::kDialogObjectName));
  dialog->setFileMode(mode);
  if (mode == QFileDialog::Directory) dialog->setOption(QFileDialog::ShowDirsOnly);
  if (!nameFilters.isEmpty()) dialog->setNameFilters(nameFilters);
  dialog->setWindowModality(Qt::ApplicationModal);
  dialog->open();
  auto finished =
      awaitSignal(static_cast<QDialog*>(dialog.data()), &QDialog::finished, std::chrono::milliseconds(-1));
  const auto result = co_await finished;
  if (!dialog) co_return QStringList{};
  QStringList chosen;
  if (result && *result == QDialog::Accepted) chosen = dialog->selectedFiles();
  // Deferred, since the coroutine can resume from inside the dialog's own finished signal.
  dialog->deleteLater();
  co_return chosen;
}

QList<PlatformFile> toFiles(const QStringList& paths) {
  QList<PlatformFile> files;
  for (const QString& path : paths) files << PlatformFile::fromLocalPath(path);
  return files;
}

}  // namespace

QCoro::Task<std::optional<PlatformFile>> FilePickerQt::pickFile(
    FileType type, std::optional<QStringList> allowedExtensions) {
  const QStringList filters = file_dialog::fileTypeToNameFilters(type, allowedExtensions);
  auto dialog = runDialog(QFileDialog::ExistingFile, filters, QStringLiteral("Select File"));
  const QStringList paths = co_await dialog;
  // Also guards first(), which needs a non-empty list.
  if (paths.isEmpty()) co_return std::nullopt;
  co_return PlatformFile::fromLocalPath(paths.first());
}

QCoro::Task<QList<PlatformFile>> FilePickerQt::pickFiles(QStringList extensions) {
  const QStringList filters = file_dialog::fileTypeToNameFilters(FileType::custom, extensions);
  auto dialog = runDialog(QFileDialog::ExistingFiles, filters, QStringLiteral("Select File"));
  const QStringList paths = co_await dialog;
  co_return toFiles(paths);
}

QCoro::Task<std::optional<QString>> FilePickerQt::getDirectoryPath() {
  auto dialog = runDialog(QFileDialog::Directory, {}, QStringLiteral("Select Folder"));
  const QStringList paths = co_await dialog;
  if (paths.isEmpty()) co_return std::nullopt;
  co_return paths.first();
}

void FilePickerQt::setDialogSeamForTesting(DialogSeam seam) { dialogSeam() = std::move(seam); }

void FilePickerQt::registerWith() { FilePickerPlatform::setInstance(std::make_unique<FilePickerQt>()); }
