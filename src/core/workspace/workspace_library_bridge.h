#pragma once

// The workspace service behind the library's workspace seam. Start-up
// installs it with LibraryWorkspace::setInstance; each step creates its own
// WorkspaceService over a new TeacherFolderService, as every caller does.

#include "core/library/library_workspace.h"

class WorkspaceLibraryBridge final : public LibraryWorkspace {
 public:
  QCoro::Task<std::optional<QString>> resolveWorkspacePath(QString storageRef) override;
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
};
