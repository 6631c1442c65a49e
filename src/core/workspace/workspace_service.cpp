#include "core/workspace/workspace_service.h"

#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/base/worker_thread.h"
#include "core/library/teacher_folder.h"
#include "core/platform/fs_path.h"
#include "core/platform/key_value_store.h"
#include "core/platform/recycle_bin.h"
#include "core/workspace/workspace_naming.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace {

const QString kPathKey = QStringLiteral("workspace_folder_path");
const QString kLog = QStringLiteral("WorkspaceService: ");

void logFailure(const QString& message, const std::exception_ptr& error) {
  AppLogger::error(kLog + message, exceptionText(error));
}

void logNoWorkspace() { AppLogger::debug(kLog + QStringLiteral("No workspace folder configured")); }

QString cleanAbsolute(const QString& path) { return QDir::cleanPath(QDir(path).absolutePath()); }

// Whether `path`, once cleaned, lies strictly below `root`.
bool isInside(const QString& root, const QString& path) {
  const QString cleanRoot = cleanAbsolute(root);
  const QString cleanPath = cleanAbsolute(path);
  const QString prefix = cleanRoot.endsWith(QLatin1Char('/')) ? cleanRoot : cleanRoot + QLatin1Char('/');
  return cleanPath.startsWith(prefix);
}

void requireInside(const QString& root, const QString& path) {
  if (!isInside(root, path)) {
    throw std::runtime_error("Path leads outside the workspace folder: " + path.toStdString());
  }
}

QString relativeReference(const QString& root, const QString& path) {
  return QDir::toNativeSeparators(QDir(cleanAbsolute(root)).relativeFilePath(cleanAbsolute(path)));
}

std::string text(const QString& value) { return json::toStd(value); }

Json optionalText(const std::optional<QString>& value) { return value ? Json(text(*value)) : Json(nullptr); }

bool hasFolder(const std::optional<QString>& folderId) { return folderId && !folderId->isEmpty(); }

std::function<void()>& copyHook() {
  static std::function<void()> hook;
  return hook;
}

// Copies under a temporary name in the target directory and renames it over
// the target, so a failed copy leaves an earlier file as it was. Runs on a
// worker thread; throws on failure.
bool copyReplacing(const QString& source, const QString& target) {
  namespace fs = std::filesystem;
  if (copyHook()) copyHook()();
  const fs::path targetPath = toFsPath(target);
  const QString tempName = QStringLiteral(".%1.copying-%2")
                               .arg(QFileInfo(target).fileName())
                               .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
  const fs::path tempPath = targetPath.parent_path() / toFsPath(tempName);
  std::error_code error;
  fs::copy_file(toFsPath(source), tempPath, fs::copy_options::overwrite_existing, error);
  if (!error) fs::rename(tempPath, targetPath, error);
  if (error) {
    std::error_code ignored;
    fs::remove(tempPath, ignored);
    throw fs::filesystem_error("copy failed", toFsPath(source), targetPath, error);
  }
  return true;
}

// A rename, or a copy and removal of the source across volumes.
bool moveReplacing(const QString& source, const QString& target) {
  namespace fs = std::filesystem;
  std::error_code error;
  fs::rename(toFsPath(source), toFsPath(target), error);
  if (!error) return true;
  if (error != std::errc::cross_device_link) {
    throw fs::filesystem_error("move failed", toFsPath(source), toFsPath(target), error);
  }
  copyReplacing(source, target);
  fs::remove(toFsPath(source));
  return true;
}

std::optional<QString> findRecursively(const QString& root, const QString& videoId) {
  if (!QFileInfo(root).isDir()) return std::nullopt;
  QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const auto id = workspace_naming::extractVideoIdFromFilename(it.fileName());
    if (id && workspace_naming::fileBelongsToVideo(*id, videoId)) return path;
  }
  return std::nullopt;
}

struct RemovalOutcome {
  bool removed = false;
  QStringList keptFiles;    // files that are not the application's
  QStringList binFailures;  // the application's files the bin did not take
};

// Sends the application's video files below `directory` to the bin, then
// removes the directories left empty, deepest first. Never removes a file
// outright and never a directory that still holds something.
RemovalOutcome removeApplicationFiles(const QString& directory, const QStringList& ownVideoIds,
                                      RecycleBin* bin) {
  const QString top = cleanAbsolute(directory);
  RemovalOutcome outcome;
  QStringList directories{directory};
  QDirIterator it(directory, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QFileInfo info = it.fileInfo();
    if (info.isDir() && !info.isSymLink()) {
      directories << path;
      continue;
    }
    const auto id = workspace_naming::extractVideoIdFromFilename(info.fileName());
    bool ours =
        info.isFile() && !info.isSymLink() && id && workspace_naming::isVideoFileName(info.fileName());
    // A same-named sibling folder shares the directory itself: there only
    // the folder's own videos go.
    if (ours && cleanAbsolute(info.absolutePath()) == top) {
      ours = std::any_of(ownVideoIds.begin(), ownVideoIds.end(), [&id](const QString& videoId) {
        return workspace_naming::fileBelongsToVideo(*id, videoId);
      });
    }
    if (!ours) {
      outcome.keptFiles << path;
    } else if (!bin->moveToTrash(path)) {
      outcome.binFailures << path;
    }
  }
  std::sort(directories.begin(), directories.end(),
            [](const QString& a, const QString& b) { return a.size() > b.size(); });
  for (const QString& dir : directories) QDir().rmdir(dir);
  outcome.removed = !QFileInfo::exists(directory);
  return outcome;
}

}  // namespace

void WorkspaceService::setCopyHookForTesting(std::function<void()> hook) { copyHook() = std::move(hook); }

QString WorkspaceService::_sanitizeFolderName(const QString& name) {
  return workspace_naming::sanitizeFolderName(name);
}

std::optional<QString> WorkspaceService::_extractVideoIdFromFilename(const QString& fileName) {
  try {
    return workspace_naming::extractVideoIdFromFilename(fileName);
  } catch (...) {
    return std::nullopt;
  }
}

QCoro::Task<std::optional<QString>> WorkspaceService::getWorkspaceFolderPath() const {
  try {
    const auto value = KeyValueStore::instance().getString(kPathKey);
    if (!value || value->isEmpty()) co_return std::nullopt;
    co_return value;
  } catch (...) {
    logFailure(QStringLiteral("Failed to get workspace folder path"), std::current_exception());
  }
  co_return std::nullopt;
}

QCoro::Task<QString> WorkspaceService::updateWorkspaceFolderPath(QString path) const {
  try {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) throw std::invalid_argument("Folder path does not exist");
    if (!info.isDir()) throw std::invalid_argument("Path is not a directory");
    KeyValueStore::instance().setString(kPathKey, path);
    AppLogger::info(kLog + QStringLiteral("Workspace folder path updated locally"),
                    Json{{"path", text(path)}});
  } catch (...) {
    logFailure(QStringLiteral("Failed to update workspace folder path"), std::current_exception());
    throw;
  }
  co_return path;
}

QCoro::Task<std::optional<QString>> WorkspaceService::resolveWorkspacePath(QString storageRef) const {
  try {
    if (QDir::isAbsolutePath(storageRef)) co_return storageRef;
    auto read = getWorkspaceFolderPath();
    const auto root = co_await read;
    if (!root) co_return std::nullopt;
    const QString path = QDir::cleanPath(QDir(*root).filePath(QDir::fromNativeSeparators(storageRef)));
    requireInside(*root, path);
    co_return path;
  } catch (...) {
    logFailure(QStringLiteral("Failed to resolve workspace path"), std::current_exception());
  }
  co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> WorkspaceService::_getFolderPathInWorkspace(QString folderId,
                                                                                QString root,
                                                                                bool create) const {
  auto resolve = resolveFolder(folderId, root, create);
  auto resolved = co_await resolve;
  if (!resolved) co_return std::nullopt;
  co_return resolved->directory;
}

QCoro::Task<std::optional<WorkspaceService::ResolvedFolder>> WorkspaceService::resolveFolder(
    QString folderId, QString root, bool create) const {
  try {
    QStringList chain;
    QSet<QString> seen{folderId};
    auto first = m_folders.getFolder(folderId);
    const TeacherFolder requested = co_await first;
    TeacherFolder folder = requested;
    chain.prepend(_sanitizeFolderName(folder.title));
    // A cycle in the service's parent links stops the walk at the first
    // folder seen again.
    while (folder.parentFolderId && !folder.parentFolderId->isEmpty() &&
           !seen.contains(*folder.parentFolderId)) {
      const QString parentId = *folder.parentFolderId;
      seen.insert(parentId);
      try {
        auto read = m_folders.getFolder(parentId);
        folder = co_await read;
      } catch (...) {
        break;
      }
      chain.prepend(_sanitizeFolderName(folder.title));
    }
    const QString directory = QDir::cleanPath(QDir(root).filePath(chain.join(QLatin1Char('/'))));
    requireInside(root, directory);
    if (create && !QDir().mkpath(directory)) {
      throw std::runtime_error("Cannot create directory " + directory.toStdString());
    }
    co_return ResolvedFolder{directory, requested};
  } catch (...) {
    logFailure(QStringLiteral("Failed to get folder path in workspace"), std::current_exception());
  }
  co_return std::nullopt;
}

std::optional<QString> WorkspaceService::_findVideoInWorkspaceById(const QString& directory,
                                                                   const QString& videoId) {
  try {
    const QDir dir(directory);
    if (!dir.exists()) return std::nullopt;
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
      const auto id = _extractVideoIdFromFilename(entry.fileName());
      if (id && workspace_naming::fileBelongsToVideo(*id, videoId)) return entry.filePath();
    }
  } catch (...) {
    logFailure(QStringLiteral("Failed to find video in workspace"), std::current_exception());
  }
  return std::nullopt;
}

QCoro::Task<std::optional<QString>> WorkspaceService::_findVideoInWorkspaceRecursive(QString root,
                                                                                     QString videoId) {
  try {
    auto search = runOnOwnThread<std::optional<QString>>(std::bind(findRecursively, root, videoId));
    co_return co_await search;
  } catch (...) {
    logFailure(QStringLiteral("Failed to find video recursively"), std::current_exception());
  }
  co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> WorkspaceService::findVideoFile(QString root,
                                                                    std::optional<QString> folderId,
                                                                    QString videoId) const {
  QString directory = root;
  if (hasFolder(folderId)) {
    auto resolve = _getFolderPathInWorkspace(*folderId, root, false);
    if (auto folderDir = co_await resolve) directory = *folderDir;
  }
  auto found = _findVideoInWorkspaceById(directory, videoId);
  if (!found || !QFileInfo::exists(*found)) {
    auto search = _findVideoInWorkspaceRecursive(root, videoId);
    found = co_await search;
  }
  if (found && !isInside(root, *found)) found.reset();
  co_return found;
}

QCoro::Task<QString> WorkspaceService::targetDirectory(QString root, std::optional<QString> folderId) const {
  if (hasFolder(folderId)) {
    auto resolve = _getFolderPathInWorkspace(*folderId, root, true);
    if (auto directory = co_await resolve) co_return *directory;
  }
  co_return root;
}

QCoro::Task<std::optional<QString>> WorkspaceService::copyVideoToWorkspace(std::optional<QString> folderId,
                                                                           QString sourceFile,
                                                                           QString videoId,
                                                                           QString title) const {
  try {
    auto read = getWorkspaceFolderPath();
    const auto root = co_await read;
    if (!root) {
      logNoWorkspace();
      co_return std::nullopt;
    }
    auto resolve = targetDirectory(*root, folderId);
    const QString directory = co_await resolve;
    const QString name =
        workspace_naming::videoFileName(videoId, title, workspace_naming::extensionOf(sourceFile));
    const QString destination = QDir(directory).filePath(name);
    requireInside(*root, destination);
    auto copy = runOnOwnThread<bool>(std::bind(copyReplacing, sourceFile, destination));
    co_await copy;
    const QString reference = relativeReference(*root, destination);
    AppLogger::info(kLog + QStringLiteral("Video copied to workspace"),
                    Json{{"video_id", text(videoId)},
                         {"source", text(sourceFile)},
                         {"destination", text(destination)},
                         {"relative_path", text(reference)}});
    co_return reference;
  } catch (...) {
    logFailure(QStringLiteral("Failed to copy video to workspace"), std::current_exception());
  }
  co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> WorkspaceService::moveVideoInWorkspace(
    std::optional<QString> targetFolderId, std::optional<QString> previousFolderId, QString videoId,
    QString title) const {
  try {
    auto read = getWorkspaceFolderPath();
    const auto root = co_await read;
    if (!root) {
      logNoWorkspace();
      co_return std::nullopt;
    }
    auto find = findVideoFile(*root, previousFolderId, videoId);
    const auto found = co_await find;
    if (!found || !QFileInfo::exists(*found)) {
      AppLogger::debug(kLog + QStringLiteral("Video file not found in workspace"),
                       Json{{"video_id", text(videoId)},
                            {"video_title", text(title)},
                            {"old_folder_id", optionalText(previousFolderId)}});
      co_return std::nullopt;
    }
    auto resolve = targetDirectory(*root, targetFolderId);
    const QString directory = co_await resolve;
    const QString target = QDir(directory).filePath(
        workspace_naming::videoFileName(videoId, title, workspace_naming::extensionOf(*found)));
    requireInside(*root, target);
    if (*found != target) {
      auto move = runOnOwnThread<bool>(std::bind(moveReplacing, *found, target));
      co_await move;
    }
    const QString reference = relativeReference(*root, target);
    AppLogger::info(kLog + QStringLiteral("Video moved in workspace"),
                    Json{{"video_id", text(videoId)},
                         {"video_title", text(title)},
                         {"old_location", text(*found)},
                         {"new_location", text(target)},
                         {"relative_path", text(reference)}});
    co_return reference;
  } catch (...) {
    logFailure(QStringLiteral("Failed to move video in workspace"), std::current_exception());
  }
  co_return std::nullopt;
}

QCoro::Task<bool> WorkspaceService::deleteVideoFromWorkspace(std::optional<QString> folderId,
                                                             QString videoId) const {
  try {
    auto read = getWorkspaceFolderPath();
    const auto root = co_await read;
    if (!root) {
      logNoWorkspace();
      co_return false;
    }
    auto find = findVideoFile(*root, folderId, videoId);
    const auto found = co_await find;
    if (found && QFileInfo::exists(*found)) {
      RecycleBin* bin = &RecycleBin::instance();
      const QString path = *found;
      auto trash = runOnOwnThread<bool>([bin, path] { return bin->moveToTrash(path); });
      if (!co_await trash) {
        AppLogger::warning(
            kLog + QStringLiteral("Video file could not be moved to the recycle bin; it stays"),
            Json{{"video_id", text(videoId)}, {"file_path", text(path)}});
        co_return false;
      }
      AppLogger::info(kLog + QStringLiteral("Video deleted from workspace"),
                      Json{{"video_id", text(videoId)}, {"file_path", text(path)}});
      co_return true;
    }
    AppLogger::debug(kLog + QStringLiteral("Video file not found in workspace"),
                     Json{{"video_id", text(videoId)}, {"folder_id", optionalText(folderId)}});
  } catch (...) {
    logFailure(QStringLiteral("Failed to delete video from workspace"), std::current_exception());
  }
  co_return false;
}

QCoro::Task<bool> WorkspaceService::createFolderInWorkspace(QString folderId) const {
  try {
    auto read = getWorkspaceFolderPath();
    const auto root = co_await read;
    if (!root) co_return false;
    auto resolve = _getFolderPathInWorkspace(folderId, *root, true);
    const auto directory = co_await resolve;
    co_return directory.has_value();
  } catch (...) {
    logFailure(QStringLiteral("Failed to create folder in workspace"), std::current_exception());
  }
  co_return false;
}

QCoro::Task<std::optional<WorkspaceFolderRemoval>> WorkspaceService::resolveFolderDirectoryForRemoval(
    QString folderId) const {
  try {
    auto read = getWorkspaceFolderPath();
    const auto root = co_await read;
    if (!root) {
      logNoWorkspace();
      co_return std::nullopt;
    }
    auto resolve = resolveFolder(folderId, *root, false);
    const auto resolved = co_await resolve;
    if (!resolved) {
      AppLogger::debug(kLog + QStringLiteral("Folder path not found in workspace"),
                       Json{{"folder_id", text(folderId)}});
      co_return std::nullopt;
    }
    WorkspaceFolderRemoval removal{resolved->directory, {}};
    for (const Json& video : resolved->folder.videos.value_or(QList<Json>())) {
      if (video.is_object() && video.contains("id") && video["id"].is_string())
        removal.videoIds << QString::fromStdString(video["id"].get<std::string>());
    }
    co_return removal;
  } catch (...) {
    logFailure(QStringLiteral("Failed to delete folder from workspace"), std::current_exception());
  }
  co_return std::nullopt;
}

QCoro::Task<bool> WorkspaceService::removeFolderDirectory(WorkspaceFolderRemoval removal) const {
  const QString directory = removal.directory;
  try {
    auto read = getWorkspaceFolderPath();
    const auto root = co_await read;
    // The directory must still lie inside the current workspace: a location
    // changed between the two steps removes nothing.
    if (!root || !isInside(*root, directory)) {
      throw std::runtime_error("Directory is not inside the workspace folder: " + directory.toStdString());
    }
    if (!QFileInfo(directory).isDir()) {
      AppLogger::debug(kLog + QStringLiteral("Folder does not exist in workspace"),
                       Json{{"folder_path", text(directory)}});
      co_return false;
    }
    RecycleBin* bin = &RecycleBin::instance();
    auto remove =
        runOnOwnThread<RemovalOutcome>(std::bind(removeApplicationFiles, directory, removal.videoIds, bin));
    const RemovalOutcome outcome = co_await remove;
    for (const QString& kept : outcome.keptFiles) {
      AppLogger::warning(kLog + QStringLiteral("File not made by the application kept in workspace"),
                         Json{{"file_path", text(kept)}});
    }
    for (const QString& kept : outcome.binFailures) {
      AppLogger::warning(kLog + QStringLiteral("Video file could not be moved to the recycle bin; it stays"),
                         Json{{"file_path", text(kept)}});
    }
    if (outcome.removed) {
      AppLogger::info(kLog + QStringLiteral("Folder deleted from workspace"),
                      Json{{"folder_path", text(directory)}});
    }
    co_return outcome.removed;
  } catch (...) {
    logFailure(QStringLiteral("Failed to delete folder from workspace"), std::current_exception());
  }
  co_return false;
}

QCoro::Task<bool> WorkspaceService::deleteFolderFromWorkspace(QString folderId) const {
  auto resolve = resolveFolderDirectoryForRemoval(folderId);
  const auto directory = co_await resolve;
  if (!directory) co_return false;
  auto remove = removeFolderDirectory(*directory);
  const bool removed = co_await remove;
  co_return removed;
}
