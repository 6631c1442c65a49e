/*
 * Compares the library's answer with a scan of the workspace directory and works out which videos
 * to copy in or move, and which files and directories should go. It changes nothing on the disk:
 * the result is a plan plus log lines held back until writeLogLines() is called. Folder chains
 * give the directories the library expects, and storage references and short ids tie scanned files
 * to videos. Videos are settled first, then the files left over, then directories, since a
 * directory may go only when everything in it is planned to go.
 */
#include "core/workspace/workspace_sync_planner.h"

#include "core/base/json.h"
#include "core/workspace/workspace_naming.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <utility>
#include <vector>

// Writes the held lines in the order they were gathered. Only the error level passes `line.error`
// on; at the other levels that field is not written.
void writeLogLines(const QList<PendingLogLine>& lines) {
  for (const PendingLogLine& line : lines) {
    switch (line.level) {
      case LogLevel::debug:
        AppLogger::debug(line.message, line.data);
        break;
      case LogLevel::info:
        AppLogger::info(line.message, line.data);
        break;
      case LogLevel::warning:
        AppLogger::warning(line.message, line.data);
        break;
      case LogLevel::error:
        AppLogger::error(line.message, line.error, std::nullopt, line.data);
        break;
    }
  }
}

namespace workspace_sync_planner {
namespace {

const QString kPlannerLog = QStringLiteral("WorkspaceService: ");

std::string utf8(const QString& value) { return json::toStd(value); }

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

// The identity of a file for "the reference names this file": the cleaned
// absolute path, in the letter case the platform's file names keep.
QString fileIdentity(const QString& path) {
  // A relative path is taken from the process's working directory. On Windows "C:/W/A.mp4" and
  // "c:/w/a.mp4" become one identity; elsewhere they stay two files.
  QString clean = QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
#ifdef Q_OS_WIN
  clean = clean.toLower();
#endif
  return clean;
}

// Works on the text of the path, so the argument must have no trailing slash: "/w/a/" would give
// "/w/a" instead of "/w".
QString parentOf(const QString& cleanPath) { return QFileInfo(cleanPath).absolutePath(); }

// Adds a normalised path and every path above it.
void addWithAncestors(QSet<QString>& set, QString path) {
  // A path already in the set came in with its ancestors, so the climb can stop there. "/w/a/b"
  // adds itself, "/w/a" and "/w", then ends because the last slash is at position 0.
  while (!path.isEmpty() && !set.contains(path)) {
    set.insert(path);
    const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
    if (cut <= 0) break;
    path.truncate(cut);
  }
}

// Holds the state of a single analysis. The sets and indexes are filled by the collecting steps
// and read by the deciding ones, so an instance serves for one run() only.
class Planner {
 public:
  Planner(const QString& root, const WorkspaceSyncData& data, const WorkspaceTree& tree)
      : m_root(QDir::cleanPath(root)),
        m_rootPrefix(m_root.endsWith(QLatin1Char('/')) ? m_root : m_root + QLatin1Char('/')),
        m_data(data),
        m_tree(tree) {}

  // The order matters: expected paths need the chains, decideVideos() needs the file indexes and
  // resolved references, decideFiles() needs the owned ids, and decideDirectories() needs the
  // files already planned to go.
  WorkspaceSyncAnalysis run() {
    m_chains = buildFolderPathMap(m_data.folders);
    for (const WorkspaceSyncFolder& folder : m_data.folders) {
      if (!m_folderTitles.contains(folder.id)) m_folderTitles.insert(folder.id, folder.title);
    }
    collectExpectedPaths();
    // Without this stop a missing root would look like an empty workspace, and every video would
    // be planned as a copy.
    if (!m_tree.rootExists)
      return failed(QStringLiteral("The workspace folder does not exist: %1").arg(m_root));
    // A broken scan ends the analysis before any decision, because a file the scan did not reach
    // would pass for a missing one. The same error is logged under both messages, as one walk
    // supplies directories and files alike.
    if (m_tree.failure) {
      for (const char* what : {"Failed to get workspace folders", "Failed to get workspace video files"}) {
        log(LogLevel::error, QLatin1String(what), Json::object(), m_tree.failure);
      }
      m_out.plan.failure = m_tree.failure;
      // m_out is a member, so it would be copied without the explicit move; afterwards the planner
      // is spent.
      return std::move(m_out);
    }
    indexFiles();
    collectReferences();
    decideVideos();
    decideFiles();
    decideDirectories();
    return std::move(m_out);
  }

 private:
  void log(LogLevel level, const QString& message, Json data = Json::object(),
           std::optional<QString> error = std::nullopt) {
    m_out.log << PendingLogLine{level, kPlannerLog + message, std::move(data), std::move(error)};
  }

  WorkspaceSyncAnalysis failed(const QString& why) {
    log(LogLevel::error, QStringLiteral("Failed to analyze workspace sync"), Json::object(), why);
    m_out.plan.failure = why;
    return std::move(m_out);
  }

  // For the chain "Math", "Algebra" the set `all` gets "Math" and "Math/Algebra", while `own` gets
  // only "Math/Algebra". Levels in between thus count as expected even when no folder of the
  // answer has that chain itself.
  void collectExpectedPaths() {
    QSet<QString> own;
    QSet<QString> all;
    for (const QStringList& chain : std::as_const(m_chains)) {
      QString relative;
      for (const QString& title : chain) {
        relative = relative.isEmpty() ? title : relative + QLatin1Char('/') + title;
        all.insert(relative);
      }
      own.insert(relative);
    }
    for (const QString& relative : std::as_const(all)) {
      addWithAncestors(m_expectedAbsolute, normalizePathForComparison(m_root + QLatin1Char('/') + relative));
      // Normalising puts the working directory in front of a relative path. directoryFacts() does
      // the same to the scanned relative paths, so the two sides still match.
      addWithAncestors(m_expectedRelative, normalizePathForComparison(relative));
    }
    log(LogLevel::debug, QStringLiteral("Expected folder paths"),
        Json{{"total_folders", m_data.folders.size()},
             {"expected_paths_count", own.size()},
             {"all_paths_count", all.size()}});
  }

  // Both indexes hold positions in m_tree.videoFiles. When two files carry the same id, the later
  // one in the scan is the one found by id; the other is still kept by kept(), since its id is
  // owned.
  void indexFiles() {
    for (qsizetype i = 0; i < m_tree.videoFiles.size(); ++i) {
      const ScannedVideoFile& file = m_tree.videoFiles[i];
      m_fileByIdentity.insert(fileIdentity(file.absolutePath), i);
      if (file.carriedId) m_fileById.insert(*file.carriedId, i);
    }
  }

  // Directories repeat from video to video; their normalised form is made once.
  QString normalized(const QString& directory) {
    auto known = m_normalized.constFind(directory);
    if (known == m_normalized.constEnd()) {
      known = m_normalized.insert(directory, normalizePathForComparison(directory));
    }
    // Returned by value, so the caller's string stays valid when a later insertion rearranges the
    // hash.
    return *known;
  }

  // Cutting off the prefix covers paths below the root; for a path elsewhere QDir works out the
  // relative form, which may begin with "..".
  QString relativeToRoot(const QDir& rootDir, const QString& path) const {
    if (path.startsWith(m_rootPrefix)) return path.mid(m_rootPrefix.size());
    return rootDir.relativeFilePath(path);
  }

  void collectReferences() {
    const QDir rootDir(m_root);
    for (const WorkspaceSyncVideo& video : m_data.videos) {
      // Recorded before the check for an empty reference: a video without one still protects the
      // files that carry its id.
      m_ownedIds.insert(workspace_naming::shortId(video.id));
      const auto resolved = resolveReference(m_root, video.storageRef);
      m_resolved.insert(video.id, resolved);
      if (video.storageRef.isEmpty()) continue;
      m_knownReferences.insert(video.storageRef);
      if (resolved) {
        // kept() compares this text exactly with the scanned relative path, so a reference stored
        // as an absolute path or with other separators is also entered in this form.
        m_knownReferences.insert(native(relativeToRoot(rootDir, *resolved)));
        m_referencedFiles.insert(fileIdentity(*resolved));
      }
    }
  }

  // The file the video's storage reference names, else the one carrying
  // the video's short id.
  std::optional<qsizetype> fileOf(const WorkspaceSyncVideo& video,
                                  const std::optional<QString>& resolved) const {
    // The reference goes first because it can name a file that carries no id. One that leads
    // outside the workspace or to a vanished file matches nothing here and falls through to the
    // id.
    if (resolved) {
      const auto named = m_fileByIdentity.constFind(fileIdentity(*resolved));
      if (named != m_fileByIdentity.constEnd()) return *named;
    }
    const auto found = m_fileById.constFind(workspace_naming::shortId(video.id));
    if (found == m_fileById.constEnd()) return std::nullopt;
    return *found;
  }

  WorkspaceSyncItem videoItem(const WorkspaceSyncVideo& video, SyncAction action,
                              const QString& expected) const {
    WorkspaceSyncItem item;
    item.videoId = video.id;
    item.title = video.title.value_or(QStringLiteral("Untitled"));
    item.folderId = video.folderId;
    // A folder id the answer does not list stays in the item without a title;
    // expectedPathFromMap() places such a video in the root.
    if (video.folderId) {
      const auto title = m_folderTitles.constFind(*video.folderId);
      if (title != m_folderTitles.constEnd()) item.folderTitle = *title;
    }
    item.action = action;
    item.expectedPath = native(expected);
    return item;
  }

  void decideVideos() {
    for (const WorkspaceSyncVideo& video : m_data.videos) {
      const auto resolved = m_resolved.value(video.id);
      const QString expected = expectedPathFromMap(m_root, video.folderId, m_chains);
      const auto index = fileOf(video, resolved);
      if (!index) {
        m_out.plan.videosToCopy << videoItem(video, SyncAction::copy, expected);
        continue;
      }
      const ScannedVideoFile& file = m_tree.videoFiles[*index];
      const QString expectedNormal = normalized(expected);
      const bool inPlace = normalized(file.directory) == expectedNormal;
      // A right file with a stale reference is planned as a move too. With the file in "/w/Math"
      // and the reference "Old/v.mp4", the item has "/w/Math" as both current and expected path. A
      // reference that resolves to nothing does not count against the file.
      const bool referenceInPlace = !resolved || normalized(parentOf(*resolved)) == expectedNormal;
      if (inPlace && referenceInPlace) continue;
      WorkspaceSyncItem item = videoItem(video, SyncAction::move, expected);
      item.currentPath = native(file.directory);
      m_out.plan.videosToMove << item;
    }
  }

  // One match is enough to keep a file: an owned id, the reference as text, or the resolved file.
  // The last also catches references that differ only in letter case on Windows.
  bool kept(const ScannedVideoFile& file) const {
    return (file.carriedId && m_ownedIds.contains(*file.carriedId)) ||
           m_knownReferences.contains(file.relativePath) ||
           m_referencedFiles.contains(fileIdentity(file.absolutePath));
  }

  void decideFiles() {
    for (const ScannedVideoFile& file : m_tree.videoFiles) {
      if (kept(file)) continue;
      // Only a file in the application's naming is ever planned to go: any
      // other video file is the user's, whatever the library says.
      if (!file.carriedId) {
        log(LogLevel::debug, QStringLiteral("Video file not named by the application - keeping"),
            Json{{"file_path", utf8(native(file.absolutePath))}});
        continue;
      }
      WorkspaceSyncItem item;
      item.videoId = file.key;
      const qsizetype dot = file.fileName.lastIndexOf(QLatin1Char('.'));
      // Only the last extension goes: "a.b.mp4" gives "a.b". A dot in first place is not taken for
      // an extension, so ".mp4" stays whole.
      item.title = dot > 0 ? file.fileName.left(dot) : file.fileName;
      item.action = SyncAction::delete_;
      item.currentPath = native(file.absolutePath);
      m_out.plan.videosToDelete << item;
      // Stored as scanned, not in native separators, because directoryFacts() looks up the entries
      // of `dir.files` here.
      m_plannedFiles.insert(file.absolutePath);
    }
  }

  // What is known of one directory, at the same position as in m_tree.directories. `clearable`
  // means the plan would empty it; `planned` adds that the library does not want it. A parent of
  // -1 means no scanned directory lies above it.
  struct DirectoryFacts {
    qsizetype parent = -1;
    int scannedFiles = 0;  // at any depth
    bool ownedFileBelow = false;
    bool expected = false;
    bool clearable = false;
    bool planned = false;
  };

  std::vector<DirectoryFacts> directoryFacts() const {
    const auto& dirs = m_tree.directories;
    QHash<QString, qsizetype> indexOf;
    for (qsizetype i = 0; i < dirs.size(); ++i) indexOf.insert(dirs[i].absolutePath, i);
    std::vector<DirectoryFacts> facts(static_cast<std::size_t>(dirs.size()));
    for (qsizetype i = 0; i < dirs.size(); ++i) {
      facts[i].parent = indexOf.value(parentOf(dirs[i].absolutePath), -1);
    }
    for (const ScannedVideoFile& file : m_tree.videoFiles) {
      const qsizetype at = indexOf.value(file.directory, -1);
      // A file lying directly in the root belongs to no listed directory.
      if (at < 0) continue;
      ++facts[at].scannedFiles;
      if (file.carriedId && m_ownedIds.contains(*file.carriedId)) facts[at].ownedFileBelow = true;
    }
    // The walk lists a directory before everything below it, so going
    // backwards settles every subdirectory before its parent.
    for (qsizetype i = dirs.size() - 1; i >= 0; --i) {
      DirectoryFacts& fact = facts[i];
      const ScannedDirectory& dir = dirs[i];
      fact.expected = m_expectedAbsolute.contains(normalizePathForComparison(dir.absolutePath)) ||
                      m_expectedRelative.contains(normalizePathForComparison(dir.relativePath));
      // One unreadable directory or one foreign entry is enough to keep a directory and, through
      // `planned` below, every directory above it. If "Old/A" can go but "Old/B" holds a foreign
      // entry, "Old/A" is planned while "Old/B" and "Old" stay.
      fact.clearable = !dir.error && dir.otherEntries == 0;
      for (const QString& path : dir.files) fact.clearable = fact.clearable && m_plannedFiles.contains(path);
      for (const QString& path : dir.subdirectories) {
        fact.clearable = fact.clearable && facts[indexOf.value(path)].planned;
      }
      // A video file waiting to be moved out is not among the planned files, so the directory it
      // leaves stays out of this plan.
      fact.planned = fact.clearable && !fact.expected && !fact.ownedFileBelow;
      // Passed up only now, when this directory's own totals already include everything below it.
      if (fact.parent >= 0) {
        facts[fact.parent].scannedFiles += fact.scannedFiles;
        facts[fact.parent].ownedFileBelow = facts[fact.parent].ownedFileBelow || fact.ownedFileBelow;
      }
    }
    return facts;
  }

  // Directories enter the plan in scan order, a parent before its children, so whoever carries it
  // out has to remove them in reverse depth.
  void decideDirectories() {
    const std::vector<DirectoryFacts> facts = directoryFacts();
    for (qsizetype i = 0; i < m_tree.directories.size(); ++i) {
      const ScannedDirectory& dir = m_tree.directories[i];
      const DirectoryFacts& fact = facts[i];
      const std::string path = utf8(native(dir.absolutePath));
      const std::string relative = utf8(dir.relativePath);
      // Tested first so that a read error is reported even for an expected directory; such a
      // directory is never clearable and so never planned.
      if (dir.error) {
        log(LogLevel::warning, QStringLiteral("Error checking folder contents"),
            Json{{"folder_path", path}, {"error", utf8(*dir.error)}});
      } else if (fact.expected || fact.ownedFileBelow) {
        log(LogLevel::debug, QStringLiteral("Folder exists in database - keeping"),
            Json{{"folder_path", path}, {"relative_path", relative}});
      } else if (!fact.planned) {
        log(LogLevel::debug,
            QStringLiteral("Folder holds entries that are not planned for deletion - keeping"),
            Json{{"folder_path", path}, {"relative_path", relative}});
      } else {
        planDirectory(dir, fact);
      }
    }
  }

  void planDirectory(const ScannedDirectory& dir, const DirectoryFacts& fact) {
    const std::string path = utf8(native(dir.absolutePath));
    const QString name = workspace_naming::lastPathSegment(dir.absolutePath);
    if (fact.scannedFiles > 0) {
      log(LogLevel::debug,
          QStringLiteral("Folder contains only videos that don't exist in database or are marked for move - "
                         "will delete folder"),
          Json{{"folder_path", path},
               {"videos_in_folder", fact.scannedFiles},
               {"videos_not_in_database_or_marked_for_move", fact.scannedFiles}});
    }
    log(LogLevel::debug, QStringLiteral("Folder not found in database - marking for deletion"),
        Json{{"folder_path", path},
             {"folder_name", utf8(name)},
             {"relative_path", utf8(dir.relativePath)},
             {"normalized_relative", utf8(normalizePathForComparison(dir.relativePath))}});
    m_out.plan.foldersToDelete << WorkspaceSyncFolderItem{native(dir.absolutePath), name};
  }

  QString m_root;
  // Must stay declared after m_root, from which it is initialised. The closing slash keeps "/w"
  // from matching "/work/v.mp4".
  QString m_rootPrefix;
  // This and m_tree are references to the caller's objects, which must outlive the planner.
  const WorkspaceSyncData& m_data;
  const WorkspaceTree& m_tree;
  WorkspaceSyncAnalysis m_out;
  QHash<QString, QStringList> m_chains;
  QHash<QString, QString> m_folderTitles;
  QSet<QString> m_expectedAbsolute;  // normalised, with every level above
  QSet<QString> m_expectedRelative;
  QHash<QString, qsizetype> m_fileByIdentity;
  QHash<QString, qsizetype> m_fileById;
  QSet<QString> m_ownedIds;
  QHash<QString, std::optional<QString>> m_resolved;  // by video id
  // References as stored, and again relative to the root in native separators.
  QSet<QString> m_knownReferences;
  QSet<QString> m_referencedFiles;
  QSet<QString> m_plannedFiles;
  QHash<QString, QString> m_normalized;
};

}  // namespace

// Builds for each folder the sanitised titles from the topmost ancestor down to itself. The
// pointers in `byId` lead into `folders`, which must not change meanwhile; among folders with the
// same id the first is used as parent.
QHash<QString, QStringList> buildFolderPathMap(const QList<WorkspaceSyncFolder>& folders) {
  QHash<QString, const WorkspaceSyncFolder*> byId;
  for (const WorkspaceSyncFolder& folder : folders) {
    if (!byId.contains(folder.id)) byId.insert(folder.id, &folder);
  }
  QHash<QString, QStringList> chains;
  for (const WorkspaceSyncFolder& folder : folders) {
    QStringList chain{workspace_naming::sanitizeFolderName(folder.title)};
    QSet<QString> seen{folder.id};
    const WorkspaceSyncFolder* at = &folder;
    // `seen` ends the climb when parents form a loop: if A and B name each other as parent, A gets
    // the chain B, A and B gets A, B. A parent missing from the list ends it too, which leaves the
    // folder at the top level.
    while (at->parentFolderId && !at->parentFolderId->isEmpty() && !seen.contains(*at->parentFolderId)) {
      const auto parent = byId.constFind(*at->parentFolderId);
      if (parent == byId.constEnd()) break;
      at = *parent;
      seen.insert(at->id);
      chain.prepend(workspace_naming::sanitizeFolderName(at->title));
    }
    chains.insert(folder.id, chain);
  }
  return chains;
}

// With root "/w" and the chain "Math", "Algebra" this gives "/w/Math/Algebra". No folder, an empty
// id and an unknown id all give the root.
QString expectedPathFromMap(const QString& root, const std::optional<QString>& folderId,
                            const QHash<QString, QStringList>& chains) {
  if (!folderId || folderId->isEmpty()) return QDir::cleanPath(root);
  const auto chain = chains.constFind(*folderId);
  if (chain == chains.constEnd()) return QDir::cleanPath(root);
  return QDir::cleanPath(root + QLatin1Char('/') + chain->join(QLatin1Char('/')));
}

// Lowers the letter case on every platform, unlike fileIdentity(), so "Math" and "math" count as
// one directory even where the disk keeps them apart. The result is for comparing, not for opening
// files.
QString normalizePathForComparison(const QString& path) {
  const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(path));
  const QString absolute = QDir::isAbsolutePath(clean) ? clean : QDir::current().absoluteFilePath(clean);
  return QDir::cleanPath(absolute).toLower();
}

std::optional<QString> resolveReference(const QString& root, const QString& storageRef) {
  if (storageRef.isEmpty()) return std::nullopt;
  // An absolute reference is accepted wherever it leads, so callers cannot assume the result lies
  // below the root.
  if (QDir::isAbsolutePath(storageRef)) return QDir::cleanPath(storageRef);
  const QString cleanRoot = QDir::cleanPath(root);
  // Cleaned before the prefix test so that ".." is already resolved: with root "/w", "Math/v.mp4"
  // gives "/w/Math/v.mp4", while "Math/../../x.mp4" becomes "/x.mp4" and gives none. The root
  // itself, as from ".", gives none as well.
  const QString path = QDir::cleanPath(cleanRoot + QLatin1Char('/') + QDir::fromNativeSeparators(storageRef));
  // A root such as "/" already ends in a slash; adding another would make a prefix that no cleaned
  // path begins with.
  const QString prefix = cleanRoot.endsWith(QLatin1Char('/')) ? cleanRoot : cleanRoot + QLatin1Char('/');
  if (!path.startsWith(prefix)) return std::nullopt;
  return path;
}

WorkspaceSyncAnalysis analyze(const QString& root, const WorkspaceSyncData& data, const WorkspaceTree& tree) {
  return Planner(root, data, tree).run();
}

}  // namespace workspace_sync_planner
