#pragma once

// What the service answers for the workspace synchronisation: the user's
// library videos and library folders. Read strictly: a list element that is
// not an object, or a value of the wrong kind, fails the whole read, so a
// plan is never made from half of the library.

#include "core/base/json_fwd.h"

#include <QList>
#include <QString>

#include <optional>

struct WorkspaceSyncVideo {
  QString id;
  std::optional<QString> title;
  std::optional<QString> folderId;  // none at the top level of the library
  QString storageRef;

  // Throws FormatError.
  static WorkspaceSyncVideo fromJson(const Json& object);
};

struct WorkspaceSyncFolder {
  QString id;
  QString title;
  std::optional<QString> parentFolderId;  // none for a top-level folder

  // Throws FormatError.
  static WorkspaceSyncFolder fromJson(const Json& object);
};

struct WorkspaceSyncData {
  QList<WorkspaceSyncVideo> videos;
  QList<WorkspaceSyncFolder> folders;

  // Throws FormatError.
  static WorkspaceSyncData fromJson(const Json& object);
};
