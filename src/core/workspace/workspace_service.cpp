/*
 * Keeps the video files of a library in step with its folders on disk: it copies, finds, moves,
 * bins and removes them under one workspace root. The public coroutines mostly read the root of
 * the account, derive a directory from the sanitized titles of a folder and its parents, check
 * that the result lies inside the root, and hand the slow file work to a thread of its own.
 * Removing a folder takes two steps, first reading what belongs to it, then clearing its
 * directories. Failures are mostly logged and returned as an empty value or false; only the choice
 * of the workspace folder throws them on.
 */
#include "core/workspace/workspace_service.h"

#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/base/strict_json.h"
#include "core/base/worker_thread.h"
#include "core/library/teacher_folder.h"
#include "core/library/video_service.h"
#include "core/platform/fs_path.h"
#include "core/platform/recycle_bin.h"
#include "core/workspace/workspace_location.h"
#include "core/workspace/workspace_naming.h"
#include "core/workspace/workspace_partial_copies.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace {

const QString kLog = QStringLiteral("WorkspaceService: ");

void logFailure(const QString& message, const std::exception_ptr& error) {
  AppLogger::error(kLog + message, exceptionText(error));
}

void logNoWorkspace() { AppLogger::debug(kLog + QStringLiteral("No workspace folder configured")); }

// Works on the text of the path only: ".." is folded and a relative path is completed from the
// current directory, but links are not resolved and the path need not exist.
QString cleanAbsolute(const QString& path) { return QDir::cleanPath(QDir(path).absolutePath()); }

// Whether `path`, once cleaned, lies strictly below `root`.
bool isInside(const QString& root, const QString& path) {
  // The separator at the end of the prefix keeps siblings apart: with root "/ws" the prefix is
  // "/ws/", so "/ws/a" passes while "/ws2/a" does not. The root itself fails too, which is why
  // nothing here can act on the whole workspace as if it were a folder in it.
  const QString cleanRoot = cleanAbsolute(root);
  const QString cleanPath = cleanAbsolute(path);
  const QString prefix = cleanRoot.endsWith(QLatin1Char('/')) ? cleanRoot : cleanRoot + QLatin1Char('/');
  return cleanPath.startsWith(prefix);
}

// Can be asked about a target that does not exist yet, since the test behind it never touches the
// disk.
void requireInside(const QString& root, const QString& path) {
  if (!isInside(root, path)) {
    throw std::runtime_error("Path leads outside the workspace folder: " + path.toStdString());
  }
}

// The same test with links resolved, for a path that exists: a directory
// of the workspace that is a link to the user's own folder elsewhere is not
// inside it.
bool resolvesInside(const QString& root, const QString& path) {
  // The canonical path of something that does not exist is empty, so a missing root or file counts
  // as not inside.
  const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
  const QString canonicalPath = QFileInfo(path).canonicalFilePath();
  return !canonicalRoot.isEmpty() && !canonicalPath.isEmpty() && isInside(canonicalRoot, canonicalPath);
}

// An unplugged drive leaves the stored location without a directory; making
// it again would put the library's files on another disk.
void requireRootDirectory(const QString& root) {
  if (!QFileInfo(root).isDir()) {
    throw std::runtime_error("The workspace folder does not exist: " + root.toStdString());
  }
}

// The form in which a file's place is stored: root "/ws" and file "/ws/A/b.mp4" give "A/b.mp4",
// with the platform's own separators. resolveWorkspacePath turns it back into a path.
QString relativeReference(const QString& root, const QString& path) {
  return QDir::toNativeSeparators(QDir(cleanAbsolute(root)).relativeFilePath(cleanAbsolute(path)));
}

std::string text(const QString& value) { return json::toStd(value); }

Json optionalText(const std::optional<QString>& value) { return value ? Json(text(*value)) : Json(nullptr); }

// An empty id means the same as none: the video belongs directly in the root.
bool hasFolder(const std::optional<QString>& folderId) { return folderId && !folderId->isEmpty(); }

// Empty unless a test sets it. copyReplacing calls it on its worker thread once the temporary file
// is complete and before the rename.
std::function<void()>& copyHook() {
  static std::function<void()> hook;
  return hook;
}

// Copies under a temporary name in the target directory and renames it over
// the target, so a failed copy leaves an earlier file as it was. The
// temporary name is short whatever the target's: a target name that fits
// must not fail because of it. The temporary files of copies cut short in
// that directory go first. Runs on a worker thread; throws on failure;
// gives the leftovers removed.
QStringList copyReplacing(const QString& source, const QString& target) {
  namespace fs = std::filesystem;
  const fs::path targetPath = toFsPath(target);
  const QString directory = QFileInfo(target).absolutePath();
  // Must be constructed before the leftovers are removed and live until the function ends: while
  // it exists, its name is known as being written, so neither this clean-up nor one of a copy
  // running at the same time takes the file away.
  const workspace_partial_copies::Writing temp(directory);
  const QStringList leftovers = workspace_partial_copies::removeLeftoversIn(directory);
  const fs::path tempPath = toFsPath(temp.path());
  std::error_code error;
  // The copy, the hook and the rename share one error code, and each runs only if nothing failed
  // before it.
  fs::copy_file(toFsPath(source), tempPath, fs::copy_options::overwrite_existing, error);
  if (!error && copyHook()) copyHook()();
  // Both names lie in one directory, so the rename stays on one volume and replaces an earlier
  // target in a single step. A reader finds either the old file or the full new one, not half of
  // it.
  if (!error) fs::rename(tempPath, targetPath, error);
  if (error) {
    // A code of its own, so that the outcome of the clean-up does not overwrite the error reported
    // below.
    std::error_code ignored;
    fs::remove(tempPath, ignored);
    throw fs::filesystem_error("copy failed", toFsPath(source), targetPath, error);
  }
  return leftovers;
}

// The paths come from copyReplacing, which only returns what it removed and leaves the logging to
// its caller.
void logLeftoversRemoved(const QStringList& paths) {
  for (const QString& path : paths) {
    AppLogger::info(kLog + QStringLiteral("Partial copy of an interrupted copy removed"),
                    Json{{"file_path", text(QDir::toNativeSeparators(path))}});
  }
}

// A rename, or a copy and removal of the source across volumes. A file
// already at the target stays: the move fails instead (unless it is the
// source itself, renamed in letter case only).
bool moveWithoutReplacing(const QString& source, const QString& target) {
  namespace fs = std::filesystem;
  std::error_code statusError;
  std::error_code sameError;
  // The link itself is examined, not what it points to, so even a dangling link makes the name
  // taken. On a file system that ignores letter case, "a.mp4" and "A.mp4" are the same file;
  // equivalent says so and lets the rename through. If the comparison fails, it gives false and
  // the name counts as taken.
  if (fs::exists(fs::symlink_status(toFsPath(target), statusError)) &&
      !fs::equivalent(toFsPath(source), toFsPath(target), sameError)) {
    throw std::runtime_error("The target name is taken: " + target.toStdString());
  }
  std::error_code error;
  fs::rename(toFsPath(source), toFsPath(target), error);
  if (!error) return true;
  // Only a target on another volume leads to the copy below. Any other error, such as a refused
  // access, ends the move with the source where it was.
  if (error != std::errc::cross_device_link) {
    throw fs::filesystem_error("move failed", toFsPath(source), toFsPath(target), error);
  }
  // The source goes only after the copy stands complete under its final name: copyReplacing throws
  // on failure, and the removal is then not reached. The leftovers it reports are not logged on
  // this path.
  copyReplacing(source, target);
  fs::remove(toFsPath(source));
  // The result is true whenever the function returns; a failure shows as an exception, not as
  // false.
  return true;
}

// Gives the first match in the order the iterator meets the files, which is not sorted, so with
// several files of one video the choice is open. Linked directories are not entered, but a linked
// file can be returned; findVideoFile tests the result for that.
std::optional<QString> findRecursively(const QString& root, const QString& videoId) {
  if (!QFileInfo(root).isDir()) return std::nullopt;
  QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const auto id = workspace_naming::extractVideoIdFromVideoFile(it.fileName());
    if (id && workspace_naming::fileBelongsToVideo(*id, videoId)) return path;
  }
  return std::nullopt;
}

// Filled on the worker by removeFolderFiles and read by removeFolderDirectory, which logs each
// list. A kept entry or a refused bin is not an exception: the work goes on with the next entry.
struct RemovalOutcome {
  bool removed = false;
  QStringList keptEntries;         // anything but a video file of the deleted folders
  QStringList binFailures;         // their files that the bin did not take
  QStringList outsideDirectories;  // directories that resolve outside the workspace
};

// With no video ids the answer is false for every file, so a folder without videos sends nothing
// to the bin.
bool belongsToAny(const QString& fileId, const QStringList& videoIds) {
  return std::any_of(videoIds.begin(), videoIds.end(), [&fileId](const QString& videoId) {
    return workspace_naming::fileBelongsToVideo(fileId, videoId);
  });
}

// Sends the video files of the deleted folder and its subfolders to the bin,
// looking only into the directories of those folders, then removes those
// directories that are left empty, deepest first. Same-named sibling
// folders share directories, so only the files of the deleted folders'
// videos go; any other entry stays, with the directories holding it. A
// directory that resolves outside the workspace (a link to the user's own
// folder) is not looked into. Never removes a file outright.
RemovalOutcome removeFolderFiles(const QString& root, const WorkspaceFolderRemoval& removal,
                                 RecycleBin* bin) {
  RemovalOutcome outcome;
  QStringList directories;
  for (const QString& directory : QStringList{removal.directory} + removal.subdirectories) {
    directories << cleanAbsolute(directory);
  }
  // Two subfolders with the same title under one parent give the same directory. Without this it
  // would be gone through twice and its kept entries reported twice.
  directories.removeDuplicates();
  const QSet<QString> folderDirectories(directories.begin(), directories.end());
  QStringList walked;
  for (const QString& directory : std::as_const(directories)) {
    // A folder of the library need not have a directory on disk; one without is passed over and
    // not reported.
    if (!QFileInfo(directory).isDir()) continue;
    if (!resolvesInside(root, directory)) {
      outcome.outsideDirectories << directory;
      continue;
    }
    walked << directory;
    // Hidden and system entries are asked for as well, so that whatever keeps a directory from
    // being removed shows up among the kept entries.
    const auto entries =
        QDir(directory).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
      const QString path = entry.filePath();
      // A directory of another folder in this removal is handled in its own turn and is no foreign
      // entry here. A link in its place does not match and is reported as kept.
      if (entry.isDir() && !entry.isSymLink() && folderDirectories.contains(cleanAbsolute(path))) continue;
      const auto id = workspace_naming::extractVideoIdFromVideoFile(entry.fileName());
      // All conditions must hold before a file goes: a regular file, not a link, whose name
      // carries an id that belongs to one of the removed videos. A file with no id in its name
      // therefore stays.
      const bool doomed = entry.isFile() && !entry.isSymLink() && id && belongsToAny(*id, removal.videoIds);
      if (!doomed) {
        outcome.keptEntries << path;
      } else if (!bin->moveToTrash(path)) {
        outcome.binFailures << path;
      }
    }
  }
  // A path is longer than that of any directory above it, so sorting by length puts children
  // first: "/ws/A/B" with 7 characters comes before "/ws/A" with 5. The order between unrelated
  // directories does not matter.
  std::sort(walked.begin(), walked.end(),
            [](const QString& a, const QString& b) { return a.size() > b.size(); });
  // rmdir refuses a directory that still holds something, which is what protects the kept entries.
  // Its result is not needed, as the next line looks at the disk itself.
  for (const QString& dir : std::as_const(walked)) QDir().rmdir(dir);
  // exists follows links and is false for a dangling one, so the link test is needed to tell that
  // something still stands at this path.
  outcome.removed = !QFileInfo::exists(removal.directory) && !QFileInfo(removal.directory).isSymLink();
  return outcome;
}

// A folder of a subtree whose subfolders are still to be read.
struct FolderToRead {
  TeacherFolder folder;
  // Already resolved when the folder is queued; the directories of its subfolders are built below
  // it.
  QString directory;
};

// The ids of the objects of a folder's nested "videos" or "subfolders".
QStringList idsOf(const std::optional<QList<Json>>& objects) {
  // An absent list counts as empty. Elements that are not objects, or that yield no id, are passed
  // over without an error.
  QStringList ids;
  for (const Json& object : objects.value_or(QList<Json>())) {
    if (const auto id = object.is_object() ? strict::textForm(object, "id") : std::nullopt) ids << *id;
  }
  return ids;
}

}  // namespace

void WorkspaceService::setCopyHookForTesting(std::function<void()> hook) { copyHook() = std::move(hook); }

QString WorkspaceService::_sanitizeFolderName(const QString& name) {
  return workspace_naming::sanitizeFolderName(name);
}

std::optional<QString> WorkspaceService::_extractVideoIdFromFilename(const QString& fileName) {
  // An exception from the naming rules counts as a name without an id and is not logged.
  try {
    return workspace_naming::extractVideoIdFromFilename(fileName);
  } catch (...) {
    return std::nullopt;
  }
}

// An empty result means either that no folder was chosen or that reading the choice failed.
// Callers treat both as having no workspace; only the second is logged as an error here.
QCoro::Task<std::optional<QString>> WorkspaceService::getWorkspaceFolderPath() const {
  try {
    co_return workspace_location::folderOf(m_accountId);
  } catch (...) {
    logFailure(QStringLiteral("Failed to get workspace folder path"), std::current_exception());
  }
  co_return std::nullopt;
}

// Checks the path before storing it and returns it unchanged. The caller has to expect exceptions:
// failures are logged and thrown on, both for a bad path and for a write that did not succeed.
QCoro::Task<QString> WorkspaceService::updateWorkspaceFolderPath(QString path) const {
  try {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) throw std::invalid_argument("Folder path does not exist");
    if (!info.isDir()) throw std::invalid_argument("Path is not a directory");
    // A refused write must fail the choice: the folder on screen and the
    // one every later sync reads would differ otherwise.
    workspace_location::choose(m_accountId, path);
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
    // An absolute reference needs no root and is returned as it stands, whether or not the file
    // exists.
    if (QDir::isAbsolutePath(storageRef)) co_return storageRef;
    auto read = getWorkspaceFolderPath();
    const auto root = co_await read;
    if (!root) co_return std::nullopt;
    // Cleaning comes before the test, so that ".." is already folded when it runs: with root
    // "/ws", "../x.mp4" becomes "/x.mp4", is refused, logged and given back as no path.
    const QString path = QDir::cleanPath(QDir(*root).filePath(QDir::fromNativeSeparators(storageRef)));
    requireInside(*root, path);
    co_return path;
  } catch (...) {
    logFailure(QStringLiteral("Failed to resolve workspace path"), std::current_exception());
  }
  co_return std::nullopt;
}

// Tries the stored place first and searches the workspace only if no file is there. A found file
// has its new place stored, so the next call succeeds without a search. When the search finds
// nothing, the stored path comes back although no file exists at it, so a result is no proof of a
// file.
QCoro::Task<std::optional<QString>> WorkspaceService::locateVideoFile(QString videoId,
                                                                      std::optional<QString> folderId,
                                                                      QString storageRef) const {
  auto resolve = resolveWorkspacePath(storageRef);
  const std::optional<QString> stored = co_await resolve;
  if (stored && QFileInfo::exists(*stored)) co_return stored;
  try {
    auto read = getWorkspaceFolderPath();
    const auto root = co_await read;
    if (!root || videoId.isEmpty()) co_return stored;
    auto find = findVideoFile(*root, folderId, videoId);
    const auto found = co_await find;
    if (!found) co_return stored;
    const QString reference = relativeReference(*root, *found);
    AppLogger::info(kLog + QStringLiteral("Video file found away from its stored place"),
                    Json{{"video_id", text(videoId)},
                         {"storage_ref", text(storageRef)},
                         {"relative_path", text(reference)}});
    // Has a handler of its own because the file has been found by now: if storing its place fails,
    // that is logged and the caller still gets the file.
    try {
      const VideoService videos;
      auto store = videos.updateVideoStorageRef(videoId, reference);
      co_await store;
    } catch (...) {
      logFailure(QStringLiteral("Failed to store the found place of a video file"), std::current_exception());
    }
    co_return found;
  } catch (...) {
    logFailure(QStringLiteral("Failed to look for a video file in the workspace"), std::current_exception());
  }
  co_return stored;
}

QCoro::Task<std::optional<QString>> WorkspaceService::_getFolderPathInWorkspace(QString folderId,
                                                                                QString root,
                                                                                bool create) const {
  try {
    auto first = m_folders.getFolder(folderId);
    const TeacherFolder folder = co_await first;
    // An unreadable parent is tolerated here and the directory is then built from a shorter chain.
    // The removal of folders asks for the whole chain instead.
    auto walk = chainDirectory(folder, root, false);
    const QString directory = co_await walk;
    // mkpath makes the missing parents too and succeeds if the directory is already there, so
    // repeated calls do no harm.
    if (create && !QDir().mkpath(directory)) {
      throw std::runtime_error("Cannot create directory " + directory.toStdString());
    }
    co_return directory;
  } catch (...) {
    logFailure(QStringLiteral("Failed to get folder path in workspace"), std::current_exception());
  }
  co_return std::nullopt;
}

// Climbs from the folder to its topmost parent and puts each title in front: a folder "B" whose
// parent is "A" starts as "B", becomes "A/B", and under the root "/ws" gives "/ws/A/B". With
// wholeChain a parent that cannot be read is an error; without it the climb stops there.
QCoro::Task<QString> WorkspaceService::chainDirectory(TeacherFolder folder, QString root,
                                                      bool wholeChain) const {
  QStringList chain{_sanitizeFolderName(folder.title)};
  // A cycle in the service's parent links stops the walk at the first
  // folder seen again.
  QSet<QString> seen{folder.id};
  while (folder.parentFolderId && !folder.parentFolderId->isEmpty() &&
         !seen.contains(*folder.parentFolderId)) {
    const QString parentId = *folder.parentFolderId;
    seen.insert(parentId);
    std::exception_ptr failure;
    try {
      auto read = m_folders.getFolder(parentId);
      // The folder is replaced only by a successful read, so the loop condition and the title
      // below always refer to the last folder that was really read.
      folder = co_await read;
    } catch (...) {
      failure = std::current_exception();
    }
    if (failure) {
      // A shorter chain names another folder's directory: good enough to put
      // a file somewhere, never to remove anything.
      if (!wholeChain) break;
      throw std::runtime_error(json::toStd(QStringLiteral("The parent folder %1 could not be read: %2")
                                               .arg(parentId, exceptionText(failure))));
    }
    chain.prepend(_sanitizeFolderName(folder.title));
  }
  const QString directory = QDir::cleanPath(QDir(root).filePath(chain.join(QLatin1Char('/'))));
  // Refuses the root itself as well as anything outside it, so a chain of titles can never stand
  // for the entire workspace.
  requireInside(root, directory);
  co_return directory;
}

// Goes through the folders level by level with a queue. The nested lists are used only for their
// ids; each subfolder is read on its own to learn its title, videos and subfolders. The
// directories follow from the titles, in the same way as in chainDirectory. A read that fails
// throws out of here, so no removal starts from half a subtree.
QCoro::Task<WorkspaceFolderRemoval> WorkspaceService::readSubtree(TeacherFolder folder,
                                                                  QString directory) const {
  WorkspaceFolderRemoval removal{directory, {}, {}, {}};
  QList<FolderToRead> pending{FolderToRead{folder, directory}};
  QSet<QString> seen{folder.id};
  while (!pending.isEmpty()) {
    const FolderToRead current = pending.takeFirst();
    removal.folderIds << current.folder.id;
    removal.videoIds << idsOf(current.folder.videos);
    const QStringList subfolderIds = idsOf(current.folder.subfolders);
    for (const QString& subfolderId : subfolderIds) {
      // An id listed twice, or a loop in the subfolder links, is read only once; without this the
      // queue might never run empty.
      if (seen.contains(subfolderId)) continue;
      seen.insert(subfolderId);
      auto read = m_folders.getFolder(subfolderId);
      const TeacherFolder subfolder = co_await read;
      const QString subdirectory =
          QDir::cleanPath(QDir(current.directory).filePath(_sanitizeFolderName(subfolder.title)));
      removal.subdirectories << subdirectory;
      pending << FolderToRead{subfolder, subdirectory};
    }
  }
  co_return removal;
}

// Looks only at the files directly in this directory. A missing directory gives no result rather
// than an error, since a folder may not have one yet.
std::optional<QString> WorkspaceService::_findVideoInWorkspaceById(const QString& directory,
                                                                   const QString& videoId) {
  try {
    const QDir dir(directory);
    if (!dir.exists()) return std::nullopt;
    for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
      const auto id = workspace_naming::extractVideoIdFromVideoFile(entry.fileName());
      if (id && workspace_naming::fileBelongsToVideo(*id, videoId)) return entry.filePath();
    }
  } catch (...) {
    logFailure(QStringLiteral("Failed to find video in workspace"), std::current_exception());
  }
  return std::nullopt;
}

// The search may go through the whole tree, so it runs on its own thread. The bind holds copies of
// both strings, which keeps them valid there. A failed search is logged and looks to the caller
// like a file not found.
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

// Looks first in the directory the folder should have, which is cheap, then through the whole
// workspace. If the folder cannot be resolved, the first look goes to the root.
QCoro::Task<std::optional<QString>> WorkspaceService::findVideoFile(QString root,
                                                                    std::optional<QString> folderId,
                                                                    QString videoId) const {
  QString directory = root;
  if (hasFolder(folderId)) {
    auto resolve = _getFolderPathInWorkspace(*folderId, root, false);
    if (auto folderDir = co_await resolve) directory = *folderDir;
  }
  // A file reached through a link to a place outside the workspace is not
  // the workspace's to move or remove.
  const auto usable = [&root](const std::optional<QString>& file) {
    // The first inside test compares the paths as written, the second compares them with links
    // resolved; a file has to pass both.
    return file && QFileInfo::exists(*file) && isInside(root, *file) && resolvesInside(root, *file);
  };
  auto found = _findVideoInWorkspaceById(directory, videoId);
  // A match in the folder's directory that fails the test does not end the search: the whole tree
  // is still tried.
  if (!usable(found)) {
    auto search = _findVideoInWorkspaceRecursive(root, videoId);
    found = co_await search;
  }
  // The recursive search may return a linked file too, so its result has to pass the same test.
  if (!usable(found)) found.reset();
  co_return found;
}

// Makes the folder's directory if needed. If that fails, the root is used, so a video still gets a
// place in the workspace. Callers check beforehand that the root exists, as the directory would
// otherwise be made together with a new root.
QCoro::Task<QString> WorkspaceService::targetDirectory(QString root, std::optional<QString> folderId) const {
  if (hasFolder(folderId)) {
    auto resolve = _getFolderPathInWorkspace(*folderId, root, true);
    if (auto directory = co_await resolve) co_return *directory;
  }
  co_return root;
}

// Finds the root of the account and leaves the work to copyVideoInto, which takes the root as an
// argument and does not look it up again.
QCoro::Task<std::optional<QString>> WorkspaceService::copyVideoToWorkspace(std::optional<QString> folderId,
                                                                           QString sourceFile,
                                                                           QString videoId,
                                                                           QString title) const {
  auto read = getWorkspaceFolderPath();
  const auto root = co_await read;
  if (!root) {
    logNoWorkspace();
    co_return std::nullopt;
  }
  auto copy = copyVideoInto(*root, folderId, sourceFile, videoId, title);
  co_return co_await copy;
}

QCoro::Task<std::optional<QString>> WorkspaceService::copyVideoInto(QString root,
                                                                    std::optional<QString> folderId,
                                                                    QString sourceFile, QString videoId,
                                                                    QString title) const {
  try {
    // Has to come before targetDirectory, which makes directories and with them a root that is
    // missing.
    requireRootDirectory(root);
    auto resolve = targetDirectory(root, folderId);
    const QString directory = co_await resolve;
    // The name is built from the id and the title, with the extension of the source. The id in it
    // is what later searches recognise the file by.
    const QString name =
        workspace_naming::videoFileName(videoId, title, workspace_naming::extensionOf(sourceFile));
    const QString destination = QDir(directory).filePath(name);
    requireInside(root, destination);
    // Copying a video can take long, so it runs on its own thread; an exception thrown there is
    // handled below like any other failure.
    auto copy = runOnOwnThread<QStringList>(std::bind(copyReplacing, sourceFile, destination));
    const QStringList leftovers = co_await copy;
    logLeftoversRemoved(leftovers);
    const QString reference = relativeReference(root, destination);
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

// As with copying, only the root is looked up here. No result can mean no workspace, no file found
// or a failed move; the log tells them apart.
QCoro::Task<std::optional<WorkspaceVideoMove>> WorkspaceService::moveVideoInWorkspace(
    std::optional<QString> targetFolderId, std::optional<QString> previousFolderId, QString videoId,
    QString title) const {
  auto read = getWorkspaceFolderPath();
  const auto root = co_await read;
  if (!root) {
    logNoWorkspace();
    co_return std::nullopt;
  }
  auto move = moveVideoWithin(*root, targetFolderId, previousFolderId, videoId, title);
  co_return co_await move;
}

QCoro::Task<std::optional<WorkspaceVideoMove>> WorkspaceService::moveVideoWithin(
    QString root, std::optional<QString> targetFolderId, std::optional<QString> previousFolderId,
    QString videoId, QString title) const {
  try {
    requireRootDirectory(root);
    // The previous folder only says where to look first; a file lying elsewhere in the workspace
    // is found and moved as well.
    auto find = findVideoFile(root, previousFolderId, videoId);
    const auto found = co_await find;
    if (!found || !QFileInfo::exists(*found)) {
      AppLogger::debug(kLog + QStringLiteral("Video file not found in workspace"),
                       Json{{"video_id", text(videoId)},
                            {"video_title", text(title)},
                            {"old_folder_id", optionalText(previousFolderId)}});
      co_return std::nullopt;
    }
    auto resolve = targetDirectory(root, targetFolderId);
    const QString directory = co_await resolve;
    // The name is made anew from the given title, so a move also renames the file after a change
    // of title. The extension is that of the file found.
    const QString target = QDir(directory).filePath(
        workspace_naming::videoFileName(videoId, title, workspace_naming::extensionOf(*found)));
    requireInside(root, target);
    // A file already in place under the right name is not touched, but the call still reports a
    // move with equal ends, which moveVideoBackWithin takes as nothing to undo.
    if (*found != target) {
      auto move = runOnOwnThread<bool>(std::bind(moveWithoutReplacing, *found, target));
      co_await move;
    }
    const QString reference = relativeReference(root, target);
    AppLogger::info(kLog + QStringLiteral("Video moved in workspace"),
                    Json{{"video_id", text(videoId)},
                         {"video_title", text(title)},
                         {"old_location", text(*found)},
                         {"new_location", text(target)},
                         {"relative_path", text(reference)}});
    // The root is part of the record, so that moveVideoBack can work without asking for the
    // workspace folder again.
    co_return WorkspaceVideoMove{videoId, *found, target, reference, root};
  } catch (...) {
    logFailure(QStringLiteral("Failed to move video in workspace"), std::current_exception());
  }
  co_return std::nullopt;
}

// The move's own folder first: the account that made it may be signed out
// by now, by the very request whose failure brings the file back.
QCoro::Task<bool> WorkspaceService::moveVideoBack(WorkspaceVideoMove move) const {
  // A record without a root falls back to the workspace folder set at this moment; with none set,
  // the file stays where it is and the answer is false.
  if (!move.root.isEmpty()) {
    auto back = moveVideoBackWithin(move.root, move);
    co_return co_await back;
  }
  auto read = getWorkspaceFolderPath();
  const auto root = co_await read;
  if (!root) {
    logNoWorkspace();
    co_return false;
  }
  auto back = moveVideoBackWithin(*root, move);
  co_return co_await back;
}

QCoro::Task<bool> WorkspaceService::moveVideoBackWithin(QString root, WorkspaceVideoMove move) {
  try {
    if (move.from == move.to) co_return true;
    // Both ends are tested against the root before anything is made or moved. With the fallback
    // root they may belong to another workspace, and the undo then fails.
    requireInside(root, move.from);
    requireInside(root, move.to);
    if (!QFileInfo::exists(move.to)) {
      throw std::runtime_error("The moved file is gone: " + move.to.toStdString());
    }
    const QString directory = QFileInfo(move.from).absolutePath();
    // The directory the file came from may have been removed since the move, so it is made again
    // if needed.
    if (!QDir().mkpath(directory)) {
      throw std::runtime_error("Cannot create directory " + directory.toStdString());
    }
    // The same move with its ends exchanged. If another file has taken the old name meanwhile, it
    // is not replaced: the undo fails and the video stays at its new place.
    auto rename = runOnOwnThread<bool>(std::bind(moveWithoutReplacing, move.to, move.from));
    co_await rename;
    AppLogger::info(kLog + QStringLiteral("Video moved back in workspace"),
                    Json{{"video_id", text(move.videoId)},
                         {"old_location", text(move.to)},
                         {"new_location", text(move.from)}});
    co_return true;
  } catch (...) {
    logFailure(QStringLiteral("Failed to move video back in workspace"), std::current_exception());
  }
  co_return false;
}

// True only if the recycle bin took the file. No workspace, no file found, a refusal by the bin
// and an error all give false; there is no fallback that deletes the file outright.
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
      // The path is captured by value and the bin as a pointer to the shared instance, so the
      // worker does not depend on local variables here.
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
    // Checked before the directory is made, because making it would also bring back a missing
    // root, such as that of an unplugged drive.
    requireRootDirectory(*root);
    auto resolve = _getFolderPathInWorkspace(folderId, *root, true);
    const auto directory = co_await resolve;
    // A directory that was already there counts as success too.
    co_return directory.has_value();
  } catch (...) {
    logFailure(QStringLiteral("Failed to create folder in workspace"), std::current_exception());
  }
  co_return false;
}

// The first step of a removal: only reads and changes nothing on disk. Its result holds all that
// removeFolderDirectory needs about the folder, which therefore does not read the folder again.
QCoro::Task<std::optional<WorkspaceFolderRemoval>> WorkspaceService::resolveFolderDirectoryForRemoval(
    QString folderId) const {
  try {
    auto read = getWorkspaceFolderPath();
    const auto root = co_await read;
    if (!root) {
      logNoWorkspace();
      co_return std::nullopt;
    }
    auto resolve = readFolderForRemoval(folderId, *root);
    co_return co_await resolve;
  } catch (...) {
    logFailure(QStringLiteral("Failed to delete folder from workspace"), std::current_exception());
  }
  co_return std::nullopt;
}

QCoro::Task<std::optional<WorkspaceFolderRemoval>> WorkspaceService::readFolderForRemoval(
    QString folderId, QString root) const {
  try {
    auto first = m_folders.getFolder(folderId);
    const TeacherFolder folder = co_await first;
    // Only library folders have directories; a teacher's collection of the
    // same title must not empty the library's.
    if (folder.scope != QLatin1String("local")) {
      AppLogger::debug(kLog + QStringLiteral("Not a library folder - no directory in workspace"),
                       Json{{"folder_id", text(folderId)}, {"scope", text(folder.scope)}});
      co_return std::nullopt;
    }
    // Asks for the whole chain: if any parent cannot be read, this throws and nothing is offered
    // for removal. A guessed shorter path could be the directory of another folder.
    auto walk = chainDirectory(folder, root, true);
    const QString directory = co_await walk;
    auto subtree = readSubtree(folder, directory);
    co_return co_await subtree;
  } catch (...) {
    logFailure(QStringLiteral("Failed to get folder path in workspace"), std::current_exception());
  }
  // Reached only after an exception; a folder that is not of the library has already returned
  // above.
  AppLogger::debug(kLog + QStringLiteral("Folder path not found in workspace"),
                   Json{{"folder_id", text(folderId)}});
  co_return std::nullopt;
}

// The second step: works on the record alone and reads only the current root anew. The result
// tells whether the folder's directory is gone; it is false when an entry was kept, even if videos
// have gone to the bin.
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
    // Nothing to do if the folder never had a directory or it is already gone; this is no error,
    // but the answer is false as nothing was removed.
    if (!QFileInfo(directory).isDir()) {
      AppLogger::debug(kLog + QStringLiteral("Folder does not exist in workspace"),
                       Json{{"folder_path", text(directory)}});
      co_return false;
    }
    RecycleBin* bin = &RecycleBin::instance();
    // The bind keeps copies of the root and the record for the worker. The outcome is logged only
    // after it has finished, entry by entry, so that the log explains why a directory stayed.
    auto remove = runOnOwnThread<RemovalOutcome>(std::bind(removeFolderFiles, *root, removal, bin));
    const RemovalOutcome outcome = co_await remove;
    for (const QString& outside : outcome.outsideDirectories) {
      AppLogger::warning(
          kLog + QStringLiteral("Folder directory leads outside the workspace folder - left alone"),
          Json{{"folder_path", text(outside)}});
    }
    for (const QString& kept : outcome.keptEntries) {
      AppLogger::warning(
          kLog + QStringLiteral("Entry that is not a video of the deleted folder kept in workspace"),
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

// Runs both steps in a row, for a folder that can still be read. Once the folder itself is gone
// from the library, only a record taken before by resolveFolderDirectoryForRemoval can still be
// carried out.
QCoro::Task<bool> WorkspaceService::deleteFolderFromWorkspace(QString folderId) const {
  auto resolve = resolveFolderDirectoryForRemoval(folderId);
  const auto directory = co_await resolve;
  if (!directory) co_return false;
  auto remove = removeFolderDirectory(*directory);
  const bool removed = co_await remove;
  co_return removed;
}
