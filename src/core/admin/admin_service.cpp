/*
 * Turns each administrative action into one request through the shared ApiClient and reads the
 * answers strictly. The reading calls await a GET and hand the response data to a static parser,
 * which can be used without a network. The deciding calls first pass the id through itemPath, then
 * send a PUT and ignore the response data. As these are coroutines, a refused id or a parse error
 * reaches the caller when it awaits the returned task.
 */
#include "core/admin/admin_service.h"

#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/strict_json.h"
#include "core/config/api_endpoints.h"
#include "core/net/api_client.h"

namespace {

using PathBuilder = QString (*)(const QString&);

// A path with an empty segment would address the collection or another
// route; it never leaves the client.
QString itemPath(PathBuilder builder, const QString& id, const char* what) {
  // The text in `what` completes the message, as in "Cannot send a request for a post without an
  // id".
  if (id.isEmpty()) throw ApiException(QStringLiteral("Cannot send a request for %1 without an id").arg(QLatin1String(what)));
  return builder(id);
}

// A missing reason and an empty one are treated alike. The text is not trimmed, so a reason of
// blanks is still sent.
std::optional<Json> reasonBody(const std::optional<QString>& reason) {
  if (!reason || reason->isEmpty()) return std::nullopt;
  return Json{{"reason", json::toStd(*reason)}};
}

// Path and body are taken by value so that they live in the coroutine frame, not in a caller's
// temporary. Awaiting the request passes its failure on; its response is dropped.
QCoro::Task<void> put(QString path, std::optional<Json> body = std::nullopt) {
  auto request = ApiClient::instance().put(std::move(path), std::move(body));
  co_await request;
}

// One element that is not an object fails the whole read, so callers never get a partial list.
// `key` serves only the error message.
template <typename T>
QList<T> objectsOf(const Json& list, const char* key) {
  QList<T> out;
  out.reserve(qsizetype(list.size()));
  for (const Json& element : list) {
    if (!element.is_object()) strict::wrongKind(key, "a list of objects", element);
    out << T::fromJson(element);
  }
  return out;
}

}  // namespace

// A null pointer from objectList leaves that list at its empty default, so either half of the
// queue can be absent without affecting the other.
PendingModeration PendingModeration::fromJson(const Json& object) {
  json::expectObject(object, "the moderation queue");
  PendingModeration queue;
  if (const Json* videos = strict::objectList(object, "videos")) queue.videos = objectsOf<Video>(*videos, "videos");
  if (const Json* posts = strict::objectList(object, "posts")) queue.posts = objectsOf<Post>(*posts, "posts");
  return queue;
}

// Both [] and {} give an empty list, as does an object whose "users" is absent. A null or a string
// as the whole answer throws, with its JSON type named in the message.
QList<AdminUserQuota> AdminService::usersFromJson(const Json& answer) {
  if (answer.is_array()) return objectsOf<AdminUserQuota>(answer, "users");
  if (!answer.is_object()) {
    throw FormatError(QStringLiteral("Expected a list of users or an object holding one, got %1")
                          .arg(QLatin1String(answer.type_name())));
  }
  const Json* users = strict::present(answer, "users");
  if (!users) return {};
  if (!users->is_array()) strict::wrongKind("users", "a list of objects", *users);
  return objectsOf<AdminUserQuota>(*users, "users");
}

// Unlike usersFromJson, this takes a bare list only, with no object around it.
QList<TeacherApplication> AdminService::applicationsFromJson(const Json& answer) {
  json::expectList(answer, "the teacher applications");
  return objectsOf<TeacherApplication>(answer, "teacher applications");
}

QCoro::Task<QList<AdminUserQuota>> AdminService::getUsers() const {
  auto request = ApiClient::instance().get(QStringLiteral("/admin/users"));
  const ApiResponse response = co_await request;
  co_return usersFromJson(response.data);
}

QCoro::Task<PendingModeration> AdminService::getPendingModeration() const {
  auto request = ApiClient::instance().get(QStringLiteral("/admin/moderation/pending"));
  const ApiResponse response = co_await request;
  co_return PendingModeration::fromJson(response.data);
}

QCoro::Task<QList<TeacherApplication>> AdminService::getTeacherApplications() const {
  // The filter is applied by the service through this query; the answer's entries are not checked
  // for their status here.
  auto request = ApiClient::instance().get(QStringLiteral("/admin/teacher-applications"),
                                           {{QStringLiteral("application_status"), QStringLiteral("pending")}});
  const ApiResponse response = co_await request;
  co_return applicationsFromJson(response.data);
}

// The number goes out as given, with no range check here; readQuotaInput is what holds typed text
// to 0 through kMaxQuotaBytes.
QCoro::Task<void> AdminService::updateVideoQuota(QString userId, qint64 quotaBytes) const {
  const QString path = itemPath(&ApiEndpoints::adminUserVideoQuota, userId, "an account");
  auto request = put(path, Json{{"quota_bytes", quotaBytes}});
  co_await request;
}

// The role is sent as plain text and is not compared with a list of known roles.
QCoro::Task<void> AdminService::updateUserRole(QString userId, QString role) const {
  const QString path = itemPath(&ApiEndpoints::adminUserRole, userId, "an account");
  auto request = put(path, Json{{"role", json::toStd(role)}});
  co_await request;
}

// Approval needs no body: the path carries both the account and the decision.
QCoro::Task<void> AdminService::approveTeacherApplication(QString userId) const {
  auto request = put(itemPath(&ApiEndpoints::approveTeacherApplication, userId, "a teacher application"));
  co_await request;
}

// The id is checked before the body is built, so an empty id fails whatever the reason is.
QCoro::Task<void> AdminService::rejectTeacherApplication(QString userId, std::optional<QString> reason) const {
  const QString path = itemPath(&ApiEndpoints::rejectTeacherApplication, userId, "a teacher application");
  auto request = put(path, reasonBody(reason));
  co_await request;
}

QCoro::Task<void> AdminService::approvePost(QString postId) const {
  auto request = put(itemPath(&ApiEndpoints::approveModerationPost, postId, "a post"));
  co_await request;
}

// The reason follows the same rule as in rejectTeacherApplication: reasonBody drops an empty one.
QCoro::Task<void> AdminService::rejectPost(QString postId, std::optional<QString> reason) const {
  const QString path = itemPath(&ApiEndpoints::rejectModerationPost, postId, "a post");
  auto request = put(path, reasonBody(reason));
  co_await request;
}

QCoro::Task<void> AdminService::approveVideo(QString videoId) const {
  auto request = put(itemPath(&ApiEndpoints::approveModerationVideo, videoId, "a video"));
  co_await request;
}

// Differs from approveVideo in its endpoint and in the optional reason body.
QCoro::Task<void> AdminService::rejectVideo(QString videoId, std::optional<QString> reason) const {
  const QString path = itemPath(&ApiEndpoints::rejectModerationVideo, videoId, "a video");
  auto request = put(path, reasonBody(reason));
  co_await request;
}
