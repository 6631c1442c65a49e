// The workspace synchronisation's view of the library: every video of the
// user's library (not the lessons in teachers' collections) and every
// library folder, with only the fields the client compares.
#include <httplib.h>
#include "dev_service.h"
#include "library_state.h"

#include <string>

using dev::DevService;
using dev::Json;
using dev::LibraryState;

namespace workspace_sync_routes {

// "folder_id" as stored: a library folder's id, or null at the top level.
bool inLibrary(LibraryState& state, const Json& video) {
  const Json folderId = video.value("folder_id", Json(nullptr));
  if (!folderId.is_string() || folderId.get<std::string>().empty()) return true;
  const auto* folder = state.find(folderId.get<std::string>());
  return folder && folder->scope == "local";
}

Json syncData(LibraryState& state, const std::string& userId) {
  Json videos = Json::array();
  for (const Json& video : state.videos) {
    if (video.value("owner_id", std::string()) != userId || !inLibrary(state, video)) continue;
    videos.push_back(Json{{"id", video.value("id", Json(nullptr))},
                          {"title", video.value("title", Json(nullptr))},
                          {"folder_id", video.value("folder_id", Json(nullptr))},
                          {"storage_ref", video.value("storage_ref", Json(""))}});
  }
  Json folders = Json::array();
  for (const auto& folder : state.folders) {
    if (folder.ownerId != userId || folder.scope != "local") continue;
    folders.push_back(
        Json{{"id", folder.id},
             {"title", folder.title},
             {"parent_folder_id", folder.parentId.empty() ? Json(nullptr) : Json(folder.parentId)}});
  }
  return Json{{"videos", videos}, {"folders", folders}};
}

}  // namespace workspace_sync_routes

DEVSERVICE_ROUTES(workspace_sync) {
  service.userRoute("GET", "/videos/workspace/sync-data",
                    [&service](const httplib::Request&, httplib::Response& res, dev::User& user) {
                      res.status = 200;
                      // With the charset named, cpp-httplib leaves the body
                      // uncompressed: at its brotli quality a library of
                      // 5,000 videos took the fake most of a second to pack.
                      res.set_content(
                          workspace_sync_routes::syncData(service.module<LibraryState>(), user.id).dump(),
                          "application/json; charset=utf-8");
                    });
}
