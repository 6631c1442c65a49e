#pragma once

// Lessons uploaded whose post does not exist yet, kept in the preference
// store per account with what each was made from, so that submitting the
// same lesson again (from another dialog, after a restart) posts that upload
// instead of sending the video a second time: a second copy in the
// collection and the quota used twice. An entry goes once its post exists,
// once its lesson is no longer in its collection as it was uploaded, or
// once the teacher edits that lesson.
//
// "The same lesson": the collection, the video and subtitle files (path,
// size and modification time in UTC), the title, the description, the tags, the
// language and the thumbnail: none, an image file the user picked, or the
// automatic first frame, which each dialog makes anew under a new name and
// which counts as the same whatever its name.

#include "core/library/video_service.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class KeptLessonUploads final {
 public:
  explicit KeptLessonUploads(QString userId);

  // The preference key of an account's kept uploads.
  static QString keyFor(const QString& userId);

  // What a lesson is uploaded from: the upload, and whether its thumbnail
  // is the automatic first frame.
  struct Source {
    TeacherVideoUpload upload;
    bool automaticThumbnail = false;
  };

  // Where the upload of `source` is kept in doubt for the account while its
  // answer has not come (so that a restart looks for it before sending it
  // again), under what names it.
  static LessonAttempt attemptOf(const QString& userId, const Source& source);

  // The kept upload made from `source`, if any.
  std::optional<QString> find(const Source& source) const;
  // Keeps `videoId` as uploaded from `source`; an entry of the same source
  // is replaced. Nothing is kept when a file cannot be read.
  void keep(const QString& videoId, const Source& source) const;
  void drop(const QString& videoId) const;

  // The kept upload of `upload` while its lesson is still in the upload's
  // collection as the upload left it; one whose lesson is gone, moved away
  // or changed is dropped and none given. A failed read other than "not
  // found" fails, so that a lesson the service may still hold is not
  // uploaded again.
  static QCoro::Task<std::optional<QString>> stillKept(QString userId, Source source);

 private:
  QString m_userId;
};
