/*
 * Decides which folders and videos a viewer is shown, sums up storage and item counts, and fills
 * the library with large demo states. Access rests on two separate questions asked of a folder and
 * its ancestors: whether it is visible at all, and whether it is locked behind a subscription. The
 * listing and video checks combine the two, and folderJson reports the lock next to counts that
 * fit the viewer. The scenario functions write straight into the same folders, videos, quotas and
 * overrides that these queries read, and applyLibraryScenario does so under the service's lock.
 */
#include "library_state.h"

#include "community_state.h"
#include "library_scenarios.h"
#include "vocabulary_scenario.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace dev {

namespace {

// The length test comes first, so input shorter than the prefix is a plain mismatch.
bool startsWith(const std::string& bytes, const std::string& prefix) {
  return bytes.size() >= prefix.size() && bytes.compare(0, prefix.size(), prefix) == 0;
}

// An absent text becomes JSON null, which keeps it distinct from an empty one.
Json optionalText(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

}  // namespace

// The pointer leads into folders, so adding or erasing folders may invalidate it. With duplicate
// ids the first one stored wins.
LibraryState::Folder* LibraryState::find(const std::string& id) {
  for (auto& folder : folders) {
    if (folder.id == id) return &folder;
  }
  return nullptr;
}

const LibraryState::Folder* LibraryState::find(const std::string& id) const {
  for (const auto& folder : folders) {
    if (folder.id == id) return &folder;
  }
  return nullptr;
}

// A missing folder and one of another owner give the same nullptr, so a caller can't tell them
// apart by the result.
LibraryState::Folder* LibraryState::findOwned(const std::string& userId, const std::string& id) {
  Folder* folder = find(id);
  return folder && folder->ownerId == userId ? folder : nullptr;
}

// The result holds the id itself, even when no folder has it. Passes over the folders repeat until
// one adds nothing, so the storage order doesn't matter: with c (parent b) stored before b (parent
// a), a search from a finds b in the first pass, c in the second, and stops after the third.
std::set<std::string> LibraryState::subtreeIds(const std::string& id) const {
  std::set<std::string> ids{id};
  bool added = true;
  while (added) {
    added = false;
    for (const auto& folder : folders) {
      // The insert comes last, so it runs just for folders whose parent is already in the set. Its
      // result is true for new ids alone, which ends the search even if parents form a circle.
      if (!folder.parentId.empty() && ids.count(folder.parentId) && ids.insert(folder.id).second)
        added = true;
    }
  }
  return ids;
}

namespace {

// The folder and its ancestors, nearest first. A parent always belongs to the
// same owner; the walk stops at a missing parent and never loops.
template <typename Visit>
bool anyUpward(const LibraryState& state, const LibraryState::Folder& folder, Visit visit) {
  const LibraryState::Folder* at = &folder;
  // The step limit allows one visit more than there are folders, enough for any chain without a
  // circle. Two folders naming each other as parent are visited three times, and then the walk
  // gives up.
  for (std::size_t steps = 0; at && steps <= state.folders.size(); ++steps) {
    if (visit(*at)) return true;
    at = at->parentId.empty() ? nullptr : state.find(at->parentId);
  }
  return false;
}

// "subscribers" counts as open here: such a collection may be seen by everyone, and isLockedFor
// decides separately whether its contents are closed.
bool isOpenCollection(const LibraryState::Folder& folder) {
  return folder.scope == "creator" && folder.isPublished && folder.visibility != "private";
}

}  // namespace

// One "subscribers" collection anywhere on the way up locks what lies below it, even a "public"
// subfolder. Owners and members are never locked out. While isMember is unset, everyone but the
// owner counts as a non-member.
bool LibraryState::isLockedFor(const Folder& folder, const std::string& viewerId) const {
  if (folder.ownerId == viewerId) return false;
  const bool member = isMember && isMember(folder.ownerId, viewerId);
  return !member && anyUpward(*this, folder, [](const Folder& f) {
    return f.scope == "creator" && f.visibility == "subscribers";
  });
}

// Every folder up the chain has to be open, so unpublishing or hiding a parent hides its whole
// subtree from others. A lock doesn't matter here: a locked collection is still visible.
bool LibraryState::isVisibleTo(const Folder& folder, const std::string& viewerId) const {
  if (folder.ownerId == viewerId) return true;
  return !anyUpward(*this, folder, [](const Folder& f) { return !isOpenCollection(f); });
}

// The lock is tested on the parent, not on the folder itself. A non-member therefore sees a
// top-level "subscribers" collection in a list, but not its subfolders. A parent that can't be
// found is treated like none.
bool LibraryState::isListedFor(const Folder& folder, const std::string& viewerId) const {
  if (!isVisibleTo(folder, viewerId)) return false;
  const Folder* parent = folder.parentId.empty() ? nullptr : find(folder.parentId);
  return !parent || !isLockedFor(*parent, viewerId);
}

// The folder's own state is tested here because isVisibleTo lets owners see everything. Without
// these tests teachers would find their drafts and private collections in their own public list.
bool LibraryState::isInTeacherListFor(const Folder& folder, const std::string& teacherId,
                                      const std::string& viewerId) const {
  return folder.ownerId == teacherId && folder.scope == "creator" && folder.isPublished &&
         folder.visibility != "private" && isListedFor(folder, viewerId);
}

// A video without a status, or with one that isn't a string, counts as approved. Any string other
// than "approved" holds the video back from viewers who don't own it.
bool LibraryState::isReviewed(const Json& video) {
  const auto status = video.find("moderation_status");
  return status == video.end() || !status->is_string() || status->get<std::string>() == "approved";
}

std::vector<const Json*> LibraryState::videosIn(const std::string& folderId) const {
  std::vector<const Json*> out;
  for (const auto& video : videos) {
    // Read as Json because a stored null is possible, and value() with a string default would
    // throw on it. Videos without a folder are skipped.
    const Json folder = video.value("folder_id", Json(nullptr));
    if (folder.is_string() && folder.get<std::string>() == folderId) out.push_back(&video);
  }
  return out;
}

// Filters by review state alone. Whether the viewer may open the folder has to be settled with
// isVisibleTo and isLockedFor.
std::vector<const Json*> LibraryState::videosShownIn(const Folder& folder, const std::string& viewerId) const {
  std::vector<const Json*> out = videosIn(folder.id);
  if (folder.ownerId != viewerId) std::erase_if(out, [](const Json* video) { return !isReviewed(*video); });
  return out;
}

Json* LibraryState::findVideo(const std::string& id) {
  for (auto& video : videos) {
    if (video.value("id", std::string()) == id) return &video;
  }
  return nullptr;
}

// The first video with the id settles the answer. Its owner gets it in any state; others need it
// reviewed and in a folder that is both visible and unlocked for them. A video without a folder is
// therefore the owner's alone. The video's own "visibility" and "is_published" play no part.
Json* LibraryState::videoVisibleTo(const std::string& videoId, const std::string& viewerId) {
  for (auto& video : videos) {
    if (video.value("id", std::string()) != videoId) continue;
    if (video.value("owner_id", std::string()) == viewerId) return &video;
    if (!isReviewed(video)) return nullptr;
    const Json folderId = video.value("folder_id", Json(nullptr));
    const Folder* folder = folderId.is_string() ? find(folderId.get<std::string>()) : nullptr;
    return folder && isVisibleTo(*folder, viewerId) && !isLockedFor(*folder, viewerId) ? &video : nullptr;
  }
  return nullptr;
}

// Admins additionally reach videos whose status is exactly "pending", wherever they lie. A video
// rejected or without a status gets no such exception and has to pass videoVisibleTo.
Json* LibraryState::videoReadableBy(const std::string& videoId, const User& viewer) {
  if (Json* video = videoVisibleTo(videoId, viewer.id)) return video;
  if (viewer.profile.value("role", std::string()) != "admin") return nullptr;
  Json* video = findVideo(videoId);
  return video && video->value("moderation_status", std::string()) == "pending" ? video : nullptr;
}

std::int64_t LibraryState::usedBytes(const std::string& userId) const {
  // An override replaces the sum, so a scenario can show a full or empty store without touching
  // the videos.
  if (auto it = usedOverrides.find(userId); it != usedOverrides.end()) return it->second;
  std::int64_t used = 0;
  for (const auto& video : videos) {
    if (video.value("owner_id", std::string()) != userId) continue;
    const Json size = video.value("file_size_bytes", Json(nullptr));
    // A size that is missing or null adds nothing.
    if (size.is_number()) used += size.get<std::int64_t>();
  }
  return used;
}

std::int64_t LibraryState::quotaOf(const std::string& userId) const {
  auto it = quotas.find(userId);
  return it == quotas.end() ? kDefaultQuotaBytes : it->second;
}

// Gives the same figures as usedBytes in one pass over the videos, instead of one pass per user.
// Owners with neither a sized video nor an override have no entry.
std::map<std::string, std::int64_t> LibraryState::usedBytesByOwner() const {
  std::map<std::string, std::int64_t> used;
  for (const auto& video : videos) {
    const Json size = video.value("file_size_bytes", Json(nullptr));
    if (size.is_number()) used[video.value("owner_id", std::string())] += size.get<std::int64_t>();
  }
  // Has to follow the sum: it assigns rather than adds, so the override wins as it does in
  // usedBytes. It also brings in owners without videos.
  for (const auto& [owner, bytes] : usedOverrides) used[owner] = bytes;
  return used;
}

Json LibraryState::quotaJson(const std::string& userId) const { return quotaJson(userId, usedBytes(userId)); }

// Takes the used bytes from the caller, so a list of users can be built from usedBytesByOwner
// without summing the videos again for each.
Json LibraryState::quotaJson(const std::string& userId, std::int64_t used) const {
  const std::int64_t quota = quotaOf(userId);
  // Rounds to two decimals: 850 of 1024 MiB gives 8300.78, rounded to 8301, so 83.01. The figure
  // passes 100 when more is used than allowed, while the remaining bytes stop at 0. A quota of 0
  // would divide by zero, so it is reported as 100 with anything used and 0 otherwise.
  const double percent =
      quota > 0 ? std::round(static_cast<double>(used) * 10000.0 / static_cast<double>(quota)) / 100.0
                : (used > 0 ? 100.0 : 0.0);
  return Json{{"used_bytes", used},
              {"quota_bytes", quota},
              {"remaining_bytes", std::max<std::int64_t>(0, quota - used)},
              {"percent_used", percent}};
}

// Counts direct children alone, keyed by the folder that holds them; a folder without children has
// no entry. The open and reviewed figures are what viewers other than the owner are told.
LibraryState::Counts LibraryState::counts() const {
  Counts out;
  for (const auto& folder : folders) {
    if (folder.parentId.empty()) continue;
    ++out.subfolders[folder.parentId];
    if (isOpenCollection(folder)) ++out.openSubfolders[folder.parentId];
  }
  for (const auto& video : videos) {
    const auto it = video.find("folder_id");
    if (it == video.end() || !it->is_string()) continue;
    ++out.videos[it->get<std::string>()];
    if (isReviewed(video)) ++out.reviewedVideos[it->get<std::string>()];
  }
  return out;
}

// Pass counts when building several folders: without it every call goes through all folders and
// videos again. The teacher fields are filled for "creator" folders whose owner is found; for
// others they stay null and unverified.
Json LibraryState::folderJson(DevService& service, const Folder& folder, const std::string& viewerId,
                              const Counts* counts) const {
  const bool collection = folder.scope == "creator";
  User* owner = collection ? service.findUserById(folder.ownerId) : nullptr;
  Json teacherName = nullptr, teacherUsername = nullptr, teacherAvatar = nullptr;
  bool verified = false;
  if (owner) {
    const Json& p = owner->profile;
    teacherUsername = p.value("username", Json(nullptr));
    teacherName = p.value("first_name", std::string()) + " " + p.value("last_name", std::string());
    teacherAvatar = p.value("avatar_url", Json(nullptr));
    const std::string role = p.value("role", std::string());
    verified = role == "teacher" || role == "admin";
  }
  // A viewer other than the owner counts only what they are shown.
  const bool owns = folder.ownerId == viewerId;
  // c refers either to the caller's counts or to own, so own has to live as long as c is read.
  // With counts given, own stays empty and costs no pass.
  const Counts own = counts ? Counts{} : this->counts();
  const Counts& c = counts ? *counts : own;
  auto countIn = [&folder](const std::map<std::string, std::size_t>& map) {
    const auto found = map.find(folder.id);
    return found == map.end() ? std::size_t(0) : found->second;
  };
  const std::size_t subfolders = countIn(owns ? c.subfolders : c.openSubfolders);
  const std::size_t videoCount = countIn(owns ? c.videos : c.reviewedVideos);
  Json json = Json::object();
  json["id"] = folder.id;
  json["owner_id"] = folder.ownerId;
  json["parent_folder_id"] = folder.parentId.empty() ? Json(nullptr) : Json(folder.parentId);
  json["title"] = folder.title;
  json["description"] = optionalText(folder.description);
  json["thumbnail_url"] = optionalText(folder.thumbnailUrl);
  json["tags"] = optionalText(folder.tags);
  json["scope"] = folder.scope;
  json["visibility"] = folder.visibility;
  json["is_published"] = folder.isPublished;
  json["is_locked"] = isLockedFor(folder, viewerId);
  json["teacher_username"] = teacherUsername;
  json["teacher_name"] = teacherName;
  json["teacher_avatar_url"] = teacherAvatar;
  json["teacher_is_verified"] = verified;
  json["created_at"] = folder.createdAt;
  json["updated_at"] = folder.updatedAt;
  json["video_count"] = videoCount;
  json["folder_count"] = subfolders;
  return json;
}

// The leading bytes decide the type; anything but JPEG or PNG is refused.
std::optional<std::string> LibraryState::storeThumbnail(const std::string& bytes) {
  std::string type, extension;
  if (startsWith(bytes, "\xFF\xD8\xFF")) {
    type = "image/jpeg";
    extension = ".jpg";
  } else if (startsWith(bytes, std::string("\x89PNG\r\n\x1A\n", 8))) {
    type = "image/png";
    extension = ".png";
  } else {
    return std::nullopt;
  }
  // The number is drawn after the type test, so refused input uses none up. The counter keeps
  // names apart even for identical images.
  const std::string name = "folder-thumb-" + std::to_string(nextThumbnail++) + extension;
  thumbnails[name] = Thumbnail{type, bytes};
  return "/media/thumbnails/" + name;
}

}  // namespace dev

// ---- named states of the demo library (library_scenarios.h)

namespace dev {

namespace scenarios {

constexpr int kManyFolders = 2000;
constexpr int kManyVideos = 5000;

// Small PNG images in three colours, so that the grid shows thumbnails.
const char* const kPngs[] = {
    "iVBORw0KGgoAAAANSUhEUgAAADAAAAAaCAIAAAB+"
    "V0iAAAAACXBIWXMAAAABAAAAAQBPJcTWAAAANElEQVR4nO3OMREAMAgEMGQhAat12R0D"
    "z5C7CEj1vFMqPhASEhJKD4SEhITSAyEhIaH0YPl05agsH38A1gAAAABJRU5ErkJggg==",
    "iVBORw0KGgoAAAANSUhEUgAAADAAAAAaCAIAAAB+"
    "V0iAAAAACXBIWXMAAAABAAAAAQBPJcTWAAAANElEQVR4nO3OMREAMAgEMFzgDbd11h0D"
    "z5C7CEi9nlMqPhASEhJKD4SEhITSAyEhIaH0YPm1btQMynv+EgAAAABJRU5ErkJggg==",
};

// Folders of other scopes stay, but the user's videos go whichever folder they are in. Quotas and
// overrides are left as they are.
void clearLibraryOf(LibraryState& state, const std::string& userId) {
  std::erase_if(state.folders,
                [&](const LibraryState::Folder& f) { return f.ownerId == userId && f.scope == "local"; });
  std::erase_if(state.videos, [&](const Json& v) { return v.value("owner_id", std::string()) == userId; });
}

// The folders are top-level, with no parent set, and the videos are spread among them. The
// thumbnails are stored once and shared by their URLs.
void addMany(LibraryState& state, const std::string& userId) {
  std::vector<std::string> thumbnails;
  for (const char* png : kPngs) {
    // An image that storeThumbnail refuses is left out. The list could then be empty, and the
    // empty() tests further down keep the modulo from dividing by zero.
    if (auto url = state.storeThumbnail(QByteArray::fromBase64(QByteArray(png)).toStdString()))
      thumbnails.push_back(*url);
  }
  char text[64];
  for (int i = 0; i < kManyFolders; ++i) {
    LibraryState::Folder folder;
    // text is reused for the id and the title, so each is copied into the folder before the next
    // snprintf overwrites it.
    std::snprintf(text, sizeof text, "many-f%04d", i + 1);
    folder.id = text;
    folder.ownerId = userId;
    std::snprintf(text, sizeof text, "Folder %04d", i + 1);
    folder.title = text;
    // Every third folder has no thumbnail.
    if (i % 3 != 2 && !thumbnails.empty())
      folder.thumbnailUrl = thumbnails[std::size_t(i) % thumbnails.size()];
    folder.createdAt = folder.updatedAt = "2026-02-01T10:00:00Z";
    state.folders.push_back(std::move(folder));
  }
  for (int i = 0; i < kManyVideos; ++i) {
    char id[32];
    std::snprintf(id, sizeof id, "many%04d-video", i + 1);
    char folderId[32];
    // Wraps round after 2,000 folders: the 5,000 videos put three into each of the first 1,000
    // folders and two into each of the rest. The format has to match the folder ids above, or the
    // videos would belong to no folder.
    std::snprintf(folderId, sizeof folderId, "many-f%04d", (i % kManyFolders) + 1);
    std::snprintf(text, sizeof text, "Video %04d", i + 1);
    // At 1,000,000 bytes each, the videos add up to 5,000,000,000 in usedBytes, more than 32 bits
    // hold.
    state.videos.push_back(Json{{"id", id},
                                {"owner_id", userId},
                                {"folder_id", folderId},
                                {"type", "local"},
                                {"storage_ref", std::string("Many/") + id + ".mp4"},
                                {"duration", 60.0},
                                {"title", text},
                                {"description", nullptr},
                                {"tags", nullptr},
                                {"thumbnail_url", nullptr},
                                {"file_size_bytes", 1'000'000},
                                {"hash", nullptr},
                                {"language", "en"},
                                {"level", nullptr},
                                {"moderation_status", "approved"},
                                {"rejection_reason", nullptr},
                                {"visibility", "private"},
                                {"is_published", false},
                                {"created_at", "2026-02-10T10:00:00Z"},
                                {"updated_at", "2026-02-10T10:00:00Z"}});
  }
}

// "folder-many": one top-level folder ("many-root") holding 200 subfolders
// and 1,800 videos, for the folder screen.
constexpr int kFolderManySubfolders = 200;
constexpr int kFolderManyVideos = 1800;

// Subfolders and videos all hang directly on "many-root", so its counts come to 200 and 1,800. The
// subfolders themselves stay empty.
void addFolderMany(LibraryState& state, const std::string& userId) {
  std::vector<std::string> thumbnails;
  for (const char* png : kPngs) {
    if (auto url = state.storeThumbnail(QByteArray::fromBase64(QByteArray(png)).toStdString()))
      thumbnails.push_back(*url);
  }
  LibraryState::Folder root;
  root.id = "many-root";
  root.ownerId = userId;
  root.title = "Many items";
  root.createdAt = root.updatedAt = "2026-02-01T10:00:00Z";
  state.folders.push_back(std::move(root));
  char text[64];
  for (int i = 0; i < kFolderManySubfolders; ++i) {
    LibraryState::Folder folder;
    std::snprintf(text, sizeof text, "many-sub%03d", i + 1);
    folder.id = text;
    folder.ownerId = userId;
    folder.parentId = "many-root";
    std::snprintf(text, sizeof text, "Subfolder %03d", i + 1);
    folder.title = text;
    if (i % 3 != 2 && !thumbnails.empty())
      folder.thumbnailUrl = thumbnails[std::size_t(i) % thumbnails.size()];
    folder.createdAt = folder.updatedAt = "2026-02-01T10:00:00Z";
    state.folders.push_back(std::move(folder));
  }
  for (int i = 0; i < kFolderManyVideos; ++i) {
    char id[32];
    std::snprintf(id, sizeof id, "fmany%04d-video", i + 1);
    std::snprintf(text, sizeof text, "Video %04d", i + 1);
    // The durations run from 60 to 659 and then start again, so each occurs three times among the
    // 1,800 videos.
    state.videos.push_back(Json{{"id", id},
                                {"owner_id", userId},
                                {"folder_id", "many-root"},
                                {"type", "local"},
                                {"storage_ref", std::string("Many items/") + id + ".mp4"},
                                {"duration", 60.0 + i % 600},
                                {"title", text},
                                {"description", nullptr},
                                {"tags", nullptr},
                                {"thumbnail_url", nullptr},
                                {"file_size_bytes", 1'000'000},
                                {"hash", nullptr},
                                {"language", "en"},
                                {"level", nullptr},
                                {"moderation_status", "approved"},
                                {"rejection_reason", nullptr},
                                {"visibility", "private"},
                                {"is_published", false},
                                {"created_at", "2026-02-10T10:00:00Z"},
                                {"updated_at", "2026-02-10T10:00:00Z"}});
  }
}

// "studio-many": the demo teacher's collections replaced by 2,000
// top-level ones, every visibility, published and not, some with a picture,
// and one more, "studio-many-lessons", of 2,000 lessons.
constexpr int kStudioManyCollections = 2000;

// Replaces the teacher's "creator" folders; other folders and the videos already stored stay.
void addStudioMany(LibraryState& state, const std::string& teacherId) {
  std::erase_if(state.folders, [&](const auto& f) { return f.ownerId == teacherId && f.scope == "creator"; });
  std::vector<std::string> thumbnails;
  for (const char* png : kPngs) {
    if (auto url = state.storeThumbnail(QByteArray::fromBase64(QByteArray(png)).toStdString()))
      thumbnails.push_back(*url);
  }
  // One more collection, first in the grid, holding 2,000 lessons.
  LibraryState::Folder lessons;
  lessons.id = "studio-many-lessons";
  lessons.ownerId = teacherId;
  lessons.title = "Many lessons";
  lessons.tags = "reading,listening";
  lessons.scope = "creator";
  lessons.visibility = "public";
  lessons.isPublished = true;
  lessons.createdAt = lessons.updatedAt = "2026-02-01T10:00:00Z";
  state.folders.push_back(std::move(lessons));
  static const char* const kVisibilities[] = {"public", "subscribers", "private"};
  char text[64];
  for (int i = 0; i < kStudioManyCollections; ++i) {
    LibraryState::Folder folder;
    std::snprintf(text, sizeof text, "studio%04d", i + 1);
    folder.id = text;
    folder.ownerId = teacherId;
    std::snprintf(text, sizeof text, "Collection %04d", i + 1);
    folder.title = text;
    folder.scope = "creator";
    // Cycles of three and two combine into all six cases within every six collections. Those at
    // places 0 and 4 of each six are open to others, 667 of the 2,000, and the ones at place 4 are
    // locked for non-members.
    folder.visibility = kVisibilities[i % 3];
    folder.isPublished = i % 2 == 0;
    if (i % 4 == 1 && !thumbnails.empty()) folder.thumbnailUrl = thumbnails[std::size_t(i) % thumbnails.size()];
    folder.createdAt = folder.updatedAt = "2026-02-01T10:00:00Z";
    state.folders.push_back(std::move(folder));
  }
  for (int i = 0; i < kStudioManyCollections; ++i) {
    std::snprintf(text, sizeof text, "studio-lesson-%04d", i + 1);
    // Copied out because text is overwritten with the title on the next line.
    const std::string id = text;
    std::snprintf(text, sizeof text, "Lesson %04d: a short scene", i + 1);
    // No "moderation_status" is set, which isReviewed takes as approved, so other viewers see the
    // lessons. There is no "file_size_bytes" either, so they add nothing to the teacher's used
    // storage.
    Json video{{"id", id},
               {"owner_id", teacherId},
               {"folder_id", "studio-many-lessons"},
               {"type", "uploaded"},
               {"storage_ref", ""},
               {"duration", 30.0 + i % 600},
               {"title", text},
               {"tags", i % 2 == 0 ? Json("scene,everyday,short,a1") : Json(nullptr)},
               {"thumbnail_url", i % 4 == 1 && !thumbnails.empty()
                                     ? Json(thumbnails[std::size_t(i) % thumbnails.size()])
                                     : Json(nullptr)},
               {"language", "en"},
               {"visibility", "public"},
               {"is_published", true},
               {"created_at", "2026-02-01T10:00:00Z"}};
    state.videos.push_back(std::move(video));
  }
}

}  // namespace scenarios

// applyLibraryScenario asks this first, so a new scenario has to be named here as well as given
// its branch there.
bool isLibraryScenario(const std::string& name) {
  return name == "library-empty" || name == "library-many" || name == "folder-many" ||
         name == "settings-quota-full" || name == "settings-quota-high" || name == "vocabulary-many" ||
         name == "studio-many";
}

bool applyLibraryScenario(DevService& service, const std::string& name) {
  if (!isLibraryScenario(name)) return false;
  // Held until the function returns, so it covers the lookups, the changes to the state and the
  // calls to addManyPendingRequests and addVocabularyMany.
  auto g = service.lock();
  const User* demo = service.findUserByEmail(DevService::demoEmail());
  // A missing demo learner fails every scenario, "studio-many" included, so false can also mean
  // that the accounts aren't there yet.
  if (!demo) return false;
  auto& state = service.module<LibraryState>();
  // Returns before the clearing below, so the demo learner's library stays as it was.
  if (name == "studio-many") {
    const User* teacher = service.findUserByEmail(DevService::teacherEmail());
    if (!teacher) return false;
    scenarios::addStudioMany(state, teacher->id);
    addManyPendingRequests(service, teacher->id);
    return true;
  }
  // The storage states keep the library and change only what is counted.
  if (name == "settings-quota-full") {
    // Both entries are needed: with the quota alone, the sizes of the videos still in the library
    // would count as used. quotaJson then reports 0 percent with 0 bytes remaining.
    state.quotas[demo->id] = 0;
    state.usedOverrides[demo->id] = 0;
    return true;
  }
  if (name == "settings-quota-high") {
    constexpr std::int64_t kMiB = 1024 * 1024;
    // Leaves 174 MiB, which quotaJson reports as 83.01 percent used.
    state.quotas[demo->id] = 1024 * kMiB;
    state.usedOverrides[demo->id] = 850 * kMiB;
    return true;
  }
  // This alone makes "library-empty". The other states reaching this point start from the cleared
  // library and add their own content.
  scenarios::clearLibraryOf(state, demo->id);
  if (name == "library-many") scenarios::addMany(state, demo->id);
  if (name == "folder-many") scenarios::addFolderMany(state, demo->id);
  if (name == "vocabulary-many") addVocabularyMany(service, demo->id);
  return true;
}

}  // namespace dev
