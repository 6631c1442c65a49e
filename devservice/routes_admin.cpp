// The administration interface under "/admin": the accounts with their
// video quota and AI usage, the moderation queue of lessons and posts, the
// pending teacher applications, and the decisions on them. Only an
// administrator gets an answer; everyone else who is signed in gets 403.
#include <httplib.h>
#include "admin_scenarios.h"
#include "ai_usage_state.h"
#include "community_state.h"
#include "dev_service.h"
#include "library_state.h"
#include "request_fields.h"
#include "video_stream_state.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

using dev::DevService;
using dev::Json;
using dev::LibraryState;
using dev::CommunityState;

namespace {

// Up to this value a double holds every whole number exactly, so a client that reads JSON numbers
// as doubles still sees the quota unchanged.
constexpr std::int64_t kMaxQuotaBytes = 9007199254740991;  // 2^53 - 1
constexpr std::int64_t kMiB = 1024 * 1024;
constexpr std::int64_t kGiB = 1024 * kMiB;

// A profile without a role gives empty text, which equals no role name and so fails the
// administrator check.
std::string roleOf(const dev::User& user) { return user.profile.value("role", std::string()); }

// A route of an administrator; `id` is the one encoded segment between the
// pattern's prefix and suffix, read from the request as sent.
using AdminHandler = std::function<void(const httplib::Request&, httplib::Response&, const std::string& id)>;

// Registers a handler behind the administrator check. A prefix ending in "/" marks a route with an
// id: "/admin/users/" with "/role" becomes "/admin/users/(.+)/role". A prefix such as
// "/admin/users" with no suffix is used as it stands, and its handler receives an empty id.
void adminRoute(DevService& service, const std::string& method, const std::string& prefix,
                const std::string& suffix, AdminHandler handler) {
  const std::string pattern = suffix.empty() && prefix.back() != '/' ? prefix : prefix + "(.+)" + suffix;
  service.userRoute(method, pattern,
                    [prefix, suffix, handler = std::move(handler)](const httplib::Request& req,
                                                                   httplib::Response& res, dev::User& user) {
                      // The role is checked before the id is read, so a user who is no
                      // administrator gets 403 whatever the path holds.
                      if (roleOf(user) != "admin") return DevService::sendDetail(res, 403, "Admin privileges required");
                      std::string id;
                      if (prefix.back() == '/') {
                        // "(.+)" also matches text with slashes in it, so the target as sent
                        // decides: "/api/v1/admin/users/a%2Fb/role" gives the id "a/b", while
                        // ".../users/a/b/role" has a segment too many and gets 404. The "/api/v1"
                        // part is added because the patterns are written without it.
                        auto segment = dev::rawSegment(req, "/api/v1" + prefix, suffix);
                        if (!segment) return DevService::sendDetail(res, 404, "Not Found");
                        id = *segment;
                      }
                      handler(req, res, id);
                    });
}

// Builds the account object shared by the listing and the two account changes. The listing passes
// `used` from a sum made once for all owners; the changes leave it out, and quotaJson then gets
// only the id.
Json accountJson(DevService& service, dev::User& user, std::optional<std::int64_t> used = std::nullopt) {
  const auto& usage = service.module<dev::AiUsageState>().usage;
  // Looked up with find and not operator[], so that merely showing an account does not add a usage
  // entry for it.
  const auto found = usage.find(user.id);
  const dev::AiUsageState::Usage u = found == usage.end() ? dev::AiUsageState::Usage{} : found->second;
  return Json{{"id", user.id},
              {"email", user.email},
              {"username", user.profile.value("username", Json())},
              {"role", user.profile.value("role", Json())},
              {"video_quota", used ? service.module<LibraryState>().quotaJson(user.id, *used)
                                   : service.module<LibraryState>().quotaJson(user.id)},
              {"ai_usage",
               {{"request_count", u.requests},
                {"input_tokens", u.inputTokens},
                {"output_tokens", u.outputTokens},
                {"total_tokens", u.inputTokens + u.outputTokens}}}};
}

Json applicationJson(const dev::User& user) {
  const Json& p = user.profile;
  Json fullName = p.value("full_name", Json());
  // The name is put together only when "full_name" is missing or null and a first name exists:
  // "Rosa" and "Reyes" give "Rosa Reyes". With neither, the answer holds null.
  if (fullName.is_null() && p.contains("first_name")) {
    fullName = p.value("first_name", std::string()) + " " + p.value("last_name", std::string());
  }
  // Profile keys that are missing come out as null, so the answer has the same keys however little
  // the profile holds.
  return Json{{"user_id", user.id},
              {"username", p.value("username", Json())},
              {"email", user.email},
              {"full_name", fullName},
              {"instagram", p.value("teacher_instagram", Json())},
              {"telegram", p.value("teacher_telegram", Json())},
              {"whatsapp", p.value("teacher_whatsapp", Json())},
              {"other_contacts", p.value("teacher_other_contacts", Json())},
              {"status", p.value("teacher_application_status", Json())},
              {"rejection_reason", p.value("teacher_application_rejection_reason", Json())},
              {"submitted_at", p.value("teacher_application_submitted_at", Json())},
              {"reviewed_at", p.value("teacher_application_reviewed_at", Json())}};
}

// The body's "reason": absent, null or text. Answers 422 and gives false otherwise.
bool readReason(const httplib::Request& req, httplib::Response& res, Json& reason) {
  // When this gives false the error has already been answered, so the caller must return without
  // sending anything more.
  auto body = DevService::objectBody(req, res);
  if (!body) return false;
  dev::TextField field;
  if (!dev::readText(*body, "reason", field, res)) return false;
  // A missing key, null and empty text all end up as JSON null, so a rejection without a reason
  // has a single form.
  reason = field.value && !field.value->empty() ? Json(*field.value) : Json();
  return true;
}

// Approves or rejects a lesson that waits for review. Approval publishes it
// to whoever may read its collection; a rejected one stays its owner's, with
// the reason.
void decideVideo(Json* video, bool approve, const httplib::Request& req, httplib::Response& res) {
  // Takes the result of findVideo as it comes, null included, so that the 404 is answered in one
  // place. The checks run in the order existence, state, body, and the lesson is changed only
  // after all of them pass.
  if (!video) return DevService::sendDetail(res, 404, "Video not found");
  // Since a decision moves the status away from "pending", a second decision on the same lesson
  // gets 409 and cannot overturn the first.
  if (video->value("moderation_status", std::string()) != "pending") {
    return DevService::sendDetail(res, 409, "Video is not awaiting moderation");
  }
  Json reason;
  // The body is read only for a rejection. On approval `reason` stays null, which also clears any
  // reason left on the lesson.
  if (!approve && !readReason(req, res, reason)) return;
  (*video)["moderation_status"] = approve ? "approved" : "rejected";
  (*video)["rejection_reason"] = reason;
  (*video)["is_published"] = approve;
  (*video)["updated_at"] = DevService::nowIso();
  DevService::sendJson(res, 200, *video);
}

// The same for a post: approved, it reaches the feed of the author's members.
void decidePost(DevService& service, const std::string& id, bool approve, const httplib::Request& req,
                httplib::Response& res) {
  // Follows the same order of checks as decideVideo, but on a typed Post instead of a JSON object.
  auto& state = service.module<CommunityState>();
  CommunityState::Post* post = state.findPost(id);
  if (!post) return DevService::sendDetail(res, 404, "Post not found");
  if (post->status != "pending") return DevService::sendDetail(res, 409, "Post is not awaiting moderation");
  Json reason;
  if (!approve && !readReason(req, res, reason)) return;
  post->status = approve ? "approved" : "rejected";
  // The post keeps its reason as optional text, so JSON null has to be turned into nullopt here.
  post->rejectionReason = reason.is_string() ? std::optional<std::string>(reason.get<std::string>()) : std::nullopt;
  DevService::sendJson(res, 200, state.postJson(service, *post, std::string()));
}

void installReads(DevService& service) {
  adminRoute(service, "GET", "/admin/users", "", [&service](const httplib::Request&, httplib::Response& res,
                                                            const std::string&) {
    // The bytes are summed once for all owners before the loop, so each account costs one lookup
    // and not another pass over the library.
    const auto used = service.module<LibraryState>().usedBytesByOwner();
    Json list = Json::array();
    for (dev::User* user : service.users()) {
      const auto found = used.find(user->id);
      // An owner missing from the sums counts as 0. That 0 is still passed on as a known figure,
      // so accountJson does not take the path without `used`.
      list.push_back(accountJson(service, *user, found == used.end() ? 0 : found->second));
    }
    // Uncompressed (the charset keeps cpp-httplib from packing it): brotli
    // took seconds over 10,000 accounts.
    res.status = 200;
    res.set_content(list.dump(), "application/json; charset=utf-8");
  });

  adminRoute(service, "GET", "/admin/moderation/pending", "",
             [&service](const httplib::Request&, httplib::Response& res, const std::string&) {
               // Pending lessons are listed in the order the library stores them; only the posts
               // below are sorted.
               Json videos = Json::array();
               for (const Json& video : service.module<LibraryState>().videos) {
                 if (video.value("moderation_status", std::string()) == "pending") videos.push_back(video);
               }
               Json posts = Json::array();
               // Oldest first: the queue is worked from its front.
               const auto& community = service.module<CommunityState>();
               // Holds pointers into the community's posts, so that sorting moves no posts. They
               // stay valid because the list is not changed while this handler uses them.
               std::vector<const CommunityState::Post*> waiting;
               for (const auto& post : community.posts) {
                 if (post.status == "pending") waiting.push_back(&post);
               }
               // Creation times are compared as text. The stable sort keeps posts with equal times
               // in stored order, which matters for the seeded posts, since lessonPost gives them
               // all the same time.
               std::stable_sort(waiting.begin(), waiting.end(),
                                [](const auto* a, const auto* b) { return a->createdAt < b->createdAt; });
               for (const auto* post : waiting) posts.push_back(community.postJson(service, *post, std::string()));
               res.status = 200;
               res.set_content(Json{{"videos", videos}, {"posts", posts}}.dump(), "application/json; charset=utf-8");
             });

  adminRoute(service, "GET", "/admin/teacher-applications", "",
             [&service](const httplib::Request& req, httplib::Response& res, const std::string&) {
               // An absent or empty parameter means no filter, so applications of every status are
               // listed.
               const std::string status = dev::queryParam(req, "application_status");
               Json list = Json::array();
               for (dev::User* user : service.users()) {
                 const Json state = user->profile.value("teacher_application_status", Json());
                 // A user whose status is missing or null has no application and is skipped even
                 // without a filter. Setting the status to null, as clearPending does, therefore
                 // takes a user off this list.
                 if (!state.is_string() || (!status.empty() && state.get<std::string>() != status)) continue;
                 list.push_back(applicationJson(*user));
               }
               DevService::sendJson(res, 200, list);
             });
}

void installAccountChanges(DevService& service) {
  adminRoute(service, "PUT", "/admin/users/", "/video-quota",
             [&service](const httplib::Request& req, httplib::Response& res, const std::string& id) {
               dev::User* target = service.findUserById(id);
               if (!target) return DevService::sendDetail(res, 404, "User not found");
               auto body = DevService::objectBody(req, res);
               if (!body) return;
               const Json& quota = dev::field(*body, "quota_bytes");
               // Each part guards the next. 1.5 and text fail the kind test, and -1 fails the sign
               // test. A number too large for a signed 64-bit integer, such as
               // 18446744073709551615, reads as -1 there and is refused as well. 9007199254740992
               // is one above the limit and fails the last comparison, which is made in the type
               // the number was parsed as.
               if (!quota.is_number_integer() || quota.get<std::int64_t>() < 0 ||
                   (quota.is_number_unsigned() ? quota.get<std::uint64_t>() > std::uint64_t(kMaxQuotaBytes)
                                               : quota.get<std::int64_t>() > kMaxQuotaBytes)) {
                 return DevService::sendDetail(res, 422,
                                               "\"quota_bytes\" must be a whole number from 0 to 9007199254740991");
               }
               auto& state = service.module<LibraryState>();
               // Creates the user's own quota entry or overwrites it. 0 is a valid quota, not a
               // request to go back to a default.
               state.quotas[target->id] = quota.get<std::int64_t>();
               DevService::sendJson(res, 200, accountJson(service, *target));
             });

  adminRoute(service, "PUT", "/admin/users/", "/role",
             [&service](const httplib::Request& req, httplib::Response& res, const std::string& id) {
               dev::User* target = service.findUserById(id);
               if (!target) return DevService::sendDetail(res, 404, "User not found");
               auto body = DevService::objectBody(req, res);
               if (!body) return;
               const Json& role = dev::field(*body, "role");
               // A missing role reads as null and is refused here. As "admin" is not accepted
               // either, nobody can be made an administrator through this route.
               if (!role.is_string() || (role != "teacher" && role != "learner")) {
                 return DevService::sendDetail(res, 422, "\"role\" must be \"teacher\" or \"learner\"");
               }
               // Checked after the body, so an invalid role gets 422 even when the target is an
               // administrator.
               if (roleOf(*target) == "admin") {
                 return DevService::sendDetail(res, 403, "An administrator's role cannot be changed");
               }
               // Only the role changes: an application that is still pending stays in the queue
               // and can be decided later.
               target->profile["role"] = role;
               DevService::sendJson(res, 200, accountJson(service, *target));
             });
}

void installApplicationDecisions(DevService& service) {
  // One pass registers the approving route, the other the rejecting one. `approve` is captured by
  // value because the loop variable is gone by the time a request arrives.
  for (const bool approve : {true, false}) {
    adminRoute(service, "PUT", "/admin/teacher-applications/", approve ? "/approve" : "/reject",
               [&service, approve](const httplib::Request& req, httplib::Response& res, const std::string& id) {
                 dev::User* applicant = service.findUserById(id);
                 // An unknown user, a user who never applied and an application already decided
                 // all get the same 404, whereas lessons and posts answer 409 once decided. A
                 // missing status reads as null, which differs from "pending".
                 if (!applicant || applicant->profile.value("teacher_application_status", Json()) != "pending") {
                   return DevService::sendDetail(res, 404, "No pending teacher application for this user");
                 }
                 Json reason;
                 // As in decideVideo, the body matters only for a rejection; an approval stores a
                 // null reason.
                 if (!approve && !readReason(req, res, reason)) return;
                 Json& profile = applicant->profile;
                 profile["teacher_application_status"] = approve ? "approved" : "rejected";
                 profile["teacher_application_reviewed_at"] = DevService::nowIso();
                 profile["teacher_application_rejection_reason"] = reason;
                 // Approval is what makes the applicant a teacher. A rejection leaves the role
                 // alone, so the user can apply again.
                 if (approve) profile["role"] = "teacher";
                 DevService::sendJson(res, 200, applicationJson(*applicant));
               });
  }
}

void installModeration(DevService& service) {
  for (const bool approve : {true, false}) {
    const std::string suffix = approve ? "/approve" : "/reject";
    adminRoute(service, "PUT", "/admin/moderation/videos/", suffix,
               [&service, approve](const httplib::Request& req, httplib::Response& res, const std::string& id) {
                 // The lesson is looked up on each request, so the pointer is used at once and
                 // never kept while the library's list may grow.
                 decideVideo(service.module<LibraryState>().findVideo(id), approve, req, res);
               });
    adminRoute(service, "PUT", "/admin/moderation/posts/", suffix,
               [&service, approve](const httplib::Request& req, httplib::Response& res, const std::string& id) {
                 decidePost(service, id, approve, req, res);
               });
  }
}

// Builds a lesson that waits for review: "pending" and unpublished, which is the state decideVideo
// demands and then changes. Title and description are Json so that a caller can pass null for a
// lesson without them.
Json lessonVideo(const std::string& id, const std::string& ownerId, const Json& title, const Json& description,
                 std::int64_t sizeBytes) {
  return Json{{"id", id},
              {"owner_id", ownerId},
              {"folder_id", nullptr},
              {"type", "uploaded"},
              {"storage_ref", ""},
              {"duration", 8.0},
              {"title", title},
              {"description", description},
              {"tags", nullptr},
              {"thumbnail_url", nullptr},
              {"file_size_bytes", sizeBytes},
              {"hash", nullptr},
              {"language", "en"},
              {"level", nullptr},
              {"moderation_status", "pending"},
              {"rejection_reason", nullptr},
              {"visibility", "public"},
              {"is_published", false},
              {"created_at", "2026-02-20T10:00:00Z"},
              {"updated_at", "2026-02-20T10:00:00Z"}};
}

// Sets no status, so the post starts with whatever default Post has. A null `body` leaves the
// post's own body untouched.
CommunityState::Post lessonPost(const std::string& id, const dev::User& author, const std::string& videoId,
                               const std::string& title, const Json& body) {
  CommunityState::Post post;
  post.id = id;
  post.authorId = author.id;
  post.videoId = videoId;
  post.title = title;
  if (body.is_string()) post.body = body.get<std::string>();
  post.createdAt = "2026-02-21T10:00:00Z";
  return post;
}

// Adds a learner with a pending application, or does nothing when the email is already taken, so
// an existing account keeps its profile and password.
void addApplicant(DevService& service, const std::string& email, const std::string& id, const std::string& username,
                  const std::string& first, const std::string& last, const Json& contacts) {
  if (service.findUserByEmail(email)) return;
  dev::User& user = service.addUser(email, service.demoPassword(),
                                    Json{{"id", id},
                                         {"username", username},
                                         {"first_name", first},
                                         {"last_name", last},
                                         {"full_name", first + " " + last},
                                         {"role", "learner"},
                                         {"study_language", "en"},
                                         {"translation_language", "fa"},
                                         {"created_at", "2026-02-01T09:00:00Z"}});
  for (const char* key : {"teacher_instagram", "teacher_telegram", "teacher_whatsapp", "teacher_other_contacts"}) {
    // Contacts are stored as given, without the trimming that readContacts does, so seeded text
    // such as "  @amir.teaches  " keeps its spaces. Contacts left out become null.
    user.profile[key] = contacts.value(key, Json());
  }
  user.profile["teacher_application_status"] = "pending";
  user.profile["teacher_application_submitted_at"] = "2026-02-22T09:00:00Z";
  user.profile["teacher_application_reviewed_at"] = nullptr;
  user.profile["teacher_application_rejection_reason"] = nullptr;
}

}  // namespace

DEVSERVICE_ROUTES(admin) {
  installReads(service);
  installAccountChanges(service);
  installApplicationDecisions(service);
  installModeration(service);
}

// Two lessons of the teacher await review (the community seed adds the post
// of the first); one learner has applied to teach.
DEVSERVICE_SEED(moderation_demo) {
  auto g = service.lock();
  const dev::User* teacher = service.findUserByEmail(DevService::teacherEmail());
  // Without the teacher nothing is seeded, not even the two applicants, who do not depend on that
  // account.
  if (!teacher) return;
  auto& library = service.module<LibraryState>();
  // This lesson doubles as the mark that the seed has run: when it exists, everything below is
  // skipped and no lesson is added twice.
  if (library.findVideo("lesson-pending-1")) return;
  library.videos.push_back(lessonVideo("lesson-pending-1", teacher->id, "Ordering coffee",
                                       "A short scene at a café counter, with the phrases to order politely.", 1536));
  // A lesson with neither title nor description and a size of 48 MiB (50331648 bytes), next to the
  // small titled one above.
  library.videos.push_back(lessonVideo("lesson-pending-2", teacher->id, nullptr, nullptr, 48 * kMiB));
  auto& streams = service.module<dev::VideoStreamState>();
  // The keys are the lesson ids. The values are FFmpeg test sources of 640x360 at 25 frames a
  // second, and their 8 seconds agree with the "duration" that lessonVideo writes.
  streams.demoClips["lesson-pending-1"] = "testsrc2=s=640x360:r=25:d=8";
  streams.demoClips["lesson-pending-2"] = "smptebars=s=640x360:r=25:d=8";
  addApplicant(service, "applicant@quorvane.test", "user_applicant", "applicant", "Amir", "Applicant",
               Json{{"teacher_instagram", "  @amir.teaches  "},
                    {"teacher_telegram", "amir_t"},
                    {"teacher_whatsapp", nullptr},
                    {"teacher_other_contacts", "Office hours on Fridays"}});
  // A learner whose application was sent back with a note.
  addApplicant(service, "rejected@quorvane.test", "user_rejected", "rejected", "Rosa", "Reyes",
               Json{{"teacher_instagram", "@rosa.speaks"}});
  // addApplicant leaves each new account pending and returns nothing, so the account is looked up
  // again and its decision written afterwards.
  if (dev::User* rejected = service.findUserByEmail("rejected@quorvane.test")) {
    rejected->profile["teacher_application_status"] = "rejected";
    rejected->profile["teacher_application_reviewed_at"] = "2026-02-24T09:00:00Z";
    rejected->profile["teacher_application_rejection_reason"] = "Please add a link to your teaching profile.";
  }
}

namespace dev {

// The single list of scenario names; applyAdminScenario refuses whatever is not accepted here.
bool isAdminScenario(const std::string& name) { return name == "admin-empty" || name == "admin-many"; }

namespace {

// Empties the three queues in three ways: lessons stay but count as approved, posts are deleted,
// and applications get a null status, which the listing reads as no application at all.
void clearPending(DevService& service) {
  for (Json& video : service.module<LibraryState>().videos) {
    if (video.value("moderation_status", std::string()) == "pending") video["moderation_status"] = "approved";
  }
  std::erase_if(service.module<CommunityState>().posts,
                [](const CommunityState::Post& post) { return post.status == "pending"; });
  for (User* user : service.users()) {
    if (user->profile.value("teacher_application_status", Json()) == "pending") {
      user->profile["teacher_application_status"] = nullptr;
    }
  }
}

// Fills the service up to 10,000 accounts, with varied quotas and usage, and gives some of them
// pending lessons, posts and applications. Everything follows from the counter, so the same
// starting state gives the same data.
void addManyAccounts(DevService& service) {
  // Picked by i % 10, so ten accounts in a row hold six learners, two teachers, one administrator
  // and one account with an empty role.
  static const char* const kRoles[] = {"learner", "learner", "learner", "teacher", "learner",
                                       "learner", "teacher", "learner", "",        "admin"};
  auto& library = service.module<LibraryState>();
  auto& usage = service.module<AiUsageState>().usage;
  auto& posts = service.module<CommunityState>().posts;
  char text[64];
  int videos = 0;
  int applications = 0;
  // Counted once before the loop: with 12 accounts present, i runs from 1 to 9988. With 10,000 or
  // more the loop does not run.
  const int existing = static_cast<int>(service.users().size());
  for (int i = 1; existing + i <= 10000; ++i) {
    std::snprintf(text, sizeof text, "many%05d", i);
    // Copied out of the buffer, because `text` is written again below for the lesson and post ids.
    // For i = 42 the name is "many00042".
    const std::string name = text;
    const std::string role = kRoles[i % 10];
    User& user = service.addUser(name + "@quorvane.test", service.demoPassword(),
                                 Json{{"id", "user_" + name},
                                      {"username", name},
                                      {"first_name", "Many"},
                                      {"last_name", std::to_string(i)},
                                      {"role", role},
                                      {"study_language", "en"},
                                      {"translation_language", "fa"},
                                      {"created_at", "2026-01-10T09:00:00Z"}});
    // Every seventh account gets 500 MiB and the others 1 to 10 GiB: i = 14 gives 500 MiB, i = 23
    // gives 4 GiB.
    library.quotas[user.id] = (i % 7 == 0) ? 500 * kMiB : (1 + i % 10) * kGiB;
    // The tokens grow with the requests: i = 125 gives 5 requests with 700 input and 1950 output
    // tokens, which accountJson adds up to 2650. Multiples of 60 have no requests.
    usage[user.id] = AiUsageState::Usage{i % 60, (i % 60) * 140L, (i % 60) * 390L, 0};
    // With two teachers in every ten accounts, the 300 lessons are used up at i = 1496; teachers
    // after that have none.
    if (role == "teacher" && videos < 300) {
      // The increment happens here, so the first lesson is number 001 and the lines below use the
      // number already raised.
      std::snprintf(text, sizeof text, "many-lesson-%03d", ++videos);
      // Every third lesson has no description. Sizes run from 3 to 120 MiB: lesson 39 has 120 MiB,
      // and lesson 40 starts again at 3.
      library.videos.push_back(lessonVideo(text, user.id, std::string("Lesson ") + std::to_string(videos),
                                           videos % 3 ? Json("A lesson waiting for review") : Json(),
                                           (videos % 40 + 1) * 3 * kMiB));
      std::snprintf(text, sizeof text, "many-post-%03d", videos);
      // The lesson's id is read back from the stored lesson because `text` now holds the post's
      // id. Posts with an even number get no body.
      posts.push_back(lessonPost(text, user, library.videos.back().value("id", std::string()),
                                 "Post " + std::to_string(videos), videos % 2 ? Json("About the lesson") : Json()));
    }
    // Six accounts in ten are learners, so the limit of 100 applications is reached at i = 165.
    if (role == "learner" && applications < 100) {
      ++applications;
      user.profile["teacher_instagram"] = "@" + name;
      // Only applications with an odd number have a Telegram name, so the list shows both filled
      // and empty contacts.
      user.profile["teacher_telegram"] = applications % 2 ? Json(name + "_tg") : Json();
      user.profile["teacher_whatsapp"] = nullptr;
      user.profile["teacher_other_contacts"] = nullptr;
      user.profile["teacher_application_status"] = "pending";
      // No review time or reason is written; applicationJson answers null for both.
      user.profile["teacher_application_submitted_at"] = "2026-02-22T09:00:00Z";
    }
  }
}

}  // namespace

// Gives false for an unknown name before the lock is taken or anything is changed.
bool applyAdminScenario(DevService& service, const std::string& name) {
  if (!isAdminScenario(name)) return false;
  auto g = service.lock();
  // Has to come before addManyAccounts: in the other order it would clear the very entries just
  // added. For "admin-empty" this step is the whole scenario.
  clearPending(service);
  if (name == "admin-many") addManyAccounts(service);
  return true;
}

}  // namespace dev
