// The folder resource (the user's library folders and teachers'
// collections), the collection search, the stored folder thumbnails and the
// user's video storage quota.
#include <httplib.h>
#include "access_rules.h"
#include "demo_media.h"
#include "dev_service.h"
#include "library_state.h"
#include "request_fields.h"
#include "video_removal.h"

#include <QByteArray>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

using dev::DevService;
using dev::Json;
using dev::LibraryState;

namespace library_routes {

// "creator" folders are the teachers' collections: creating, changing, deleting or publishing one
// requires a teacher. A folder's scope is set when it is created, and updateFolder does not change
// it.
const std::set<std::string> kScopes = {"local", "creator"};
// Matched exactly as written, so "Public" is refused.
const std::set<std::string> kVisibilities = {"public", "subscribers", "private"};

// Brings both sides of a search to the same letter case. The unsigned char parameter matters,
// because std::tolower is undefined for negative char values.
std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Only `text` is lowered here, so `needle` must already be in lower case, as the query in discover
// is. A missing text never matches.
bool contains(const std::optional<std::string>& text, const std::string& needle) {
  return text && lower(*text).find(needle) != std::string::npos;
}

// A "thumbnail_base64" field: absent or null changes nothing; otherwise it
// must be a Base64 JPEG or PNG image. Answers 422 and gives false otherwise.
bool readThumbnail(LibraryState& state, const Json& body, std::optional<std::string>& url,
                   httplib::Response& res) {
  dev::TextField field;
  if (!dev::readText(body, "thumbnail_base64", field, res)) return false;
  // Leaves `url` alone, so an update without a picture keeps the one the folder has.
  if (!field.value) return true;
  // Without the abort option Qt skips characters that are not Base64 and decodes the rest, so
  // damaged input would go unnoticed.
  const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(*field.value),
                                                      QByteArray::AbortOnBase64DecodingErrors);
  // Broken Base64 and bytes that storeThumbnail rejects both end as an empty optional and share
  // one refusal.
  auto stored = decoded ? state.storeThumbnail(decoded.decoded.toStdString()) : std::nullopt;
  if (!stored) {
    DevService::sendDetail(res, 422, "Thumbnail must be a JPEG or PNG image");
    return false;
  }
  url = stored;
  return true;
}

// A parent id for a folder of `scope`: "" or null is the top level.
bool readParent(LibraryState& state, const std::string& userId, const std::string& scope, const Json& body,
                std::optional<std::string>& parent, httplib::Response& res) {
  dev::TextField field;
  if (!dev::readText(body, "parent_folder_id", field, res)) return false;
  // An absent field leaves `parent` unset, which updateFolder reads as "do not move". That differs
  // from "", which moves the folder to the top level.
  if (!field.present) return true;
  parent = field.value.value_or(std::string());
  if (parent->empty()) return true;
  // The parent has to belong to the same user and have the same scope, so a local folder cannot
  // end up inside a collection. An unknown id and somebody else's folder get the same answer.
  const auto* folder = state.findOwned(userId, *parent);
  if (!folder || folder->scope != scope) {
    DevService::sendDetail(res, 422, "Parent folder must be one of your folders of the same scope");
    return false;
  }
  return true;
}

// Absent and null both leave `visibility` unset. The caller then decides: createFolder falls back
// to "private", updateFolder keeps the present value.
bool readVisibility(const Json& body, std::optional<std::string>& visibility, httplib::Response& res) {
  dev::TextField field;
  if (!dev::readText(body, "visibility", field, res)) return false;
  if (!field.value) return true;
  if (!kVisibilities.count(*field.value)) {
    DevService::sendDetail(res, 422, "Visibility must be one of public, subscribers, private");
    return false;
  }
  visibility = field.value;
  return true;
}

// "" clears an optional text; absent leaves it.
bool readClearableText(const Json& body, const char* key, std::optional<std::string>& target,
                       httplib::Response& res) {
  dev::TextField field;
  if (!dev::readText(body, key, field, res)) return false;
  if (!field.present) return true;
  // Null and "" both become an empty optional, so a cleared text is stored as missing and not as
  // an empty string.
  target = field.value && !field.value->empty() ? field.value : std::nullopt;
  return true;
}

// The JSON of a folder as `viewerId` may see it, with its videos and direct subfolders. Subfolders
// appear as plain entries without contents of their own, so one request goes a single level deep.
Json folderWithContents(DevService& service, LibraryState& state, const LibraryState::Folder& folder,
                        const std::string& viewerId) {
  // Counted once and handed to each folderJson call below, instead of counting again for every
  // subfolder.
  const LibraryState::Counts counts = state.counts();
  Json json = state.folderJson(service, folder, viewerId, &counts);
  // A collection locked for the viewer carries neither its lessons nor its
  // sub-collections.
  if (state.isLockedFor(folder, viewerId)) return json;
  Json videos = Json::array();
  for (const Json* video : state.videosShownIn(folder, viewerId)) videos.push_back(*video);
  Json subfolders = Json::array();
  for (const auto& other : state.folders) {
    // Each child is tested on its own, since a parent the viewer can see may hold children the
    // viewer cannot.
    if (other.parentId == folder.id && state.isVisibleTo(other, viewerId)) {
      subfolders.push_back(state.folderJson(service, other, viewerId, &counts));
    }
  }
  json["videos"] = videos;
  json["subfolders"] = subfolders;
  return json;
}

// Fills a local Folder and adds it to the shared state only after all the checks, so a refused
// request leaves no half-made folder. The caller must hold the service lock.
void createFolder(DevService& service, const dev::User& user, const httplib::Request& req,
                  httplib::Response& res) {
  auto body = dev::objectBody(req, res);
  if (!body) return;
  auto& state = service.module<LibraryState>();
  dev::TextField title, scope;
  if (!dev::readText(*body, "title", title, res) || !dev::readText(*body, "scope", scope, res)) return;
  if (!title.value || dev::trimmed(*title.value).empty())
    return DevService::sendDetail(res, 422, "Title is required");
  LibraryState::Folder folder;
  // Absent and null both mean "local". The scope has to be settled before the parent is read,
  // because readParent compares the two.
  folder.scope = scope.value.value_or("local");
  if (!kScopes.count(folder.scope)) return DevService::sendDetail(res, 422, "Scope must be local or creator");
  if (folder.scope == "creator" && !dev::requireTeacher(user, res, "Only teachers can create collections")) return;
  std::optional<std::string> visibility, parent;
  // The || chain stops at the first refusal, which has already been answered. The thumbnail comes
  // last because reading it stores the picture, and a later refusal would leave that picture
  // without a folder.
  if (!readVisibility(*body, visibility, res) ||
      !readParent(state, user.id, folder.scope, *body, parent, res) ||
      !readClearableText(*body, "description", folder.description, res) ||
      !readClearableText(*body, "tags", folder.tags, res) ||
      !readThumbnail(state, *body, folder.thumbnailUrl, res)) {
    return;
  }
  // The id is drawn only now, so a refused request uses none up.
  folder.id = service.newId("folder");
  folder.ownerId = user.id;
  // An unset parent becomes "", the form in which a top-level folder is stored.
  folder.parentId = parent.value_or(std::string());
  folder.title = *title.value;
  folder.visibility = visibility.value_or("private");
  folder.createdAt = folder.updatedAt = DevService::nowIso();
  state.folders.push_back(folder);
  DevService::sendJson(res, 201, state.folderJson(service, folder, user.id));
}

// Works on a copy and writes it back in one step at the end, so a refusal halfway leaves the
// folder as it was. `folder` refers to an element of the stored list, so nothing may be added to
// or removed from that list before the write.
void updateFolder(DevService& service, const dev::User& user, LibraryState::Folder& folder,
                  const httplib::Request& req, httplib::Response& res) {
  auto body = dev::objectBody(req, res);
  if (!body) return;
  auto& state = service.module<LibraryState>();
  LibraryState::Folder changed = folder;
  dev::TextField title;
  std::optional<std::string> visibility, parent;
  if (!dev::readText(*body, "title", title, res)) return;
  // Unlike on create, a missing title is fine and keeps the old one, but a title sent as null or
  // blank is refused.
  if (title.present && (!title.value || dev::trimmed(*title.value).empty())) {
    return DevService::sendDetail(res, 422, "Title is required");
  }
  if (!readVisibility(*body, visibility, res) ||
      !readParent(state, user.id, folder.scope, *body, parent, res) ||
      !readClearableText(*body, "description", changed.description, res) ||
      !readClearableText(*body, "tags", changed.tags, res)) {
    return;
  }
  // The subtree includes the folder itself. With A holding B and B holding C, moving A into C
  // would close a loop with no way back to the top level. The top level itself, "", needs no such
  // check.
  if (parent && !parent->empty() && state.subtreeIds(folder.id).count(*parent)) {
    return DevService::sendDetail(res, 422, "A folder cannot be moved into itself or one of its subfolders");
  }
  // Stored last, so that a refused change leaves no thumbnail behind.
  if (!readThumbnail(state, *body, changed.thumbnailUrl, res)) return;
  // Only fields that were sent are taken over; description and tags were already written into the
  // copy by readClearableText.
  if (title.value) changed.title = *title.value;
  if (visibility) changed.visibility = *visibility;
  if (parent) changed.parentId = *parent;
  changed.updatedAt = DevService::nowIso();
  // The one point at which the stored folder changes.
  folder = changed;
  DevService::sendJson(res, 200, state.folderJson(service, folder, user.id));
}

// Removes a folder with all that lies below it, videos included. Ownership and role must have been
// checked by the caller.
void deleteFolder(DevService& service, const std::string& folderId, httplib::Response& res) {
  auto& state = service.module<LibraryState>();
  // Collected before anything is erased, since the subtree is found through folders that are about
  // to go.
  const auto doomed = state.subtreeIds(folderId);
  // Gathered first and removed after the loop, because removing videos while iterating over them
  // would invalidate the iteration.
  std::set<std::string> videoIds;
  for (const Json& video : state.videos) {
    // A top-level video has a null folder. Reading the value as Json and testing its type covers
    // null and a missing key alike, where asking for a string would throw on null.
    const Json folder = video.value("folder_id", Json(nullptr));
    if (folder.is_string() && doomed.count(folder.get<std::string>()) > 0)
      videoIds.insert(video.value("id", std::string()));
  }
  // From here on, pointers and references to stored folders are invalid, among them the one the
  // DELETE handler looked up. That is why this function takes an id and not a folder.
  std::erase_if(state.folders, [&](const auto& f) { return doomed.count(f.id) > 0; });
  dev::removeVideos(service, videoIds);
  res.status = 204;
}

// Searches the published collections in two steps: gather all the hits, then turn only the
// requested page into JSON. The caller must hold the lock, as the hits are pointers into the
// stored folders.
void discover(DevService& service, const dev::User& user, const httplib::Request& req,
              httplib::Response& res) {
  // An empty result means that readPaging has refused the request and answered it.
  auto paging = dev::readPaging(req, res, 20, 100);
  if (!paging) return;
  // Lowered once here, as contains expects. " Begin " becomes "begin" and finds "Beginner
  // Conversations".
  const std::string q = lower(dev::trimmed(dev::queryParam(req, "q")));
  auto& state = service.module<LibraryState>();
  std::vector<const LibraryState::Folder*> hits;
  for (const auto& folder : state.folders) {
    // Member-only collections are listed too, locked for a learner who is
    // not a member; what lies below them is reached only through them.
    if (folder.scope != "creator" || !folder.isPublished || folder.visibility == "private" ||
        !state.isListedFor(folder, user.id))
      continue;
    // One match in title, description or tags is enough; an empty query lets every listed
    // collection through.
    if (!q.empty() && lower(folder.title).find(q) == std::string::npos && !contains(folder.description, q) &&
        !contains(folder.tags, q)) {
      continue;
    }
    hits.push_back(&folder);
  }
  // A switch in the state that puts all hits on a single page whatever the client asked for. With
  // no hits the size is still 1, so the answer never reports a page size of 0.
  if (state.discoverIgnoresPageSize) {
    paging->page = 1;
    paging->size = static_cast<long long>(std::max<std::size_t>(hits.size(), 1));
  }
  const LibraryState::Counts counts = state.counts();
  Json items = Json::array();
  // Ends at the page size or at the last hit, whichever comes first. A page past the end gives an
  // empty list, while "total" still counts all hits.
  for (std::size_t i = paging->offset(); i < hits.size() && items.size() < static_cast<std::size_t>(paging->size);
       ++i) {
    items.push_back(state.folderJson(service, *hits[i], user.id, &counts));
  }
  // Uncompressed, as the folder list: the scenario answers thousands at once.
  res.status = 200;
  res.set_content(
      Json{{"items", items}, {"total", hits.size()}, {"page", paging->page}, {"page_size", paging->size}}.dump(),
      "application/json; charset=utf-8");
}

// Shared by the publish and unpublish routes, which differ only in `published`. It takes the lock
// itself, so it must not be called with the lock already held unless that lock is recursive.
void setPublished(DevService& service, const httplib::Request& req, httplib::Response& res, bool published) {
  auto g = service.lock();
  auto* user = service.requireUser(req, res);
  if (!user) return;
  auto& state = service.module<LibraryState>();
  // Ownership comes first, so a collection of another teacher is answered as not found before its
  // scope or the caller's role matters.
  auto* folder = state.findOwned(user->id, req.matches[1]);
  if (!folder) return DevService::sendDetail(res, 404, "Folder not found");
  if (folder->scope != "creator")
    return DevService::sendDetail(res, 422, "Only collections can be published");
  if (!dev::requireTeacher(*user, res, "Only teachers can publish collections")) return;
  // Visibility is left alone, as the two are independent: a private collection may be published,
  // yet discover does not list it.
  folder->isPublished = published;
  folder->updatedAt = DevService::nowIso();
  DevService::sendJson(res, 200, state.folderJson(service, *folder, user->id));
}

}  // namespace library_routes

DEVSERVICE_ROUTES(library) {
  using namespace library_routes;
  // Must be registered before the single-folder route, whose pattern also matches
  // "/folders/discover": cpp-httplib tries handlers in the order they were added.
  service.route("GET", "/folders/discover", [&service](const httplib::Request& req, httplib::Response& res) {
    auto g = service.lock();
    if (auto* user = service.requireUser(req, res)) discover(service, *user, req, res);
  });

  service.route("GET", R"(/folders/teachers/([^/]+)/folders)",
                [&service](const httplib::Request& req, httplib::Response& res) {
                  auto g = service.lock();
                  auto* user = service.requireUser(req, res);
                  if (!user) return;
                  // Tells an unknown id from a user without collections, who gets an empty list
                  // and not a 404.
                  if (!service.findUserById(req.matches[1])) {
                    return DevService::sendDetail(res, 404, "Teacher not found");
                  }
                  auto& state = service.module<LibraryState>();
                  // Counted once for the whole list: a teacher may have thousands of collections.
                  const LibraryState::Counts counts = state.counts();
                  Json list = Json::array();
                  for (const auto& folder : state.folders) {
                    // Takes both the teacher and the viewer, since different viewers may see
                    // different parts of the same teacher's list.
                    if (state.isInTeacherListFor(folder, req.matches[1], user->id)) {
                      list.push_back(state.folderJson(service, folder, user->id, &counts));
                    }
                  }
                  // Uncompressed, as the other large lists.
                  res.status = 200;
                  res.set_content(list.dump(), "application/json; charset=utf-8");
                });

  service.route("GET", "/folders", [&service](const httplib::Request& req, httplib::Response& res) {
    auto g = service.lock();
    auto* user = service.requireUser(req, res);
    if (!user) return;
    // A missing scope means "local", but an empty "scope=" is taken as given and refused below.
    const std::string scope = req.has_param("scope") ? req.get_param_value("scope") : "local";
    if (!kScopes.count(scope)) return DevService::sendDetail(res, 422, "Scope must be local or creator");
    // The list of Creator Studio.
    if (scope == "creator" && !dev::requireTeacher(*user, res, "Only teachers have collections")) return;
    auto& state = service.module<LibraryState>();
    const LibraryState::Counts counts = state.counts();
    Json list = Json::array();
    for (const auto& folder : state.folders) {
      // Lists folders of every depth in one flat list, so nested ones appear next to their
      // parents.
      if (folder.ownerId == user->id && folder.scope == scope) {
        list.push_back(state.folderJson(service, folder, user->id, &counts));
      }
    }
    // Uncompressed, as the video list: a library of thousands of folders.
    res.status = 200;
    res.set_content(list.dump(), "application/json; charset=utf-8");
  });

  service.route("POST", "/folders", [&service](const httplib::Request& req, httplib::Response& res) {
    auto g = service.lock();
    // When requireUser gives null it has already answered, so there is nothing left to do.
    if (auto* user = service.requireUser(req, res)) createFolder(service, *user, req, res);
  });

  service.route("GET", R"(/folders/([^/]+))",
                [&service](const httplib::Request& req, httplib::Response& res) {
                  auto g = service.lock();
                  auto* user = service.requireUser(req, res);
                  if (!user) return;
                  auto& state = service.module<LibraryState>();
                  // Uses find and not findOwned, because others may open a folder too. What the
                  // viewer may not see gets the same 404 as an unknown id, so its existence is not
                  // given away.
                  auto* folder = state.find(req.matches[1]);
                  if (!folder || !state.isVisibleTo(*folder, user->id)) {
                    return DevService::sendDetail(res, 404, "Folder not found");
                  }
                  // Uncompressed (the charset keeps cpp-httplib from packing
                  // it): a folder of 1,800 videos took seconds in brotli.
                  res.status = 200;
                  res.set_content(folderWithContents(service, state, *folder, user->id).dump(),
                                  "application/json; charset=utf-8");
                });

  service.route("PUT", R"(/folders/([^/]+))",
                [&service](const httplib::Request& req, httplib::Response& res) {
                  auto g = service.lock();
                  auto* user = service.requireUser(req, res);
                  if (!user) return;
                  // Changing needs ownership, where reading needs only visibility: a collection
                  // that a learner can open is still "not found" here.
                  auto* folder = service.module<LibraryState>().findOwned(user->id, req.matches[1]);
                  if (!folder) return DevService::sendDetail(res, 404, "Folder not found");
                  // The role is checked again although only teachers can create collections, so an
                  // owner who is not a teacher now cannot change them.
                  if (folder->scope == "creator" &&
                      !dev::requireTeacher(*user, res, "Only teachers can change collections"))
                    return;
                  updateFolder(service, *user, *folder, req, res);
                });

  service.route("DELETE", R"(/folders/([^/]+))",
                [&service](const httplib::Request& req, httplib::Response& res) {
                  auto g = service.lock();
                  auto* user = service.requireUser(req, res);
                  if (!user) return;
                  auto& state = service.module<LibraryState>();
                  // Looked up only for the checks; deleteFolder gets the id, as the folder itself
                  // is erased there.
                  const auto* folder = state.findOwned(user->id, req.matches[1]);
                  if (!folder) return DevService::sendDetail(res, 404, "Folder not found");
                  if (folder->scope == "creator" &&
                      !dev::requireTeacher(*user, res, "Only teachers can delete collections"))
                    return;
                  deleteFolder(service, req.matches[1], res);
                });

  service.route("POST", R"(/folders/([^/]+)/publish)",
                [&service](const httplib::Request& req, httplib::Response& res) {
                  setPublished(service, req, res, true);
                });
  service.route("POST", R"(/folders/([^/]+)/unpublish)",
                [&service](const httplib::Request& req, httplib::Response& res) {
                  setPublished(service, req, res, false);
                });

  service.route("GET", "/videos/quota/me", [&service](const httplib::Request& req, httplib::Response& res) {
    auto g = service.lock();
    auto* user = service.requireUser(req, res);
    if (!user) return;
    DevService::sendJson(res, 200, service.module<LibraryState>().quotaJson(user->id));
  });

  // Stored thumbnails, served without a token like any image address.
  service.route("GET", R"(!/media/thumbnails/([^/]+))",
                [&service](const httplib::Request& req, httplib::Response& res) {
                  // No user is needed, but the lock is: another request may be storing a thumbnail
                  // in the same map.
                  auto g = service.lock();
                  const auto& thumbnails = service.module<LibraryState>().thumbnails;
                  auto it = thumbnails.find(req.matches[1]);
                  if (it == thumbnails.end()) return DevService::sendDetail(res, 404, "Not found");
                  res.status = 200;
                  res.set_content(it->second.bytes, it->second.contentType);
                });
}

// Fixed ids for screenshots: the demo learner's nested library (folders with
// and without thumbnails, an empty one, a title the workspace name cleaner
// changes) and the teacher's collections of every visibility, published and
// not. Folder and video ids differ in their first eight characters.
namespace library_seed {

// Adjacent literals are joined into one Base64 string, so the pieces must stay in order with no
// comma between them.
const char* kBluePng =
    "iVBORw0KGgoAAAANSUhEUgAAADAAAAAaCAIAAAB+"
    "V0iAAAAACXBIWXMAAAABAAAAAQBPJcTWAAAANElEQVR4nO3OMREAMAgEMGQhAat12R0D"
    "z5C7CEj1vFMqPhASEhJKD4SEhITSAyEhIaH0YPl05agsH38A1gAAAABJRU5ErkJggg==";
const char* kTealJpeg =
    "/9j/4AAQSkZJRgABAgAAAQABAAD//gAQTGF2YzU5LjM3LjEwMAD/"
    "2wBDAAgMDA4MDhAQEBAQEBMSExQUFBMTExMUFBQVFRUZGRkVFRUUFBUV"
    "GBgZGRscGxoaGRocHB4eHiQkIiIqKiszMz7/"
    "xABNAAEBAAAAAAAAAAAAAAAAAAAABgEBAQEAAAAAAAAAAAAAAAAAAAUHEAEAAAAAAAAAAAAA"
    "AAAAAAAAEQEAAAAAAAAAAAAAAAAAAAAA/8AAEQgAGgAwAwEiAAIRAAMRAP/aAAwDAQACEQMRAD8AnQFBngAAAAAAAAAD/9k=";
const char* kRosePng =
    "iVBORw0KGgoAAAANSUhEUgAAADAAAAAaCAIAAAB+"
    "V0iAAAAACXBIWXMAAAABAAAAAQBPJcTWAAAANElEQVR4nO3OMREAMAgEMFzgDbd11h0D"
    "z5C7CEi9nlMqPhASEhJKD4SEhITSAyEhIaH0YPm1btQMynv+EgAAAABJRU5ErkJggg==";

// Decodes leniently, unlike readThumbnail, since its input is the constants above and not a
// client's. The result is empty when the state does not accept the picture, so callers check it
// before use.
std::optional<std::string> thumbnail(LibraryState& state, const char* base64) {
  return state.storeThumbnail(QByteArray::fromBase64(QByteArray(base64)).toStdString());
}

// One row of the folder tables below. Rows are filled by position, so moving or inserting a member
// means changing every row.
struct SeedFolder {
  const char* id;
  // "" puts the folder at the top level.
  const char* parent;
  const char* title;
  // "" stands for no description, and the same goes for `tags`; neither may be null, since
  // addFolder reads the first character.
  const char* description;
  const char* tags;
  const char* scope;
  const char* visibility;
  bool published;
  // One of the Base64 constants, or null for a folder without a picture.
  const char* thumbnail;
};

// One row of the video tables, also filled by position. Visibility and publication are not part of
// it, because they are the same for a whole table and are passed to addVideo.
struct SeedVideo {
  const char* id;
  // "" means no folder and is stored as null.
  const char* folder;
  // May be null, for a video without a title.
  const char* title;
  // Cannot express a missing duration; the seed sets that to null afterwards.
  double duration;
  std::int64_t sizeBytes;
};

// Writes the folder straight into the state without checking its parent, so the tables must name
// parents that exist. `order` only spreads out the creation times.
void addFolder(LibraryState& state, const std::string& ownerId, const SeedFolder& f, int order) {
  LibraryState::Folder folder;
  folder.id = f.id;
  folder.ownerId = ownerId;
  folder.parentId = f.parent;
  folder.title = f.title;
  // Skips "", so the optional stays unset, just as readClearableText leaves a cleared text.
  if (*f.description) folder.description = f.description;
  if (*f.tags) folder.tags = f.tags;
  folder.scope = f.scope;
  folder.visibility = f.visibility;
  folder.isPublished = f.published;
  if (f.thumbnail) folder.thumbnailUrl = thumbnail(state, f.thumbnail);
  char stamp[32];
  // Each folder gets its own day: order 0 becomes day 01 and order 12 day 13. An order above 27
  // would run past the end of February.
  std::snprintf(stamp, sizeof stamp, "2026-02-%02dT10:00:00Z", 1 + order);
  folder.createdAt = folder.updatedAt = stamp;
  state.folders.push_back(folder);
}

// Appends a complete record with the defaults of an uploaded video. Callers adjust single fields
// afterwards, through videos.back() or findVideo.
void addVideo(LibraryState& state, const std::string& ownerId, const SeedVideo& v, const char* visibility,
              bool published) {
  state.videos.push_back(Json{{"id", v.id},
                              {"owner_id", ownerId},
                              {"folder_id", *v.folder ? Json(v.folder) : Json(nullptr)},
                              {"type", "uploaded"},
                              {"storage_ref", ""},
                              {"duration", v.duration},
                              {"title", v.title ? Json(v.title) : Json(nullptr)},
                              {"description", nullptr},
                              {"tags", nullptr},
                              {"thumbnail_url", nullptr},
                              {"file_size_bytes", v.sizeBytes},
                              {"hash", nullptr},
                              {"language", "en"},
                              {"level", nullptr},
                              {"moderation_status", "approved"},
                              {"rejection_reason", nullptr},
                              {"visibility", visibility},
                              {"is_published", published},
                              {"created_at", "2026-02-10T10:00:00Z"},
                              {"updated_at", "2026-02-10T10:00:00Z"}});
}

}  // namespace library_seed

DEVSERVICE_SEED(library) {
  using namespace library_seed;
  auto g = service.lock();
  auto& state = service.module<LibraryState>();
  // Any existing folder stops the seed, so the fixed ids are not added a second time.
  if (!state.folders.empty()) return;
  const dev::User* demo = service.findUserByEmail(DevService::demoEmail());
  const dev::User* teacher = service.findUserByEmail(DevService::teacherEmail());
  // Needs both accounts, as the tables are divided between them; without either one nothing is
  // seeded.
  if (!demo || !teacher) return;

  // Nests three levels deep (demo-f01, demo-f03, demo-f04), which gives moving and deleting a real
  // subtree to work on.
  const SeedFolder library[] = {
      {"demo-f01", "", "Everyday English", "Short scenes from daily life", "daily,conversation", "local",
       "private", false, kBluePng},
      {"demo-f02", "", "Empty folder", "", "", "local", "private", false, nullptr},
      {"demo-f03", "demo-f01", "Grammar: Part 1?", "Tenses and questions", "grammar", "local", "private",
       false, nullptr},
      {"demo-f04", "demo-f03", "Phrasal verbs", "", "", "local", "private", false, kRosePng},
      {"demo-f05", "", "Listening practice", "", "listening", "local", "private", false, kTealJpeg},
  };
  // Runs on through the collections below, so no two seeded folders share a creation time: the
  // library takes 0 to 4 and the collections 5 to 12.
  int order = 0;
  for (const auto& folder : library) addFolder(state, demo->id, folder, order++);
  const SeedVideo videos[] = {
      {"demo0001-video", "demo-f01", "At the station", 125.0, 48'234'112},
      {"demo0002-video", "demo-f01", "A party that ends too early", 98.5, 36'110'204},
      // The folder screen shows a card without a title.
      {"demo0003-video", "demo-f01", nullptr, 64.0, 21'004'873},
      {"demo0004-video", "demo-f03", "Questions in the past", 210.0, 80'553'020},
      {"demo0005-video", "demo-f04", "Give up, break in, look forward", 143.2, 55'402'991},
      {"demo0006-video", "demo-f05", "Ordering at a cafe", 77.0, 29'870'100},
  };
  // The first folder's videos have pictures, so its screen shows thumbnails.
  const char* const videoThumbnails[] = {kTealJpeg, kRosePng, nullptr, nullptr, nullptr, nullptr};
  // Walks videoThumbnails in step with the videos, so that array needs one entry for each row; a
  // new video without one would read past its end.
  int index = 0;
  for (const auto& video : videos) {
    addVideo(state, demo->id, video, "private", false);
    // The index moves on in the condition itself, so it also advances for videos without a
    // picture.
    if (const char* picture = videoThumbnails[index++]) {
      // back() is the video just added, so this has to happen before the next addVideo.
      if (auto url = thumbnail(state, picture)) state.videos.back()["thumbnail_url"] = *url;
    }
    // The learner's videos are local files with a subtitle track; without
    // ffmpeg they stay service videos without a file.
    const std::string line = video.title ? video.title : "Untitled";
    // On success the video becomes a local file. Otherwise it keeps the type "uploaded" and the
    // empty storage reference that addVideo gave it.
    if (auto file = dev::demoVideoFile(video.id, video.duration, {line, "Demo subtitles"})) {
      state.videos.back()["type"] = "local";
      state.videos.back()["storage_ref"] = *file;
    }
  }

  // Mixes visibility and publication on purpose-built rows: teacher-c07 is private yet published,
  // teacher-c04 public yet not. teacher-c08 lies two levels below teacher-c01.
  const SeedFolder collections[] = {
      {"teacher-c01", "", "Beginner Conversations", "Everyday dialogues for a first month",
       "beginner,speaking", "creator", "public", true, kTealJpeg},
      {"teacher-c02", "", "Members: Pronunciation Lab", "Sounds, stress and rhythm", "pronunciation",
       "creator", "subscribers", true, kRosePng},
      {"teacher-c03", "", "Draft: Idioms", "", "idioms", "creator", "private", false, nullptr},
      {"teacher-c04", "", "Upcoming: Travel English", "At the airport and the hotel", "travel", "creator",
       "public", false, nullptr},
      {"teacher-c06", "", "Members: Essay Workshop", "Feedback rounds for members", "writing", "creator",
       "subscribers", false, nullptr},
      {"teacher-c07", "", "Private: Office Hours", "", "", "creator", "private", true, nullptr},
      {"teacher-c05", "teacher-c01", "Unit 1: Greetings", "", "beginner", "creator", "public", true, nullptr},
      {"teacher-c08", "teacher-c05", "Lesson 1: Formal and informal", "", "", "creator", "private", false,
       nullptr},
  };
  for (const auto& folder : collections) addFolder(state, teacher->id, folder, order++);
  // Lessons get their visibility from the addVideo call and not from their collection:
  // teach003-lesson is public inside a collection for subscribers.
  const SeedVideo lessons[] = {
      {"teach001-lesson", "teacher-c01", "Saying hello", 95.0, 30'100'200},
      {"teach002-lesson", "teacher-c05", "Introducing yourself", 120.0, 41'220'020},
      {"teach003-lesson", "teacher-c02", "The schwa sound", 180.0, 60'000'512},
  };
  for (const auto& lesson : lessons) addVideo(state, teacher->id, lesson, "public", true);
  // The first collection's lessons with and without a title and a
  // description; one with a picture stored on the service (a path from its root).
  const SeedVideo moreLessons[] = {
      {"teach004-lesson", "teacher-c01", nullptr, 60.0, 20'480'000},
      {"teach005-lesson", "teacher-c01", "Small talk at work", 88.0, 28'000'000},
  };
  for (const auto& lesson : moreLessons) addVideo(state, teacher->id, lesson, "public", true);
  // The pointer is used up before the next addVideo, because adding videos can move the stored
  // ones.
  if (Json* hello = state.findVideo("teach001-lesson")) {
    (*hello)["description"] = "Greetings for every time of day";
    if (auto url = thumbnail(state, kTealJpeg)) (*hello)["thumbnail_url"] = *url;
  }
  if (Json* untitled = state.findVideo("teach004-lesson"))
    (*untitled)["description"] = "A lesson without a title";
  // Creator Studio's lesson cards in every form: durations that round up,
  // one over an hour and none at all, five tags, no title, a picture or none.
  const SeedVideo workshop[] = {
      {"teach006-lesson", "teacher-c06", "Five steps to a clear essay", 5.0, 12'000'000},
      {"teach007-lesson", "teacher-c06", "Linking words", 59.6, 18'500'000},
      {"teach008-lesson", "teacher-c06", nullptr, 3725.0, 52'000'000},
      {"teach009-lesson", "teacher-c06", "Peer review round", 0.0, 9'400'000},
  };
  // Matches the collection these lessons lie in, which is also for subscribers and not published.
  for (const auto& lesson : workshop) addVideo(state, teacher->id, lesson, "subscribers", false);
  // The tag text has a blank after one comma and an empty entry between two others. Five tags
  // remain once the blanks are trimmed and the empty one is dropped.
  if (Json* steps = state.findVideo("teach006-lesson")) {
    (*steps)["tags"] = "writing, structure,essays,,grammar,feedback";
    if (auto url = thumbnail(state, kRosePng)) (*steps)["thumbnail_url"] = *url;
  }
  if (Json* linking = state.findVideo("teach007-lesson")) {
    (*linking)["description"] = "However, therefore and the rest";
    (*linking)["tags"] = "writing";
  }
  // Replaces the 0.0 from the table, so this lesson has no duration at all and not one of zero
  // seconds.
  if (Json* review = state.findVideo("teach009-lesson")) (*review)["duration"] = nullptr;
}
