/*
 * Finds out whether the service already holds something that was sent, by comparing its lists with
 * the data of the upload. findSubtitle and findLesson pass over the ids held before and return the
 * last match; findRegistered goes by hash and folder alone. Subtitles are compared in
 * transcriptHolds, which both of the first two rely on, either as raw text or as cues parsed from
 * both sides into whole milliseconds. lessonSent builds the form that names a lesson upload, and
 * lessonIdsOf collects the ids a collection holds. Failed requests and malformed lists reach the
 * caller as exceptions.
 */
#include "core/library/video_create_lookups.h"

#include "core/base/json.h"
#include "core/config/api_endpoints.h"
#include "core/library/library_paths.h"
#include "core/library/teacher_folder_service.h"
#include "core/net/api_client.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <vector>

namespace video_lookups {

namespace {

// Makes the two names of one format equal: "WebVTT" and "vtt" both give "vtt", " SRT " gives
// "srt".
QString formatKey(const QString& format) {
  const QString lower = format.trimmed().toLower();
  return lower == QLatin1String("webvtt") ? QStringLiteral("vtt") : lower;
}

// Line breaks and runs of blanks count as one blank: a cue of two lines may
// come back joined either way.
QString plain(const QString& text) { return text.simplified(); }

// A missing key, a value that is no string and an empty string all read as empty text.
QString textOf(const Json& object, const char* key) {
  const Json* value = object.is_object() ? json::find(object, key) : nullptr;
  return value && value->is_string() ? json::toQ(value->get<std::string>()) : QString();
}

// One cue of a subtitle file: its times in whole milliseconds and its text.
struct Cue {
  qint64 startMs = 0;
  qint64 endMs = 0;
  QString text;
  bool operator==(const Cue&) const = default;
};

// "HH:MM:SS,mmm", "MM:SS.mmm" and the like, in milliseconds.
qint64 timeOf(const QString& text) {
  // Each part shifts the sum so far by a factor of 60, so hours may be absent: "01:02:03,500"
  // gives (1 * 60 + 2) * 60 + 3.5 = 3723.5 seconds, or 3723500.
  const QStringList parts = text.trimmed().replace(u',', u'.').split(u':');
  double seconds = 0;
  for (const QString& part : parts) seconds = seconds * 60 + part.toDouble();
  return qint64(std::llround(seconds * 1000));
}

// The cues of an SRT or WebVTT text, in order.
std::vector<Cue> cuesOf(const QString& content) {
  // Hours are optional, the fraction is not. The pattern is not anchored, so cue settings after
  // the end time, such as "align:start", are ignored.
  static const QRegularExpression timing(
      QStringLiteral(R"(((?:\d+:)?\d+:\d+[.,]\d+)\s*-->\s*((?:\d+:)?\d+:\d+[.,]\d+))"));
  std::vector<Cue> cues;
  std::optional<Cue> cue;
  const auto flush = [&cues, &cue] {
    if (cue && !cue->text.isEmpty()) cues.push_back(*cue);
    cue.reset();
  };
  // "\r\n" must come first in the pattern: split as two breaks, it would put an empty row after
  // each line and end a cue after its first row of text.
  for (const QString& row : content.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
    const QRegularExpressionMatch match = timing.match(row);
    if (match.hasMatch()) {
      flush();
      cue = Cue{timeOf(match.captured(1)), timeOf(match.captured(2)), QString()};
    } else if (row.trimmed().isEmpty()) {
      flush();
    } else if (cue) {
      // Rows count only while a cue is open. The "WEBVTT" header and the counter after a blank row
      // come when none is, so they are skipped.
      cue->text = plain(cue->text + u' ' + row);
    }
  }
  // The last cue may end with the file, without a blank row to close it.
  flush();
  return cues;
}

// The cues of a transcript as the service holds them.
std::optional<std::vector<Cue>> cuesOf(const Json& lines) {
  std::vector<Cue> cues;
  for (const Json& line : lines) {
    const Json* start = line.is_object() ? json::find(line, "start") : nullptr;
    const Json* end = line.is_object() ? json::find(line, "end") : nullptr;
    // One line without numeric times makes the whole transcript unreadable, so transcriptHolds
    // refuses it instead of comparing the remaining cues.
    if (!start || !end || !start->is_number() || !end->is_number()) return std::nullopt;
    cues.push_back(Cue{qint64(std::llround(start->get<double>() * 1000)),
                       qint64(std::llround(end->get<double>() * 1000)), plain(textOf(line, "text"))});
  }
  return cues;
}

QString fileText(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

}  // namespace

QString transcriptId(const Json& transcript) {
  const Json* id = transcript.is_object() ? json::find(transcript, "id") : nullptr;
  if (!id || id->is_null()) return {};
  // A numeric id is written out as text, so 42 and "42" name the same transcript in the held ids.
  return id->is_string() ? json::toQ(id->get<std::string>()) : json::toQ(id->dump());
}

bool transcriptHolds(const Json& transcript, const NewSubtitle& subtitle) {
  if (!transcript.is_object()) return false;
  if (textOf(transcript, "language") != subtitle.language) return false;
  if (subtitle.format != QLatin1String("unknown") &&
      formatKey(textOf(transcript, "format")) != formatKey(subtitle.format))
    return false;
  const Json* payload = json::find(transcript, "json_payload");
  if (!payload || !payload->is_object()) return false;
  // When the raw text is there it decides alone, with differences in white space ignored; the cues
  // are not consulted.
  if (const Json* raw = json::find(*payload, "raw"); raw && raw->is_string())
    return plain(json::toQ(raw->get<std::string>())) == plain(subtitle.content);
  const Json* lines = json::find(*payload, "subtitles");
  // An empty list is refused, as it would otherwise equal any content in which no cue is found.
  if (!lines || !lines->is_array() || lines->empty()) return false;
  // The same cues at the same times, as many as were sent: a re-timed or
  // fuller file is another upload than one that shares its lines.
  const std::optional<std::vector<Cue>> held = cuesOf(*lines);
  return held && *held == cuesOf(subtitle.content);
}

QCoro::Task<std::optional<Json>> findSubtitle(NewSubtitle subtitle, HeldIds held) {
  auto request = ApiClient::instance().get(ApiEndpoints::videoSubtitles(subtitle.videoId));
  const ApiResponse response = co_await request;
  json::expectList(response.data, "the transcripts of a video");
  std::optional<Json> found;
  for (const Json& transcript : response.data) {
    if (!held.contains(transcriptId(transcript)) && transcriptHolds(transcript, subtitle)) found = transcript;
  }
  co_return found;
}

QCoro::Task<HeldIds> lessonIdsOf(QString collectionId) {
  auto reading = TeacherFolderService().getFolder(collectionId);
  const TeacherFolder collection = co_await reading;
  HeldIds ids;
  for (const Json& item : collection.videos.value_or(QList<Json>())) ids.insert(textOf(item, "id"));
  co_return ids;
}

SentForm lessonSent(const TeacherVideoUpload& upload, bool automaticThumbnail) {
  // Falls back to the bare path when the file's identity cannot be determined, so the form can
  // still be built.
  const auto identity = [](const QString& path) {
    try {
      return VideoService::fileIdentity(path);
    } catch (const std::exception&) {
      return path;
    }
  };
  // Stays empty when there is no picture. An automatic thumbnail takes precedence: a file given as
  // well is then not looked at.
  QString thumbnail;
  if (automaticThumbnail)
    thumbnail = QStringLiteral("automatic");
  else if (upload.thumbnailFile)
    thumbnail = identity(*upload.thumbnailFile);
  // The video is read once, to be sent: the user's files are named by what
  // their names, sizes and times say of them, as the kept uploads store them.
  return SentForm()
      .text("collection_id", upload.folderId)
      .chosenFile("video_file", identity(upload.videoFile))
      .chosenFile("subtitle_file", identity(upload.subtitleFile))
      .text("title", upload.title)
      .text("description", upload.description)
      .text("tags", upload.tags)
      .text("language", upload.language)
      .chosenFile("thumbnail", thumbnail);
}

bool lessonAsUploaded(const Video& lesson, const TeacherVideoUpload& upload) {
  const QString description = upload.description.value_or(QString());
  const QString tags = upload.tags && !upload.tags->trimmed().isEmpty() ? *upload.tags : QString();
  // Only a different folder rules the lesson out; one that names no folder passes. In the text
  // fields below, missing and empty count as equal.
  if (lesson.folderId && *lesson.folderId != upload.folderId) return false;
  if (lesson.title.value_or(QString()) != upload.title) return false;
  if (lesson.description.value_or(QString()) != description) return false;
  if (lesson.tags.value_or(QString()) != tags) return false;
  // A picture sent makes a thumbnail; none sent leaves the lesson without.
  return lesson.thumbnailUrl.has_value() == upload.thumbnailFile.has_value();
}

bool lessonMatches(const Json& item, const TeacherVideoUpload& upload, qint64 fileSize) {
  const Video lesson = Video::fromJson(item);
  if (!lessonAsUploaded(lesson, upload) || textOf(item, "language") != upload.language) return false;
  // A lesson without a known size never matches.
  return lesson.fileSizeBytes && *lesson.fileSizeBytes == fileSize;
}

// A lesson's subtitles are its transcript: the one that holds the cues sent.
QCoro::Task<bool> lessonHoldsSubtitles(QString lessonId, NewSubtitle sent) {
  auto request = ApiClient::instance().get(ApiEndpoints::videoSubtitles(lessonId));
  const ApiResponse response = co_await request;
  json::expectList(response.data, "the transcripts of a video");
  for (const Json& transcript : response.data) {
    if (transcriptHolds(transcript, sent)) co_return true;
  }
  co_return false;
}

QCoro::Task<std::optional<Video>> findLesson(TeacherVideoUpload upload, HeldIds held) {
  auto reading = TeacherFolderService().getFolder(upload.folderId);
  const TeacherFolder collection = co_await reading;
  // QFileInfo gives 0 for a file that no longer exists, so then only a lesson with a recorded size
  // of 0 could match.
  const qint64 fileSize = QFileInfo(upload.videoFile).size();
  // The two empty fields play no part, because transcriptHolds reads only the language, format and
  // content.
  const NewSubtitle sent{QString(), QStringLiteral("WebVTT"), upload.language, fileText(upload.subtitleFile),
                         QString()};
  std::optional<Video> found;
  for (const Json& item : collection.videos.value_or(QList<Json>())) {
    // These checks need no request, so the transcripts are fetched only for lessons that already
    // agree in everything else.
    if (held.contains(textOf(item, "id")) || !lessonMatches(item, upload, fileSize)) continue;
    Video lesson = Video::fromJson(item);
    auto checking = lessonHoldsSubtitles(lesson.id, sent);
    if (co_await checking) found = std::move(lesson);
  }
  co_return found;
}

QCoro::Task<std::optional<Video>> findRegistered(QString hash, QString folderId) {
  auto request = ApiClient::instance().get(QStringLiteral("/videos/local/my-videos"));
  const ApiResponse response = co_await request;
  json::expectList(response.data, "the video list");
  std::optional<Video> found;
  for (const Json& item : response.data) {
    // The hash is compared on the raw JSON first, so entries with another hash are not parsed and
    // cannot fail the search. A video without a folder counts as "", so an empty folderId finds
    // one at the top level.
    if (textOf(item, "hash") != hash) continue;
    Video video = Video::fromJson(item);
    if (video.folderId.value_or(QString()) == folderId) found = std::move(video);
  }
  co_return found;
}

}  // namespace video_lookups
