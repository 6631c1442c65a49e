#pragma once

// The lesson posting dialog over CreatePostDialogModel: the file column
// (video, thumbnail, subtitles) beside or above the form column (title,
// description, tags, subtitle language), "Cancel" and "Submit for review" in
// its footer. Neither Escape nor a click beside it closes it, and it has no
// close button.

#include "core/base/dialog_task.h"
#include "core/library/teacher_folder.h"
#include "ui/kit/app_dialog.h"
#include "ui/studio/create_post_dialog_model.h"

#include <QCoroTask>
#include <QList>

#include <optional>

class AppTextField;
class PostFileTile;
class PostThumbnailSection;
class QBoxLayout;
class TagsInputField;
class TextBar;

// Completes with true when a lesson was posted, false otherwise.
DialogTask<bool> showCreatePostDialog(QWidget* context, QList<TeacherFolder> collections,
                                      std::optional<QString> collectionId = std::nullopt);

// The dialog's content (`_body`): it owns the model and shows its state.
class CreatePostDialogBody final : public QWidget {
  Q_OBJECT

 public:
  // Wider windows put the two columns side by side.
  static constexpr int kSideBySideAbove = 820;

  CreatePostDialogBody(QList<TeacherFolder> collections, std::optional<QString> collectionId,
                       CreatePostDialogModel::Seams seams = {}, QWidget* parent = nullptr);

  CreatePostDialogModel* model() const { return m_model; }
  bool isSideBySide() const { return m_sideBySide; }
  PostFileTile* videoTile() const { return m_videoTile; }
  PostFileTile* subtitleTile() const { return m_subtitleTile; }
  PostThumbnailSection* thumbnailSection() const { return m_thumbnail; }
  TextBar* titleBar() const { return m_title; }
  TextBar* descriptionBar() const { return m_description; }
  TagsInputField* tagsField() const { return m_tags; }
  AppTextField* languageField() const { return m_language; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  QWidget* buildFileColumn();
  QWidget* buildFormColumn();
  void placeColumns();
  void refresh();

  CreatePostDialogModel* m_model;
  QBoxLayout* m_columns = nullptr;
  QWidget* m_divider = nullptr;
  PostFileTile* m_videoTile = nullptr;
  PostFileTile* m_subtitleTile = nullptr;
  PostThumbnailSection* m_thumbnail = nullptr;
  TextBar* m_title = nullptr;
  TextBar* m_description = nullptr;
  TagsInputField* m_tags = nullptr;
  AppTextField* m_language = nullptr;
  bool m_sideBySide = true;
};

class CreatePostDialog final : public AppDialog {
  Q_OBJECT

 public:
  CreatePostDialog(QList<TeacherFolder> collections, std::optional<QString> collectionId,
                   CreatePostDialogModel::Seams seams = {}, QWidget* parent = nullptr);

  CreatePostDialogBody* body() const { return m_body; }
  CreatePostDialogModel* model() const { return m_body->model(); }

  static inline const QString kCancelKey = QStringLiteral("post-cancel");
  static inline const QString kSubmitKey = QStringLiteral("post-submit");

 private:
  CreatePostDialog(CreatePostDialogBody* body, QWidget* parent);
  void refreshFooter();

  CreatePostDialogBody* m_body;
  // What the footer was last built from: its label, whether it submits,
  // whether it is busy, and the error text.
  struct FooterState {
    QString label;
    bool canSubmit = false;
    bool uploading = false;
    std::optional<QString> error;
    bool operator==(const FooterState&) const = default;
  };
  std::optional<FooterState> m_footerState;
};
