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

QCoro::Task<void> LibraryWorkspace::createFolderInWorkspace(TeacherFolder /*folder*/) { co_return; }

QCoro::Task<std::optional<QString>> LibraryWorkspace::resolveFolderDirectory(QString /*folderId*/) {
  co_return std::nullopt;
}

QCoro::Task<void> LibraryWorkspace::removeFolderDirectory(QString /*directory*/) { co_return; }
