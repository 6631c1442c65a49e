/*
 * Names the temporary files of copies in progress and deletes those that no copy is writing any
 * more. A Writing keeps its path in one process-wide set while it lives, and removeLeftovers
 * spares the paths in that set, under the same mutex. The set is only in memory, so after a
 * restart earlier partial copies count as leftovers.
 */
#include "core/workspace/workspace_partial_copies.h"

#include "core/platform/fs_path.h"

#include <QDir>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <filesystem>
#include <mutex>
#include <system_error>

namespace workspace_partial_copies {
namespace {

struct Registry {
  std::mutex mutex;
  QSet<QString> writing;  // cleaned absolute paths
};

Registry& registry() {
  static Registry instance;
  return instance;
}

QString key(const QString& path) { return QDir::cleanPath(QDir(path).absolutePath()); }

}  // namespace

bool isPartialCopyName(const QString& fileName) {
  static const QRegularExpression pattern(QStringLiteral("^\\.copying-[0-9a-f]{8}$"));
  return pattern.match(fileName).hasMatch();
}

Writing::Writing(const QString& directory) {
  // Zero padding keeps the number at eight digits, as isPartialCopyName demands: 42 gives
  // ".copying-0000002a".
  const QString name =
      QStringLiteral(".copying-%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
  m_path = QDir(directory).filePath(name);
  Registry& known = registry();
  const std::lock_guard lock(known.mutex);
  known.writing.insert(key(m_path));
}

// Gives up the name only; a file still there becomes a leftover.
Writing::~Writing() {
  Registry& known = registry();
  const std::lock_guard lock(known.mutex);
  known.writing.remove(key(m_path));
}

QStringList removeLeftovers(const QStringList& paths) {
  namespace fs = std::filesystem;
  QStringList removed;
  Registry& known = registry();
  // Held across each check and removal, so that no copy starts writing a
  // name between the two.
  const std::lock_guard lock(known.mutex);
  for (const QString& path : paths) {
    if (!isPartialCopyName(QDir(path).dirName()) || known.writing.contains(key(path))) continue;
    std::error_code error;
    // symlink_status does not follow links, so a link with such a name is left alone.
    if (!fs::is_regular_file(fs::symlink_status(toFsPath(path), error)) || error) continue;
    if (fs::remove(toFsPath(path), error) && !error) removed << path;
  }
  return removed;
}

QStringList removeLeftoversIn(const QString& directory) {
  // Names with a leading dot are hidden on Unix, so the listing needs QDir::Hidden.
  const QStringList names =
      QDir(directory).entryList({QStringLiteral(".copying-*")}, QDir::Files | QDir::Hidden | QDir::System);
  QStringList paths;
  for (const QString& name : names) paths << QDir(directory).filePath(name);
  return removeLeftovers(paths);
}

}  // namespace workspace_partial_copies
