/*
 * Builds the folder form dialog and the delete question, and hands the user's answer back to an
 * awaiting coroutine; saving or deleting is left to the caller. showFolderDialog() makes a
 * FolderDialog and waits for a bool: true from the confirm button, false from Cancel, none when
 * the dialog is dismissed. The form itself travels beside that bool in a shared optional, which
 * confirm() fills before it closes the dialog. Inside the dialog, picking and removing an image
 * both go through setPicked(), so the kept path and the thumbnail on screen stay in step.
 */
#include "ui/library/folder_dialogs.h"

#include "core/base/async.h"
#include "ui/kit/app_dialog.h"
#include "ui/kit/glass_notification.h"
#include "ui/kit/text_controller.h"
#include "ui/kit/text_view.h"
#include "ui/library/library_screen_icons.h"
#include "ui/library/media_form_fields.h"
#include "ui/library/pick_image_file.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/text_styles.h"

#include <QVBoxLayout>

#include <memory>

namespace {

// The form inside the folder dialog: the texts, the picked image and the
// picking, which outlive nothing but the dialog.
class FolderDialog final : public AppDialog {
 public:
  // The base is built before the members, so it gets an empty widget as its child, and the body
  // below fills that widget with the form. `result` is shared with the coroutine that shows the
  // dialog, which can thus read it once the dialog is gone.
  FolderDialog(std::optional<TeacherFolder> editing, std::shared_ptr<std::optional<FolderForm>> result)
      : AppDialog(Params{
            .title = editing ? QStringLiteral("Edit Folder") : QStringLiteral("Create New Folder"),
            .icon = editing ? QStringLiteral("round/folder") : QStringLiteral("round/create_new_folder"),
            .child = new QWidget,
            .dismissible = true,
            .width = 560}),
        m_result(std::move(result)),
        m_title(new TextController(this)),
        m_description(new TextController(this)) {
    ensureLibraryScreenIcons();
    setObjectName(editing ? QStringLiteral("edit-folder-dialog") : QStringLiteral("create-folder-dialog"));
    if (editing) {
      m_title->setText(editing->title);
      m_description->setText(editing->description.value_or(QString()));
      // An empty stored URL counts as none. This has to be settled before the form below is built,
      // because the form gets m_storedUrl as its first thumbnail.
      if (editing->thumbnailUrl && !editing->thumbnailUrl->isEmpty()) m_storedUrl = editing->thumbnailUrl;
    }
    auto* column = new QVBoxLayout(child());
    column->setContentsMargins(0, 0, 0, 0);
    m_form = new MediaFormFields({.titleController = m_title,
                                  .descriptionController = m_description,
                                  .titleHint = QStringLiteral("Enter folder title"),
                                  .descriptionHint = QStringLiteral("Enter folder description (optional)"),
                                  .titleMaxLength = MyLibraryViewModel::kTitleMaxLength,
                                  .thumbnailFile = std::nullopt,
                                  .thumbnailUrl = m_storedUrl,
                                  .processing = false,
                                  .onPick = [this] { m_tasks.launch(pick(), QStringLiteral("pick image")); },
                                  .onRemove = [this] { setPicked(std::nullopt); }});
    m_form->setObjectName(QStringLiteral("folder-form"));
    column->addWidget(m_form);
    setActions({{.key = QStringLiteral("cancel"),
                 .label = QStringLiteral("Cancel"),
                 .onPressed = [this] { closeAppDialog(this, false); }},
                {.key = QStringLiteral("confirm"),
                 .label = editing ? QStringLiteral("Save") : QStringLiteral("Create"),
                 .icon = QStringLiteral("check"),
                 .onPressed = [this] { confirm(); },
                 .isPrimary = true}});
  }

  MediaFormFields* form() const { return m_form; }

 private:
  void confirm() {
    // A refused title leaves *m_result untouched and the dialog open, so the texts and the picked
    // image are kept for another try.
    if (const auto error = MyLibraryViewModel::titleError(m_title->text())) {
      GlassNotification::show(this, *error, GlassNotificationType::info);
      return;
    }
    *m_result = FolderForm{m_title->text(), m_description->text(), m_picked};
    // Closing comes last: `true` makes showFolderDialog() read *m_result, so the form must already
    // be in it.
    closeAppDialog(this, true);
  }

  void setPicked(std::optional<QString> path) {
    m_picked = std::move(path);
    // A picked image shows instead of the stored one; removing it brings
    // the stored one back.
    m_form->setThumbnail(m_picked, m_storedUrl, false);
  }

  // When no path comes back, setPicked() is not called, so an image picked earlier stays.
  QCoro::Task<void> pick() {
    auto picking = m_tasks.guarded(pickImageFile(this));
    const std::optional<QString> path = co_await picking;
    if (path) setPicked(path);
  }

  std::shared_ptr<std::optional<FolderForm>> m_result;
  TextController* m_title;
  TextController* m_description;
  std::optional<QString> m_storedUrl;
  // None means that no new image was picked, or that it was removed again; the confirmed form says
  // nothing about the stored thumbnail.
  std::optional<QString> m_picked;
  MediaFormFields* m_form = nullptr;
  // Declared last and so destroyed first, while the members that pick() uses still exist.
  TaskScope m_tasks{QStringLiteral("FolderDialog")};
};

}  // namespace

// arg() runs once and does not scan the text it inserts, so a title such as "Unit %1" appears
// unchanged.
QString deleteFolderMessage(const QString& title) {
  return QStringLiteral("Are you sure you want to delete \"%1\"? This action cannot be undone.").arg(title);
}

DialogTask<std::optional<FolderForm>> showFolderDialog(QWidget* context,
                                                       std::optional<TeacherFolder> editing) {
  auto result = std::make_shared<std::optional<FolderForm>>();
  auto* dialog = new FolderDialog(std::move(editing), result);
  auto shown = showAppDialog<bool>(context, dialog);
  const std::optional<bool> confirmed = co_await shown;
  // Cancel gives false and dismissal gives no value; both end as no form.
  if (!confirmed.value_or(false)) co_return std::nullopt;
  co_return *result;
}

DialogTask<bool> confirmDeleteFolder(QWidget* context, QString title) {
  ensureLibraryScreenIcons();
  auto* text =
      new TextView(deleteFolderMessage(title), TextStyles::bodyMedium().withColor(AppColors::white()));
  text->setObjectName(QStringLiteral("delete-folder-message"));
  auto* dialog = new AppDialog({.title = QStringLiteral("Delete Folder"),
                                .icon = QStringLiteral("round/delete"),
                                .child = text,
                                .width = 420});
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
