// Lesson posts of the feed with likes and saves, and memberships between
// learners and teachers (the "/subscriptions" resource), with the demo
// community: a second teacher whose lessons the demo learner follows.
#include <httplib.h>
#include "access_rules.h"
#include "community_state.h"
#include "dev_service.h"
#include "library_state.h"
#include "request_fields.h"
#include "video_stream_state.h"

#include <QByteArray>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

using dev::CommunityState;
using dev::DevService;
using dev::Json;
using dev::LibraryState;

namespace community_routes {

using dev::isTeacher;

// Whether the viewer may read a post's lesson, looked up once per video of
// an answer (a feed of thousands of posts on a few lessons).
std::function<bool(const std::string&)> lessonCheck(DevService& service, const std::string& viewerId) {
  // Held by shared_ptr so that the lambda can fill the map although its captures are const, and so
  // that copies of the returned function share it. The function is made anew for each request; a
  // kept one would go on giving old answers after a lesson's visibility changed.
  auto seen = std::make_shared<std::map<std::string, bool>>();
  return [&service, viewerId, seen](const std::string& videoId) {
    const auto found = seen->find(videoId);
    if (found != seen->end()) return found->second;
    const bool visible = service.module<LibraryState>().videoVisibleTo(videoId, viewerId) != nullptr;
    // Refusals are remembered too, so a hidden lesson with many posts is also looked up just once.
    seen->emplace(videoId, visible);
    return visible;
  };
}

long queryNumber(const httplib::Request& req, const char* key, long fallback) {
  const std::string text = dev::queryParam(req, key);
  if (text.empty()) return fallback;
  try {
    return std::stol(text);
  } catch (const std::exception&) {
    return -1;
  }
}

// Filters first, then sorts, then cuts out the page, so total counts the posts this viewer may see
// and not those on the page.
void listPosts(DevService& service, const dev::User& user, const httplib::Request& req,
               httplib::Response& res) {
  auto& state = service.module<CommunityState>();
  const auto paging = dev::readPaging(req, res, 20, 100);
  if (!paging) return;
  // Pointers into state.posts spare copying every post; they hold only while nothing is added to
  // or removed from that vector.
  std::vector<const CommunityState::Post*> visible;
  const auto lessonVisible = lessonCheck(service, user.id);
  for (const auto& post : state.posts) {
    if (state.canSee(post, user.id, lessonVisible)) visible.push_back(&post);
  }
  // Newest first; posts of one moment keep their order of creation.
  std::stable_sort(visible.begin(), visible.end(),
                   [](const auto* a, const auto* b) { return a->createdAt > b->createdAt; });
  // With an offset of 40, a size of 20 and 50 visible posts, the loop copies indexes 40 to 49 and
  // stops at the end. An offset past the end gives an empty list with the right total. With
  // ignorePageSize the whole list goes out, although the answer still names the requested page and
  // size.
  const std::size_t first = state.ignorePageSize ? 0 : paging->offset();
  const std::size_t count = state.ignorePageSize ? visible.size() : std::size_t(paging->size);
  Json items = Json::array();
  for (std::size_t i = first; i < visible.size() && items.size() < count; ++i) {
    items.push_back(state.postJson(service, *visible[i], user.id));
  }
  res.status = 200;
  // Uncompressed, as the other large lists: thousands of posts in one answer.
  res.set_content(
      Json{{"items", items}, {"total", visible.size()}, {"page", paging->page}, {"page_size", paging->size}}
          .dump(),
      "application/json; charset=utf-8");
}

// Checks the role, then the fields, then the video, and stores nothing until all of them have
// passed.
void createPost(DevService& service, const dev::User& user, const Json& body, httplib::Response& res) {
  if (!dev::requireTeacher(user, res, "Only teachers can post lessons")) return;
  dev::TextField videoId, title, text;
  std::vector<std::string> tags, hashtags;
  // The readers are given res and the chain stops at the first one that fails, so later fields
  // cannot write a second answer over the first.
  if (!dev::readText(body, "video_id", videoId, res) || !dev::readText(body, "title", title, res) ||
      !dev::readText(body, "body", text, res) || !dev::readTextList(body, "tags", tags, res, false) ||
      !dev::readTextList(body, "hashtags", hashtags, res, false)) {
    return;
  }
  if (!title.value || dev::trimmed(*title.value).empty())
    return DevService::sendDetail(res, 422, "Title is required");
  const auto& videos = service.module<LibraryState>().videos;
  // A request without video_id matches nothing here, which is why *videoId.value can be read
  // further down without another test. A missing id, an unknown one and a colleague's video all
  // get the same 422.
  const auto video = std::find_if(videos.begin(), videos.end(), [&](const Json& v) {
    return videoId.value && v.value("id", std::string()) == *videoId.value &&
           v.value("owner_id", std::string()) == user.id;
  });
  if (video == videos.end()) return DevService::sendDetail(res, 422, "Video must be one of your videos");
  auto& state = service.module<CommunityState>();
  CommunityState::Post post;
  post.id = service.newId("post");
  post.authorId = user.id;
  post.videoId = *videoId.value;
  post.title = *title.value;
  // The post shows the lesson's picture.
  if (const auto thumbnail = video->find("thumbnail_url");
      thumbnail != video->end() && thumbnail->is_string())
    post.thumbnailUrl = thumbnail->get<std::string>();
  // An empty text leaves the body unset, so a post without text has one form only.
  if (text.value && !text.value->empty()) post.body = text.value;
  post.tags = tags;
  post.hashtags = hashtags;
  post.createdAt = DevService::nowIso();
  // The vector takes a copy, and the answer below is made from the local post, which stays valid
  // even if push_back moves the stored ones.
  state.posts.push_back(post);
  DevService::sendJson(res, 201, state.postJson(service, post, user.id));
}

// POST adds the user to the post's set, DELETE removes them; both idempotent.
void setMark(DevService& service, const dev::User& user, const httplib::Request& req, httplib::Response& res,
             bool like) {
  // Serves four routes: the like argument chooses the set and the request method chooses between
  // adding and removing. The answer is the whole post as this user now sees it.
  auto& state = service.module<CommunityState>();
  const CommunityState::Post* post = state.findPost(req.matches[1]);
  // A post that the user may not see gets the same 404 as one that does not exist, so the answer
  // does not tell them apart.
  if (!post || !state.canSee(*post, user.id, lessonCheck(service, user.id)))
    return DevService::sendDetail(res, 404, "Post not found");
  // operator[] makes an empty set for a post that has no marks yet, so the first like needs no
  // preparation and removing a mark that was never set does nothing.
  auto& marks = (like ? state.likes : state.saves)[post->id];
  if (req.method == "POST")
    marks.insert(user.id);
  else
    marks.erase(user.id);
  DevService::sendJson(res, 200, state.postJson(service, *post, user.id));
}

// Builds the profile as one particular viewer sees it: the collection counts and the subscription
// fields depend on viewerId, while the number of members is the same for everybody.
Json teacherProfile(DevService& service, const dev::User& teacher, const std::string& viewerId) {
  auto& state = service.module<CommunityState>();
  const auto& library = service.module<LibraryState>();
  long publicCount = 0, memberCount = 0, members = 0;
  // What the teacher's list shows this viewer, by visibility (to the teacher
  // all their published collections).
  for (const auto& folder : library.folders) {
    if (!library.isInTeacherListFor(folder, teacher.id, viewerId)) continue;
    if (folder.visibility == "public") ++publicCount;
    if (folder.visibility == "subscribers") ++memberCount;
  }
  for (const auto& m : state.memberships) {
    // Only accepted memberships count, so a waiting or rejected request does not raise the
    // teacher's number of members.
    if (m.followeeId == teacher.id && m.status == "accepted") ++members;
  }
  const Json& p = teacher.profile;
  // Null when the viewer has no active membership with this teacher; the answer then carries the
  // status "none" and a null subscription_id.
  const auto* membership = state.activeMembership(viewerId, teacher.id);
  // Optional profile fields fall back to null, so every key is present in the answer whatever the
  // teacher has filled in.
  return Json{{"id", teacher.id},
              {"username", p.value("username", Json(nullptr))},
              {"full_name", p.value("first_name", std::string()) + " " + p.value("last_name", std::string())},
              {"avatar_url", p.value("avatar_url", Json(nullptr))},
              {"bio", p.value("bio", Json(nullptr))},
              {"is_verified", isTeacher(teacher)},
              {"subscription_status", membership ? membership->status : std::string("none")},
              {"subscription_id", membership ? Json(membership->id) : Json(nullptr)},
              {"public_collection_count", publicCount},
              {"member_collection_count", memberCount},
              {"subscriber_count", members},
              {"instagram", p.value("teacher_instagram", Json(nullptr))},
              {"telegram", p.value("teacher_telegram", Json(nullptr))},
              {"whatsapp", p.value("teacher_whatsapp", Json(nullptr))},
              {"other_contacts", p.value("teacher_other_contacts", Json(nullptr))}};
}

void requestMembership(DevService& service, const dev::User& user, const Json& body, httplib::Response& res) {
  dev::TextField teacherId;
  if (!dev::readText(body, "teacher_id", teacherId, res)) return;
  // A missing teacher_id gives a null teacher and so ends in the same 404 as an unknown id or the
  // id of a learner.
  const dev::User* teacher = teacherId.value ? service.findUserById(*teacherId.value) : nullptr;
  if (!teacher || !isTeacher(*teacher)) return DevService::sendDetail(res, 404, "Teacher not found");
  if (teacher->id == user.id)
    return DevService::sendDetail(res, 422, "You cannot request your own membership");
  auto& state = service.module<CommunityState>();
  // Keeps a second tap on the button from adding a second request for the same pair of learner and
  // teacher.
  if (state.activeMembership(user.id, teacher->id))
    return DevService::sendDetail(res, 409, "Membership already requested");
  // The status is left at the struct's default, and updatedAt stays unset until decide() fills it
  // in.
  CommunityState::Membership membership;
  membership.id = service.newId("sub");
  membership.followerId = user.id;
  membership.followeeId = teacher->id;
  membership.createdAt = DevService::nowIso();
  state.memberships.push_back(membership);
  DevService::sendJson(res, 201, CommunityState::membershipJson(membership));
}

void listRequests(DevService& service, const dev::User& user, const httplib::Request& req,
                  httplib::Response& res) {
  if (!dev::requireTeacher(user, res, "Only teachers have membership requests")) return;
  const std::string status = dev::queryParam(req, "status");
  Json list = Json::array();
  // Looked up once: a teacher of thousands of requests made this quadratic.
  std::unordered_map<std::string, const dev::User*> users;
  // The map holds pointers to the service's own users and lasts only for this request. With 3000
  // requests it costs one pass over the users and 3000 look-ups instead of 3000 searches.
  for (const dev::User* known : service.users()) users.emplace(known->id, known);
  for (const auto& m : service.module<CommunityState>().memberships) {
    // Without a status in the query the list holds every membership with this teacher, the
    // accepted and rejected ones included; with one, only exact matches remain.
    if (m.followeeId != user.id || (!status.empty() && m.status != status)) continue;
    const auto found = users.find(m.followerId);
    // A membership whose learner is no longer among the users is left out, since there is no
    // profile to show for it.
    if (found == users.end()) continue;
    const dev::User* learner = found->second;
    const Json& p = learner->profile;
    // A learner who gave no name has none, not a blank one.
    const std::string fullName =
        dev::trimmed(p.value("first_name", std::string()) + " " + p.value("last_name", std::string()));
    list.push_back(
        Json{{"id", learner->id},
             {"username", p.value("username", std::string())},
             {"full_name", fullName.empty() ? Json(nullptr) : Json(fullName)},
             {"avatar_url", p.value("avatar_url", Json(nullptr))},
             {"bio", p.value("bio", Json(nullptr))},
             {"subscription_id", m.id},
             {"subscription_status", m.status},
             {"subscription_created_at", m.createdAt}});
  }
  // Uncompressed, as the folder list: compressing thousands of requests
  // took longer than sending them over loopback.
  res.status = 200;
  res.set_content(list.dump(), "application/json; charset=utf-8");
}

// A decision applies to a request that waits for one: a second decision
// (a retry after a time-out, the other button) must not undo the first.
void decide(DevService& service, const dev::User& user, const httplib::Request& req, httplib::Response& res,
            const char* status) {
  if (!dev::requireTeacher(user, res, "Only teachers can decide membership requests")) return;
  // Points at the stored membership, so setting status and updatedAt below changes the state
  // itself and needs no writing back.
  auto* membership = service.module<CommunityState>().findMembership(req.matches[1]);
  // Another teacher's request looks like one that does not exist, and its state is not given away.
  if (!membership || membership->followeeId != user.id)
    return DevService::sendDetail(res, 404, "Membership not found");
  // If a request was accepted and a late "reject" arrives, it gets 409 and the learner stays a
  // member.
  if (membership->status != "pending")
    return DevService::sendDetail(res, 409, "Membership request is not pending");
  membership->status = status;
  membership->updatedAt = DevService::nowIso();
  DevService::sendJson(res, 200, CommunityState::membershipJson(*membership));
}

}  // namespace community_routes

DEVSERVICE_ROUTES(community) {
  using namespace community_routes;
  // Lets the library ask about memberships. The hook looks into CommunityState at each call
  // instead of keeping a result, so a teacher's decision counts from the next check on.
  service.module<LibraryState>().isMember = [&service](const std::string& teacherId,
                                                       const std::string& viewerId) {
    return service.module<CommunityState>().isAcceptedMember(teacherId, viewerId);
  };
  service.userRoute("GET", "/posts",
                    [&service](const httplib::Request& req, httplib::Response& res, dev::User& user) {
                      listPosts(service, user, req, res);
                    });
  service.userRoute("POST", "/posts", dev::Body::object,
                    [&service](const httplib::Request&, httplib::Response& res, dev::User& user, Json& body) {
                      createPost(service, user, body, res);
                    });
  // Both methods share one handler for each mark; setMark() reads the method from the request, so
  // the handlers need not capture it.
  for (const char* method : {"POST", "DELETE"}) {
    service.userRoute(method, R"(/posts/(.+)/like)",
                      [&service](const httplib::Request& req, httplib::Response& res, dev::User& user) {
                        setMark(service, user, req, res, true);
                      });
    service.userRoute(method, R"(/posts/(.+)/save)",
                      [&service](const httplib::Request& req, httplib::Response& res, dev::User& user) {
                        setMark(service, user, req, res, false);
                      });
  }

  service.userRoute("GET", "/subscriptions/my-subscribers",
                    [&service](const httplib::Request& req, httplib::Response& res, dev::User& user) {
                      listRequests(service, user, req, res);
                    });
  service.userRoute("GET", R"(/subscriptions/teachers/(.+))",
                    [&service](const httplib::Request& req, httplib::Response& res, dev::User& user) {
                      const dev::User* teacher = service.findUserById(req.matches[1]);
                      // The role is checked as well as the id, so this route does not show a
                      // learner's profile.
                      if (!teacher || !isTeacher(*teacher))
                        return DevService::sendDetail(res, 404, "Teacher not found");
                      DevService::sendJson(res, 200, teacherProfile(service, *teacher, user.id));
                    });
  service.userRoute("POST", "/subscriptions/request", dev::Body::object,
                    [&service](const httplib::Request&, httplib::Response& res, dev::User& user, Json& body) {
                      requestMembership(service, user, body, res);
                    });
  service.userRoute("PUT", R"(/subscriptions/(.+)/approve)",
                    [&service](const httplib::Request& req, httplib::Response& res, dev::User& user) {
                      decide(service, user, req, res, "accepted");
                    });
  service.userRoute("PUT", R"(/subscriptions/(.+)/reject)",
                    [&service](const httplib::Request& req, httplib::Response& res, dev::User& user) {
                      decide(service, user, req, res, "rejected");
                    });
  // Belongs to the learner who made the request: it withdraws a waiting request or ends a
  // membership, whatever its status. The teacher gets 404 here and has approve and reject instead.
  service.userRoute("DELETE", R"(/subscriptions/(.+))",
                    [&service](const httplib::Request& req, httplib::Response& res, dev::User& user) {
                      auto& state = service.module<CommunityState>();
                      const auto* membership = state.findMembership(req.matches[1]);
                      if (!membership || membership->followerId != user.id)
                        return DevService::sendDetail(res, 404, "Membership not found");
                      // A copy is needed because membership points into the vector that erase_if
                      // is about to shift. Comparing with membership->id during the removal would
                      // read an element that may already have been overwritten.
                      const std::string id = membership->id;
                      std::erase_if(state.memberships, [&](const auto& m) { return m.id == id; });
                      res.status = 204;
                    });
}

// The demo community, with fixed ids for screenshots. Runs after the library
// seed (seeders run by name), whose folders it adds to.
namespace community_seed {

// The picture as base64 text. The seed decodes it once, and the posts that ask for a thumbnail
// share the one stored result.
const char* kAmberPng =
    "iVBORw0KGgoAAAANSUhEUgAAADAAAAAaCAIAAAB+"
    "V0iAAAAACXBIWXMAAAABAAAAAQBPJcTWAAAANElEQVR4nO3OMREAMAgEMGQhAat12R0D"
    "z5C7CEj1vFMqPhASEhJKD4SEhITSAyEhIaH0YPl05agsH38A1gAAAABJRU5ErkJggg==";

// Adds the lesson in two places that must agree on the id: its record in the library, and the
// source of its clip in demoClips. The record is approved, public and published, so its folder
// decides whether it is for members only.
void addLesson(LibraryState& library, dev::VideoStreamState& streams, const std::string& ownerId,
               const char* id, const char* folder, const char* title, const char* source) {
  library.videos.push_back(Json{{"id", id},
                                {"owner_id", ownerId},
                                {"folder_id", folder},
                                {"type", "uploaded"},
                                {"storage_ref", ""},
                                {"duration", 80.0},
                                {"title", title},
                                {"description", nullptr},
                                {"tags", nullptr},
                                {"thumbnail_url", nullptr},
                                {"file_size_bytes", 2'000'000},
                                {"hash", nullptr},
                                {"language", "en"},
                                {"level", nullptr},
                                {"moderation_status", "approved"},
                                {"rejection_reason", nullptr},
                                {"visibility", "public"},
                                {"is_published", true},
                                {"created_at", "2026-02-12T10:00:00Z"},
                                {"updated_at", "2026-02-12T10:00:00Z"}});
  // The source is an FFmpeg test pattern: s is the picture size, r the frames per second and d the
  // length in seconds. At r=5 and d=80 a clip has only 400 frames.
  streams.demoClips[id] = source;
}

// The visibility is one of the two words that teacherProfile() counts: "public" or "subscribers".
// The folder is published from the start, so nothing else is needed for it to appear in the
// teacher's list.
void addCollection(LibraryState& library, const std::string& ownerId, const char* id, const char* title,
                   const char* visibility) {
  LibraryState::Folder folder;
  folder.id = id;
  folder.ownerId = ownerId;
  folder.title = title;
  folder.scope = "creator";
  folder.visibility = visibility;
  folder.isPublished = true;
  folder.createdAt = folder.updatedAt = "2026-02-11T10:00:00Z";
  library.folders.push_back(folder);
}

// One row of the table of demo posts. The rows are filled by position, so changing the order of
// these fields means changing every row as well.
struct SeedPost {
  const char* id;
  const char* author;
  const char* video;
  // Optional because 0.0 is a real start: "post-mira-3" begins its clip at 0.0, while
  // "post-mira-4" has no clip start at all.
  std::optional<double> clipStart;
  const char* title;
  // An empty text means a post without a body; the loop that copies the rows then leaves the field
  // unset.
  const char* body;
  bool thumbnail;
  const char* status;
  long comments;
  const char* createdAt;
};

}  // namespace community_seed

DEVSERVICE_SEED(teachers_community) {
  using namespace community_seed;
  auto g = service.lock();
  auto& state = service.module<CommunityState>();
  // Either sign of an earlier run stops the seed, so that posts, lessons and the second teacher
  // are not added twice.
  if (!state.posts.empty() || service.findUserByEmail("teacher2@quorvane.test")) return;
  // demo is read again near the end for the membership, after another user has been added, so
  // addUser must leave existing users where they are.
  const dev::User* demo = service.findUserByEmail(DevService::demoEmail());
  const dev::User* teacher = service.findUserByEmail(DevService::teacherEmail());
  if (!demo || !teacher) return;
  // The demo teacher's contact links, one of each kind as teachers type them.
  if (dev::User* tomas = service.findUserByEmail(DevService::teacherEmail())) {
    tomas->profile["teacher_instagram"] = "@tomas.teaches";
    tomas->profile["teacher_telegram"] = "t.me/tomas_teaches";
    tomas->profile["teacher_whatsapp"] = "+1 555-12 34";
    tomas->profile["teacher_other_contacts"] = "https://tomas.example";
  }
  // No contacts and a blank bio: the profile without links.
  const dev::User& teacher2 = service.addUser("teacher2@quorvane.test", service.demoPassword(),
                                              Json{{"id", "user_teacher2"},
                                                   {"username", "mira"},
                                                   {"first_name", "Mira"},
                                                   {"last_name", "Okafor"},
                                                   {"role", "teacher"},
                                                   {"bio", ""},
                                                   {"study_language", "en"},
                                                   {"translation_language", "fa"},
                                                   {"created_at", "2026-01-03T09:00:00Z"}});
  auto& library = service.module<LibraryState>();
  auto& streams = service.module<dev::VideoStreamState>();
  // One open collection and one for members, with two lessons each, so that the difference between
  // a member and any other viewer can be seen in the lists and in the feed.
  addCollection(library, teacher2.id, "mira-c01", "City Life in English", "public");
  addCollection(library, teacher2.id, "mira-c02", "Members: Listening Drills", "subscribers");
  addLesson(library, streams, teacher2.id, "mira001-lesson", "mira-c01", "Ordering coffee",
            "testsrc2=s=320x180:r=5:d=80");
  addLesson(library, streams, teacher2.id, "mira002-lesson", "mira-c01", "Asking for directions",
            "smptebars=s=320x180:r=5:d=80");
  addLesson(library, streams, teacher2.id, "mira003-lesson", "mira-c02", "Linking sounds",
            "testsrc=s=320x180:r=5:d=80");
  addLesson(library, streams, teacher2.id, "mira004-lesson", "mira-c02", "Weak forms",
            "rgbtestsrc=s=320x180:r=5:d=80");
  // Long enough for the posts' clip starts (up to 75.5 s), and small and
  // slow-moving so that the service makes them quickly on first request.
  for (const char* lesson : {"teach001-lesson", "teach002-lesson", "teach003-lesson"})
    streams.demoClips[lesson] = "testsrc2=s=320x180:r=5:d=80";

  // Optional: if the picture cannot be stored, the posts are still made, just without a thumbnail.
  const std::optional<std::string> picture =
      library.storeThumbnail(QByteArray::fromBase64(QByteArray(kAmberPng)).toStdString());
  // The author ids must be those of the two teachers' accounts and the video ids those of the
  // lessons. The rows need not be in order of time, because listPosts() sorts them:
  // "post-teacher-3" of 12:00 comes before "post-mira-1" of 09:00 on the same day for a viewer who
  // may see both.
  const SeedPost posts[] = {
      {"post-mira-1", "user_teacher2", "mira001-lesson", 12.0, "Ordering coffee like a local",
       "Three phrases that make the barista smile.", true, "approved", 4, "2026-03-05T09:00:00Z"},
      {"post-mira-2", "user_teacher2", "mira002-lesson", 75.5,
       "Asking for directions when you are completely lost in a city you have never visited before, "
       "and nobody seems to speak slowly enough for you to follow",
       "We walk through the whole conversation twice: first at natural speed with every reduction and "
       "linking sound a native speaker would use, then slowly, phrase by phrase, so you can shadow it. "
       "Pay attention to how the question rises at the end.",
       false, "approved", 0, "2026-03-04T09:00:00Z"},
      {"post-mira-3", "user_teacher2", "mira003-lesson", 0.0, "Linking sounds", "", true, "approved", 1,
       "2026-03-03T09:00:00Z"},
      {"post-mira-4", "user_teacher2", "mira004-lesson", std::nullopt, "Weak forms in fast speech",
       "Why \"to\" sounds like \"tuh\".", true, "approved", 2, "2026-03-02T09:00:00Z"},
      {"post-teacher-1", "user_teacher", "teach001-lesson", 5.0, "Saying hello", "A first lesson.", true,
       "approved", 0, "2026-03-01T09:00:00Z"},
      {"post-teacher-2", "user_teacher", "teach002-lesson", 30.0, "Introducing yourself",
       "Waiting for a moderator.", false, "pending", 0, "2026-03-06T09:00:00Z"},
      {"post-teacher-3", "user_teacher", "teach003-lesson", std::nullopt, "The schwa sound",
       "Sent back with a note.", true, "rejected", 0, "2026-03-05T12:00:00Z"},
      // The post of a lesson that waits for review too (the moderation seed adds the lesson).
      {"post-pending-1", "user_teacher", "lesson-pending-1", std::nullopt, "Small talk at the café",
       "Watch the lesson, then try the three questions at the end.", false, "pending", 0,
       "2026-02-21T10:00:00Z"},
  };
  for (const auto& seed : posts) {
    CommunityState::Post post;
    post.id = seed.id;
    post.authorId = seed.author;
    post.videoId = seed.video;
    post.clipStart = seed.clipStart;
    post.title = seed.title;
    // Tests the first character, which is the terminating zero for an empty text.
    if (*seed.body) post.body = seed.body;
    if (seed.thumbnail) post.thumbnailUrl = picture;
    post.status = seed.status;
    // Only the rejected row gets a reason, so the posts that wait or are approved carry none.
    if (post.status == "rejected") post.rejectionReason = "The audio is too quiet.";
    post.commentCount = seed.comments;
    post.createdAt = seed.createdAt;
    state.posts.push_back(post);
  }
  // The key is the post's id and the set holds user ids, the same form that setMark() writes. The
  // post starts with two likes, neither of them from the demo learner.
  state.likes["post-mira-1"] = {"user_admin", "user_teacher"};
  // Stored as already accepted, without passing through decide(), so both times are set by hand.
  // Through the isMember hook the demo learner then counts as a member of the second teacher.
  CommunityState::Membership membership;
  membership.id = "sub-demo-mira";
  membership.followerId = demo->id;
  membership.followeeId = teacher2.id;
  membership.status = "accepted";
  membership.createdAt = "2026-02-20T10:00:00Z";
  membership.updatedAt = "2026-02-21T10:00:00Z";
  state.memberships.push_back(membership);
}

// Three learners wait for the demo teacher's answer, so that Creator
// Studio's menu shows a count; each can sign in with the demo password.
DEVSERVICE_SEED(teachers_pending_requests) {
  auto g = service.lock();
  const dev::User* teacher = service.findUserByEmail(DevService::teacherEmail());
  // The first learner stands for all three: if that account exists, the whole seed is taken as
  // done.
  if (!teacher || service.findUserByEmail("learner2@quorvane.test")) return;
  struct Learner {
    const char* email;
    const char* id;
    const char* username;
    const char* first;
    const char* last;
  };
  const Learner learners[] = {
      {"learner2@quorvane.test", "user_learner2", "sara", "Sara", "Nouri"},
      {"learner3@quorvane.test", "user_learner3", "learner3", "", ""},
      {"learner4@quorvane.test", "user_learner4", "kenji", "Kenji", "Watanabe"},
  };
  auto& state = service.module<CommunityState>();
  // Used as the last digit of the date, giving the 1st, 2nd and 3rd of March. The text puts a
  // single 0 in front, so the table can grow to nine learners before the dates stop being valid.
  int day = 1;
  for (const auto& seed : learners) {
    Json profile{{"id", seed.id},
                 {"username", seed.username},
                 {"role", "learner"},
                 {"study_language", "en"},
                 {"translation_language", "fa"},
                 {"created_at", "2026-02-01T09:00:00Z"}};
    // Names left empty are not written at all. For "learner3" listRequests() joins two empty
    // defaults into a single blank, trims it to nothing and sends full_name as null, which shows
    // how a learner without a name looks.
    if (*seed.first) profile["first_name"] = seed.first;
    if (*seed.last) profile["last_name"] = seed.last;
    const dev::User& learner = service.addUser(seed.email, service.demoPassword(), profile);
    CommunityState::Membership membership;
    // Built from the username, so the usernames in the table must differ; the third-row style of
    // id is fixed in the same way, as in "sub-pending-learner3".
    membership.id = std::string("sub-pending-") + seed.username;
    membership.followerId = learner.id;
    membership.followeeId = teacher->id;
    // The status is not set, so these requests start exactly like those made by
    // requestMembership() and the teacher can decide on them.
    membership.createdAt = "2026-03-0" + std::to_string(day++) + "T10:00:00Z";
    state.memberships.push_back(membership);
  }
}
