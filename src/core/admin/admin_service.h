#pragma once

// The client of the service's administration interface under "/admin": the
// accounts with their quota and AI usage, the moderation queue, the pending
// teacher applications, and an administrator's decisions. It catches and
// logs nothing: every failure reaches the caller. An item whose id is empty
// is refused with an ApiException before anything is sent.

#include "core/admin/admin_user_quota.h"
#include "core/community/post.h"
#include "core/community/teacher_application.h"
#include "core/library/video.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// The moderation queue: the pending videos, then the pending posts.
struct PendingModeration {
  QList<Video> videos;
  QList<Post> posts;

  // The answer must be an object; "videos" and "posts" missing or null give
  // empty lists, anything but a list of objects throws FormatError.
  static PendingModeration fromJson(const Json& object);
};

class AdminService final {
 public:
  // A bare list of accounts, or an object whose "users" holds it.
  static QList<AdminUserQuota> usersFromJson(const Json& answer);
  static QList<TeacherApplication> applicationsFromJson(const Json& answer);

  QCoro::Task<QList<AdminUserQuota>> getUsers() const;
  QCoro::Task<PendingModeration> getPendingModeration() const;
  QCoro::Task<QList<TeacherApplication>> getTeacherApplications() const;
  QCoro::Task<void> updateVideoQuota(QString userId, qint64 quotaBytes) const;
  QCoro::Task<void> updateUserRole(QString userId, QString role) const;
  QCoro::Task<void> approveTeacherApplication(QString userId) const;
  // The reason goes as {"reason": …} only when it is not empty; else no body.
  QCoro::Task<void> rejectTeacherApplication(QString userId, std::optional<QString> reason) const;
  QCoro::Task<void> approvePost(QString postId) const;
  QCoro::Task<void> rejectPost(QString postId, std::optional<QString> reason) const;
  QCoro::Task<void> approveVideo(QString videoId) const;
  QCoro::Task<void> rejectVideo(QString videoId, std::optional<QString> reason) const;
};
