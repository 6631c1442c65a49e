#pragma once

// Client of the service's folder resource: the user's library folders
// (scope "local") and teachers' collections (scope "creator"). It holds no
// state, so a copy can be taken into a coroutine and outlive its screen.
//
// Failures: an ApiException passes unchanged; anything else (a malformed
// answer included) is logged and raised as a NetworkException
// "Failed to <action>: <error>" with the error as its cause.
// discoverCollections lets every failure pass unchanged.

#include "core/library/teacher_folder.h"
#include "core/net/create_once.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>

// The fields of a new folder; the library screens create "private" folders
// of scope "local", the collection dialog passes its own.
struct NewFolder {
  QString title;
  std::optional<QString> description;
  QString visibility = QStringLiteral("private");
  std::optional<QString> parentFolderId;
  std::optional<QString> thumbnailPath;  // an image file to send as Base64
  QString scope = QStringLiteral("local");
  std::optional<QString> tags;  // joined by ","
};

struct FolderUpdate {
  QString title;
  std::optional<QString> description;  // sent only when given
  QString visibility;
  std::optional<QString> thumbnailPath;
  std::optional<QString> tags;  // sent whenever given; "" clears them
};

class TeacherFolderService final {
 public:
  QCoro::Task<QList<TeacherFolder>> getMyFolders(QString scope = QStringLiteral("local")) const;
  // The folder with its "videos" and "subfolders".
  QCoro::Task<TeacherFolder> getFolder(QString folderId) const;
  QCoro::Task<QList<TeacherFolder>> getTeacherFolders(QString teacherId) const;
  QCoro::Task<CollectionSearchResult> discoverCollections(std::optional<QString> query = std::nullopt) const;
  // A folder of scope "local" also gets its workspace directory. A failed
  // request is looked up among the folders of that scope: a folder of the
  // same title and parent that is not among `held` is the one it made.
  QCoro::Task<TeacherFolder> createFolder(NewFolder folder, HeldIds held) const;
  QCoro::Task<TeacherFolder> updateFolder(QString folderId, FolderUpdate update) const;
  // No parent, or an empty one, moves the folder to the top level.
  QCoro::Task<TeacherFolder> moveFolder(QString folderId, std::optional<QString> parentFolderId) const;
  // Also removes the folder's workspace directory once the service has
  // deleted it; a workspace failure is only a warning.
  QCoro::Task<void> deleteFolder(QString folderId) const;
  QCoro::Task<void> publishFolder(QString folderId) const;
  QCoro::Task<void> unpublishFolder(QString folderId) const;
};
