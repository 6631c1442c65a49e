#pragma once

// The workspace service behind the library's workspace seam. Start-up
// installs it with LibraryWorkspace::setInstance; each step creates its own
// WorkspaceService over a new TeacherFolderService, as every caller does,
// for the account signed in when the step starts.

#include "core/library/library_workspace.h"
#include "core/workspace/workspace_service.h"

#include <QString>

#include <functional>
#include <utility>

class WorkspaceLibraryBridge final : public LibraryWorkspace {
 public:
  // `signedInAccount` gives the id of the account signed in, or "" for none.
  explicit WorkspaceLibraryBridge(std::function<QString()> signedInAccount)
      : m_signedInAccount(std::move(signedInAccount)) {}

  QCoro::Task<std::optional<QString>> resolveWorkspacePath(QString storageRef) override;
  QCoro::Task<std::optional<QString>> locateVideoFile(QString videoId, std::optional<QString> folderId,
                                                      QString storageRef) override;
  QCoro::Task<void> createFolderInWorkspace(TeacherFolder folder) override;
  QCoro::Task<std::optional<WorkspaceFolderRemoval>> resolveFolderDirectory(QString folderId) override;
  QCoro::Task<void> removeFolderDirectory(WorkspaceFolderRemoval removal) override;
  QCoro::Task<std::optional<QString>> copyVideoToWorkspace(std::optional<QString> folderId,
                                                           QString sourceFile, QString videoId,
                                                           QString title) override;
  QCoro::Task<std::optional<WorkspaceVideoMove>> moveVideoInWorkspace(std::optional<QString> targetFolderId,
                                                                      std::optional<QString> previousFolderId,
                                                                      QString videoId,
                                                                      QString title) override;
  QCoro::Task<bool> moveVideoBack(WorkspaceVideoMove move) override;
  QCoro::Task<bool> deleteVideoFromWorkspace(std::optional<QString> folderId, QString videoId) override;

 private:
  // The workspace of the account signed in now.
  WorkspaceService accountWorkspace() const;

  std::function<QString()> m_signedInAccount;
};
