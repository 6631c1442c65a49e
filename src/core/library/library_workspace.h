#pragma once

// What the library records and the folder service ask of the workspace
// folder on disk. The workspace feature installs the real implementation at
// start-up; until then (and in tests that install nothing) every step does
// nothing: no file is resolved and no directory is made or removed. Keeping
// the workspace behind this seam means the records and services never
// include the workspace code that is built on them.

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

struct TeacherFolder;

class LibraryWorkspace {
 public:
  virtual ~LibraryWorkspace() = default;

  static LibraryWorkspace& instance();
  // Replaces the process-wide instance; nullptr restores the one that does nothing.
  static void setInstance(std::unique_ptr<LibraryWorkspace> workspace);

  // A local video's storage reference as a path to open, or none.
  virtual QCoro::Task<std::optional<QString>> resolveWorkspacePath(QString storageRef);
  // Makes the directory of a new library folder.
  virtual QCoro::Task<void> createFolderInWorkspace(TeacherFolder folder);
  // The directory of a library folder that is about to be deleted, read
  // while the folder still exists on the service; none without a workspace.
  virtual QCoro::Task<std::optional<QString>> resolveFolderDirectory(QString folderId);
  // Removes what the application keeps in that directory.
  virtual QCoro::Task<void> removeFolderDirectory(QString directory);
};
