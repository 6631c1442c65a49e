/*
 * Answers file and folder picks from fields the test sets, without a dialog. Each pick records its
 * arguments first, then throws if `failure` is set, and otherwise returns a copy of the scripted
 * answer, so repeated picks get the same one.
 */
#include "support/ui/fake_file_picker.h"

#include "core/base/exceptions.h"

#include <memory>

FakeFilePicker& FakeFilePicker::install() {
  auto fake = std::make_unique<FakeFilePicker>();
  FakeFilePicker& installed = *fake;
  FilePickerPlatform::setInstance(std::move(fake));
  return installed;
}

QCoro::Task<std::optional<PlatformFile>> FakeFilePicker::pickFile(
    FileType type, std::optional<QStringList> allowedExtensions) {
  calls.append({QStringLiteral("pickFile"), type, allowedExtensions});
  // The coroutine's task keeps the exception, which surfaces where the caller awaits it.
  if (failure) throw AppException(*failure);
  // A copy: g++ 12 moves a member named in co_return, which left the next
  // pick of the same fake without its file.
  std::optional<PlatformFile> answer = file;
  co_return answer;
}

QCoro::Task<QList<PlatformFile>> FakeFilePicker::pickFiles(QStringList extensions) {
  // This request carries no file type, so the record is given `custom`.
  calls.append({QStringLiteral("pickFiles"), FileType::custom, extensions});
  if (failure) throw AppException(*failure);
  QList<PlatformFile> answer = files;
  co_return answer;
}

QCoro::Task<std::optional<QString>> FakeFilePicker::getDirectoryPath() {
  calls.append({QStringLiteral("getDirectoryPath"), FileType::any, std::nullopt});
  if (failure) throw AppException(*failure);
  std::optional<QString> answer = directory;
  co_return answer;
}
