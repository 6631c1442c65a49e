/*
 * Builds the request paths that carry an id, each starting with a slash and without a host. Most
 * functions only hand the fixed text around the id to path(), which joins it to the id as encoded
 * by segment(), and segment() asks isDotOnly() first. The check and the encoding thus sit in one
 * place, and a new endpoint gets both as long as its id goes through path() or segment(). Nothing
 * is stored between calls.
 */
#include "core/config/api_endpoints.h"

#include "core/base/exceptions.h"

#include <QUrl>

#include <algorithm>

bool ApiEndpoints::isDotOnly(const QString& id) {
  // all_of is true for an empty range, so without the first test an empty id would count as dots.
  return !id.isEmpty() && std::all_of(id.cbegin(), id.cend(), [](QChar c) { return c == QLatin1Char('.'); });
}

QString ApiEndpoints::segment(const QString& id) {
  // The test has to look at the raw id, because percent-encoding leaves dots as they are. "..." is
  // refused as well, while "a..b" passes since it holds other characters.
  if (isDotOnly(id))
    throw ApiException(QStringLiteral("Invalid id \"%1\": an id cannot be dots only").arg(id));
  // Everything but letters, digits, "-", ".", "_" and "~" is encoded from its UTF-8 bytes, so
  // "a/b?c" becomes "a%2Fb%3Fc". The result is plain ASCII, which is why reading it as Latin-1
  // loses nothing.
  return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

namespace {
// Nothing is put between the parts, so `before` must end with a slash and `after`, when given,
// must begin with one: "/folders/", "7" and "/publish" give "/folders/7/publish".
QString path(const char* before, const QString& id, const char* after = "") {
  return QLatin1String(before) + ApiEndpoints::segment(id) + QLatin1String(after);
}
}  // namespace

QString ApiEndpoints::folder(const QString& id) { return path("/folders/", id); }
QString ApiEndpoints::foldersForTeacher(const QString& teacherId) {
  return path("/folders/teachers/", teacherId, "/folders");
}
QString ApiEndpoints::publishFolder(const QString& id) { return path("/folders/", id, "/publish"); }
QString ApiEndpoints::unpublishFolder(const QString& id) { return path("/folders/", id, "/unpublish"); }
QString ApiEndpoints::video(const QString& id) { return path("/videos/", id); }
QString ApiEndpoints::videoStorageRef(const QString& id) { return path("/videos/", id, "/storage-ref"); }
QString ApiEndpoints::videoSubtitles(const QString& videoId) { return path("/subtitles/video/", videoId); }
QString ApiEndpoints::highlight(const QString& id) { return path("/highlights/", id); }
QString ApiEndpoints::review(const QString& id) { return path("/reviews/", id); }
QString ApiEndpoints::gradeReview(const QString& reviewId) { return path("/reviews/", reviewId, "/grade"); }
QString ApiEndpoints::deck(const QString& id) { return path("/decks/", id); }
// Built on deck(), so the id is already checked and encoded; the suffix is fixed text and needs
// neither.
QString ApiEndpoints::deckQueue(const QString& id) { return deck(id) + QStringLiteral("/queue"); }
// path() takes a single id, so the second one goes through segment() here. "d1" and "r/2" give
// "/decks/d1/reviews/r%2F2", and either id throws when it is dots only.
QString ApiEndpoints::deckReview(const QString& deckId, const QString& reviewId) {
  return deck(deckId) + QStringLiteral("/reviews/") + segment(reviewId);
}
QString ApiEndpoints::aiCardAccept(const QString& id) { return path("/ai-cards/", id, "/accept"); }
QString ApiEndpoints::aiCardReject(const QString& id) { return path("/ai-cards/", id, "/reject"); }
QString ApiEndpoints::mcpToken(const QString& id) { return path("/mcp/tokens/", id); }
QString ApiEndpoints::aiResultFeedback(const QString& id) { return path("/ai/results/", id, "/feedback"); }
QString ApiEndpoints::likePost(const QString& id) { return path("/posts/", id, "/like"); }
QString ApiEndpoints::savePost(const QString& id) { return path("/posts/", id, "/save"); }
// Teachers are addressed below the subscription paths but by their own id, whereas subscription()
// and its approve and reject forms take the id of a membership.
QString ApiEndpoints::teacher(const QString& teacherId) {
  return path("/subscriptions/teachers/", teacherId);
}
QString ApiEndpoints::subscription(const QString& id) { return path("/subscriptions/", id); }
QString ApiEndpoints::approveSubscription(const QString& id) {
  return path("/subscriptions/", id, "/approve");
}
QString ApiEndpoints::rejectSubscription(const QString& id) { return path("/subscriptions/", id, "/reject"); }
QString ApiEndpoints::adminUserRole(const QString& userId) { return path("/admin/users/", userId, "/role"); }
QString ApiEndpoints::adminUserVideoQuota(const QString& userId) {
  return path("/admin/users/", userId, "/video-quota");
}
// TeacherApplication carries no id of its own, so the value that belongs here is its userId.
QString ApiEndpoints::approveTeacherApplication(const QString& id) {
  return path("/admin/teacher-applications/", id, "/approve");
}
QString ApiEndpoints::rejectTeacherApplication(const QString& id) {
  return path("/admin/teacher-applications/", id, "/reject");
}
QString ApiEndpoints::approveModerationVideo(const QString& id) {
  return path("/admin/moderation/videos/", id, "/approve");
}
QString ApiEndpoints::rejectModerationVideo(const QString& id) {
  return path("/admin/moderation/videos/", id, "/reject");
}
QString ApiEndpoints::approveModerationPost(const QString& id) {
  return path("/admin/moderation/posts/", id, "/approve");
}
QString ApiEndpoints::rejectModerationPost(const QString& id) {
  return path("/admin/moderation/posts/", id, "/reject");
}
