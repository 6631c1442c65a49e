/*
 * Turns the service's folder records and collection search results into typed values and writes a
 * folder back to JSON. Reading checks that it has an object, then takes the fields key by key; a
 * title and a creation time are required, while the other fields fall back to a default or to
 * none. Nested videos and subfolders stay raw JSON rather than parsed records, so toJson() hands
 * them back as they came. A search result reads its items with the same folder reader, so the same
 * requirements hold there.
 */
#include "core/library/teacher_folder.h"

#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/strict_json.h"

namespace {

QString requiredText(const Json& object, const char* key) {
  auto value = strict::text(object, key);
  if (!value) throw FormatError(QStringLiteral("\"%1\" is required").arg(QLatin1String(key)));
  return *value;
}

std::optional<QList<Json>> objectsOf(const Json& object, const char* key) {
  // No list stays none rather than becoming an empty one, so toJson() later writes null for the
  // first and [] for the second.
  const Json* list = strict::objectList(object, key);
  if (!list) return std::nullopt;
  return QList<Json>(list->begin(), list->end());
}

Json nullable(const std::optional<QString>& text) { return text ? Json(json::toStd(*text)) : Json(nullptr); }

Json nullable(const std::optional<qint64>& number) { return number ? Json(*number) : Json(nullptr); }

Json nullable(const std::optional<QList<Json>>& list) {
  if (!list) return nullptr;
  Json out = Json::array();
  for (const auto& item : *list) out.push_back(item);
  return out;
}

}  // namespace

TeacherFolder TeacherFolder::fromJson(const Json& object) {
  json::expectObject(object, "a folder");
  TeacherFolder f;
  f.id = strict::textForm(object, "id", QString());
  // The owner falls back to teacher_id, then to "". The argument of value_or() is evaluated in
  // either case, so teacher_id is read even when owner_id has a value.
  f.ownerId =
      strict::textForm(object, "owner_id").value_or(strict::textForm(object, "teacher_id", QString()));
  f.parentFolderId = strict::textForm(object, "parent_folder_id");
  // An empty parent id becomes none, so a parsed folder at the top level has one form.
  if (f.parentFolderId && f.parentFolderId->isEmpty()) f.parentFolderId.reset();
  f.title = requiredText(object, "title");
  f.description = strict::text(object, "description");
  f.thumbnailUrl = strict::text(object, "thumbnail_url");
  f.tags = strict::textForm(object, "tags");
  f.scope = strict::textForm(object, "scope", QStringLiteral("local"));
  f.visibility = strict::text(object, "visibility", QStringLiteral("private"));
  f.isPublished = strict::flag(object, "is_published", false);
  f.isLocked = strict::flag(object, "is_locked", false);
  f.teacherUsername = strict::textForm(object, "teacher_username");
  f.teacherName = strict::textForm(object, "teacher_name");
  f.teacherAvatarUrl = strict::textForm(object, "teacher_avatar_url");
  // Anything but a JSON true, a missing key or a value of another type included, counts as not
  // verified and does not fail the folder.
  const Json* verified = json::find(object, "teacher_is_verified");
  f.teacherIsVerified = verified && verified->is_boolean() && verified->get<bool>();
  f.createdAt = requiredText(object, "created_at");
  f.updatedAt = strict::text(object, "updated_at");
  f.videoCount = strict::integer(object, "video_count");
  f.folderCount = strict::integer(object, "folder_count");
  f.videos = objectsOf(object, "videos");
  f.subfolders = objectsOf(object, "subfolders");
  return f;
}

Json TeacherFolder::toJson() const {
  Json out = Json::object();
  out["id"] = json::toStd(id);
  out["owner_id"] = json::toStd(ownerId);
  out["parent_folder_id"] = nullable(parentFolderId);
  out["title"] = json::toStd(title);
  out["description"] = nullable(description);
  out["thumbnail_url"] = nullable(thumbnailUrl);
  out["tags"] = nullable(tags);
  out["scope"] = json::toStd(scope);
  out["visibility"] = json::toStd(visibility);
  out["is_published"] = isPublished;
  out["is_locked"] = isLocked;
  out["teacher_username"] = nullable(teacherUsername);
  out["teacher_name"] = nullable(teacherName);
  out["teacher_avatar_url"] = nullable(teacherAvatarUrl);
  out["teacher_is_verified"] = teacherIsVerified;
  out["created_at"] = json::toStd(createdAt);
  out["updated_at"] = nullable(updatedAt);
  out["video_count"] = nullable(videoCount);
  out["folder_count"] = nullable(folderCount);
  out["videos"] = nullable(videos);
  out["subfolders"] = nullable(subfolders);
  return out;
}

QStringList TeacherFolder::tagList() const {
  QStringList out;
  if (!tags) return out;
  // Pieces are trimmed and blank ones dropped: "math, ,physics " gives math and physics.
  for (const QString& piece : tags->split(QLatin1Char(','))) {
    const QString tag = piece.trimmed();
    if (!tag.isEmpty()) out << tag;
  }
  return out;
}

CollectionSearchResult CollectionSearchResult::fromJson(const Json& object) {
  json::expectObject(object, "a collection search result");
  // The results of these two calls are discarded; they are made for the type check, so a page or
  // page size that is not a number fails the whole answer.
  strict::number(object, "page");
  strict::number(object, "page_size");
  CollectionSearchResult result;
  if (const Json* items = strict::objectList(object, "items")) {
    // An item that cannot be read throws out of the loop, so the caller gets no partial result.
    for (const auto& item : *items) result.items << TeacherFolder::fromJson(item);
  }
  result.total = strict::wholePart(object, "total", 0);
  return result;
}
