#include "core/workspace/workspace_sync_data.h"

#include "core/base/exceptions.h"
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

template <typename T>
QList<T> listOf(const Json& object, const char* key) {
  QList<T> out;
  if (const Json* list = strict::objectList(object, key)) {
    out.reserve(static_cast<qsizetype>(list->size()));
    for (const Json& element : *list) out << T::fromJson(element);
  }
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
  data.videos = workspace_sync_data::listOf<WorkspaceSyncVideo>(object, "videos");
  data.folders = workspace_sync_data::listOf<WorkspaceSyncFolder>(object, "folders");
  return data;
}
