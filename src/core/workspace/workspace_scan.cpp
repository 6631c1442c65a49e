/*
 * Walks a directory tree depth first and flattens it into the lists of one WorkspaceTree:
 * directories, video files and partial copies. scanWorkspaceTree checks the root, then a Walker
 * lists and sorts one directory at a time through listEntries and calls itself for each
 * subdirectory. A listing that fails below the root is noted on that directory and the walk goes
 * on with the next sibling. One that fails at the root, or an exception out of the walk, ends up
 * in the tree's failure.
 */
#include "core/workspace/workspace_scan.h"

#include "core/platform/fs_path.h"
#include "core/workspace/workspace_naming.h"
#include "core/workspace/workspace_partial_copies.h"

#include <QDir>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

namespace workspace_scan {
namespace {

namespace fs = std::filesystem;

// The static lives in the function, so it is built on first use. The reference serves both to read
// and to replace the hook; no lock guards it, so it must be set before a scan starts on another
// thread.
std::function<void(const QString&)>& listingHook() {
  static std::function<void(const QString&)> hook;
  return hook;
}

enum class EntryKind { file, directory, other };

struct Entry {
  QString name;
  EntryKind kind;
};

// A root such as "/" already ends in a separator: "/" and "a" give "/a", not "//a". The
// constructor of Walker relies on the same rule when it measures the root's prefix.
QString joined(const QString& directory, const QString& name) {
  if (directory.endsWith(QLatin1Char('/'))) return directory + name;
  return directory + QLatin1Char('/') + name;
}

QString errorText(const std::error_code& error) { return QString::fromLocal8Bit(error.message()); }

// The direct entries of `directory` in name order; an error when they cannot
// all be listed.
std::optional<QString> listEntries(const QString& directory, std::vector<Entry>& entries) {
  if (listingHook()) {
    try {
      listingHook()(directory);
    } catch (const std::exception& e) {
      return QString::fromUtf8(e.what());
    }
  }
  std::error_code error;
  // The overloads taking an error code are used so that an unreadable directory comes back as a
  // value. Entries read before an error stay in the list, but walk drops them when an error is
  // returned.
  fs::directory_iterator it(toFsPath(directory), error);
  const fs::directory_iterator end;
  while (!error && it != end) {
    const fs::directory_entry& entry = *it;
    // The type the listing gave, without a further call per entry where the
    // platform provides it; links are never followed.
    std::error_code statusError;
    // The kind starts as other and changes only when a status call succeeds, so an entry whose
    // type cannot be read is counted, never walked or taken for a file.
    EntryKind kind = EntryKind::other;
    if (!entry.is_symlink(statusError) && !statusError) {
      if (entry.is_regular_file(statusError) && !statusError) kind = EntryKind::file;
      if (entry.is_directory(statusError) && !statusError) kind = EntryKind::directory;
    }
    entries.push_back({fromFsPath(entry.path().filename()), kind});
    // After a failed increment the iterator equals the end, so the loop's end alone does not prove
    // a full listing; the error is looked at again below.
    it.increment(error);
  }
  if (error) return errorText(error);
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return std::nullopt;
}

class Walker {
 public:
  // The length to cut from an absolute path. Root "/ws" gives 3 + 1 = 4, which turns "/ws/a/b.mp4"
  // into "a/b.mp4"; root "/" gives 1 + 0 = 1.
  explicit Walker(WorkspaceTree& tree)
      : m_tree(tree), m_rootPrefix(tree.root.size() + (tree.root.endsWith(QLatin1Char('/')) ? 0 : 1)) {}

  // Lists `directory` (the root when index is -1) and walks below it.
  void walk(const QString& directory, qsizetype index) {
    std::vector<Entry> entries;
    const auto error = listEntries(directory, entries);
    if (error) {
      if (index < 0) {
        m_tree.failure = QStringLiteral("The workspace folder could not be read: %1").arg(*error);
      } else {
        // Directories are addressed by index, not by reference: the recursion appends to this
        // list, which may move its elements.
        m_tree.directories[index].error = error;
      }
      return;
    }
    for (const Entry& entry : entries) {
      const QString path = joined(directory, entry.name);
      switch (entry.kind) {
        case EntryKind::file:
          // The root has no element of its own, so files directly in it appear in no directory's
          // list, though they are still examined as videos and partial copies.
          if (index >= 0) m_tree.directories[index].files << path;
          if (workspace_partial_copies::isPartialCopyName(entry.name)) m_tree.partialCopies << path;
          addFile(directory, path, entry.name);
          break;
        case EntryKind::directory: {
          if (index >= 0) m_tree.directories[index].subdirectories << path;
          ScannedDirectory scanned;
          scanned.absolutePath = path;
          scanned.relativePath = relative(path);
          // Appended before it is walked, so a parent precedes its descendants in the list and the
          // index passed on is its own.
          m_tree.directories << scanned;
          walk(path, m_tree.directories.size() - 1);
          break;
        }
        case EntryKind::other:
          if (index >= 0) ++m_tree.directories[index].otherEntries;
          break;
      }
    }
  }

 private:
  // Every path here was made by joining names to the root.
  QString relative(const QString& path) const { return QDir::toNativeSeparators(path.mid(m_rootPrefix)); }

  void addFile(const QString& directory, const QString& path, const QString& name) {
    if (!workspace_naming::isVideoFileName(name)) return;
    ScannedVideoFile file;
    file.carriedId = workspace_naming::extractVideoIdFromFilename(name);
    file.absolutePath = path;
    file.relativePath = relative(path);
    file.key = file.carriedId.value_or(file.relativePath);
    file.directory = directory;
    file.fileName = name;
    // A later file with the same key takes the earlier one's place.
    const auto known = m_keys.constFind(file.key);
    if (known != m_keys.constEnd()) {
      m_tree.videoFiles[*known] = file;
      return;
    }
    // The size before the append is the index the new file gets. Nothing is ever taken out of the
    // list, so stored indexes stay valid.
    m_keys.insert(file.key, m_tree.videoFiles.size());
    m_tree.videoFiles << file;
  }

  WorkspaceTree& m_tree;
  qsizetype m_rootPrefix;
  QHash<QString, qsizetype> m_keys;
};

}  // namespace

// A root that is missing or no directory only clears rootExists and leaves failure unset, so
// callers have to look at both. The status call follows links: a root that is itself a link to a
// directory is scanned, unlike links below it.
WorkspaceTree scanWorkspaceTree(const QString& root) {
  WorkspaceTree tree;
  tree.root = QDir::cleanPath(root);
  std::error_code error;
  const fs::file_status status = fs::status(toFsPath(tree.root), error);
  if (error || !fs::is_directory(status)) {
    tree.rootExists = false;
    return tree;
  }
  try {
    Walker(tree).walk(tree.root, -1);
  } catch (const std::exception& e) {
    tree.failure = QStringLiteral("The workspace scan stopped: %1").arg(QString::fromUtf8(e.what()));
  }
  return tree;
}

void setListingHookForTesting(std::function<void(const QString& directory)> hook) {
  listingHook() = std::move(hook);
}

}  // namespace workspace_scan
