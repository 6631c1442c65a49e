/*
 * Looks up posts and memberships by walking their vectors, builds the JSON for both, and fills the
 * service with large sets of sample data. The pointers that the lookups return stay valid only
 * until the vector they point into grows or shrinks. applyCommunityScenario holds the service lock
 * while it adds posts and, through addManyCollections, writes folders and videos into
 * LibraryState. addManyPendingRequests takes no lock of its own.
 */
#include "community_state.h"

#include "library_state.h"

#include <cstdio>

namespace dev {

// A named namespace: the unity batches join this file with others that have helpers of these names.
namespace community_json {

// An absent text becomes null, so the key stays in the answer.
Json nullableText(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// Starts from an explicit array because a default Json is null; an empty list thus answers [] and
// not null.
Json jsonTexts(const std::vector<std::string>& texts) {
  Json list = Json::array();
  for (const auto& text : texts) list.push_back(text);
  return list;
}

}  // namespace community_json

// A pending membership does not count here. The teacher comes first, while activeMembership takes
// the learner first; both are plain strings, so the compiler does not notice a swap.
bool CommunityState::isAcceptedMember(const std::string& teacherId, const std::string& learnerId) const {
  for (const auto& m : memberships) {
    if (m.followeeId == teacherId && m.followerId == learnerId && m.status == "accepted") return true;
  }
  return false;
}

// Passes over memberships of any other status, so a closed one does not hide a later request.
// Gives null if none is active.
CommunityState::Membership* CommunityState::activeMembership(const std::string& learnerId,
                                                             const std::string& teacherId) {
  for (auto& m : memberships) {
    if (m.followerId == learnerId && m.followeeId == teacherId &&
        (m.status == "pending" || m.status == "accepted"))
      return &m;
  }
  return nullptr;
}

CommunityState::Membership* CommunityState::findMembership(const std::string& id) {
  for (auto& m : memberships) {
    if (m.id == id) return &m;
  }
  return nullptr;
}

CommunityState::Post* CommunityState::findPost(const std::string& id) {
  for (auto& post : posts) {
    if (post.id == id) return &post;
  }
  return nullptr;
}

// The author's own posts pass at once, whatever their status. For others lessonVisible is asked
// last, only for an approved post of a teacher who accepted the viewer.
bool CommunityState::canSee(const Post& post, const std::string& viewerId,
                            const std::function<bool(const std::string&)>& lessonVisible) const {
  if (post.authorId == viewerId) return true;
  return post.status == "approved" && isAcceptedMember(post.authorId, viewerId) && lessonVisible(post.videoId);
}

// Likes and saves are keyed by post id, not by video id, so the ids are collected before the posts
// that link the two are erased. Erasing the key of a post that nobody liked or saved does nothing.
void CommunityState::removePostsOf(const std::set<std::string>& videoIds) {
  std::set<std::string> doomed;
  for (const auto& post : posts) {
    if (videoIds.count(post.videoId)) doomed.insert(post.id);
  }
  std::erase_if(posts, [&](const Post& post) { return doomed.count(post.id) > 0; });
  for (const auto& id : doomed) {
    likes.erase(id);
    saves.erase(id);
  }
}

// The answer depends on the viewer through is_liked and is_saved. If the author's account is not
// found, the three author fields stay null and the post is still answered.
Json CommunityState::postJson(DevService& service, const Post& post, const std::string& viewerId) const {
  const User* author = service.findUserById(post.authorId);
  Json username = nullptr, name = nullptr, avatar = nullptr;
  if (author) {
    const Json& p = author->profile;
    username = p.value("username", Json(nullptr));
    name = p.value("first_name", std::string()) + " " + p.value("last_name", std::string());
    avatar = p.value("avatar_url", Json(nullptr));
  }
  // A post without likes may have no entry at all. find() leaves the map unchanged, as this const
  // method must, and the tests against end() below turn a missing entry into 0 and false before
  // the iterator is used.
  const auto liked = likes.find(post.id);
  const auto saved = saves.find(post.id);
  Json json = Json::object();
  json["id"] = post.id;
  json["author_id"] = post.authorId;
  json["video_id"] = post.videoId;
  json["clip_start"] = post.clipStart ? Json(*post.clipStart) : Json(nullptr);
  json["clip_end"] = nullptr;
  json["title"] = post.title;
  json["body"] = community_json::nullableText(post.body);
  json["tags"] = community_json::jsonTexts(post.tags);
  json["hashtags"] = community_json::jsonTexts(post.hashtags);
  json["cefr_level"] = nullptr;
  json["like_count"] = liked == likes.end() ? 0 : liked->second.size();
  json["comment_count"] = post.commentCount;
  json["is_liked"] = liked != likes.end() && liked->second.count(viewerId) > 0;
  json["is_saved"] = saved != saves.end() && saved->second.count(viewerId) > 0;
  json["author_username"] = username;
  json["author_name"] = name;
  json["author_avatar_url"] = avatar;
  json["thumbnail_url"] = community_json::nullableText(post.thumbnailUrl);
  json["moderation_status"] = post.status;
  json["rejection_reason"] = community_json::nullableText(post.rejectionReason);
  json["created_at"] = post.createdAt;
  return json;
}

Json CommunityState::membershipJson(const Membership& membership) {
  return Json{{"id", membership.id},
              {"follower_id", membership.followerId},
              {"followee_id", membership.followeeId},
              {"status", membership.status},
              {"created_at", membership.createdAt},
              {"updated_at", community_json::nullableText(membership.updatedAt)}};
}

bool isCommunityScenario(const std::string& name) { return name == "community-many"; }

namespace community_json {

// 2,001 published collections for the search, answered at once: the 2,000
// top-level collections of the teacher "user_many_teacher", and the second
// teacher's collection "many-lessons" with 2,000 lessons.
void addManyCollections(DevService& service, const std::string& teacherId) {
  auto& library = service.module<LibraryState>();
  constexpr int kManyCollections = 2000;
  constexpr int kManyLessons = 2000;
  const std::string manyTeacher = "user_many_teacher";
  // Adds the account only if it is missing, since its id is fixed.
  if (!service.findUserById(manyTeacher)) {
    service.addUser("many.teacher@quorvane.test", service.demoPassword(),
                    Json{{"id", manyTeacher},
                         {"username", "many.teacher"},
                         {"first_name", "Nadia"},
                         {"last_name", "Collections"},
                         {"role", "teacher"},
                         {"bio", "Two thousand short collections of everyday English."},
                         {"study_language", "en"},
                         {"translation_language", "fa"},
                         {"created_at", "2025-11-01T09:00:00Z"}});
  }
  char text[96];
  auto collection = [&](const std::string& owner, const std::string& id, const std::string& title) {
    LibraryState::Folder folder;
    folder.id = id;
    folder.ownerId = owner;
    folder.title = title;
    folder.description = "Short scenes with their expressions";
    folder.scope = "creator";
    folder.visibility = "public";
    folder.isPublished = true;
    folder.createdAt = folder.updatedAt = "2025-12-01T10:00:00Z";
    library.folders.push_back(std::move(folder));
  };
  // The lessons below name this folder in their folder_id, and its "creator" scope is what makes
  // isLesson count them as lessons.
  collection(teacherId, "many-lessons", "Many lessons");
  for (int i = 0; i < kManyCollections; ++i) {
    std::snprintf(text, sizeof text, "many-c%04d", i + 1);
    // Copied out because the next snprintf overwrites the shared buffer with the title.
    const std::string id = text;
    std::snprintf(text, sizeof text, "Collection %d: English in everyday scenes", i + 1);
    collection(manyTeacher, id, text);
  }
  for (int i = 0; i < kManyLessons; ++i) {
    std::snprintf(text, sizeof text, "many-lesson-%04d", i + 1);
    const std::string id = text;
    std::snprintf(text, sizeof text, "Lesson %d: a scene from everyday life", i + 1);
    library.videos.push_back(Json{{"id", id},
                                  {"owner_id", teacherId},
                                  {"folder_id", "many-lessons"},
                                  {"type", "uploaded"},
                                  {"storage_ref", ""},
                                  {"duration", 80.0},
                                  {"title", text},
                                  {"description", "Watch the scene, then say it in your own words."},
                                  {"thumbnail_url", nullptr},
                                  {"language", "en"},
                                  {"visibility", "public"},
                                  {"is_published", true},
                                  {"created_at", "2025-12-01T10:00:00Z"}});
  }
  library.discoverIgnoresPageSize = true;
}

}  // namespace community_json

// The memberships keep their default status "pending", so isAcceptedMember gives false for them
// while activeMembership finds them.
void addManyPendingRequests(DevService& service, const std::string& teacherId) {
  constexpr int kManyRequests = 2000;
  auto& state = service.module<CommunityState>();
  char text[64];
  for (int i = 0; i < kManyRequests; ++i) {
    std::snprintf(text, sizeof text, "many-learner-%04d", i + 1);
    // The username is the root of the other keys: many-learner-0001 has the user id
    // user_many-learner-0001 and the membership id sub-pending-many-learner-0001.
    const std::string username = text;
    std::snprintf(text, sizeof text, "Learner %04d", i + 1);
    Json profile{
        {"id", "user_" + username}, {"username", username},         {"role", "learner"},
        {"study_language", "en"},   {"translation_language", "fa"}, {"created_at", "2026-02-01T09:00:00Z"}};
    // Every third without a name, so that the list shows both forms.
    if (i % 3 != 2) profile["first_name"] = text;
    // The reference is used only within this pass, before the next addUser can change the stored
    // users.
    const User& learner = service.addUser(username + "@quorvane.test", service.demoPassword(), profile);
    CommunityState::Membership membership;
    membership.id = "sub-pending-" + username;
    membership.followerId = learner.id;
    membership.followeeId = teacherId;
    membership.createdAt = "2026-03-10T10:00:00Z";
    state.memberships.push_back(std::move(membership));
  }
}

bool applyCommunityScenario(DevService& service, const std::string& name) {
  // False also comes back when the second demo teacher is missing; in both cases nothing has been
  // added.
  if (!isCommunityScenario(name)) return false;
  auto g = service.lock();
  auto& state = service.module<CommunityState>();
  const User* teacher = service.findUserByEmail("teacher2@quorvane.test");
  if (!teacher) return false;
  constexpr int kManyPosts = 2000;
  char text[96];
  for (int i = 0; i < kManyPosts; ++i) {
    CommunityState::Post post;
    std::snprintf(text, sizeof text, "many-post-%04d", i + 1);
    post.id = text;
    post.authorId = teacher->id;
    // All 2,000 posts hang on one video, so removePostsOf with this id drops them together.
    post.videoId = "mira001-lesson";
    // Starts run from 0 to 89 s, then begin again: post 90 starts at 0.
    post.clipStart = double(i % 90);
    std::snprintf(text, sizeof text, "Lesson %d: a scene from everyday life", i + 1);
    post.title = text;
    post.body = "Watch the scene, then try the expressions in your own sentences.";
    // Left at the default "pending", the posts would be visible to their author alone.
    post.status = "approved";
    // Older than the demo posts, so they come after them.
    std::snprintf(text, sizeof text, "2025-%02d-%02dT%02d:%02d:00Z", 1 + i / 200 % 12, 1 + i / 8 % 25, i % 24,
                  i % 60);
    // For i = 1234 this gives month 7, day 5, 10:34. Days stay within 1 to 25, so they exist in
    // every month. A day takes 8 posts and a month 200, which is 25 days of 8, so the times rise
    // with i and agree with the creation order of the vector.
    post.createdAt = text;
    state.posts.push_back(std::move(post));
  }
  state.ignorePageSize = true;
  // Runs under the lock taken above, which g holds until the function returns.
  community_json::addManyCollections(service, teacher->id);
  return true;
}

}  // namespace dev
