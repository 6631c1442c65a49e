#include "core/workspace/workspace_sync_data.h"

#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/strict_json.h"

namespace workspace_sync_data {
namespace {

// An id names what the plan acts on: a record without one is refused
// rather than read as "".
QString requiredId(const Json& object) {
  auto id = strict::textForm(object, "id");
  if (!id) throw FormatError(QStringLiteral("\"id\" is required"));
  return *id;
}

// The synchronisation sends to the bin every file of the application that
// no video of the answer owns: an answer without its list (an empty object,
// an answer wrapped in another object) is malformed, never an empty library.
template <typename T>
QList<T> requiredListOf(const Json& object, const char* key) {
  const Json* list = strict::objectList(object, key);
  if (!list) throw FormatError(QStringLiteral("\"%1\" is required").arg(QLatin1String(key)));
  QList<T> out;
  out.reserve(static_cast<qsizetype>(list->size()));
  for (const Json& element : *list) out << T::fromJson(element);
  return out;
}

}  // namespace
}  // namespace workspace_sync_data

WorkspaceSyncVideo WorkspaceSyncVideo::fromJson(const Json& object) {
  json::expectObject(object, "a workspace video");
  WorkspaceSyncVideo video;
  video.id = workspace_sync_data::requiredId(object);
  video.title = strict::text(object, "title");
  video.folderId = strict::textForm(object, "folder_id");
  video.storageRef = strict::requiredText(object, "storage_ref");
  return video;
}

WorkspaceSyncFolder WorkspaceSyncFolder::fromJson(const Json& object) {
  json::expectObject(object, "a workspace folder");
  WorkspaceSyncFolder folder;
  folder.id = workspace_sync_data::requiredId(object);
  folder.title = strict::requiredText(object, "title");
  folder.parentFolderId = strict::textForm(object, "parent_folder_id");
  return folder;
}

WorkspaceSyncData WorkspaceSyncData::fromJson(const Json& object) {
  json::expectObject(object, "the workspace sync data");
  WorkspaceSyncData data;
  data.videos = workspace_sync_data::requiredListOf<WorkspaceSyncVideo>(object, "videos");
  data.folders = workspace_sync_data::requiredListOf<WorkspaceSyncFolder>(object, "folders");
  return data;
}
