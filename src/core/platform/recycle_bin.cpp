/*
 * Moves files to the platform's trash or, with the folder variant, into a plain folder under a
 * name not yet taken there.
 */
#include "core/platform/recycle_bin.h"

#include "core/base/process_wide.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

namespace {
ProcessWide<RecycleBin> recycleBinInstance{
    []() -> std::unique_ptr<RecycleBin> { return std::make_unique<SystemRecycleBin>(); }};
}  // namespace

RecycleBin& RecycleBin::instance() { return recycleBinInstance.get(); }

void RecycleBin::setInstance(std::unique_ptr<RecycleBin> bin) { recycleBinInstance.install(std::move(bin)); }

bool SystemRecycleBin::moveToTrash(const QString& path) { return QFile::moveToTrash(path); }

FolderRecycleBin::FolderRecycleBin(QString folder) : m_folder(std::move(folder)) { QDir().mkpath(m_folder); }

bool FolderRecycleBin::moveToTrash(const QString& path) {
  // One mutex serves all instances, so two threads moving files of the same name cannot both pick
  // the same free target between the check and the rename.
  static QMutex mutex;
  const QMutexLocker lock(&mutex);
  const QString name = QFileInfo(path).fileName();
  QString target = QDir(m_folder).filePath(name);
  // With a.mp4 and 1_a.mp4 already present, the next a.mp4 becomes 2_a.mp4.
  for (int n = 1; QFileInfo::exists(target); ++n) {
    target = QDir(m_folder).filePath(QString::number(n) + QLatin1Char('_') + name);
  }
  return QFile::rename(path, target);
}
