/*
 * Builds a form for a lesson's title, description, tags and thumbnail over an
 * EditVideoDialogModel, and shows it as a dialog that answers whether the lesson was saved. Input
 * goes to the model, and the model's changed signal leads back to refresh, which sets the
 * thumbnail buttons and the footer. Save only calls the model, and the dialog closes with the
 * model's answer when closeRequested arrives, whereas Cancel closes it directly with false.
 */
#include "ui/studio/edit_video_dialog.h"

#include "core/base/dialog_task.h"
#include "ui/kit/glass_notification.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_bar.h"
#include "ui/kit/text_controller.h"
#include "ui/library/tags_input_field.h"
#include "ui/studio/edit_video_dialog_model.h"
#include "ui/studio/studio_icons.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
constexpr int kFieldGap = 16;
}  // namespace

// Makes the body and the model first and delegates, because the body is needed twice: by the base
// class as its child, and by the constructor below, which fills it.
EditVideoDialog::EditVideoDialog(Video video, QWidget* parent)
    : EditVideoDialog(new QWidget, new EditVideoDialogModel(std::move(video)), parent) {}

EditVideoDialog::EditVideoDialog(QWidget* body, EditVideoDialogModel* model, QWidget* parent)
    : AppDialog(Params{.title = QStringLiteral("Edit Lesson"),
                       .icon = QStringLiteral("outlined/video_file"),
                       .child = body,
                       .mode = AppDialogMode::autoMode,
                       .dismissible = true,
                       .scrollable = false,
                       .width = 520},
                parent),
      m_model(model) {
  ensureStudioIcons();
  setObjectName(QStringLiteral("edit-lesson-dialog"));
  // The model is made without a parent; from here the dialog owns it, and it is deleted with the
  // dialog.
  m_model->setParent(this);
  body->setObjectName(QStringLiteral("edit-lesson-body"));
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  // Zero, so that the explicit kFieldGap of 16 is the whole distance between two fields.
  column->setSpacing(0);

  m_title = new TextBar({.label = QStringLiteral("Title *"),
                         .maxLength = EditVideoDialogModel::kTitleMaxLength,
                         .autofocus = true,
                         .maxLines = 1,
                         .viewId = QStringLiteral("edit-lesson-title")});
  bindField(m_title->field(), m_model->titleController());
  column->addWidget(m_title);
  column->addSpacing(kFieldGap);

  m_description = new TextBar({.label = QStringLiteral("Description"),
                               .maxLength = EditVideoDialogModel::kDescriptionMaxLength,
                               .minLines = 3,
                               .maxLines = 3,
                               .multilineKeyboard = true,
                               .alignLabelWithHint = true,
                               .viewId = QStringLiteral("edit-lesson-description")});
  bindField(m_description->field(), m_model->descriptionController());
  column->addWidget(m_description);
  column->addSpacing(kFieldGap);

  EditVideoDialogModel* shared = m_model;
  // The tags are read from the model once; after that they go only from the field to the model,
  // and refresh does not write them back.
  m_tags = new TagsInputField({.initialTags = m_model->tags(),
                               .onChanged = [shared](const QStringList& tags) { shared->setTags(tags); },
                               .label = QStringLiteral("Tags"),
                               .hint = QStringLiteral("Add a tag, press Enter or comma"),
                               .maxTags = EditVideoDialogModel::kMaxTags});
  m_tags->setObjectName(QStringLiteral("edit-lesson-tags"));
  column->addWidget(m_tags);
  column->addSpacing(kFieldGap);

  auto* row = new QHBoxLayout();
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(8);
  m_choose = new StyledButton(AppTheme::secondaryButtonStyle(), QStringLiteral("Choose thumbnail"));
  m_choose->setObjectName(QStringLiteral("edit-lesson-choose-thumbnail"));
  m_choose->setIconName(QStringLiteral("round/image"), 18);
  connect(m_choose, &StyledButton::clicked, m_model, [shared] { shared->pickThumbnail(); });
  row->addWidget(m_choose);
  m_remove = new IconButton(QStringLiteral("round/close"), QStringLiteral("Remove"));
  m_remove->setObjectName(QStringLiteral("edit-lesson-remove-thumbnail"));
  connect(m_remove, &IconButton::clicked, m_model, [shared] { shared->removeThumbnail(); });
  row->addWidget(m_remove);
  row->addStretch();
  column->addLayout(row);

  connect(m_model, &EditVideoDialogModel::changed, this, &EditVideoDialog::refresh);
  connect(m_model, &EditVideoDialogModel::noticeRequested, this,
          [this](const QString& text) { GlassNotification::show(this, text, GlassNotificationType::info); });
  connect(m_model, &EditVideoDialogModel::closeRequested, this,
          [this](bool saved) { closeAppDialog(this, saved); });
  // Called once by hand, since changed is only heard for what happens from now on.
  refresh();
}

// Sets the thumbnail buttons on each call, but the footer only when the saving flag or the error
// text differs from last time. Picking a thumbnail, for instance, can show the remove button while
// the pair stays {false, none}, and the actions are then left alone.
void EditVideoDialog::refresh() {
  const bool saving = m_model->isSaving();
  m_choose->setEnabled(!saving);
  m_remove->setVisible(m_model->thumbnailFile().has_value());
  m_remove->setEnabled(!saving);
  const std::pair<bool, std::optional<QString>> state{saving, m_model->errorText()};
  if (m_footerState == state) return;
  m_footerState = state;
  AppDialogAction cancel{.key = kCancelKey, .label = QStringLiteral("Cancel")};
  // While saving, both actions are left without a handler, so the footer offers neither Cancel nor
  // a second Save.
  if (!saving) cancel.onPressed = [this] { closeAppDialog(this, false); };
  AppDialogAction save{.key = kSaveKey,
                       .label = saving ? QStringLiteral("Saving\u2026") : QStringLiteral("Save"),
                       .icon = QStringLiteral("round/check"),
                       .isPrimary = true,
                       .isLoading = saving};
  if (!saving) save.onPressed = [model = m_model] { model->save(); };
  setErrorText(m_model->errorText());
  setActions({cancel, save});
  // The route places the dialog by what it needs: tell it the footer changed.
  QCoreApplication::postEvent(this, new QEvent(QEvent::LayoutRequest));
}

// Resumes when the dialog has closed. Cancel gives false, and a close without an answer gives an
// empty optional, which value_or also turns into false, so the caller cannot tell the two apart.
DialogTask<bool> showEditVideoDialog(QWidget* context, Video video) {
  auto* dialog = new EditVideoDialog(std::move(video));
  auto shown = showAppDialog<bool>(context, dialog);
  const std::optional<bool> saved = co_await shown;
  co_return saved.value_or(false);
}
