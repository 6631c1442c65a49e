#pragma once

// The state and the operations of the lesson posting dialog, without
// widgets: the title, description and subtitle-language texts, the tags,
// the video, subtitle and thumbnail files, the automatic first frame with
// its request counter, and the submit that uploads the lesson into a
// collection and then posts it for review.
//
// One upload per lesson: after an upload whose post failed, the uploaded
// video is kept while nothing it was made from changes (files, texts, tags,
// language; the collection is fixed), so that submitting again only posts
// it. Any change forgets it here and the next submit uploads anew, unless
// the account's kept uploads (KeptLessonUploads) hold one of that source:
// an upload made from another dialog or before a restart whose post never
// came is posted instead. Uploads are never deleted by the client.
//
// The frames it had made are deleted when it is destroyed (the dialog is
// gone, after the submit's upload has read them or on Cancel); a frame that
// arrives after that, or for a request that is no longer the latest, is
// deleted at once. A picked image is never touched.

#include "core/base/async.h"
#include "core/community/post_service.h"
#include "core/library/kept_lesson_uploads.h"
#include "core/library/teacher_folder.h"
#include "core/library/video_service.h"
#include "ui/pickers/file_dialog_text.h"
#include "ui/pickers/platform_file.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class TextController;

class CreatePostDialogModel final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(CreatePostDialogModel)

 public:
  // The outside tools it calls; each defaults to the application's own.
  struct Seams {
    // The file dialog: the picked file, or none when cancelled.
    std::function<QCoro::Task<std::optional<PlatformFile>>(FileType, std::optional<QStringList>)> pickFile;
    // The first non-black frame of a video as a JPEG path, or none; never fails.
    std::function<QCoro::Task<std::optional<QString>>(QString)> extractFrame;
  };

  CreatePostDialogModel(QList<TeacherFolder> collections, std::optional<QString> collectionId,
                        Seams seams = {}, QObject* parent = nullptr);
  ~CreatePostDialogModel() override;

  TextController* titleController() const { return m_titleController; }
  TextController* descriptionController() const { return m_descriptionController; }
  TextController* languageController() const { return m_languageController; }
  std::optional<QString> collectionId() const { return m_collectionId; }
  QStringList tags() const { return m_tags; }
  std::optional<QString> videoFile() const { return m_videoFile; }
  std::optional<QString> subtitleFile() const { return m_subtitleFile; }
  std::optional<QString> thumbnailFile() const { return m_thumbnailFile; }
  bool isPreparingThumbnail() const { return m_preparingThumbnail; }
  quint64 thumbnailRequestCounter() const { return m_thumbnailRequestCounter; }
  bool isUploading() const { return m_uploading; }
  std::optional<QString> errorText() const { return m_errorText; }
  // The id of the uploaded video kept for the next submit, if any.
  std::optional<QString> keptUploadId() const { return m_keptUploadId; }

  // The primary action: its label, and whether it takes a press.
  QString primaryLabel() const;
  bool canSubmit() const;
  bool canAutoThumbnail() const { return !m_uploading && m_videoFile.has_value(); }

  // The part of a path after its last "/" or "\".
  static QString fileNameOf(const QString& path);

  void setTags(const QStringList& tags);
  void pickVideo();
  void pickSubtitle();
  void pickThumbnail();
  // "Remove thumbnail": no automatic frame follows.
  void removeThumbnail();
  // "Auto (first frame)".
  void autoThumbnail();
  void submit();

  QCoro::Task<void> _pickVideo();
  QCoro::Task<void> _pickSubtitle();
  QCoro::Task<void> _pickThumbnail();
  QCoro::Task<void> _autoExtractThumbnail(QString videoFile);
  QCoro::Task<void> _submit();

 Q_SIGNALS:
  void changed();
  // A notification of kind info over the dialog.
  void noticeRequested(const QString& message);
  // The dialog closes with this answer.
  void closeRequested(bool posted);

 private:
  // What is sent, as the entries stand.
  struct UploadSource {
    QString videoFile;
    QString subtitleFile;
    std::optional<QString> thumbnailFile;
    QString collectionId;
    QString title;
    std::optional<QString> description;
    std::optional<QString> tags;
    QString language;
  };

  // The picked file's path when it names an existing file; a failure of the
  // picker is told with `errorPrefix`. None otherwise.
  QCoro::Task<std::optional<QString>> pickExisting(FileType type, std::optional<QStringList> extensions,
                                                   QString errorPrefix);
  std::optional<QString> firstFailedCheck() const;
  UploadSource currentSource() const;
  static TeacherVideoUpload uploadOf(const UploadSource& source);
  static QCoro::Task<QString> uploadAndKeep(VideoService videos, KeptLessonUploads::Source source,
                                            std::optional<QString> userId);
  static QCoro::Task<void> postAndForget(PostService posts, QString videoId, QString title,
                                         std::optional<QString> description, std::optional<QString> userId);
  void forgetUpload();
  void setError(std::optional<QString> text);

  Seams m_seams;
  TextController* m_titleController;
  TextController* m_descriptionController;
  TextController* m_languageController;
  VideoService m_videoService;
  PostService m_postService;
  std::optional<QString> m_collectionId;
  QStringList m_tags;
  std::optional<QString> m_videoFile;
  std::optional<QString> m_subtitleFile;
  std::optional<QString> m_thumbnailFile;
  bool m_preparingThumbnail = false;
  // Raised by every pick, removal and frame request: an answer to an earlier
  // request is dropped.
  quint64 m_thumbnailRequestCounter = 0;
  bool m_uploading = false;
  std::optional<QString> m_errorText;
  // The video uploaded for the entries as they stand, while its post is due.
  std::optional<QString> m_keptUploadId;
  // Raised by every change of what an upload is made from.
  quint64 m_sourceGeneration = 0;
  QStringList m_madeFrames;
  TaskScope m_tasks{QStringLiteral("CreatePostDialog")};
};
