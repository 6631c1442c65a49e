#pragma once

// The workspace folder: a directory on the user's disk, chosen in the
// settings, that mirrors the library. Each library folder has a directory
// named after its chain of titles, and each local video a file whose name
// carries the video's id. The location is a preference read afresh on every
// call; folder chains are read from the service on every call.
//
// Nothing here fails its caller except updateWorkspaceFolderPath: every
// other operation logs a failure and gives its empty result. Nothing the
// application did not make is removed, and what it removes goes to the
// platform's recycle bin. Copies, moves, tree searches and removals run on
// a worker thread and are awaited.

#include "core/library/library_workspace.h"
#include "core/library/teacher_folder_service.h"
#include "core/workspace/workspace_scan.h"
#include "core/workspace/workspace_sync.h"
#include "core/workspace/workspace_sync_data.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class WorkspaceService final {
 public:
  // Works in the workspace folder of `accountId` (see workspace_location.h):
  // for an account that did not choose the folder, and for no account (an
  // empty id), no workspace is set.
  explicit WorkspaceService(QString accountId, TeacherFolderService folders = {})
      : m_accountId(std::move(accountId)), m_folders(folders) {}

  QCoro::Task<std::optional<QString>> getWorkspaceFolderPath() const;
  // Makes the folder the account's. Throws std::invalid_argument ("Folder
  // path does not exist", "Path is not a directory"); the stored location
  // is then unchanged.
  QCoro::Task<QString> updateWorkspaceFolderPath(QString path) const;
  // An absolute reference comes back unchanged; a relative one is joined to
  // the root, or gives none without a root or when it leads outside it.
  QCoro::Task<std::optional<QString>> resolveWorkspacePath(QString storageRef) const;
  // A local video's file: where its reference leads when a file lies there,
  // else the file carrying its id in the workspace, whose place is then
  // stored (best effort), else where the reference leads. A move cut short
  // (the application ended, the store's answer lost) leaves the file and
  // the stored place apart; this is where they meet again.
  QCoro::Task<std::optional<QString>> locateVideoFile(QString videoId, std::optional<QString> folderId,
                                                      QString storageRef) const;
  QCoro::Task<bool> createFolderInWorkspace(QString folderId) const;
  // The new storage reference (relative to the root), or none.
  QCoro::Task<std::optional<QString>> copyVideoToWorkspace(std::optional<QString> folderId,
                                                           QString sourceFile, QString videoId,
                                                           QString title) const;
  // Where the file went and its new storage reference, or none.
  QCoro::Task<std::optional<WorkspaceVideoMove>> moveVideoInWorkspace(std::optional<QString> targetFolderId,
                                                                      std::optional<QString> previousFolderId,
                                                                      QString videoId, QString title) const;
  // Undoes a move whose storage reference could not be stored, so that the
  // reference the service keeps still leads to the file. True when the file
  // lies where it lay before the move.
  QCoro::Task<bool> moveVideoBack(WorkspaceVideoMove move) const;
  QCoro::Task<bool> deleteVideoFromWorkspace(std::optional<QString> folderId, QString videoId) const;

  // Both steps of removing a folder's directory at once.
  QCoro::Task<bool> deleteFolderFromWorkspace(QString folderId) const;
  // Step one: the folder's directory, those of its subfolders and the ids of
  // their videos, read while the service still knows the folder, its
  // ancestors and its subtree. None without a workspace, for a folder that
  // is not a library folder, and when any of those reads fails (a shorter
  // chain would name another folder's directory).
  QCoro::Task<std::optional<WorkspaceFolderRemoval>> resolveFolderDirectoryForRemoval(QString folderId) const;
  // Step two, once the service has deleted the folder: in those directories
  // only, the video files of those videos go to the recycle bin and the
  // directories left empty are removed. Anything else stays, with the
  // directories holding it; a directory that resolves outside the workspace
  // is not looked into. True when the folder's directory was removed.
  QCoro::Task<bool> removeFolderDirectory(WorkspaceFolderRemoval removal) const;

  // The synchronisation with the library (workspace_sync_service.cpp).
  // GET "/videos/workspace/sync-data"; a failure is logged and raised.
  QCoro::Task<WorkspaceSyncData> getWorkspaceSyncData() const;
  // Every directory below the root, and every video file keyed by the id its
  // name carries (else its relative path); empty without a workspace or a
  // root directory, what was found until a failure otherwise.
  QCoro::Task<QList<ScannedDirectory>> getAllWorkspaceFolders() const;
  QCoro::Task<QList<ScannedVideoFile>> getAllWorkspaceVideoFiles() const;
  // The plan; never raises. A plan that could not be made carries its
  // failure and is not empty.
  QCoro::Task<WorkspaceSyncResult> analyzeWorkspaceSync() const;
  // Carries a plan out: copies, file deletions (to the recycle bin),
  // removals of empty directories deepest first, moves. Gives "copied",
  // "deleted", "moved" and "folders_deleted"; never raises. Items are
  // checked again, since a plan is the caller's value: nothing outside the
  // workspace, and no file outside the application's naming, is touched.
  QCoro::Task<QMap<QString, int>> executeSync(WorkspaceSyncResult plan) const;

  static QHash<QString, QStringList> _buildFolderPathMap(const QList<WorkspaceSyncFolder>& folders);
  static QString _getExpectedPathFromMap(const QString& root, const std::optional<QString>& folderId,
                                         const QHash<QString, QStringList>& chains);
  static QString _normalizePathForComparison(const QString& path);

  // Called on the worker thread once a copy has written its temporary file,
  // before that file takes the target's name (tests hold a copy there); an
  // empty function removes the hook.
  static void setCopyHookForTesting(std::function<void()> hook);

  // The naming rules live in workspace_naming.h and are tested there.
  static QString _sanitizeFolderName(const QString& name);
  static std::optional<QString> _extractVideoIdFromFilename(const QString& fileName);

 private:
  // The folder's directory; with `create`, the missing levels are made. A
  // parent that cannot be read ends the chain there.
  QCoro::Task<std::optional<QString>> _getFolderPathInWorkspace(QString folderId, QString root,
                                                                bool create) const;
  // The directory of a folder already read, walking up its parents; with
  // `wholeChain` a parent that cannot be read throws instead of ending the
  // chain.
  QCoro::Task<QString> chainDirectory(TeacherFolder folder, QString root, bool wholeChain) const;
  QCoro::Task<std::optional<WorkspaceFolderRemoval>> readFolderForRemoval(QString folderId,
                                                                          QString root) const;
  // The directories and videos of a folder and of every folder below it, one
  // read per subfolder; throws when a read fails.
  QCoro::Task<WorkspaceFolderRemoval> readSubtree(TeacherFolder folder, QString directory) const;
  // The video's file among the direct entries of `directory`.
  static std::optional<QString> _findVideoInWorkspaceById(const QString& directory, const QString& videoId);
  // The video's file anywhere below `root` (on a worker thread).
  static QCoro::Task<std::optional<QString>> _findVideoInWorkspaceRecursive(QString root, QString videoId);
  QCoro::Task<std::optional<QString>> findVideoFile(QString root, std::optional<QString> folderId,
                                                    QString videoId) const;
  QCoro::Task<QString> targetDirectory(QString root, std::optional<QString> folderId) const;
  // The copy and the move in a root the caller read: a sync runs wholly in
  // the folder its plan was made for, whatever is chosen meanwhile.
  QCoro::Task<std::optional<QString>> copyVideoInto(QString root, std::optional<QString> folderId,
                                                    QString sourceFile, QString videoId, QString title) const;
  QCoro::Task<std::optional<WorkspaceVideoMove>> moveVideoWithin(QString root,
                                                                 std::optional<QString> targetFolderId,
                                                                 std::optional<QString> previousFolderId,
                                                                 QString videoId, QString title) const;
  static QCoro::Task<bool> moveVideoBackWithin(QString root, WorkspaceVideoMove move);
  QCoro::Task<int> syncCopies(QList<WorkspaceSyncItem> items, QString root) const;
  QCoro::Task<int> syncMoves(QList<WorkspaceSyncItem> items, QString root) const;

  QString m_accountId;
  TeacherFolderService m_folders;
};
