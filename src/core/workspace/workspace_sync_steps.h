#pragma once

// The disk steps of carrying a synchronisation plan out: video files to the
// recycle bin, empty directories removed. Blocking, so they run on a worker
// thread; their log lines are handed back for the UI thread. Every item is
// checked again here: a plan is the caller's value.

#include "core/workspace/workspace_sync.h"
#include "core/workspace/workspace_sync_planner.h"

#include <QList>
#include <QString>

class RecycleBin;

namespace workspace_sync_steps {

struct StepOutcome {
  int count = 0;
  QList<PendingLogLine> log;
};

// Whether `path`, once cleaned, lies below `root` (or is the root itself
// when `rootCounts`). Relative paths never do.
bool liesInWorkspace(const QString& root, const QString& path, bool rootCounts);

// Sends each item's file to the bin when it still exists, lies in the
// workspace and carries an id in the application's naming.
StepOutcome deleteFiles(const QString& root, const QList<WorkspaceSyncItem>& items, RecycleBin* bin);

// Removes each directory that is empty by then, deepest first, without ever
// removing what it holds.
StepOutcome removeDirectories(const QString& root, const QList<WorkspaceSyncFolderItem>& items);

}  // namespace workspace_sync_steps
