#pragma once

// The dialogs of the folder screen's items: create and edit a subfolder,
// edit a video (thumbnail, title and description), and the confirmations of
// deleting a subfolder or a video.

#include "core/base/async.h"
#include "core/library/teacher_folder.h"
#include "core/library/video.h"
#include "ui/library/my_library_view_model.h"

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

class MediaFormFields;
class TextController;

// What one media dialog shows.
struct ItemDialogContent {
  QString title;
  QString icon;
  QString confirmLabel;  // "Create" or "Save"
  QString titleHint;
  QString descriptionHint;
  QString initialTitle;
  QString initialDescription;
  std::optional<QString> thumbnailUrl;  // the stored one, shown until a file is picked
};

ItemDialogContent createSubfolderDialog();
ItemDialogContent editSubfolderDialog(const TeacherFolder& folder);
ItemDialogContent editVideoDialog(const Video& video);

// The content of a media dialog: the form in a vertical scroll view, the
// picked thumbnail and its pick and remove.
class ItemDialogBody final : public QWidget {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(ItemDialogBody)

 public:
  explicit ItemDialogBody(const ItemDialogContent& content, QWidget* parent = nullptr);
  ~ItemDialogBody() override;

  FolderForm form() const;
  const std::optional<QString>& pickedFile() const { return m_picked; }
  MediaFormFields* fields() const { return m_fields; }
  TextController* titleController() const { return m_titleText; }
  TextController* descriptionController() const { return m_descriptionText; }
  // Pick: a file that exists becomes the picked thumbnail; nothing else
  // changes anything. Remove drops the picked file only.
  void pickThumbnail();
  QCoro::Task<void> _pickThumbnail();
  void removeThumbnail();

  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 private:
  void refresh();

  std::optional<QString> m_storedUrl;
  std::optional<QString> m_picked;
  TextController* m_titleText;
  TextController* m_descriptionText;
  MediaFormFields* m_fields;
  TaskScope m_tasks{QStringLiteral("ItemDialogBody")};
};

// The confirmed form, or none when the dialog was cancelled or dismissed.
// A blank title shows "Title is required" and keeps the dialog open.
DialogTask<std::optional<FolderForm>> showItemDialog(QWidget* context, ItemDialogContent content);

// "Delete Subfolder" / "Delete Video" with the question about `name`: true
// only for the red "Delete"; a click outside closes it without a result.
DialogTask<bool> confirmItemDelete(QWidget* context, QString dialogTitle, QString name);
