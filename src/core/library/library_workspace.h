#pragma once

// What the library records and the folder service ask of the workspace
// folder on disk. The workspace feature installs the real implementation at
// start-up; until then (and in tests that install nothing) every step does
// nothing: no file is resolved and no directory is made or removed. Keeping
// the workspace behind this seam means the records and services never
// include the workspace code that is built on them.

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

struct TeacherFolder;

// What removing a library folder's directory needs, read while the service
// still knows the folder: its directory, those of its subfolders at any
// depth, and the ids of the videos of all of them (a same-named sibling
// folder shares directories, and its files must stay), and the ids of the
// folder and its subfolders.
struct WorkspaceFolderRemoval {
  QString directory;
  QStringList subdirectories;
  QStringList videoIds;
  QStringList folderIds;
};

// A video's file moved in the workspace: where it lay, where it lies now,
// the storage reference of its new place and the workspace folder it was
// moved in. The move is only half done until that reference is stored;
// should the service not hold it, the file goes back, in that same folder
// (the account may have been signed out by the very request that failed).
struct WorkspaceVideoMove {
  QString videoId;
  QString from;
  QString to;
  QString reference;
  QString root;
};

class LibraryWorkspace {
 public:
  virtual ~LibraryWorkspace() = default;

  static LibraryWorkspace& instance();
  // Replaces the process-wide instance; nullptr restores the one that does nothing.
  static void setInstance(std::unique_ptr<LibraryWorkspace> workspace);

  // A local video's storage reference as a path to open, or none.
  virtual QCoro::Task<std::optional<QString>> resolveWorkspacePath(QString storageRef);
  // The file of a local video: where its storage reference leads, or, when
  // nothing lies there, the file that carries its id in the workspace (a
  // move cut short leaves the file and the stored place apart), whose place
  // is then stored. None when the reference cannot be resolved.
  virtual QCoro::Task<std::optional<QString>> locateVideoFile(QString videoId, std::optional<QString> folderId,
                                                              QString storageRef);
  // Makes the directory of a new library folder.
  virtual QCoro::Task<void> createFolderInWorkspace(TeacherFolder folder);
  // The directory of a library folder that is about to be deleted, read
  // while the folder still exists on the service; none without a workspace.
  virtual QCoro::Task<std::optional<WorkspaceFolderRemoval>> resolveFolderDirectory(QString folderId);
  // Removes what the application keeps in that directory.
  virtual QCoro::Task<void> removeFolderDirectory(WorkspaceFolderRemoval removal);

  // The video service's steps: a registered file copied in, a video's file
  // moved with its video, and removed with it. The copy gives the new
  // storage reference, the move where the file went; none when nothing was
  // copied or moved.
  virtual QCoro::Task<std::optional<QString>> copyVideoToWorkspace(std::optional<QString> folderId,
                                                                   QString sourceFile, QString videoId,
                                                                   QString title);
  virtual QCoro::Task<std::optional<WorkspaceVideoMove>> moveVideoInWorkspace(
      std::optional<QString> targetFolderId, std::optional<QString> previousFolderId, QString videoId,
      QString title);
  // Puts a moved file back where it lay; true when it lies there again.
  virtual QCoro::Task<bool> moveVideoBack(WorkspaceVideoMove move);
  virtual QCoro::Task<bool> deleteVideoFromWorkspace(std::optional<QString> folderId, QString videoId);
};
