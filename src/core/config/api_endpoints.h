#pragma once

#include <QString>

// Paths of the service that carry an id. Every id is percent-encoded as one
// path segment, so that an id can never point an authenticated request at
// another resource; ordinary ids come out unchanged. An id of dots only
// ("." or "..") stays a dot segment after encoding, which the URL then
// resolves away: it is refused with an ApiException before anything is sent.
class ApiEndpoints {
 public:
  static QString segment(const QString& id);
  // "." , ".." or any other non-empty run of dots.
  static bool isDotOnly(const QString& id);

  static QString folder(const QString& id);
  static QString foldersForTeacher(const QString& teacherId);
  static QString publishFolder(const QString& id);
  static QString unpublishFolder(const QString& id);
  static QString video(const QString& id);
  static QString videoStorageRef(const QString& id);
  static QString videoSubtitles(const QString& videoId);
  static QString highlight(const QString& id);
  static QString review(const QString& id);
  static QString gradeReview(const QString& reviewId);
  static QString deck(const QString& id);
  static QString deckQueue(const QString& id);
  static QString deckReview(const QString& deckId, const QString& reviewId);
  static QString aiCardAccept(const QString& id);
  static QString aiCardReject(const QString& id);
  static QString mcpToken(const QString& id);
  static QString aiResultFeedback(const QString& id);
  static QString likePost(const QString& id);
  static QString savePost(const QString& id);
  static QString teacher(const QString& teacherId);
  static QString subscription(const QString& id);
  static QString approveSubscription(const QString& id);
  static QString rejectSubscription(const QString& id);
  static QString adminUserRole(const QString& userId);
  static QString adminUserVideoQuota(const QString& userId);
  static QString approveTeacherApplication(const QString& id);
  static QString rejectTeacherApplication(const QString& id);
  static QString approveModerationVideo(const QString& id);
  static QString rejectModerationVideo(const QString& id);
  static QString approveModerationPost(const QString& id);
  static QString rejectModerationPost(const QString& id);
};
