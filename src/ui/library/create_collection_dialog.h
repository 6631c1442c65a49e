#pragma once

// The dialog that creates or edits a teacher's collection, over
// CollectionDialogViewModel: the thumbnail, title and description block,
// the tags, the parent collection and the visibility, with the save in its
// footer. Clicks beside it do not close it, and it has no close button.

#include "core/base/dialog_task.h"
#include "core/library/teacher_folder.h"
#include "ui/kit/app_dialog.h"

#include <QCoroTask>
#include <QList>

#include <optional>

class CollectionDialogViewModel;
class MediaFormFields;
class ParentCollectionDropdown;
class TagsInputField;
class VisibilityTile;

// Completes with the collection as the service stored it when it was
// created or updated (its parent may be another than the initial one), none
// otherwise. `initialFolder` given: edit mode.
DialogTask<std::optional<TeacherFolder>> showCreateCollectionDialog(
    QList<TeacherFolder> folders, QWidget* context, std::optional<TeacherFolder> initialFolder = std::nullopt,
    std::optional<QString> initialParentFolderId = std::nullopt);

// The dialog's content: it owns the view-model and shows its state.
class CollectionDialogBody final : public QWidget {
  Q_OBJECT

 public:
  CollectionDialogBody(QList<TeacherFolder> folders, std::optional<TeacherFolder> initialFolder,
                       std::optional<QString> initialParentFolderId, QWidget* parent = nullptr);

  CollectionDialogViewModel* viewModel() const { return m_model; }
  MediaFormFields* formFields() const { return m_form; }
  TagsInputField* tagsField() const { return m_tags; }
  // nullptr when the owner has no collections.
  ParentCollectionDropdown* parentDropdown() const { return m_parent; }
  QList<VisibilityTile*> visibilityTiles() const { return m_tiles; }

 private:
  QWidget* buildVisibility();
  void refresh();

  CollectionDialogViewModel* m_model;
  MediaFormFields* m_form = nullptr;
  TagsInputField* m_tags = nullptr;
  ParentCollectionDropdown* m_parent = nullptr;
  QList<VisibilityTile*> m_tiles;
};

class CreateCollectionDialog final : public AppDialog {
  Q_OBJECT

 public:
  CreateCollectionDialog(QList<TeacherFolder> folders, std::optional<TeacherFolder> initialFolder,
                         std::optional<QString> initialParentFolderId, QWidget* parent = nullptr);

  CollectionDialogBody* body() const { return m_body; }
  CollectionDialogViewModel* viewModel() const;

  static inline const QString kCancelKey = QStringLiteral("collection-cancel");
  static inline const QString kSaveKey = QStringLiteral("collection-save");

 private:
  CreateCollectionDialog(CollectionDialogBody* body, QWidget* parent);
  void refreshFooter();

  CollectionDialogBody* m_body;
  // What the footer was last built from: saving, and the error text.
  std::optional<std::pair<bool, std::optional<QString>>> m_footerState;
};
