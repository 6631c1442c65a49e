/*
 * Carries out the removing half of a sync plan, testing each path first by its cleaned text and
 * then with its links resolved. The two public steps clean the root once and hand the items one by
 * one to a helper, which adds to a shared outcome: a higher count on success, or usually a log
 * line saying why the item stays. An exception ends only its own item. Files have to be deleted
 * before directories are removed, since a directory is judged by what it holds on disk at that
 * moment.
 */
#include "core/workspace/workspace_sync_steps.h"

#include "core/base/json.h"
#include "core/platform/fs_path.h"
#include "core/platform/recycle_bin.h"
#include "core/workspace/workspace_naming.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>

namespace workspace_sync_steps {
namespace {

namespace fs = std::filesystem;

const QString kStepsLog = QStringLiteral("WorkspaceService: ");

std::string stepText(const QString& value) { return json::toStd(value); }

// The separate error field stays unset because it belongs to LogLevel::error; warnings here carry
// their error text inside `data`.
void note(StepOutcome& out, LogLevel level, const QString& message, Json data) {
  out.log << PendingLogLine{level, kStepsLog + message, std::move(data), std::nullopt};
}

// Separators are converted first, because the cleaning and the prefix test in below() work with
// forward slashes. Folding the dots matters too: `/ws/../x` starts with `/ws/` but cleans to `/x`.
QString cleanNative(const QString& path) { return QDir::cleanPath(QDir::fromNativeSeparators(path)); }

bool below(const QString& cleanRoot, const QString& cleanPath, bool rootCounts) {
  // canonicalFilePath() gives an empty string for a path that does not exist, so a path that
  // cannot be resolved counts as outside.
  if (cleanRoot.isEmpty() || cleanPath.isEmpty()) return false;
  if (cleanPath == cleanRoot) return rootCounts;
  // The closing slash keeps siblings apart: with the root `/data/ws`, `/data/ws/a` passes and
  // `/data/ws2/a` does not. A root such as `/` already ends in one, and a second would match
  // nothing.
  const QString prefix = cleanRoot.endsWith(QLatin1Char('/')) ? cleanRoot : cleanRoot + QLatin1Char('/');
  return cleanPath.startsWith(prefix);
}

// The same test on the paths with their links resolved, so that a link
// inside the workspace cannot lead a removal outside it. `path` must exist.
bool resolvedBelow(const QString& root, const QString& path, bool rootCounts) {
  return below(QFileInfo(root).canonicalFilePath(), QFileInfo(path).canonicalFilePath(), rootCounts);
}

void passOver(StepOutcome& out, const QString& path) {
  note(out, LogLevel::warning, QStringLiteral("Sync item outside the workspace folder - passed over"),
       Json{{"path", stepText(path)}});
}

bool isApplicationVideoName(const QString& name) {
  return workspace_naming::extractVideoIdFromVideoFile(name).has_value();
}

// Needs `currentPath` to be set, which deleteFiles checks beforehand.
void deleteOneFile(const QString& root, const WorkspaceSyncItem& item, RecycleBin* bin, StepOutcome& out) {
  const QString path = cleanNative(*item.currentPath);
  if (!QDir::isAbsolutePath(path) || !below(root, path, false)) return passOver(out, *item.currentPath);
  const QFileInfo info(path);
  // exists() follows links and reports a dangling one as missing, hence the second test: such a
  // link goes on to the warning below. A file that is really gone needs no work and is neither
  // logged nor counted.
  if (!info.exists() && !info.isSymLink()) return;
  if (!isApplicationVideoName(info.fileName()) || info.isSymLink() || !info.isFile()) {
    note(out, LogLevel::warning,
         QStringLiteral("Sync item is not a video file of the application - passed over"),
         Json{{"file_path", stepText(*item.currentPath)}});
    return;
  }
  // The parent directory is resolved, since the file itself is known by now not to be a link. The
  // root counts here because a video may lie directly in it.
  if (!resolvedBelow(root, info.absolutePath(), true)) return passOver(out, *item.currentPath);
  if (!bin->moveToTrash(path)) {
    note(out, LogLevel::warning, QStringLiteral("Failed to delete video during sync"),
         Json{{"video_id", stepText(item.videoId)},
              {"error", "The file could not be moved to the recycle bin: it stays"}});
    return;
  }
  ++out.count;
}

struct Entries {
  std::optional<QString> error;
  QString first;  // in name order
  bool firstIsDirectory = false;
  bool hasFiles = false;
  bool hasDirectories = false;
  bool empty = true;
};

// When `error` is set the other fields are incomplete: a directory that could not be opened still
// has `empty` true. Callers must therefore look at `error` first.
Entries examine(const QString& directory) {
  Entries out;
  std::error_code error;
  fs::directory_iterator it(toFsPath(directory), error);
  const fs::directory_iterator end;
  while (!error && it != end) {
    std::error_code statusError;
    // The entry's own status is read without following links, so a link to a directory counts as a
    // file, as does an entry whose status cannot be read. Either way the directory is not empty.
    const bool isDirectory = fs::is_directory(it->symlink_status(statusError)) && !statusError;
    const QString name = fromFsPath(it->path().filename());
    // The iteration order is unspecified; keeping the smallest name makes the logged entry the
    // same on each run.
    if (out.empty || name < out.first) {
      out.first = name;
      out.firstIsDirectory = isDirectory;
    }
    out.empty = false;
    (isDirectory ? out.hasDirectories : out.hasFiles) = true;
    it.increment(error);
  }
  if (error) out.error = QString::fromLocal8Bit(error.message());
  return out;
}

// Logs two lines: the first entry as the reason, then a summary of what kinds were found. With a
// subfolder `a` and a file `b`, the debug line names `a` and the warning has both flags true.
void keepDirectory(const QString& directory, const Entries& entries, StepOutcome& out) {
  const std::string path = stepText(QDir::toNativeSeparators(directory));
  const std::string first = stepText(QDir::toNativeSeparators(directory + QLatin1Char('/') + entries.first));
  if (entries.firstIsDirectory) {
    note(out, LogLevel::debug, QStringLiteral("Folder contains subfolder that will be kept - keeping folder"),
         Json{{"folder_path", path}, {"subfolder", first}});
  } else if (workspace_naming::isVideoFileName(entries.first)) {
    note(out, LogLevel::debug, QStringLiteral("Folder contains valid video file - keeping folder"),
         Json{{"folder_path", path}, {"video_file", first}});
  } else {
    note(out, LogLevel::debug,
         QStringLiteral("Folder contains a file that is not planned for deletion - keeping folder"),
         Json{{"folder_path", path}, {"file", first}});
  }
  note(out, LogLevel::warning,
       QStringLiteral("Folder marked for deletion but contains valid files/subfolders - skipping deletion"),
       Json{{"folder_path", path},
            {"has_valid_files", entries.hasFiles},
            {"has_valid_subfolders", entries.hasDirectories}});
}

void removeOneDirectory(const QString& root, const WorkspaceSyncFolderItem& item, StepOutcome& out) {
  const QString directory = cleanNative(item.path);
  const std::string path = stepText(item.path);
  // The root does not count as below itself, so a plan that names it cannot remove the workspace
  // folder.
  if (!QDir::isAbsolutePath(directory) || !below(root, directory, false)) return passOver(out, item.path);
  const QFileInfo info(directory);
  if (!info.exists() && !info.isSymLink()) {
    note(out, LogLevel::debug, QStringLiteral("Folder already deleted"), Json{{"folder_path", path}});
    return;
  }
  if (info.isSymLink() || !resolvedBelow(root, directory, false)) return passOver(out, item.path);
  const Entries entries = examine(directory);
  if (entries.error) {
    note(out, LogLevel::warning, QStringLiteral("Error checking folder contents"),
         Json{{"folder_path", path}, {"error", stepText(*entries.error)}});
    return;
  }
  // Reached only after the error check, as an unreadable directory would look empty here.
  if (!entries.empty) return keepDirectory(directory, entries, out);
  // Removes an empty directory only: anything that appeared since the
  // examination makes it fail rather than go with the directory.
  if (!QDir().rmdir(directory)) {
    note(out, LogLevel::warning, QStringLiteral("Failed to delete folder"),
         Json{{"folder_path", path}, {"error", "The directory could not be removed"}});
    return;
  }
  note(out, LogLevel::info, QStringLiteral("Successfully deleted folder during sync"),
       Json{{"folder_path", path},
            {"was_empty", true},
            {"had_valid_files", false},
            {"had_valid_subfolders", false}});
  ++out.count;
}

}  // namespace

// Compares text only and does not touch the disk, so it also works for a directory that has yet to
// be created.
bool liesInWorkspace(const QString& root, const QString& path, bool rootCounts) {
  const QString clean = cleanNative(path);
  return QDir::isAbsolutePath(clean) && below(cleanNative(root), clean, rootCounts);
}

StepOutcome deleteFiles(const QString& root, const QList<WorkspaceSyncItem>& items, RecycleBin* bin) {
  StepOutcome out;
  const QString cleanRoot = cleanNative(root);
  for (const WorkspaceSyncItem& item : items) {
    // Guards the dereference of `currentPath` in deleteOneFile.
    if (!item.currentPath) continue;
    try {
      deleteOneFile(cleanRoot, item, bin, out);
    } catch (const std::exception& e) {
      note(out, LogLevel::warning, QStringLiteral("Failed to delete video during sync"),
           Json{{"video_id", stepText(item.videoId)}, {"error", e.what()}});
    }
  }
  return out;
}

StepOutcome removeDirectories(const QString& root, const QList<WorkspaceSyncFolderItem>& items) {
  StepOutcome out;
  const QString cleanRoot = cleanNative(root);
  QList<WorkspaceSyncFolderItem> ordered = items;
  // Depth is the number of slashes in the cleaned path, so a trailing slash does not add a level.
  const auto depth = [](const WorkspaceSyncFolderItem& item) {
    return cleanNative(item.path).count(QLatin1Char('/'));
  };
  // Children go before their parents: `/ws/a/b` has depth 3 and `/ws/a` has 2, so `b` is removed
  // first and `a` is then empty and goes too. The other way round, `a` would be kept for holding
  // `b`. Items of equal depth stay in plan order.
  std::stable_sort(ordered.begin(), ordered.end(),
                   [&depth](const auto& a, const auto& b) { return depth(a) > depth(b); });
  for (const WorkspaceSyncFolderItem& item : ordered) {
    try {
      removeOneDirectory(cleanRoot, item, out);
    } catch (const std::exception& e) {
      note(out, LogLevel::warning, QStringLiteral("Failed to process folder during sync"),
           Json{{"folder_path", stepText(item.path)}, {"error", e.what()}});
    }
  }
  return out;
}

}  // namespace workspace_sync_steps
