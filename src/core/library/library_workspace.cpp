/*
 * Holds the process-wide workspace object and the base class's answers, which touch nothing on
 * disk. Callers reach the object through instance(), and an implementation that overrides the
 * virtual steps takes its place through setInstance(). The empty answers carry meaning: none says
 * that nothing was resolved, copied or moved, and false that nothing was put back or deleted, so
 * callers need no separate test for a workspace.
 */
#include "core/library/library_workspace.h"

#include "core/base/process_wide.h"
#include "core/library/teacher_folder.h"

namespace {
ProcessWide<LibraryWorkspace> workspaceInstance{
    []() -> std::unique_ptr<LibraryWorkspace> { return std::make_unique<LibraryWorkspace>(); }};
}  // namespace

LibraryWorkspace& LibraryWorkspace::instance() { return workspaceInstance.get(); }

void LibraryWorkspace::setInstance(std::unique_ptr<LibraryWorkspace> workspace) {
  workspaceInstance.install(std::move(workspace));
}

QCoro::Task<std::optional<QString>> LibraryWorkspace::resolveWorkspacePath(QString /*storageRef*/) {
  co_return std::nullopt;
}

// Without a workspace to search, the stored reference is all there is.
QCoro::Task<std::optional<QString>> LibraryWorkspace::locateVideoFile(QString /*videoId*/,
                                                                      std::optional<QString> /*folderId*/,
                                                                      QString storageRef) {
  // This goes through the virtual call, so a subclass that overrides only resolveWorkspacePath()
  // changes the answer here too; the video and folder ids play no part.
  auto resolve = resolveWorkspacePath(std::move(storageRef));
  co_return co_await resolve;
}

QCoro::Task<void> LibraryWorkspace::createFolderInWorkspace(TeacherFolder /*folder*/) { co_return; }

QCoro::Task<std::optional<WorkspaceFolderRemoval>> LibraryWorkspace::resolveFolderDirectory(
    QString /*folderId*/) {
  co_return std::nullopt;
}

QCoro::Task<void> LibraryWorkspace::removeFolderDirectory(WorkspaceFolderRemoval /*removal*/) { co_return; }

QCoro::Task<std::optional<QString>> LibraryWorkspace::copyVideoToWorkspace(
    std::optional<QString> /*folderId*/, QString /*sourceFile*/, QString /*videoId*/, QString /*title*/) {
  co_return std::nullopt;
}

QCoro::Task<std::optional<WorkspaceVideoMove>> LibraryWorkspace::moveVideoInWorkspace(
    std::optional<QString> /*targetFolderId*/, std::optional<QString> /*previousFolderId*/,
    QString /*videoId*/, QString /*title*/) {
  co_return std::nullopt;
}

QCoro::Task<bool> LibraryWorkspace::moveVideoBack(WorkspaceVideoMove /*move*/) { co_return false; }

QCoro::Task<bool> LibraryWorkspace::deleteVideoFromWorkspace(std::optional<QString> /*folderId*/,
                                                             QString /*videoId*/) {
  co_return false;
}
