/*
 * Remembers for each user which video came from which upload, as a JSON list in the key-value
 * store, so that the same upload made again can be matched to its lesson. An upload is recognised
 * by a JSON object built from its files' identities and its form fields; finding and keeping both
 * compare that object whole. Before a remembered lesson is used again, stillKept reads it from the
 * service and forgets it if it is gone or no longer as uploaded.
 */
#include "core/library/kept_lesson_uploads.h"

#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/library/video_create_lookups.h"
#include "core/platform/key_value_store.h"

#include <QUrl>

namespace kept_uploads_detail {

// What an upload was made from, as stored; none when a file cannot be read.
std::optional<Json> sourceOf(const KeptLessonUploads::Source& kept) {
  const TeacherVideoUpload& upload = kept.upload;
  QString video;
  QString subtitles;
  QString thumbnail;
  try {
    video = VideoService::fileIdentity(upload.videoFile);
    subtitles = VideoService::fileIdentity(upload.subtitleFile);
    // The fixed word stands for an automatic thumbnail, a file identity for a chosen one and an
    // empty text for none, so switching between these makes a different source.
    if (kept.automaticThumbnail)
      thumbnail = QStringLiteral("automatic");
    else if (upload.thumbnailFile)
      thumbnail = VideoService::fileIdentity(*upload.thumbnailFile);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  // Stored entries are matched by equality with this object: adding, renaming or reformatting a
  // field stops entries already stored from matching.
  Json source = Json::object();
  source["collection_id"] = json::toStd(upload.folderId);
  source["video_file"] = json::toStd(video);
  source["subtitle_file"] = json::toStd(subtitles);
  source["title"] = json::toStd(upload.title);
  // An absent description or tags text is stored as empty, so absent and empty count as the same
  // upload.
  source["description"] = json::toStd(upload.description.value_or(QString()));
  source["tags"] = json::toStd(upload.tags.value_or(QString()));
  source["language"] = json::toStd(upload.language);
  source["thumbnail"] = json::toStd(thumbnail);
  return source;
}

// Gives an empty list when nothing is stored or the text is not a JSON list. Unreadable text stays
// in the store until the next keep writes over it.
Json readEntries(const QString& key) {
  const std::optional<QByteArray> stored = KeyValueStore::instance().getUtf8(key);
  if (!stored) return Json::array();
  auto parsed = json::parse(*stored);
  if (!parsed || !parsed->is_array()) {
    AppLogger::warning(QStringLiteral("Kept lesson uploads are unreadable; they are dropped"));
    return Json::array();
  }
  return *parsed;
}

void writeEntries(const QString& key, const Json& entries) {
  // An empty list removes the key instead of storing "[]"; reading gives an empty list either way.
  if (entries.empty()) {
    KeyValueStore::instance().remove(key);
    return;
  }
  if (!KeyValueStore::instance().trySetUtf8(key, QByteArray::fromStdString(entries.dump())))
    AppLogger::warning(QStringLiteral("Could not store the kept lesson uploads"));
}

// Empty for an entry that is not an object or has no text id; find passes over such entries.
QString videoIdOf(const Json& entry) {
  const Json* id = entry.is_object() ? json::find(entry, "video_id") : nullptr;
  return id && id->is_string() ? json::toQ(id->get<std::string>()) : QString();
}

}  // namespace kept_uploads_detail

KeptLessonUploads::KeptLessonUploads(QString userId) : m_userId(std::move(userId)) {}

LessonAttempt KeptLessonUploads::attemptOf(const QString& userId, const Source& source) {
  return LessonAttempt{std::make_shared<StoredCreateDoubts>(userId),
                       video_lookups::lessonSent(source.upload, source.automaticThumbnail)};
}

QString KeptLessonUploads::keyFor(const QString& userId) {
  // Percent-encoding leaves only ASCII, so the Latin-1 conversion loses nothing: the user id "a/b"
  // ends the key as "a%2Fb".
  return QStringLiteral("kept_lesson_uploads_v1_") + QString::fromLatin1(QUrl::toPercentEncoding(userId));
}

std::optional<QString> KeptLessonUploads::find(const Source& upload) const {
  const std::optional<Json> source = kept_uploads_detail::sourceOf(upload);
  if (!source) return std::nullopt;
  for (const Json& entry : kept_uploads_detail::readEntries(keyFor(m_userId))) {
    const Json* kept = entry.is_object() ? json::find(entry, "source") : nullptr;
    if (kept && *kept == *source && !kept_uploads_detail::videoIdOf(entry).isEmpty()) return kept_uploads_detail::videoIdOf(entry);
  }
  return std::nullopt;
}

void KeptLessonUploads::keep(const QString& videoId, const Source& upload) const {
  const std::optional<Json> source = kept_uploads_detail::sourceOf(upload);
  if (!source) return;
  const QString key = keyFor(m_userId);
  Json entries = Json::array();
  for (Json& entry : kept_uploads_detail::readEntries(key)) {
    const Json* kept = entry.is_object() ? json::find(entry, "source") : nullptr;
    // Both an older entry of this video and an older entry of this source give way to the new one.
    // With (A, s1) and (B, s2) stored, keeping A for s2 leaves only (A, s2).
    if (kept_uploads_detail::videoIdOf(entry) == videoId || (kept && *kept == *source)) continue;
    entries.push_back(std::move(entry));
  }
  entries.push_back(Json{{"video_id", json::toStd(videoId)}, {"source", *source}});
  kept_uploads_detail::writeEntries(key, entries);
}

void KeptLessonUploads::drop(const QString& videoId) const {
  const QString key = keyFor(m_userId);
  const Json stored = kept_uploads_detail::readEntries(key);
  Json entries = Json::array();
  for (const Json& entry : stored) {
    if (kept_uploads_detail::videoIdOf(entry) != videoId) entries.push_back(entry);
  }
  // Equal sizes mean no entry had this id, so the store is not written.
  if (entries.size() != stored.size()) kept_uploads_detail::writeEntries(key, entries);
}

// The user id and source are taken by value, so they live in the coroutine's frame while the
// request runs.
QCoro::Task<std::optional<QString>> KeptLessonUploads::stillKept(QString userId, Source source) {
  const KeptLessonUploads kept(userId);
  const std::optional<QString> videoId = kept.find(source);
  if (!videoId) co_return std::nullopt;
  std::optional<Video> lesson;
  try {
    auto reading = VideoService().getVideo(*videoId);
    lesson = co_await reading;
  } catch (const ApiException& e) {
    // A 404 leaves the lesson empty, and its entry is dropped below. Any other failure goes to the
    // caller with the entry still stored, since it does not show that the lesson is gone.
    if (e.statusCode() != 404) throw;
  }
  // A lesson the teacher changed since (moved, renamed, described anew) is
  // theirs: it is not posted for the lesson this dialog describes.
  if (!lesson || lesson->folderId.value_or(QString()) != source.upload.folderId ||
      !video_lookups::lessonAsUploaded(*lesson, source.upload)) {
    AppLogger::info(QStringLiteral("A kept lesson upload is no longer as it was uploaded"),
                    Json{{"video_id", json::toStd(*videoId)}});
    kept.drop(*videoId);
    co_return std::nullopt;
  }
  co_return videoId;
}
