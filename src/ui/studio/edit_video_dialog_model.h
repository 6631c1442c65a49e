#pragma once

// The state and the save of Creator Studio's "Edit Lesson" dialog, without
// widgets: the title and description texts, the tags, the chosen thumbnail
// file, the saving flag and the error text shown in the footer.
//
// A description or tags that the lesson had and the teacher removed are
// sent as "" (the service clears them); leaving them out would keep the old
// ones while the dialog reported a success. A save still running when the
// dialog closes finishes on the service; nothing here waits for it.

#include "core/base/async.h"
#include "core/library/video.h"
#include "core/library/video_service.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class TextController;

// A lesson's tags: its "tags" text split on ",", each trimmed, empty pieces
// dropped.
QStringList lessonTags(const Video& video);

class EditVideoDialogModel final : public QObject {
  Q_OBJECT
  Q_DISABLE_COPY_MOVE(EditVideoDialogModel)

 public:
  static constexpr int kTitleMaxLength = 100;
  static constexpr int kDescriptionMaxLength = 1000;
  static constexpr int kMaxTags = 12;

  explicit EditVideoDialogModel(Video video, QObject* parent = nullptr);
  ~EditVideoDialogModel() override;

  const Video& video() const { return m_video; }
  TextController* titleController() const { return m_titleController; }
  TextController* descriptionController() const { return m_descriptionController; }
  const QStringList& tags() const { return _tags; }
  const std::optional<QString>& thumbnailFile() const { return m_thumbnailFile; }
  bool isSaving() const { return m_saving; }
  const std::optional<QString>& errorText() const { return m_errorText; }

  void setTags(const QStringList& tags);
  void pickThumbnail();
  // Forgets the chosen file; the stored thumbnail stays.
  void removeThumbnail();
  void save();
  // What "Save" sends for this title.
  VideoUpdate updateFor(const QString& title) const;
  // The lesson as the dialog opened it, built as an update.
  VideoUpdate openedUpdate() const;

  QCoro::Task<void> _pickThumbnail();
  QCoro::Task<void> _save();

 Q_SIGNALS:
  void changed();
  // A notice of kind info over the dialog.
  void noticeRequested(const QString& text);
  // The save succeeded: the dialog closes with true.
  void closeRequested(bool saved);

 private:
  Video m_video;
  TextController* m_titleController;
  TextController* m_descriptionController;
  QStringList _tags;
  std::optional<QString> m_thumbnailFile;
  bool m_saving = false;
  std::optional<QString> m_errorText;
  VideoService m_videoService;
  TaskScope m_tasks{QStringLiteral("EditVideoDialog")};
};
