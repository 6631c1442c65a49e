#include "ui/library/folder_dialogs.h"

#include "ui/kit/app_dialog.h"
#include "ui/kit/text_view.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/text_styles.h"

QString deleteFolderMessage(const QString& title) {
  return QStringLiteral("Are you sure you want to delete \"%1\"? This action cannot be undone.").arg(title);
}

QCoro::Task<bool> confirmDeleteFolder(QWidget* context, QString title) {
  auto* text =
      new TextView(deleteFolderMessage(title), TextStyles::bodyMedium().withColor(AppColors::white()));
  text->setObjectName(QStringLiteral("delete-folder-message"));
  auto* dialog = new AppDialog({.title = QStringLiteral("Delete Folder"), .child = text, .width = 420});
  dialog->setObjectName(QStringLiteral("delete-folder-dialog"));
  dialog->setActions({{.key = QStringLiteral("cancel"),
                       .label = QStringLiteral("Cancel"),
                       .onPressed = [dialog] { closeAppDialog(dialog, false); }},
                      {.key = QStringLiteral("delete"),
                       .label = QStringLiteral("Delete"),
                       .onPressed = [dialog] { closeAppDialog(dialog, true); },
                       .isPrimary = true,
                       .isDestructive = true}});
  auto shown = showAppDialog<bool>(context, dialog);
  const std::optional<bool> confirmed = co_await shown;
  co_return confirmed.value_or(false);
}

QCoro::Task<std::optional<FolderForm>> showFolderDialog(QWidget*, std::optional<TeacherFolder>) {
  co_return std::nullopt;
}
