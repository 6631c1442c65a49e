#pragma once

// Creator Studio's "Edit Lesson" dialog over EditVideoDialogModel: the
// title, the description, the tags and the choice of a new thumbnail, with
// the error text, "Cancel" and "Save" in its footer. The close button and a
// click beside it close it with no value, also while it saves.

#include "core/base/dialog_task.h"
#include "core/library/video.h"
#include "ui/kit/app_dialog.h"

#include <QCoroTask>

#include <optional>
#include <utility>

class EditVideoDialogModel;
class IconButton;
class StyledButton;
class TagsInputField;
class TextBar;

class EditVideoDialog final : public AppDialog {
  Q_OBJECT

 public:
  static inline const QString kCancelKey = QStringLiteral("edit-lesson-cancel");
  static inline const QString kSaveKey = QStringLiteral("edit-lesson-save");

  explicit EditVideoDialog(Video video, QWidget* parent = nullptr);

  EditVideoDialogModel* model() const { return m_model; }
  TextBar* titleBar() const { return m_title; }
  TextBar* descriptionBar() const { return m_description; }
  TagsInputField* tagsField() const { return m_tags; }
  StyledButton* chooseButton() const { return m_choose; }
  IconButton* removeButton() const { return m_remove; }

 private:
  EditVideoDialog(QWidget* body, EditVideoDialogModel* model, QWidget* parent);
  void refresh();

  EditVideoDialogModel* m_model;
  TextBar* m_title = nullptr;
  TextBar* m_description = nullptr;
  TagsInputField* m_tags = nullptr;
  StyledButton* m_choose = nullptr;
  IconButton* m_remove = nullptr;
  // What the footer was last built from: saving, and the error text.
  std::optional<std::pair<bool, std::optional<QString>>> m_footerState;
};

// Shows the dialog over `context`: true once the lesson was saved, false
// for "Cancel", the close button or a click beside it.
DialogTask<bool> showEditVideoDialog(QWidget* context, Video video);
