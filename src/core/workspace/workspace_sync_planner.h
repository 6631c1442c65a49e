#pragma once

// The comparison of the service's library with one walk of the workspace
// folder: the steps of the analysis after the data is read and the disk
// scanned. Pure and blocking, so it runs on a worker thread; the log lines
// it decides on are handed back and written by the caller on the UI thread.

#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/workspace/workspace_scan.h"
#include "core/workspace/workspace_sync.h"
#include "core/workspace/workspace_sync_data.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

struct PendingLogLine {
  LogLevel level = LogLevel::debug;
  QString message;
  Json data;
  std::optional<QString> error;  // for LogLevel::error
};

void writeLogLines(const QList<PendingLogLine>& lines);

struct WorkspaceSyncAnalysis {
  WorkspaceSyncResult plan;
  QList<PendingLogLine> log;
};

namespace workspace_sync_planner {

// For each folder id, the titles made safe for file names from the
// top-level folder down to that folder. The walk up the parent links ends at
// a parent that is absent, empty or unknown, and at a folder already in the
// chain.
QHash<QString, QStringList> buildFolderPathMap(const QList<WorkspaceSyncFolder>& folders);

// The directory a video of `folderId` belongs in: the root without a folder
// or without a chain, else the root joined with the chain.
QString expectedPathFromMap(const QString& root, const std::optional<QString>& folderId,
                            const QHash<QString, QStringList>& chains);

// The form in which directories are compared: cleaned, made absolute against
// the process's current directory, cleaned again, in lower case.
QString normalizePathForComparison(const QString& path);

// A storage reference as the file it names: an absolute reference as it is
// (cleaned), a relative one joined to the root; none when empty or leading
// outside the root.
std::optional<QString> resolveReference(const QString& root, const QString& storageRef);

WorkspaceSyncAnalysis analyze(const QString& root, const WorkspaceSyncData& data, const WorkspaceTree& tree);

}  // namespace workspace_sync_planner
