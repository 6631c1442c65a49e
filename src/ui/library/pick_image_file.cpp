/*
 * Waits for the file picker and turns its result, a cancel or an exception into an optional path.
 */
#include "ui/library/pick_image_file.h"

#include "core/base/exceptions.h"
#include "ui/kit/glass_notification.h"
#include "ui/pickers/file_picker.h"

#include <QFileInfo>

QCoro::Task<std::optional<QString>> pickImageFile(QPointer<QWidget> context) {
  std::optional<QString> path;
  try {
    auto picking = FilePicker::pickFile(FileType::image);
    const std::optional<PlatformFile> picked = co_await picking;
    if (picked) path = picked->path();
  } catch (const std::exception& e) {
    // The widget may have been destroyed during the wait, so the pointer is checked only now.
    if (context) {
      GlassNotification::show(context, QStringLiteral("Error selecting image: ") + exceptionText(e),
                              GlassNotificationType::info);
    }
    co_return std::nullopt;
  }
  if (!path || !QFileInfo(*path).isFile()) co_return std::nullopt;
  co_return path;
}
