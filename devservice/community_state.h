#pragma once

// The community as the service keeps it: lesson posts with their moderation
// state, each user's likes and saves, and memberships between learners and
// teachers (the service calls them "subscriptions"). An accepted membership
// also unlocks the teacher's member-only collections (LibraryState asks
// isAcceptedMember through its membership hook).

#include "dev_service.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace dev {

struct CommunityState {
  struct Post {
    std::string id;
    std::string authorId;
    std::string videoId;
    std::optional<double> clipStart;
    std::string title;
    std::optional<std::string> body;
    std::optional<std::string> thumbnailUrl;
    std::string status = "pending";  // "pending", "approved" or "rejected"
    std::optional<std::string> rejectionReason;
    std::vector<std::string> tags;
    std::vector<std::string> hashtags;
    long commentCount = 0;
    std::string createdAt;
  };
  struct Membership {
    std::string id;
    std::string followerId;  // the learner
    std::string followeeId;  // the teacher
    std::string status = "pending";
    std::string createdAt;
    std::optional<std::string> updatedAt;
  };

  std::vector<Post> posts;                             // creation order
  std::map<std::string, std::set<std::string>> likes;  // post id -> user ids
  std::map<std::string, std::set<std::string>> saves;
  std::vector<Membership> memberships;
  // The scenario community-many answers every post at once, whatever the page size.
  bool ignorePageSize = false;

  bool isAcceptedMember(const std::string& teacherId, const std::string& learnerId) const;
  // The learner's pending or accepted membership with the teacher.
  Membership* activeMembership(const std::string& learnerId, const std::string& teacherId);
  Membership* findMembership(const std::string& id);
  Post* findPost(const std::string& id);
  // The author sees every post of theirs; others the approved posts of
  // teachers they are an accepted member of whose lesson they may read
  // (`lessonVisible` answers for a video id).
  bool canSee(const Post& post, const std::string& viewerId,
              const std::function<bool(const std::string&)>& lessonVisible) const;
  // Drops the posts of these videos with their likes and saves.
  void removePostsOf(const std::set<std::string>& videoIds);
  Json postJson(DevService& service, const Post& post, const std::string& viewerId) const;
  static Json membershipJson(const Membership& membership);
};

// Named states of the community: "community-many" gives the demo learner
// 2,000 posts in one answer, the teacher "user_many_teacher" with 2,000
// top-level collections, and a collection of 2,000 lessons.
bool isCommunityScenario(const std::string& name);
bool applyCommunityScenario(DevService& service, const std::string& name);
// 2,000 learners, each with a pending request to `teacherId` ("studio-many").
void addManyPendingRequests(DevService& service, const std::string& teacherId);

}  // namespace dev
