#pragma once

// The state and the operations of the dialog that creates or edits a
// teacher's collection (a folder of scope "creator"): its texts, tags,
// parent, visibility, the picked image with the square JPEG prepared from
// it, and the save. QtCore only, so that it is tested without widgets.
//
// Square JPEGs it prepared are deleted when it is destroyed (the dialog has
// closed: the save's upload, if any, has read them); the picked original is
// never touched.

#include "core/base/async.h"
#include "core/library/teacher_folder.h"
#include "core/library/teacher_folder_service.h"
#include "core/library/video_service.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class TextController;

class CollectionDialogViewModel final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CollectionDialogViewModel)

 public:
  static inline const QString kScope = QStringLiteral("creator");

  // One entry of the parent drop-down; no id is the top level.
  struct ParentChoice {
    std::optional<QString> id;
    QString title;
  };

  // initialFolder given: edit mode (initialParentFolderId is then ignored).
  CollectionDialogViewModel(QList<TeacherFolder> folders, std::optional<TeacherFolder> initialFolder,
                            std::optional<QString> initialParentFolderId, QObject* parent = nullptr);
  ~CollectionDialogViewModel() override;

  bool isEditMode() const { return m_initialFolder.has_value(); }
  QString dialogTitle() const;
  QString dialogSubtitle() const;
  QString primaryLabel() const;

  TextController* titleController() const { return m_titleController; }
  TextController* descriptionController() const { return m_descriptionController; }
  std::optional<QString> parentFolderId() const { return m_parentFolderId; }
  QString visibility() const { return m_visibility; }
  QStringList tags() const { return m_tags; }
  std::optional<QString> pickedImage() const { return m_pickedImage; }
  std::optional<QString> squareImage() const { return m_squareImage; }
  // What the dialog shows and sends: the square image, else the picked one.
  std::optional<QString> shownImage() const { return m_squareImage ? m_squareImage : m_pickedImage; }
  // The collection's stored thumbnail in edit mode.
  std::optional<QString> storedThumbnailUrl() const;
  bool isProcessing() const { return m_processing; }
  bool isSaving() const { return m_saving; }
  std::optional<QString> errorText() const { return m_errorText; }
  // The collection as the service stored it, once a save succeeded.
  const std::optional<TeacherFolder>& savedFolder() const { return m_savedFolder; }

  // The drop-down shows only when the owner has collections; it offers the
  // top level and the top-level collections. Editing carries no parent, so
  // there it only shows the current one.
  bool showsParentChoice() const { return !m_folders.isEmpty(); }
  bool isParentChoiceEnabled() const { return !isEditMode(); }
  QList<ParentChoice> parentChoices() const;
  // The title shown for the current parent (also one that is not offered).
  QString parentTitle() const;

  void setParentFolderId(std::optional<QString> id);
  void setVisibility(const QString& visibility);
  void setTags(const QStringList& tags);
  void pickThumbnail();
  // Drops the picked and the square image; a stored thumbnail stays.
  void removeThumbnail();
  // Saving while the picked image is being squared waits for the square,
  // which is then what is sent.
  void save();

  QCoro::Task<void> _pickThumbnail();
  QCoro::Task<void> _processThumbnail(QString file);
  QCoro::Task<void> _create();

 Q_SIGNALS:
  void changed();
  // A notification of kind info over the dialog.
  void noticeRequested(const QString& message);
  // The dialog closes with this result.
  void closeRequested(bool saved);

 private:
  std::optional<QString> descriptionToSend() const;
  std::optional<QString> tagsToSend() const;
  // The edited collection as the dialog opened it, built as an update.
  FolderUpdate openedUpdate() const;

  QList<TeacherFolder> m_folders;
  std::optional<TeacherFolder> m_initialFolder;
  std::optional<TeacherFolder> m_savedFolder;
  TextController* m_titleController;
  TextController* m_descriptionController;
  TeacherFolderService m_folderService;
  VideoService m_videoService;
  std::optional<QString> m_parentFolderId;
  QString m_visibility = QStringLiteral("public");
  QStringList m_tags;
  std::optional<QString> m_pickedImage;
  std::optional<QString> m_squareImage;
  bool m_processing = false;
  bool m_saving = false;
  std::optional<QString> m_errorText;
  // Raised by every pick and removal: a square prepared for an image that is
  // no longer the picked one is not taken.
  quint64 m_imageGeneration = 0;
  QStringList m_preparedSquares;
  TaskScope m_tasks{QStringLiteral("CollectionDialog")};
};
