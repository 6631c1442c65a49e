#pragma once

// One walk of the workspace folder for the synchronisation: every directory
// with what it directly holds, and every video file keyed by the id its name
// carries (else by its path relative to the root). Blocking: run it on a
// worker thread.
//
// Entries are taken in name order, a directory's entries before the next
// sibling's (depth first), so that "the one listed last" is the same on
// every run. Symbolic links are neither followed nor taken for files: they
// count as something the directory holds that the synchronisation did not
// make.

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

struct ScannedDirectory {
  QString absolutePath;  // cleaned, "/" separators
  QString relativePath;  // native separators
  QStringList files;     // direct regular files, absolute paths as absolutePath
  QStringList subdirectories;
  int otherEntries = 0;  // links, devices, entries that vanished while listed
  // Set when the directory's entries could not be listed: what it holds is
  // unknown.
  std::optional<QString> error;
};

struct ScannedVideoFile {
  QString key;  // the carried id, or the relative path
  std::optional<QString> carriedId;
  QString absolutePath;  // cleaned, "/" separators
  QString relativePath;  // native separators
  QString directory;     // the absolute path of the directory holding it
  QString fileName;
};

struct WorkspaceTree {
  QString root;                         // cleaned
  QList<ScannedDirectory> directories;  // the root excluded
  QList<ScannedVideoFile> videoFiles;   // one per key
  // Files named as a copy's temporary file (also in their directory's
  // files), in the order found.
  QStringList partialCopies;
  // The walk did not complete (the root could not be listed, or it stopped);
  // the lists hold what was found until then.
  std::optional<QString> failure;
  bool rootExists = true;
};

namespace workspace_scan {

WorkspaceTree scanWorkspaceTree(const QString& root);

// Called on the worker before each directory is listed; an exception thrown
// there makes that directory unreadable (tests stand in for a directory
// without permission, which the test user's rights do not allow).
void setListingHookForTesting(std::function<void(const QString& directory)> hook);

}  // namespace workspace_scan
