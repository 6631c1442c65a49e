#include "core/workspace/workspace_location.h"

#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/platform/key_value_store.h"

#include <stdexcept>

namespace {

// The location keeps the key it always had, so an installation that chose
// a folder before owners were recorded still finds it.
const QString kPathKey = QStringLiteral("workspace_folder_path");
const QString kOwnerKey = QStringLiteral("workspace_folder_owner");

std::optional<QString> storedPath(const KeyValueStore& store) {
  const auto path = store.getString(kPathKey);
  if (!path || path->isEmpty()) return std::nullopt;
  return path;
}

}  // namespace

namespace workspace_location {

std::optional<QString> folderOf(const QString& accountId) {
  if (accountId.isEmpty()) return std::nullopt;
  const auto& store = KeyValueStore::instance();
  const auto path = storedPath(store);
  if (!path || store.getString(kOwnerKey) != accountId) return std::nullopt;
  return path;
}

// The location is written before its owner: should the owner's write be
// refused and the old location not come back either, the previous owner
// sees the folder just chosen, and no other account ever sees the previous
// owner's files.
void choose(const QString& accountId, const QString& path) {
  if (accountId.isEmpty()) throw std::runtime_error("No account is signed in");
  auto& store = KeyValueStore::instance();
  const std::optional<QString> previous = store.getString(kPathKey);
  if (!store.trySetString(kPathKey, path))
    throw std::runtime_error("The preference store refused to save it");
  if (store.trySetString(kOwnerKey, accountId)) return;
  const bool restored = previous ? store.trySetString(kPathKey, *previous) : store.tryRemove(kPathKey);
  if (!restored)
    AppLogger::warning(QStringLiteral("WorkspaceService: Could not put the previous folder back"));
  throw std::runtime_error("The preference store refused to save it");
}

void adoptUnowned(const QString& accountId) {
  try {
    auto& store = KeyValueStore::instance();
    if (accountId.isEmpty() || !storedPath(store) || store.contains(kOwnerKey)) return;
    if (!store.trySetString(kOwnerKey, accountId)) {
      AppLogger::warning(
          QStringLiteral("WorkspaceService: Could not record the owner of the workspace folder"));
      return;
    }
    AppLogger::info(QStringLiteral("WorkspaceService: Workspace folder taken over by the signed-in account"));
  } catch (const std::exception& error) {
    AppLogger::warning(QStringLiteral("WorkspaceService: Could not record the owner of the workspace folder"),
                       Json{{"error", exceptionText(error).toStdString()}});
  }
}

}  // namespace workspace_location
