#include "library_state.h"

#include <algorithm>

namespace dev {

namespace {

bool startsWith(const std::string& bytes, const std::string& prefix) {
  return bytes.size() >= prefix.size() && bytes.compare(0, prefix.size(), prefix) == 0;
}

Json optionalText(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

}  // namespace

LibraryState::Folder* LibraryState::find(const std::string& id) {
  for (auto& folder : folders) {
    if (folder.id == id) return &folder;
  }
  return nullptr;
}

LibraryState::Folder* LibraryState::findOwned(const std::string& userId, const std::string& id) {
  Folder* folder = find(id);
  return folder && folder->ownerId == userId ? folder : nullptr;
}

std::set<std::string> LibraryState::subtreeIds(const std::string& id) const {
  std::set<std::string> ids{id};
  bool added = true;
  while (added) {
    added = false;
    for (const auto& folder : folders) {
      if (!folder.parentId.empty() && ids.count(folder.parentId) && ids.insert(folder.id).second)
        added = true;
    }
  }
  return ids;
}

bool LibraryState::isLockedFor(const Folder& folder, const std::string& viewerId) const {
  return folder.scope == "creator" && folder.visibility == "subscribers" && folder.ownerId != viewerId;
}

bool LibraryState::isVisibleTo(const Folder& folder, const std::string& viewerId) const {
  if (folder.ownerId == viewerId) return true;
  return folder.scope == "creator" && folder.isPublished && folder.visibility != "private";
}

std::vector<const Json*> LibraryState::videosIn(const std::string& folderId) const {
  std::vector<const Json*> out;
  for (const auto& video : videos) {
    const Json folder = video.value("folder_id", Json(nullptr));
    if (folder.is_string() && folder.get<std::string>() == folderId) out.push_back(&video);
  }
  return out;
}

Json* LibraryState::videoVisibleTo(const std::string& videoId, const std::string& viewerId) {
  for (auto& video : videos) {
    if (video.value("id", std::string()) != videoId) continue;
    if (video.value("owner_id", std::string()) == viewerId) return &video;
    const Json folderId = video.value("folder_id", Json(nullptr));
    const Folder* folder = folderId.is_string() ? find(folderId.get<std::string>()) : nullptr;
    return folder && isVisibleTo(*folder, viewerId) ? &video : nullptr;
  }
  return nullptr;
}

std::int64_t LibraryState::usedBytes(const std::string& userId) const {
  std::int64_t used = 0;
  for (const auto& video : videos) {
    if (video.value("owner_id", std::string()) != userId) continue;
    const Json size = video.value("file_size_bytes", Json(nullptr));
    if (size.is_number()) used += size.get<std::int64_t>();
  }
  return used;
}

Json LibraryState::folderJson(DevService& service, const Folder& folder, const std::string& viewerId) const {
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
  std::size_t subfolders = 0;
  for (const auto& other : folders) {
    if (other.parentId == folder.id) ++subfolders;
  }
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
  json["video_count"] = videosIn(folder.id).size();
  json["folder_count"] = subfolders;
  return json;
}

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
  const std::string name = "folder-thumb-" + std::to_string(nextThumbnail++) + extension;
  thumbnails[name] = Thumbnail{type, bytes};
  return "/media/thumbnails/" + name;
}

}  // namespace dev
