#include "support/core/workspace_fixture.h"

#include "core/base/logger.h"
#include "core/library/library_workspace.h"
#include "core/net/api_client.h"
#include "core/platform/key_value_store.h"
#include "core/platform/recycle_bin.h"
#include "core/workspace/workspace_library_bridge.h"

#include <QDir>

void WorkspaceFixture::setUp(const QString& rootName) {
  env = TestEnv::signedIn();
  root = env->tempPath() + QLatin1Char('/') + rootName;
  bin = env->tempPath() + QStringLiteral("/bin");
  sources = env->tempPath() + QStringLiteral("/sources");
  QDir().mkpath(root);
  setWorkspace(root);
  RecycleBin::setInstance(std::make_unique<FolderRecycleBin>(bin));
  LibraryWorkspace::setInstance(std::make_unique<WorkspaceLibraryBridge>());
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

void WorkspaceFixture::setWorkspace(const QString& path) {
  KeyValueStore::instance().setString(QStringLiteral("workspace_folder_path"), path);
}
