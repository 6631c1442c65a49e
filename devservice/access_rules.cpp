/*
 * Decides from a user's role and a video's record who may act as a teacher and who may read or
 * change a transcript. The checks that take a response have already sent the refusal when they
 * give false, so the caller must not answer again.
 */
#include "access_rules.h"

#include "library_state.h"
#include "request_fields.h"

namespace dev {

bool isTeacher(const User& user) {
  const std::string role = user.profile.value("role", std::string());
  return role == "teacher" || role == "admin";
}

bool requireTeacher(const User& user, httplib::Response& res, const char* detail) {
  if (isTeacher(user)) return true;
  DevService::sendDetail(res, 403, detail);
  return false;
}

bool isLesson(const LibraryState& library, const Json& video) {
  const Json& review = field(video, "moderation_status");
  if (review == "pending" || review == "rejected") return true;
  const Json& folderId = field(video, "folder_id");
  // A folder_id that is null or names no known folder makes no lesson.
  const auto* folder = folderId.is_string() ? library.find(folderId.get<std::string>()) : nullptr;
  return folder && folder->scope == "creator";
}

bool transcriptReadableBy(LibraryState& library, const std::string& videoId, const User& user) {
  return !library.findVideo(videoId) || library.videoReadableBy(videoId, user);
}

bool mayChangeTranscript(LibraryState& library, const std::string& videoId, const User& user,
                         httplib::Response& res) {
  const Json* video = library.videoReadableBy(videoId, user);
  if (!video) {
    DevService::sendDetail(res, 404, "Video not found");
    return false;
  }
  // Every video that someone other than its owner reads is a lesson.
  if (video->value("owner_id", std::string()) != user.id) {
    DevService::sendDetail(res, 403, "Only the lesson's teacher can change its subtitles");
    return false;
  }
  // requireTeacher runs only for a lesson; otherwise a learner changing their own video would be
  // sent a 403.
  return !isLesson(library, *video) || requireTeacher(user, res, "Only teachers can change lessons");
}

}  // namespace dev
