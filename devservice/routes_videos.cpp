// The video resource: the user's local videos and their registration, one
// video's reading, editing, moving and deletion, its storage reference, and
// the teachers' lesson upload (multipart).
#include <httplib.h>
#include "access_rules.h"
#include "dev_service.h"
#include "library_state.h"
#include "request_fields.h"
#include "transcript_state.h"
#include "video_removal.h"
#include "video_stream_state.h"

#include <QByteArray>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <string>

using dev::DevService;
using dev::Json;
using dev::LibraryState;

namespace video_routes {

// 52,428,800 bytes. The upload compares with ">", so a file of exactly this size is accepted.
constexpr std::size_t kMaxLessonBytes = 50u * 1024 * 1024;

Json* findVideo(LibraryState& state, const std::string& id) { return state.findVideo(id); }

// An unknown id and another user's video both give nullptr, so callers answer them alike and don't
// reveal that the id exists.
Json* findOwnedVideo(LibraryState& state, const std::string& userId, const std::string& id) {
  Json* video = findVideo(state, id);
  return video && video->value("owner_id", std::string()) == userId ? video : nullptr;
}

// The user's own video, which must be a teacher's when it is a lesson; answers
// 404 or 403 and gives nullptr otherwise.
Json* ownedVideoToChange(LibraryState& state, const dev::User& user, const std::string& id,
                         httplib::Response& res) {
  // Ownership is tested before the role, so a user who doesn't own the lesson gets the 404 and
  // never the teachers-only answer. On nullptr the reply is already written and the caller must
  // simply return.
  Json* video = findOwnedVideo(state, user.id, id);
  if (!video) {
    DevService::sendDetail(res, 404, "Video not found");
    return nullptr;
  }
  if (dev::isLesson(state, *video) && !dev::requireTeacher(user, res, "Only teachers can change lessons"))
    return nullptr;
  return video;
}

// Ids whose first eight characters differ, as the workspace's file names need.
std::string newVideoId(LibraryState& state) {
  // The counter is padded to seven digits: 12 gives "v0000012-video", whose first eight characters
  // hold the whole number. That holds up to 9,999,999; beyond it the digits run past the eighth
  // character. Even the longest long fits the 32-byte buffer.
  char id[32];
  std::snprintf(id, sizeof id, "v%07ld-video", state.nextVideo++);
  return id;
}

// Accepts upper and lower case digits. The lambda takes unsigned char because isxdigit is
// undefined for negative values, which a plain char may hold for non-ASCII bytes.
bool isSha256Hex(const std::string& text) {
  return text.size() == 64 &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

// Every field is present from the start, with null for what isn't known yet, so registered and
// uploaded videos share one shape and callers only overwrite what they have. The defaults suit a
// local video: approved at once, private and unpublished. uploadLesson replaces the moderation
// status and the visibility. Both timestamps come from one reading of the clock and so start
// equal.
Json newVideo(const std::string& id, const std::string& ownerId, const std::string& type) {
  const std::string now = DevService::nowIso();
  return Json{{"id", id},
              {"owner_id", ownerId},
              {"folder_id", nullptr},
              {"type", type},
              {"storage_ref", ""},
              {"duration", nullptr},
              {"title", nullptr},
              {"description", nullptr},
              {"tags", nullptr},
              {"thumbnail_url", nullptr},
              {"file_size_bytes", nullptr},
              {"hash", nullptr},
              {"language", "en"},
              {"level", nullptr},
              {"moderation_status", "approved"},
              {"rejection_reason", nullptr},
              {"visibility", "private"},
              {"is_published", false},
              {"created_at", now},
              {"updated_at", now}};
}

// "thumbnail_base64": absent or null changes nothing; else a JPEG or PNG.
bool readThumbnail(LibraryState& state, const Json& body, Json& video, httplib::Response& res) {
  // False means that the reply has been sent and the caller must stop; true covers both a stored
  // image and nothing to do.
  dev::TextField field;
  if (!dev::readText(body, "thumbnail_base64", field, res)) return false;
  if (!field.value) return true;
  // Decoding is strict: by default Qt skips characters outside the base64 alphabet, which would
  // let damaged text through as other bytes.
  const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(*field.value),
                                                      QByteArray::AbortOnBase64DecodingErrors);
  // Text that isn't base64 and bytes that storeThumbnail refuses both end as an empty optional,
  // and so get the same 422.
  auto stored = decoded ? state.storeThumbnail(decoded.decoded.toStdString()) : std::nullopt;
  if (!stored) {
    DevService::sendDetail(res, 422, "Thumbnail must be a JPEG or PNG image");
    return false;
  }
  video["thumbnail_url"] = *stored;
  return true;
}

// A "folder_id" that must name one of the user's library folders ("" or null
// is the top level).
bool readLibraryFolder(LibraryState& state, const std::string& userId, const Json& body, Json& folder,
                       httplib::Response& res) {
  // As in readThumbnail, false means that the reply has been sent. The folder is passed back
  // through the parameter, which is null for the top level, and the video itself is left for the
  // caller to change.
  dev::TextField field;
  if (!dev::readText(body, "folder_id", field, res)) return false;
  folder = nullptr;
  if (!field.value || field.value->empty()) return true;
  const auto* owned = state.findOwned(userId, *field.value);
  // Owning the folder isn't enough: a teacher's own collection has the scope "creator" and is
  // refused here.
  if (!owned || owned->scope != "local") {
    DevService::sendDetail(res, 422, "Folder must be one of your library folders");
    return false;
  }
  folder = *field.value;
  return true;
}

// The target of a move: a lesson (a video in one of the teacher's
// collections) goes only into another of the teacher's collections, any
// other video only into one of the user's library folders.
bool readMoveTarget(LibraryState& state, const std::string& userId, const Json& video, const Json& body,
                    Json& folder, httplib::Response& res) {
  // The video's present folder decides which rule applies. A video at the top level, or whose
  // folder can't be found, has no source and follows the library rule.
  const Json current = video.value("folder_id", Json(nullptr));
  const auto* source = current.is_string() ? state.find(current.get<std::string>()) : nullptr;
  if (!source || source->scope != "creator") return readLibraryFolder(state, userId, body, folder, res);
  dev::TextField field;
  if (!dev::readText(body, "folder_id", field, res)) return false;
  folder = nullptr;
  // An empty or null id is accepted for a lesson too and leaves it in no folder.
  if (!field.value || field.value->empty()) return true;
  const auto* owned = state.findOwned(userId, *field.value);
  if (!owned || owned->scope != "creator") {
    DevService::sendDetail(res, 422, "Folder must be one of your collections");
    return false;
  }
  folder = *field.value;
  return true;
}

// Checks the request piece by piece and adds the video to the library only at the end, so a
// refused registration leaves no entry in the list. The first failed check decides the answer.
void registerVideo(DevService& service, dev::User& user, Json& body, httplib::Response& res) {
  auto& state = service.module<LibraryState>();
  dev::TextField title, hash, pathToken, original;
  if (!dev::readText(body, "title", title, res) || !dev::readText(body, "hash", hash, res) ||
      !dev::readText(body, "path_token", pathToken, res) ||
      !dev::readText(body, "original_filename", original, res))
    return;
  // Trimming serves only the test for a blank title; the title is stored with its spaces as sent.
  if (!title.value || dev::trimmed(*title.value).empty())
    return DevService::sendDetail(res, 422, "Title is required");
  if (!hash.value || !isSha256Hex(*hash.value))
    return DevService::sendDetail(res, 422, "Hash must be 64 hexadecimal digits");
  // A missing duration is allowed, but an explicit null is not a number and gets the 422.
  const auto duration = body.find("duration");
  if (duration != body.end() && !duration->is_number())
    return DevService::sendDetail(res, 422, "Duration must be a number");
  // The id is drawn before the folder and thumbnail are checked, so a refused request can use up a
  // number. Ids therefore may have gaps, which does no harm as they only need to differ.
  Json video = newVideo(newVideoId(state), user.id, "local");
  Json folder;
  // The folder is checked first, and "||" stops there on failure, so a request with a bad folder
  // never stores its thumbnail.
  if (!readLibraryFolder(state, user.id, body, folder, res) || !readThumbnail(state, body, video, res))
    return;
  video["folder_id"] = folder;
  video["title"] = *title.value;
  video["hash"] = *hash.value;
  // A missing duration becomes 0.0 here rather than the null that newVideo set.
  video["duration"] = duration != body.end() ? *duration : Json(0.0);
  video["storage_ref"] = pathToken.value.value_or(std::string());
  state.videos.push_back(video);
  DevService::sendJson(res, 201, video);
}

// Changes the stored video in place through the reference, so the caller must have settled first
// that the user may change it. Only the title, description, tags and thumbnail are read from the
// body; a field left out keeps its value.
void updateVideo(DevService& service, Json& video, const Json& body, httplib::Response& res) {
  auto& state = service.module<LibraryState>();
  dev::TextField title, description, tags;
  if (!dev::readText(body, "title", title, res) || !dev::readText(body, "description", description, res) ||
      !dev::readText(body, "tags", tags, res))
    return;
  // A title that is left out is fine, but one sent as null or blank is refused, so an edit can't
  // remove the title.
  if (title.present && (!title.value || dev::trimmed(*title.value).empty()))
    return DevService::sendDetail(res, 422, "Title is required");
  // The edits go to a copy that replaces the stored video in one step, so a refused thumbnail
  // leaves the video as it was.
  Json updated = video;
  if (!readThumbnail(state, body, updated, res)) return;
  if (title.value) updated["title"] = *title.value;
  // A null description clears the stored one, while an empty string is kept as an empty string.
  if (description.present)
    updated["description"] = description.value ? Json(*description.value) : Json(nullptr);
  // Tags differ from the description: an empty string clears them to null just as null does.
  if (tags.present) updated["tags"] = tags.value && !tags.value->empty() ? Json(*tags.value) : Json(nullptr);
  updated["updated_at"] = DevService::nowIso();
  video = updated;
  DevService::sendJson(res, 200, video);
}

// A multipart lesson: the video, a WebVTT subtitle file and an optional
// thumbnail, into one of the teacher's collections.
void uploadLesson(DevService& service, dev::User& user, const httplib::Request& req, httplib::Response& res) {
  // The role comes first, so others learn nothing about folders or fields. The lesson's text
  // fields come from the query and its files from the multipart body. The video joins the library
  // only after its file is stored, so an early return leaves no half-made lesson in the list.
  if (!dev::requireTeacher(user, res, "Only teachers can upload lessons")) return;
  auto& state = service.module<LibraryState>();
  const std::string folderId = dev::queryParam(req, "folder_id");
  const std::string title = dev::queryParam(req, "title");
  const auto* folder = state.findOwned(user.id, folderId);
  if (!folder || folder->scope != "creator")
    return DevService::sendDetail(res, 422, "Folder must be one of your collections");
  if (dev::trimmed(title).empty()) return DevService::sendDetail(res, 422, "Title is required");
  const auto file = req.files.find("file");
  const auto subtitle = req.files.find("subtitle_file");
  if (file == req.files.end() || subtitle == req.files.end())
    return DevService::sendDetail(res, 422, "A video file and a subtitle file are required");
  if (file->second.content.size() > kMaxLessonBytes)
    return DevService::sendDetail(res, 413, "Video size must not exceed 50 MB");
  std::string vtt = subtitle->second.content;
  // A UTF-8 byte order mark may stand before the signature; its three bytes are dropped so that
  // the test below finds "WEBVTT" at position 0. Calling rfind with position 0 tests just the
  // start of the text.
  if (vtt.rfind("\xEF\xBB\xBF", 0) == 0) vtt.erase(0, 3);
  if (vtt.rfind("WEBVTT", 0) != 0) return DevService::sendDetail(res, 422, "Subtitles must be a WebVTT file");
  Json video = newVideo(newVideoId(state), user.id, "uploaded");
  // The thumbnail may be left out, but one that is sent and can't be stored refuses the whole
  // upload instead of being ignored.
  if (const auto thumb = req.files.find("thumbnail_file"); thumb != req.files.end()) {
    auto stored = state.storeThumbnail(thumb->second.content);
    if (!stored) return DevService::sendDetail(res, 422, "Thumbnail must be a JPEG or PNG image");
    video["thumbnail_url"] = *stored;
  }
  video["folder_id"] = folderId;
  video["title"] = title;
  // Replaces the default "en" even when the parameter is empty; only the transcript further down
  // falls back to "en".
  video["language"] = dev::queryParam(req, "language");
  const std::string description = dev::queryParam(req, "description");
  const std::string tags = dev::queryParam(req, "tags");
  // Empty parameters are skipped so that the field stays null, as for a video without a
  // description.
  if (!description.empty()) video["description"] = description;
  if (!tags.empty()) video["tags"] = tags;
  video["file_size_bytes"] = file->second.content.size();
  // For the id "v0000012-video" this gives "lessons/v0000012-video.mp4". The extension is fixed
  // and doesn't depend on the uploaded file's name.
  video["storage_ref"] = "lessons/" + video["id"].get<std::string>() + ".mp4";
  // Copied from the collection at the moment of upload, in place of the default "private".
  video["visibility"] = folder->visibility;
  // The lesson plays from the uploaded file itself, with its subtitles as
  // its transcript when they hold cues; it waits unpublished for review,
  // seen by its teacher alone until an administrator approves it.
  video["moderation_status"] = "pending";
  const std::string id = video["id"].get<std::string>();
  // Runs before the video is added to the list, so a failed write answers 500 without leaving a
  // lesson that has nothing to play.
  if (!service.module<dev::VideoStreamState>().storeUpload(id, file->second.content))
    return DevService::sendDetail(res, 500, "The video could not be stored");
  // A file with the WebVTT signature but no cues is no error: the lesson is created without a
  // transcript.
  if (const auto cues = dev::TranscriptState::parseCues(vtt)) {
    std::string language = video["language"].get<std::string>();
    if (dev::trimmed(language).empty()) language = "en";
    // addTranscript returns a reference to the transcript, so the format can be set on it
    // directly, as the subtitle upload does.
    service.module<dev::TranscriptState>().addTranscript(service, id, language, *cues)["format"] = "vtt";
  }
  state.videos.push_back(video);
  DevService::sendJson(res, 201, video);
}

}  // namespace video_routes

DEVSERVICE_ROUTES(videos) {
  using namespace video_routes;
  service.userRoute("GET", "/videos/local/my-videos",
                    [&service](const httplib::Request&, httplib::Response& res, dev::User& user) {
                      Json list = Json::array();
                      for (const auto& video : service.module<LibraryState>().videos) {
                        // Ownership alone isn't enough: a teacher's uploaded lessons have the type
                        // "uploaded" and stay out of this list.
                        if (video.value("owner_id", std::string()) == user.id &&
                            video.value("type", std::string()) == "local")
                          list.push_back(video);
                      }
                      // Uncompressed (the charset keeps cpp-httplib from
                      // packing it): brotli took seconds over 5,000 videos.
                      res.status = 200;
                      res.set_content(list.dump(), "application/json; charset=utf-8");
                    });

  service.userRoute("POST", "/videos/local/register", dev::Body::object,
                    [&service](const httplib::Request&, httplib::Response& res, dev::User& user, Json& body) {
                      registerVideo(service, user, body, res);
                    });

  service.userRoute("POST", "/videos/teacher/upload",
                    [&service](const httplib::Request& req, httplib::Response& res, dev::User& user) {
                      uploadLesson(service, user, req, res);
                    });

  // The pattern takes a single segment without "/", so it can't catch "/videos/local/my-videos".
  service.userRoute("GET", R"(/videos/([^/]+))",
                    [&service](const httplib::Request& req, httplib::Response& res, dev::User& user) {
                      // An administrator reviews a submission before anyone else may see it.
                      Json* video = service.module<LibraryState>().videoReadableBy(req.matches[1], user);
                      // A video that doesn't exist and one that this user may not read get the
                      // same answer.
                      if (!video) return DevService::sendDetail(res, 404, "Video not found");
                      DevService::sendJson(res, 200, *video);
                    });

  service.userRoute(
      "PUT", R"(/videos/([^/]+))", dev::Body::object,
      [&service](const httplib::Request& req, httplib::Response& res, dev::User& user, Json& body) {
        Json* video = ownedVideoToChange(service.module<LibraryState>(), user, req.matches[1], res);
        if (!video) return;
        updateVideo(service, *video, body, res);
      });

  service.userRoute("DELETE", R"(/videos/([^/]+))",
                    [&service](const httplib::Request& req, httplib::Response& res, dev::User& user) {
                      // Only the check matters here. The returned pointer is dropped and the
                      // removal goes by id, since the entry it points to is about to be deleted.
                      if (!ownedVideoToChange(service.module<LibraryState>(), user, req.matches[1], res)) return;
                      dev::removeVideos(service, {std::string(req.matches[1])});
                      res.status = 204;
                    });

  service.userRoute(
      "PUT", R"(/videos/([^/]+)/folder)", dev::Body::object,
      [&service](const httplib::Request& req, httplib::Response& res, dev::User& user, Json& body) {
        auto& state = service.module<LibraryState>();
        Json* video = ownedVideoToChange(state, user, req.matches[1], res);
        if (!video) return;
        Json folder;
        // The target is settled before either field is written, so a refused move leaves both the
        // folder and the update time unchanged.
        if (!readMoveTarget(state, user.id, *video, body, folder, res)) return;
        (*video)["folder_id"] = folder;
        (*video)["updated_at"] = DevService::nowIso();
        DevService::sendJson(res, 200, *video);
      });

  service.userRoute(
      "PUT", R"(/videos/([^/]+)/storage-ref)", dev::Body::object,
      [&service](const httplib::Request& req, httplib::Response& res, dev::User& user, Json& body) {
        Json* video = ownedVideoToChange(service.module<LibraryState>(), user, req.matches[1], res);
        if (!video) return;
        dev::TextField ref;
        if (!dev::readText(body, "storage_ref", ref, res)) return;
        // Only a missing or null value is refused. An empty string passes and clears the
        // reference, the same state that registration gives a video without a path token.
        if (!ref.value) return DevService::sendDetail(res, 422, "storage_ref is required");
        (*video)["storage_ref"] = *ref.value;
        (*video)["updated_at"] = DevService::nowIso();
        DevService::sendJson(res, 200, *video);
      });
}
