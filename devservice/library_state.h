#pragma once

// The library as the service keeps it: folders of both scopes ("local"
// library folders, "creator" collections), the videos that sit in them, and
// the thumbnails the service stores and serves back under a relative
// "thumbnail_url".

#include "dev_service.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace dev {

struct LibraryState {
  struct Folder {
    std::string id;
    std::string ownerId;
    std::string parentId;  // "" at the top level
    std::string title;
    std::optional<std::string> description;
    std::optional<std::string> thumbnailUrl;
    std::optional<std::string> tags;
    std::string scope = "local";
    std::string visibility = "private";
    bool isPublished = false;
    std::string createdAt;
    std::string updatedAt;
  };
  struct Thumbnail {
    std::string contentType;
    std::string bytes;
  };

  static constexpr std::int64_t kDefaultQuotaBytes = std::int64_t(5) * 1024 * 1024 * 1024;

  std::vector<Folder> folders;  // creation order
  std::vector<Json> videos;     // the service's video objects, "owner_id" and "folder_id" included
  std::map<std::string, Thumbnail> thumbnails;  // by file name
  std::map<std::string, std::int64_t> quotas;   // by user id, set by an administrator
  // Whether the viewer is an accepted member of the teacher (set by the
  // community routes); a member sees the teacher's member-only collections.
  std::function<bool(const std::string& teacherId, const std::string& viewerId)> isMember;
  // Bytes counted as used whatever the videos hold, by user id: the named
  // states of the storage page.
  std::map<std::string, std::int64_t> usedOverrides;
  // The scenario community-many answers the whole collection search at once.
  bool discoverIgnoresPageSize = false;
  long nextThumbnail = 1;
  long nextVideo = 1;

  Folder* find(const std::string& id);
  const Folder* find(const std::string& id) const;
  // The folder when `userId` owns it.
  Folder* findOwned(const std::string& userId, const std::string& id);
  // The folder and every folder below it.
  std::set<std::string> subtreeIds(const std::string& id) const;
  // Videos and direct subfolders of every folder, counted in one pass.
  struct Counts {
    std::map<std::string, std::size_t> videos;
    std::map<std::string, std::size_t> subfolders;
    // What a viewer other than the owner is shown: reviewed lessons, and
    // subfolders that are published and not private.
    std::map<std::string, std::size_t> reviewedVideos;
    std::map<std::string, std::size_t> openSubfolders;
  };
  Counts counts() const;
  // The folder as the service answers it, seen by `viewerId`. A listing
  // passes the counts it took once (a library of thousands of folders).
  Json folderJson(DevService& service, const Folder& folder, const std::string& viewerId,
                  const Counts* counts = nullptr) const;
  // A collection is closed to others as its ancestors are: locked below a
  // member-only collection the viewer is not a member of, absent below a
  // draft or a private one.
  bool isLockedFor(const Folder& folder, const std::string& viewerId) const;
  // Whether `viewerId` may read the folder at all.
  bool isVisibleTo(const Folder& folder, const std::string& viewerId) const;
  // Whether a listing (the search, a teacher's collections) shows the folder:
  // visible, and not below a collection that is locked for the viewer.
  bool isListedFor(const Folder& folder, const std::string& viewerId) const;
  // Whether the teacher's list of collections (and so the counts of their
  // profile) shows the folder to the viewer: a published collection of the
  // teacher's, not private, listed for the viewer.
  bool isInTeacherListFor(const Folder& folder, const std::string& teacherId,
                          const std::string& viewerId) const;
  // A lesson that waits for review or was sent back is seen by its owner only.
  static bool isReviewed(const Json& video);
  std::vector<const Json*> videosIn(const std::string& folderId) const;
  // The videos of the folder that `viewerId` is shown.
  std::vector<const Json*> videosShownIn(const Folder& folder, const std::string& viewerId) const;
  Json* findVideo(const std::string& id);
  // The video when `viewerId` owns it or may read the folder it is in and
  // that folder is not locked for them.
  Json* videoVisibleTo(const std::string& videoId, const std::string& viewerId);
  // The video as GET /videos/<id> gives it: visible to the viewer, or, to an
  // administrator, waiting for review.
  Json* videoReadableBy(const std::string& videoId, const User& viewer);
  std::int64_t usedBytes(const std::string& userId) const;
  std::int64_t quotaOf(const std::string& userId) const;
  // The bytes of every owner's videos, in one pass (a list of thousands of accounts).
  std::map<std::string, std::int64_t> usedBytesByOwner() const;
  // The account's quota as GET /videos/quota/me answers it.
  Json quotaJson(const std::string& userId) const;
  Json quotaJson(const std::string& userId, std::int64_t used) const;

  // Decoded image bytes when they are a JPEG or PNG image; stores them and
  // gives the relative address they are served at.
  std::optional<std::string> storeThumbnail(const std::string& bytes);
};

}  // namespace dev
