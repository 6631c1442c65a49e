/*
 * Forwards each library workspace step to a WorkspaceService built for that one call. The account
 * is asked for before the step first suspends, so a change of account during the await does not
 * redirect it. Two pairs of steps are linked by their values: resolveFolderDirectory yields what
 * removeFolderDirectory takes, and moveVideoInWorkspace yields what moveVideoBack takes. The
 * second step of a pair asks for the account again.
 */
#include "core/workspace/workspace_library_bridge.h"

#include "core/library/teacher_folder.h"
#include "core/workspace/workspace_service.h"

WorkspaceService WorkspaceLibraryBridge::accountWorkspace() const {
  // An empty std::function throws when called, so it is tested first and counts as no account,
  // with the empty id.
  return WorkspaceService(m_signedInAccount ? m_signedInAccount() : QString());
}

QCoro::Task<std::optional<QString>> WorkspaceLibraryBridge::resolveWorkspacePath(QString storageRef) {
  // The service and the task are locals of the coroutine, and the arguments are taken by value:
  // all of them live in its frame until the await ends.
  const WorkspaceService workspace = accountWorkspace();
  auto resolve = workspace.resolveWorkspacePath(storageRef);
  co_return co_await resolve;
}

QCoro::Task<std::optional<QString>> WorkspaceLibraryBridge::locateVideoFile(QString videoId,
                                                                            std::optional<QString> folderId,
                                                                            QString storageRef) {
  const WorkspaceService workspace = accountWorkspace();
  auto locate = workspace.locateVideoFile(videoId, folderId, storageRef);
  co_return co_await locate;
}

QCoro::Task<void> WorkspaceLibraryBridge::createFolderInWorkspace(TeacherFolder folder) {
  const WorkspaceService workspace = accountWorkspace();
  // Only the id goes on to the service; a failure reaches the caller as the exception that
  // co_await rethrows.
  auto create = workspace.createFolderInWorkspace(folder.id);
  co_await create;
}

QCoro::Task<std::optional<WorkspaceFolderRemoval>> WorkspaceLibraryBridge::resolveFolderDirectory(
    QString folderId) {
  const WorkspaceService workspace = accountWorkspace();
  auto resolve = workspace.resolveFolderDirectoryForRemoval(folderId);
  co_return co_await resolve;
}

QCoro::Task<void> WorkspaceLibraryBridge::removeFolderDirectory(WorkspaceFolderRemoval removal) {
  const WorkspaceService workspace = accountWorkspace();
  auto remove = workspace.removeFolderDirectory(removal);
  co_await remove;
}

QCoro::Task<std::optional<QString>> WorkspaceLibraryBridge::copyVideoToWorkspace(
    std::optional<QString> folderId, QString sourceFile, QString videoId, QString title) {
  const WorkspaceService workspace = accountWorkspace();
  auto copy = workspace.copyVideoToWorkspace(folderId, sourceFile, videoId, title);
  co_return co_await copy;
}

QCoro::Task<std::optional<WorkspaceVideoMove>> WorkspaceLibraryBridge::moveVideoInWorkspace(
    std::optional<QString> targetFolderId, std::optional<QString> previousFolderId, QString videoId,
    QString title) {
  const WorkspaceService workspace = accountWorkspace();
  // Target before previous: both have the same type, so swapped arguments would still compile.
  auto move = workspace.moveVideoInWorkspace(targetFolderId, previousFolderId, videoId, title);
  co_return co_await move;
}

// The move names the folder it was made in; the account signed in now may
// be none, or another.
QCoro::Task<bool> WorkspaceLibraryBridge::moveVideoBack(WorkspaceVideoMove move) {
  const WorkspaceService workspace = accountWorkspace();
  auto back = workspace.moveVideoBack(move);
  co_return co_await back;
}

QCoro::Task<bool> WorkspaceLibraryBridge::deleteVideoFromWorkspace(std::optional<QString> folderId,
                                                                   QString videoId) {
  const WorkspaceService workspace = accountWorkspace();
  auto remove = workspace.deleteVideoFromWorkspace(folderId, videoId);
  co_return co_await remove;
}
