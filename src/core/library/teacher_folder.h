#pragma once

// One folder of videos: a library folder of the user (scope "local", nested
// through its parent id) or a teacher's collection (scope "creator"). The
// answer for one folder also carries its videos and subfolders, kept as the
// JSON objects they came in.

#include "core/base/json.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct TeacherFolder {
  QString id;
  QString ownerId;
  std::optional<QString> parentFolderId;  // none at the top level ("" is read as none)
  QString title;
  std::optional<QString> description;
  std::optional<QString> thumbnailUrl;
  std::optional<QString> tags;  // joined by ","
  QString scope = QStringLiteral("local");
  QString visibility = QStringLiteral("private");  // "public", "subscribers" or "private"
  bool isPublished = false;
  bool isLocked = false;  // the signed-in learner may not open the collection's content
  std::optional<QString> teacherUsername;
  std::optional<QString> teacherName;
  std::optional<QString> teacherAvatarUrl;
  bool teacherIsVerified = false;
  QString createdAt;
  std::optional<QString> updatedAt;
  std::optional<qint64> videoCount;
  std::optional<qint64> folderCount;
  std::optional<QList<Json>> videos;      // objects, read with Video::fromJson
  std::optional<QList<Json>> subfolders;  // objects, read with TeacherFolder::fromJson

  // Throws FormatError for a value of the wrong kind or a missing "title" or
  // "created_at".
  static TeacherFolder fromJson(const Json& object);
  // All twenty-one keys in field order; fields without a value are null.
  Json toJson() const;
  QStringList tagList() const;
};

// One page of the collection search.
struct CollectionSearchResult {
  QList<TeacherFolder> items;
  qint64 total = 0;

  static CollectionSearchResult fromJson(const Json& object);
};
