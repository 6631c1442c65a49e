// WorkspaceService's synchronisation with the library: reading the service's
// sync data, scanning the workspace, the plan and carrying it out. The
// service reads stay on the UI loop; the scan with the comparison, and every
// change to the disk, run on worker threads and are awaited.
#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/base/worker_thread.h"
#include "core/library/video.h"
#include "core/library/video_service.h"
#include "core/net/api_client.h"
#include "core/platform/recycle_bin.h"
#include "core/workspace/workspace_partial_copies.h"
#include "core/workspace/workspace_scan.h"
#include "core/workspace/workspace_service.h"
#include "core/workspace/workspace_sync_planner.h"
#include "core/workspace/workspace_sync_steps.h"

#include <QDir>
#include <QFileInfo>

#include <exception>
#include <utility>

namespace workspace_sync_service {
namespace {

const QString kSyncLog = QStringLiteral("WorkspaceService: ");

std::string syncText(const QString& value) { return json::toStd(value); }

// Takes the exception as a pointer, so that a `catch (...)` handler can pass on whatever was
// thrown without knowing its type.
void warnItem(const QString& message, const QString& videoId, const std::exception_ptr& error) {
  AppLogger::warning(kSyncLog + message,
                     Json{{"video_id", syncText(videoId)}, {"error", syncText(exceptionText(error))}});
}

// Copy and move items name directories, the root included.
bool itemInWorkspace(const QString& root, const WorkspaceSyncItem& item) {
  // Either path may be absent and then counts as acceptable, so an item without paths gets
  // through. The root itself is allowed because a video without a folder belongs directly in it.
  for (const auto& path : {item.currentPath, item.expectedPath}) {
    if (path && !workspace_sync_steps::liesInWorkspace(root, *path, true)) {
      AppLogger::warning(kSyncLog + QStringLiteral("Sync item outside the workspace folder - passed over"),
                         Json{{"path", syncText(*path)}});
      return false;
    }
  }
  return true;
}

WorkspaceTree scanOnly(const QString& root) { return workspace_scan::scanWorkspaceTree(root); }

// The temporary files of copies cut short go before the comparison: a
// directory holding one would otherwise be kept, and its folder's removal
// would keep it too.
WorkspaceSyncAnalysis scanAndCompare(const QString& root, const WorkspaceSyncData& data) {
  WorkspaceTree tree = workspace_scan::scanWorkspaceTree(root);
  const QStringList removed = workspace_partial_copies::removeLeftovers(tree.partialCopies);
  // Only the paths that were really removed are struck from the listing. A leftover that could not
  // be deleted stays among its directory's files, and the comparison still sees it.
  for (ScannedDirectory& directory : tree.directories) {
    for (const QString& path : removed) directory.files.removeOne(path);
  }
  WorkspaceSyncAnalysis analysis = workspace_sync_planner::analyze(root, data, tree);
  QList<PendingLogLine> lines;
  for (const QString& path : removed) {
    lines << PendingLogLine{LogLevel::info, kSyncLog + QStringLiteral("Partial copy of an interrupted copy removed"),
                            Json{{"file_path", syncText(QDir::toNativeSeparators(path))}}, std::nullopt};
  }
  // The removals happened before the comparison, so their lines go in front of its own. They are
  // returned rather than written, since this runs on a worker thread and the log is written by the
  // awaiting caller.
  analysis.log = lines + analysis.log;
  return analysis;
}

// Each `co_return` of executeSync goes through here, so the caller finds all four keys even when a
// step did nothing or was not reached.
QMap<QString, int> counts(int copied, int deleted, int moved, int foldersDeleted) {
  return {{QStringLiteral("copied"), copied},
          {QStringLiteral("deleted"), deleted},
          {QStringLiteral("moved"), moved},
          {QStringLiteral("folders_deleted"), foldersDeleted}};
}

}  // namespace
}  // namespace workspace_sync_service

using namespace workspace_sync_service;

QHash<QString, QStringList> WorkspaceService::_buildFolderPathMap(const QList<WorkspaceSyncFolder>& folders) {
  return workspace_sync_planner::buildFolderPathMap(folders);
}

QString WorkspaceService::_getExpectedPathFromMap(const QString& root, const std::optional<QString>& folderId,
                                                  const QHash<QString, QStringList>& chains) {
  return workspace_sync_planner::expectedPathFromMap(root, folderId, chains);
}

QString WorkspaceService::_normalizePathForComparison(const QString& path) {
  return workspace_sync_planner::normalizePathForComparison(path);
}

QCoro::Task<WorkspaceSyncData> WorkspaceService::getWorkspaceSyncData() const {
  std::exception_ptr error;
  try {
    auto request = ApiClient::instance().get(QStringLiteral("/videos/workspace/sync-data"));
    const ApiResponse response = co_await request;
    co_return WorkspaceSyncData::fromJson(response.data);
  } catch (...) {
    // Logged below and then thrown on, so that missing data is not mistaken for an empty library.
    // analyzeWorkspaceSync catches it and stores it in the plan's `failure`, at which executeSync
    // stops.
    error = std::current_exception();
  }
  AppLogger::error(kSyncLog + QStringLiteral("Failed to get workspace sync data"), exceptionText(error));
  std::rethrow_exception(error);
}

namespace {

// The walk both listings make; a failure is logged with `failureMessage`
// and lists nothing.
QCoro::Task<WorkspaceTree> scanLogged(const WorkspaceService* service, QString failureMessage) {
  WorkspaceTree tree;
  try {
    auto read = service->getWorkspaceFolderPath();
    const auto root = co_await read;
    // No configured folder is not a failure: the tree goes back empty and nothing is logged.
    if (!root) co_return tree;
    const QString path = *root;
    auto scan = runOnOwnThread<WorkspaceTree>([path] { return scanOnly(path); });
    tree = co_await scan;
  } catch (const std::exception& e) {
    tree.failure = exceptionText(e);
  }
  // One line serves both sources of a failure: one the scan recorded in its tree, and an exception
  // caught above, after which the tree is still the empty one from the start.
  if (tree.failure) AppLogger::error(kSyncLog + failureMessage, tree.failure);
  co_return tree;
}

}  // namespace

// Makes the whole walk and keeps only its directories. An empty list may mean no configured
// folder, an empty workspace or a failure; only the log tells them apart.
QCoro::Task<QList<ScannedDirectory>> WorkspaceService::getAllWorkspaceFolders() const {
  auto scan = scanLogged(this, QStringLiteral("Failed to get workspace folders"));
  co_return (co_await scan).directories;
}

// Walks the disk anew on each call, so this list and the one from getAllWorkspaceFolders may show
// the workspace at different moments.
QCoro::Task<QList<ScannedVideoFile>> WorkspaceService::getAllWorkspaceVideoFiles() const {
  auto scan = scanLogged(this, QStringLiteral("Failed to get workspace video files"));
  co_return (co_await scan).videoFiles;
}

QCoro::Task<WorkspaceSyncResult> WorkspaceService::analyzeWorkspaceSync() const {
  WorkspaceSyncResult plan;
  try {
    auto read = getWorkspaceFolderPath();
    const auto root = co_await read;
    // Gives back an empty plan with `failure` unset, which sets this case apart from an analysis
    // that broke off.
    if (!root) {
      AppLogger::debug(kSyncLog + QStringLiteral("No workspace folder configured"));
      co_return plan;
    }
    auto fetch = getWorkspaceSyncData();
    const WorkspaceSyncData data = co_await fetch;
    const QString path = *root;
    // Root and data are captured by value, so the worker thread has its own copies and shares no
    // state with this coroutine.
    auto work = runOnOwnThread<WorkspaceSyncAnalysis>([path, data] { return scanAndCompare(path, data); });
    const WorkspaceSyncAnalysis analysis = co_await work;
    writeLogLines(analysis.log);
    co_return analysis.plan;
  } catch (const std::exception& e) {
    AppLogger::error(kSyncLog + QStringLiteral("Failed to analyze workspace sync"), e);
    // Marks the plan as unusable. Without it the empty plan would look like a workspace already in
    // step with the library.
    plan.failure = exceptionText(e);
  }
  co_return plan;
}

// Items and root are taken by value, so that they live in the coroutine's own frame across the
// suspensions. The items are handled one after another, and a failure ends only its own item.
QCoro::Task<int> WorkspaceService::syncCopies(QList<WorkspaceSyncItem> items, QString root) const {
  const VideoService videos;
  int copied = 0;
  for (const WorkspaceSyncItem& item : items) {
    try {
      if (!itemInWorkspace(root, item)) continue;
      auto read = videos.getVideo(item.videoId);
      const Video video = co_await read;
      // The video is read afresh because the plan may be older than the library. One that is no
      // longer local, has lost its reference or whose file is gone is skipped without a log line
      // and not counted.
      if (!video.isLocal() || video.storageRef.isEmpty()) continue;
      auto resolve = video.getResolvedFilePath();
      const auto file = co_await resolve;
      if (!file || !QFileInfo(*file).isFile()) continue;
      auto copy = copyVideoInto(root, item.folderId, *file, item.videoId, item.title);
      const auto reference = co_await copy;
      if (!reference) continue;
      // The copy is already on disk here, so a failure to store its reference gets its own warning
      // and does not undo the count. Of three items, one with a missing source and one whose
      // reference was not stored, `copied` ends at 2.
      try {
        auto store = videos.updateVideoStorageRef(item.videoId, *reference);
        co_await store;
      } catch (...) {
        warnItem(QStringLiteral("Failed to update storage_ref after copy"), item.videoId,
                 std::current_exception());
      }
      ++copied;
    } catch (...) {
      warnItem(QStringLiteral("Failed to copy video during sync"), item.videoId, std::current_exception());
    }
  }
  co_return copied;
}

// A move counts only once its new place is stored. When the service does
// not hold it, the file goes back: the reference the service keeps must
// still lead to it, or the video would not open until the next sync.
QCoro::Task<int> WorkspaceService::syncMoves(QList<WorkspaceSyncItem> items, QString root) const {
  const VideoService videos;
  int moved = 0;
  for (const WorkspaceSyncItem& item : items) {
    try {
      if (!itemInWorkspace(root, item)) continue;
      auto move = moveVideoWithin(root, item.folderId, std::nullopt, item.videoId, item.title);
      const auto done = co_await move;
      // Without a result there is no new place to store and nothing to take back, so the item is
      // left uncounted.
      if (!done) continue;
      auto store = videos.storeMovedPlace(*done);
      // Of four items, one that was not moved and one whose new place was not stored, `moved` ends
      // at 2.
      if (!co_await store) {
        auto back = moveVideoBackWithin(root, *done);
        co_await back;
        continue;
      }
      ++moved;
    } catch (...) {
      warnItem(QStringLiteral("Failed to move video during sync"), item.videoId, std::current_exception());
    }
  }
  co_return moved;
}

// The order of the steps matters. Copies come first, while a source that is also listed for
// deletion can still be read. Files go before folders, because a folder is removed only if it is
// empty at that moment. Moves come last, so a folder that still holds files waiting to be moved is
// kept in this run.
QCoro::Task<QMap<QString, int>> WorkspaceService::executeSync(WorkspaceSyncResult plan) const {
  // Declared outside the `try`, so that a failure halfway still reports the steps that finished.
  // If two copies succeed and the deletion step then throws, the result is copied 2 and 0 for the
  // rest.
  int copied = 0;
  int deleted = 0;
  int moved = 0;
  int foldersDeleted = 0;
  try {
    // The lists of a failed analysis do not describe the workspace, so the plan is refused before
    // the disk is touched.
    if (plan.failure) {
      AppLogger::warning(kSyncLog + QStringLiteral("Sync plan of a failed analysis - nothing done"),
                         Json{{"failure", syncText(*plan.failure)}});
      co_return counts(0, 0, 0, 0);
    }
    auto read = getWorkspaceFolderPath();
    const auto root = co_await read;
    if (!root) {
      AppLogger::debug(kSyncLog + QStringLiteral("No workspace folder configured"));
      co_return counts(0, 0, 0, 0);
    }
    const QString path = *root;

    auto copy = syncCopies(plan.videosToCopy, path);
    copied = co_await copy;

    // The instance is obtained on this thread; only the pointer goes into the worker.
    RecycleBin* bin = &RecycleBin::instance();
    const QList<WorkspaceSyncItem> files = plan.videosToDelete;
    auto removeFiles = runOnOwnThread<workspace_sync_steps::StepOutcome>(
        [path, files, bin] { return workspace_sync_steps::deleteFiles(path, files, bin); });
    const auto filesOutcome = co_await removeFiles;
    // Written right after the step, back from the worker, so the lines are in the log even if a
    // later step throws.
    writeLogLines(filesOutcome.log);
    deleted = filesOutcome.count;

    const QList<WorkspaceSyncFolderItem> folders = plan.foldersToDelete;
    auto removeFolders = runOnOwnThread<workspace_sync_steps::StepOutcome>(
        [path, folders] { return workspace_sync_steps::removeDirectories(path, folders); });
    const auto foldersOutcome = co_await removeFolders;
    writeLogLines(foldersOutcome.log);
    foldersDeleted = foldersOutcome.count;

    auto move = syncMoves(plan.videosToMove, path);
    moved = co_await move;
  } catch (const std::exception& e) {
    AppLogger::error(kSyncLog + QStringLiteral("Failed to execute sync"), e);
  }
  co_return counts(copied, deleted, moved, foldersDeleted);
}
