/*
 * Gives workspace tests a signed-in environment, and helpers that make files and list a folder
 * tree. setUp builds the environment first, because the account and the paths come from it, then
 * chooses the workspace folder and installs the recycle bin, the library bridge and the log sink.
 * tearDown takes these three out before it drops the environment. The library helpers work
 * directly on the service's state under its lock.
 */
#include "support/core/workspace_fixture.h"

#include "core/base/logger.h"
#include "core/library/library_workspace.h"
#include "core/net/api_client.h"
#include "core/platform/recycle_bin.h"
#include "core/workspace/workspace_library_bridge.h"
#include "core/workspace/workspace_location.h"
#include "library_state.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <string>

QString writeFile(const QString& path, const QByteArray& bytes) {
  // Opening for writing creates a missing file but not its folders. A file that already exists is
  // emptied.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return {};
  file.write(bytes);
  return path;
}

void makeEntry(const QString& base, const QString& entry) {
  if (entry.endsWith(QLatin1Char('/'))) {
    QDir().mkpath(base + QLatin1Char('/') + entry);
  } else {
    writeFile(base + QLatin1Char('/') + entry);
  }
}

QStringList entriesBelow(const QString& root) {
  QStringList out;
  // Hidden and system entries are left out unless asked for; on Unix the system flag also brings
  // in broken links.
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    // For the root /w, the folder /w/a/b becomes "a/b/" and the file /w/a/c.mp4 becomes "a/c.mp4".
    out << QDir(root).relativeFilePath(path) + (it.fileInfo().isDir() ? QStringLiteral("/") : QString());
  }
  // The iterator promises no order, so a comparison with a fixed list needs the sort.
  out.sort();
  return out;
}

void WorkspaceFixture::setUp(const QString& rootName) {
  env = TestEnv::signedIn();
  account = QString::fromStdString(env->userId());
  workspace = WorkspaceService(account);
  root = env->tempPath() + QLatin1Char('/') + rootName;
  bin = env->tempPath() + QStringLiteral("/bin");
  sources = env->tempPath() + QStringLiteral("/sources");
  QDir().mkpath(root);
  setWorkspace(root);
  RecycleBin::setInstance(std::make_unique<FolderRecycleBin>(bin));
  // The callback reads `account` through this fixture when it is called, so the bridge must be
  // removed before the fixture goes. The same holds for the log sink below.
  LibraryWorkspace::setInstance(std::make_unique<WorkspaceLibraryBridge>([this] { return account; }));
  logged.clear();
  AppLogger::setSinkForTesting([this](LogLevel, const QString& line) { logged << line; });
}

void WorkspaceFixture::tearDown() {
  AppLogger::setSinkForTesting(nullptr);
  LibraryWorkspace::setInstance(nullptr);
  RecycleBin::setInstance(nullptr);
  env.reset();
  ApiClient::resetForTesting();
}

void WorkspaceFixture::setWorkspace(const QString& path) const { workspace_location::choose(account, path); }

void WorkspaceFixture::seedLibrary(const QList<FolderSeed>& folders, const QList<VideoSeed>& videos) {
  // Held until the function returns, so code that takes the same lock never meets a half-replaced
  // library.
  auto lock = env->service().lock();
  auto& state = env->service().module<dev::LibraryState>();
  const std::string user = env->userId();
  // Only this learner's entries go; those of other accounts stay in the same lists.
  std::erase_if(state.videos, [&user](const dev::Json& v) { return v.value("owner_id", "") == user; });
  std::erase_if(state.folders, [&user](const auto& f) { return f.ownerId == user; });
  for (const FolderSeed& seed : folders) {
    // Only a teacher keeps collections.
    if (seed.scope == QLatin1String("creator")) env->service().findUserById(user)->profile["role"] = "teacher";
    dev::LibraryState::Folder folder;
    folder.id = seed.id.toStdString();
    folder.ownerId = user;
    folder.parentId = seed.parent.toStdString();
    folder.title = seed.title.toStdString();
    folder.scope = seed.scope.toStdString();
    folder.createdAt = dev::DevService::nowIso();
    state.folders.push_back(folder);
  }
  for (const VideoSeed& seed : videos) {
    QString ref = seed.ref;
    // With sources at /t/sources, "{S}/a.mp4" becomes "/t/sources/a.mp4".
    ref.replace(QStringLiteral("{S}"), sources);
    state.videos.push_back(dev::Json{
        {"id", seed.id.toStdString()},
        {"owner_id", user},
        {"folder_id", seed.folder.isEmpty() ? dev::Json(nullptr) : dev::Json(seed.folder.toStdString())},
        {"type", seed.type.toStdString()},
        {"storage_ref", QDir::toNativeSeparators(ref).toStdString()},
        {"title", seed.title.toStdString()}});
  }
}

std::optional<QString> WorkspaceFixture::storageRefOnService(const QString& videoId) {
  auto lock = env->service().lock();
  const auto& videos = env->service().module<dev::LibraryState>().videos;
  const std::string id = videoId.toStdString();
  const auto found = std::find_if(videos.begin(), videos.end(),
                                  [&id](const dev::Json& v) { return v.value("id", "") == id; });
  // An unknown id and a reference that is missing or not a string both give nullopt. The check
  // also keeps the const [] below from meeting a missing key.
  if (found == videos.end() || !found->value("storage_ref", dev::Json()).is_string()) return std::nullopt;
  return QDir::fromNativeSeparators(QString::fromStdString((*found)["storage_ref"].get<std::string>()));
}
