#include "core/library/video_create_lookups.h"

#include "core/base/json.h"
#include "core/config/api_endpoints.h"
#include "core/library/library_paths.h"
#include "core/library/teacher_folder_service.h"
#include "core/net/api_client.h"

#include <QFileInfo>

namespace video_lookups {

namespace {

QString formatKey(const QString& format) {
  const QString lower = format.trimmed().toLower();
  return lower == QLatin1String("webvtt") ? QStringLiteral("vtt") : lower;
}

// Line breaks and runs of blanks count as one blank: a cue of two lines may
// come back joined either way.
QString plain(const QString& text) { return text.simplified(); }

QString textOf(const Json& object, const char* key) {
  const Json* value = object.is_object() ? json::find(object, key) : nullptr;
  return value && value->is_string() ? json::toQ(value->get<std::string>()) : QString();
}

}  // namespace

bool transcriptHolds(const Json& transcript, const NewSubtitle& subtitle) {
  if (!transcript.is_object()) return false;
  if (textOf(transcript, "language") != subtitle.language) return false;
  if (subtitle.format != QLatin1String("unknown") &&
      formatKey(textOf(transcript, "format")) != formatKey(subtitle.format))
    return false;
  const Json* payload = json::find(transcript, "json_payload");
  if (!payload || !payload->is_object()) return false;
  if (const Json* raw = json::find(*payload, "raw"); raw && raw->is_string())
    return plain(json::toQ(raw->get<std::string>())) == plain(subtitle.content);
  const Json* lines = json::find(*payload, "subtitles");
  if (!lines || !lines->is_array() || lines->empty()) return false;
  // Every line's text, in order, is in what was sent.
  const QString sent = plain(subtitle.content);
  qsizetype from = 0;
  for (const Json& line : *lines) {
    const QString text = plain(textOf(line, "text"));
    if (text.isEmpty()) continue;
    const qsizetype at = sent.indexOf(text, from);
    if (at < 0) return false;
    from = at + text.size();
  }
  return true;
}

QCoro::Task<std::optional<Json>> findSubtitle(NewSubtitle subtitle) {
  auto request = ApiClient::instance().get(ApiEndpoints::videoSubtitles(subtitle.videoId));
  const ApiResponse response = co_await request;
  json::expectList(response.data, "the transcripts of a video");
  std::optional<Json> found;
  for (const Json& transcript : response.data) {
    if (transcriptHolds(transcript, subtitle)) found = transcript;
  }
  co_return found;
}

bool lessonMatches(const Video& lesson, const TeacherVideoUpload& upload, qint64 fileSize) {
  const QString description = upload.description.value_or(QString());
  const QString tags = upload.tags && !upload.tags->trimmed().isEmpty() ? *upload.tags : QString();
  if (lesson.folderId && *lesson.folderId != upload.folderId) return false;
  if (lesson.title.value_or(QString()) != upload.title) return false;
  if (lesson.description.value_or(QString()) != description) return false;
  if (lesson.tags.value_or(QString()) != tags) return false;
  return !lesson.fileSizeBytes || *lesson.fileSizeBytes == fileSize;
}

QCoro::Task<std::optional<Video>> findLesson(TeacherVideoUpload upload, HeldIds held) {
  auto reading = TeacherFolderService().getFolder(upload.folderId);
  const TeacherFolder collection = co_await reading;
  const qint64 fileSize = QFileInfo(upload.videoFile).size();
  std::optional<Video> found;
  for (const Json& item : collection.videos.value_or(QList<Json>())) {
    Video lesson = Video::fromJson(item);
    if (!held.contains(lesson.id) && lessonMatches(lesson, upload, fileSize)) found = std::move(lesson);
  }
  co_return found;
}

QCoro::Task<std::optional<Video>> findRegistered(QString hash, QString folderId) {
  auto request = ApiClient::instance().get(QStringLiteral("/videos/local/my-videos"));
  const ApiResponse response = co_await request;
  json::expectList(response.data, "the video list");
  std::optional<Video> found;
  for (const Json& item : response.data) {
    if (textOf(item, "hash") != hash) continue;
    Video video = Video::fromJson(item);
    if (video.folderId.value_or(QString()) == folderId) found = std::move(video);
  }
  co_return found;
}

}  // namespace video_lookups
