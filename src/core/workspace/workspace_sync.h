#pragma once

// A synchronisation plan of the workspace folder: what the analysis found to
// copy in, delete, move and remove, for the settings screen to show and to
// hand back to WorkspaceService::executeSync unchanged.

#include <QList>
#include <QString>

#include <optional>

enum class SyncAction { copy, move, delete_ };

// "SyncAction.copy", "SyncAction.move", "SyncAction.delete".
QString syncActionText(SyncAction action);

// One planned video action. Copy: the video's id, title ("Untitled" when it
// has none), folder id and folder title, and the directory it belongs in as
// expectedPath. Move: the same, and the directory its file lies in as
// currentPath. Delete: the file's scan key (the id its name carries), the
// file name without its extension, and the file itself as currentPath.
struct WorkspaceSyncItem {
  QString videoId;
  QString title;
  std::optional<QString> folderId;
  std::optional<QString> folderTitle;  // as the service has it, not made safe for file names
  SyncAction action = SyncAction::copy;
  std::optional<QString> currentPath;   // absolute
  std::optional<QString> expectedPath;  // absolute
};

// One directory to remove: its absolute path and its last component.
struct WorkspaceSyncFolderItem {
  QString path;
  QString name;
};

struct WorkspaceSyncResult {
  QList<WorkspaceSyncItem> videosToCopy;
  QList<WorkspaceSyncItem> videosToDelete;
  QList<WorkspaceSyncItem> videosToMove;
  QList<WorkspaceSyncFolderItem> foldersToDelete;
  // Set when the analysis could not finish (the sync data could not be read,
  // the workspace could not be scanned): such a plan is not "in sync", and
  // executeSync does nothing with it. The lists hold what was found so far.
  std::optional<QString> failure;

  // True only for a finished analysis that found nothing to do.
  bool isEmpty() const {
    return !failure && videosToCopy.isEmpty() && videosToDelete.isEmpty() && videosToMove.isEmpty() &&
           foldersToDelete.isEmpty();
  }
};
