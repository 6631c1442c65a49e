/*
 * Sends the video, lesson and subtitle requests to the service and keeps the workspace files in
 * step with the answers. Calls that wrap their errors catch a failure as an exception_ptr and hand
 * it to failVideoCall after the handler, since a coroutine may not co_await inside a catch block.
 * Creates go through createOnce with two closures: one sends the request, the other uses
 * video_lookups to find a record that a failed request may still have made. Where a change touches
 * both sides, the service goes first, and a workspace failure after that is logged instead of
 * failing the call.
 */
#include "core/library/video_service.h"

#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/config/api_endpoints.h"
#include "core/library/library_paths.h"
#include "core/library/library_workspace.h"
#include "core/library/video_create_lookups.h"
#include "core/media_tools/media_tools.h"
#include "core/media_tools/tool_runner.h"
#include "core/net/api_client.h"
#include "core/net/create_once.h"
#include "core/platform/fs_path.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <filesystem>
#include <utility>
#include <memory>
#include <stdexcept>

namespace video_service_detail {

const QString kLog = QStringLiteral("VideoService: ");

std::string text(const QString& value) { return json::toStd(value); }

// Copies the caught exception, because the reference is only good while its handler runs. A
// FormatError keeps its own type so that a caller can still recognise it; anything else is reduced
// to an AppException carrying its text.
std::shared_ptr<const std::exception> keepCause(const std::exception& e) {
  if (auto* format = dynamic_cast<const FormatError*>(&e)) return std::make_shared<FormatError>(*format);
  return std::make_shared<AppException>(exceptionText(e));
}

// Lets an ApiException pass; logs anything else under `message` and raises
// it as a NetworkException "<prefix><error>".
[[noreturn]] void failVideoCall(const std::exception_ptr& error, const QString& message,
                                const QString& prefix, const Json& context = Json()) {
  // Rethrowing is how the stored exception gets sorted by type. Handlers are tried in order, so
  // the ApiException one must stay ahead of the general one.
  try {
    std::rethrow_exception(error);
  } catch (const ApiException&) {
    // A bare throw passes on the same object with its full type, unlogged and without the prefix.
    throw;
  } catch (const std::exception& e) {
    AppLogger::error(kLog + message, e, context);
    throw NetworkException(prefix + exceptionText(e), keepCause(e));
  } catch (...) {
    AppLogger::error(kLog + message, QStringLiteral("Unknown error"), std::nullopt, context);
    throw NetworkException(prefix + QStringLiteral("Unknown error"));
  }
}

void warn(const QString& message, const std::exception_ptr& error) {
  AppLogger::warning(kLog + message, Json{{"error", text(exceptionText(error))}});
}

// The id passes through checkedId before it becomes part of a request path. Callers build the path
// inside their try block, so an exception raised here is reported like a failed request.
QString videoPath(const QString& id) { return ApiEndpoints::video(library_paths::checkedId(id)); }

Video readVideo(const Json& data) { return Video::fromJson(json::expectObject(data, "a video")); }

// Accepts both separators, so "C:\clips\a.mp4" gives "a.mp4" on any platform. Without a separator
// both searches return -1, the cut becomes position 0 and the whole text comes back.
QString lastSegment(const QString& path) {
  const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
  return path.mid(cut + 1);
}

// Callers may say "top level" with no value or with an empty text; the workspace calls get the
// first form for both.
std::optional<QString> nonEmpty(const std::optional<QString>& folderId) {
  if (!folderId || folderId->isEmpty()) return std::nullopt;
  return folderId;
}

QByteArray readFileBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw AppException(QStringLiteral("Cannot read ") + path);
  return file.readAll();
}

// Standard Base64 of the random-frame thumbnail, its temporary file deleted;
// none when there is no thumbnail.
QCoro::Task<std::optional<QString>> registrationThumbnail(QString file, double duration) {
  AppLogger::debug(kLog + QStringLiteral("Extracting thumbnail for registration"));
  try {
    auto extract = MediaTools::_extractThumbnailWithDuration(file, duration);
    const auto path = co_await extract;
    if (!path || !QFileInfo::exists(*path)) co_return std::nullopt;
    const QByteArray bytes = readFileBytes(*path);
    const QString base64 = QString::fromLatin1(bytes.toBase64());
    AppLogger::debug(kLog + QStringLiteral("Thumbnail extracted and converted to base64"),
                     Json{{"size_bytes", bytes.size()}, {"base64_length", base64.size()}});
    // The picture is already held in memory as Base64, so a temporary file that cannot be removed
    // costs a warning and not the thumbnail.
    QFile temporary(*path);
    if (!temporary.remove()) {
      AppLogger::warning(kLog + QStringLiteral("Failed to delete temporary thumbnail"),
                         Json{{"error", text(temporary.errorString())}});
    }
    co_return base64;
  } catch (...) {
    // Whatever went wrong, the result is "no thumbnail": a missing picture must not stop the
    // registration that awaits this.
    warn(QStringLiteral("Failed to extract thumbnail, continuing without it"), std::current_exception());
  }
  co_return std::nullopt;
}

// Optional parts are left out of the body instead of being sent empty: no folder_id for the top
// level, no thumbnail_base64 without a picture. The path_token is the full local path, while
// original_filename is just its last segment.
Json registrationBody(const QString& title, const QString& hash, double duration, const QString& file,
                      const QString& fileName, const QString& folderId,
                      const std::optional<QString>& thumbnail) {
  Json body = Json::object();
  body["title"] = text(title);
  body["hash"] = text(hash);
  body["duration"] = duration;
  body["path_token"] = text(file);
  body["original_filename"] = text(fileName);
  if (!folderId.isEmpty()) {
    body["folder_id"] = text(folderId);
    AppLogger::debug(kLog + QStringLiteral("Registering video with folder_id"),
                     Json{{"folder_id", text(folderId)}});
  } else {
    AppLogger::debug(kLog + QStringLiteral("Registering video without folder_id"));
  }
  if (thumbnail && !thumbnail->isEmpty()) {
    body["thumbnail_base64"] = text(*thumbnail);
    AppLogger::debug(kLog + QStringLiteral("Including thumbnail in registration"),
                     Json{{"base64_length", thumbnail->size()}});
  }
  return body;
}

// The title is sent in every update. Description and tags depend on being set, not on having
// content: an empty but set text is sent as "", while an unset one leaves its key out.
Json updateBody(const VideoUpdate& update) {
  Json body = Json::object();
  body["title"] = text(update.title);
  if (update.description) body["description"] = text(*update.description);
  if (update.tags) body["tags"] = text(*update.tags);
  if (update.thumbnailPath) {
    try {
      const QByteArray bytes = readFileBytes(*update.thumbnailPath);
      const QString base64 = QString::fromLatin1(bytes.toBase64());
      body["thumbnail_base64"] = text(base64);
      AppLogger::debug(kLog + QStringLiteral("Thumbnail converted to base64 for update"),
                       Json{{"size_bytes", bytes.size()}, {"base64_length", base64.size()}});
    } catch (...) {
      // An unreadable picture drops only its own key; the title and the other fields are still
      // sent.
      warn(QStringLiteral("Failed to convert thumbnail to base64"), std::current_exception());
    }
  }
  return body;
}

// The name is kept when the format is "unknown" or the name contains a dot. Otherwise one is made
// from the format: "WebVTT" gives "subtitle.vtt" and "SRT" gives "subtitle.srt".
QString subtitleFileName(const NewSubtitle& subtitle) {
  if (subtitle.format == QLatin1String("unknown") || subtitle.fileName.contains(QLatin1Char('.')))
    return subtitle.fileName;
  const QString format = subtitle.format.toLower();
  return QStringLiteral("subtitle.") + (format == QLatin1String("webvtt") ? QStringLiteral("vtt") : format);
}

// Hands over the path without loading the bytes here, unlike sendSubtitle, which puts its text
// into the part directly.
FormFile filePart(const QString& field, const QString& path) {
  FormFile part;
  part.field = field;
  part.fileName = lastSegment(path);
  part.filePath = path;
  part.contentType.clear();
  return part;
}

// Stores where a moved file went. When the service does not hold it (a
// dropped connection, a session that just ended), the file goes back to
// where the stored reference still leads: a file the service cannot find
// does not open. True when the new place is stored.
QCoro::Task<bool> storeMovedFile(VideoService videos, WorkspaceVideoMove move) {
  // Both parameters are taken by value, so the coroutine frame owns them and they outlive the
  // caller's own objects across the waits.
  auto store = videos.storeMovedPlace(move);
  if (co_await store) co_return true;
  auto back = LibraryWorkspace::instance().moveVideoBack(move);
  co_await back;
  co_return false;
}

// The video, language and format travel in the query, and only the text goes in the multipart
// body, encoded as UTF-8. An "unknown" format is left out of the query altogether.
QCoro::Task<Json> sendSubtitle(NewSubtitle subtitle) {
  QueryParams query{{QStringLiteral("video_id"), subtitle.videoId}, {QStringLiteral("language"), subtitle.language}};
  if (subtitle.format != QLatin1String("unknown")) query << std::pair{QStringLiteral("format"), subtitle.format};
  const QString fileName = subtitleFileName(subtitle);
  FormFile part;
  part.field = QStringLiteral("file");
  part.fileName = fileName;
  part.bytes = subtitle.content.toUtf8();
  part.contentType.clear();
  FormData form;
  form.files << part;
  AppLogger::debug(kLog + QStringLiteral("Uploading subtitle"),
                   Json{{"video_id", text(subtitle.videoId)},
                        {"language", text(subtitle.language)},
                        {"format", text(subtitle.format)},
                        {"content_length", subtitle.content.size()},
                        {"filename", text(fileName)}});
  auto request = ApiClient::instance().postMultipart(QStringLiteral("/subtitles/upload"), form, query);
  const ApiResponse response = co_await request;
  co_return json::expectObject(response.data, "a subtitle");
}

// The video and subtitle files are sent in every upload; the thumbnail part is added only when a
// file is given. The remaining fields go in the query.
QCoro::Task<Video> sendLesson(TeacherVideoUpload upload) {
  FormData form;
  form.files << filePart(QStringLiteral("file"), upload.videoFile)
             << filePart(QStringLiteral("subtitle_file"), upload.subtitleFile);
  if (upload.thumbnailFile) form.files << filePart(QStringLiteral("thumbnail_file"), *upload.thumbnailFile);
  QueryParams query{{QStringLiteral("folder_id"), upload.folderId},
                    {QStringLiteral("title"), upload.title},
                    {QStringLiteral("language"), upload.language}};
  if (upload.description && !upload.description->isEmpty())
    query << std::pair{QStringLiteral("description"), *upload.description};
  // Tags made only of spaces are dropped, but the trimming is just for the test: " a " is sent
  // with its spaces. A description of only spaces, by contrast, is sent.
  if (upload.tags && !upload.tags->trimmed().isEmpty()) query << std::pair{QStringLiteral("tags"), *upload.tags};
  auto request = ApiClient::instance().postMultipart(QStringLiteral("/videos/teacher/upload"), form, query);
  const ApiResponse response = co_await request;
  co_return readVideo(response.data);
}

// What names a subtitle upload while it is in doubt.
SentForm subtitleSent(const NewSubtitle& subtitle) {
  // The content is part of the form, so the same video and language with edited text give a
  // different form from the earlier upload.
  return SentForm()
      .text("video_id", subtitle.videoId)
      .text("language", subtitle.language)
      .text("format", subtitle.format)
      .text("content", subtitle.content);
}

QCoro::Task<Video> sendRegistration(Json body) {
  auto request = ApiClient::instance().post(QStringLiteral("/videos/local/register"), std::move(body));
  const ApiResponse response = co_await request;
  co_return readVideo(response.data);
}

}  // namespace video_service_detail

using namespace video_service_detail;

// The text is built from m_message after the parameter has been moved away, so m_message must be
// declared before m_text in the class: members are initialised in declaration order, not in the
// order written here.
PlainError::PlainError(QString message)
    : m_message(std::move(message)), m_text((QStringLiteral("Exception: ") + m_message).toUtf8()) {}

// Cuts at the last dot only: "lecture.part1.mp4" becomes "lecture.part1". The test is above 0, not
// at least 0, so a name such as ".hidden" does not turn into an empty title.
QString VideoService::titleFromFileName(const QString& fileName) {
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  return dot > 0 ? fileName.left(dot) : fileName;
}

namespace {
// A file's size and its modification time in microseconds since the epoch
// (UTC); throws as std::filesystem does when the file cannot be read.
std::pair<std::uintmax_t, qint64> sizeAndModified(const QString& path) {
  namespace fs = std::filesystem;
  using namespace std::chrono;
  const fs::path file = toFsPath(path);
  // The file clock's epoch is up to the implementation, so the time is converted to the system
  // clock before it is counted from the Unix epoch.
  const auto modified = fs::file_time_type::clock::to_sys(fs::last_write_time(file));
  return {fs::file_size(file), duration_cast<microseconds>(modified.time_since_epoch()).count()};
}
}  // namespace

// Joins path, size and raw microseconds, for example "/v/a.mp4|1000|1700000000000000". It does not
// depend on the time zone, unlike identityText.
QString VideoService::fileIdentity(const QString& path) {
  const auto [size, micros] = sizeAndModified(path);
  return path + QLatin1Char('|') + QString::number(size) + QLatin1Char('|') + QString::number(micros);
}

// The text that registerLocalVideo hashes. Any change in its layout, even in the number of
// fraction digits, gives the same file another hash, and findRegistered would then look for a
// different identity.
QString VideoService::identityText(const QString& path) {
  const auto [size, micros] = sizeAndModified(path);
  // Rounds down, also for times before 1970, so that the fraction stays between 0 and 999999. For
  // -1 microsecond this gives second -1 and fraction 999999; plain division would give second 0
  // and fraction -1.
  const qint64 seconds = micros >= 0 ? micros / 1'000'000 : (micros - 999'999) / 1'000'000;
  const qint64 fraction = micros - seconds * 1'000'000;
  // The stamp is in local time, so the same file yields another text after the machine's time zone
  // changes.
  const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
  QString stamp = local.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QLatin1Char('.') +
                  QStringLiteral("%1").arg(fraction / 1000, 3, 10, QLatin1Char('0'));
  // Microsecond digits appear only when they are not all zero: a fraction of 45000 ends in ".045",
  // and 45007 ends in ".045007".
  if (fraction % 1000 != 0) stamp += QStringLiteral("%1").arg(fraction % 1000, 3, 10, QLatin1Char('0'));
  return path + QLatin1Char('|') + QString::number(size) + QLatin1Char('|') + stamp;
}

QCoro::Task<QList<Video>> VideoService::getMyLocalVideos() const {
  std::exception_ptr error;
  try {
    auto request = ApiClient::instance().get(QStringLiteral("/videos/local/my-videos"));
    const ApiResponse response = co_await request;
    json::expectList(response.data, "the video list");
    QList<Video> videos;
    // An exception from one entry ends the whole call; the videos read so far are not returned.
    for (const auto& item : response.data) videos << readVideo(item);
    co_return videos;
  } catch (...) {
    error = std::current_exception();
  }
  // failVideoCall never returns, which is why the coroutine can end here without a co_return.
  failVideoCall(error, QStringLiteral("Failed to get local videos"),
                QStringLiteral("Failed to get videos: "));
}

QCoro::Task<Video> VideoService::getVideo(QString id) const {
  std::exception_ptr error;
  try {
    auto request = ApiClient::instance().get(videoPath(id));
    const ApiResponse response = co_await request;
    co_return readVideo(response.data);
  } catch (...) {
    error = std::current_exception();
  }
  failVideoCall(error, QStringLiteral("Failed to get video"), QStringLiteral("Failed to get video: "),
                Json{{"video_id", text(id)}});
}

// Asks the service only for a video that is neither local nor already has a direct playback URL.
// The fresh record then replaces the one passed in.
QCoro::Task<Video> VideoService::resolvePlaybackVideo(Video video) const {
  if (video.isLocal() || video.hasDirectPlaybackUrl()) co_return video;
  auto read = getVideo(video.id);
  co_return co_await read;
}

// Works in two stages. Until the service has registered the video, any failure is raised to the
// caller; after that, a failed workspace copy or storage_ref update is only logged and the
// registered video is still returned.
QCoro::Task<Video> VideoService::registerLocalVideo(QString folderId, QString file) const {
  std::exception_ptr error;
  std::optional<Video> registered;
  QString title;
  try {
    const QString fileName = lastSegment(file);
    title = titleFromFileName(fileName);
    media_console::print(
        QStringLiteral("📝 Video title: \"%1\" (from filename: \"%2\")").arg(title, fileName));
    // Hashes the path, size and modification time, not the content, so a large file need not be
    // read. Moving or touching the file therefore changes its hash.
    const QString hash = QString::fromLatin1(
        QCryptographicHash::hash(identityText(file).toUtf8(), QCryptographicHash::Sha256).toHex());
    auto probe = MediaTools::getVideoDuration(file);
    const double duration = co_await probe;
    auto thumbnailStep = registrationThumbnail(file, duration);
    const auto thumbnail = co_await thumbnailStep;
    const Json body = registrationBody(title, hash, duration, file, fileName, folderId, thumbnail);
    // The held ids stay empty: the lookup finds the record by its hash and folder, and its closure
    // ignores the ids it is given.
    CreateAttempt attempt{QStringLiteral("video registration"),
                          SentForm().text("identity_hash", hash).text("folder_id", folderId), {}};
    // The closures capture copies, so each call of the sender posts the same body, whose hash is
    // the one the lookup searches for.
    auto creating = createOnce<Video>(
        std::move(attempt), [body]() { return sendRegistration(body); },
        [hash, folderId](HeldIds) { return video_lookups::findRegistered(hash, folderId); });
    registered = co_await creating;
  } catch (...) {
    error = std::current_exception();
  }
  if (error)
    failVideoCall(error, QStringLiteral("Failed to register video"),
                  QStringLiteral("Failed to register video: "));

  // The value is present here: either createOnce delivered it or the error branch above has
  // already thrown.
  Video result = *registered;
  try {
    auto copy =
        LibraryWorkspace::instance().copyVideoToWorkspace(nonEmpty(folderId), file, registered->id, title);
    const auto reference = co_await copy;
    // Without a reference there is no workspace place to record, and the service keeps the
    // storage_ref it has.
    if (reference) {
      try {
        auto put =
            ApiClient::instance().put(ApiEndpoints::videoStorageRef(library_paths::checkedId(registered->id)),
                                      Json{{"storage_ref", text(*reference)}});
        const ApiResponse response = co_await put;
        // Replaced only once the answer has been read, so a failure in this step leaves the video
        // from the registration as the result.
        result = readVideo(response.data);
        AppLogger::info(kLog + QStringLiteral("Updated storage_ref to workspace path"),
                        Json{{"video_id", text(registered->id)}, {"workspace_path", text(*reference)}});
      } catch (...) {
        warn(QStringLiteral("Failed to update storage_ref to workspace path"), std::current_exception());
      }
    }
  } catch (...) {
    warn(QStringLiteral("Failed to copy video to workspace"), std::current_exception());
  }
  co_return result;
}

QCoro::Task<Video> VideoService::updateVideo(VideoUpdate update) const {
  std::exception_ptr error;
  try {
    auto request = ApiClient::instance().put(videoPath(update.videoId), updateBody(update));
    const ApiResponse response = co_await request;
    co_return readVideo(response.data);
  } catch (...) {
    error = std::current_exception();
  }
  failVideoCall(error, QStringLiteral("Failed to update video"), QStringLiteral("Failed to update video: "),
                Json{{"video_id", text(update.videoId)}});
}

QCoro::Task<VideoFolderMove> VideoService::updateVideoFolder(std::optional<QString> folderId,
                                                             QString videoId) const {
  // The screen that owns this service may be gone when the answers arrive:
  // what follows a wait runs on this copy in the frame, never on `this`.
  const VideoService self = *this;
  // The old folder and title have to be read before the change, because the workspace move needs
  // them. If this read fails, the folder still changes on the service, but the workspace file is
  // left alone.
  std::optional<Video> before;
  try {
    auto read = self.getVideo(videoId);
    before = co_await read;
  } catch (...) {
    warn(QStringLiteral("Could not get video info before folder update"), std::current_exception());
  }

  std::exception_ptr error;
  std::optional<Video> moved;
  try {
    // No value sends an empty object, while an empty text is sent as "folder_id": "". The
    // workspace move below treats the two alike.
    const Json body = folderId ? Json{{"folder_id", text(*folderId)}} : Json::object();
    auto request = ApiClient::instance().put(videoPath(videoId) + QStringLiteral("/folder"), body);
    const ApiResponse response = co_await request;
    moved = readVideo(response.data);
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    failVideoCall(
        error, QStringLiteral("Failed to update video folder"),
        QStringLiteral("Failed to update video folder: "),
        Json{{"video_id", text(videoId)}, {"folder_id", folderId ? Json(text(*folderId)) : Json(nullptr)}});
  }

  VideoFolderMove result{*moved, false};
  if (before) {
    try {
      auto move = LibraryWorkspace::instance().moveVideoInWorkspace(nonEmpty(folderId), before->folderId,
                                                                    videoId, before->title.value_or(videoId));
      const auto done = co_await move;
      // No result means there is no new place to store, so fileStayed remains false.
      if (done) {
        auto store = storeMovedFile(self, *done);
        // Set when the file was moved but its new place could not be stored, in which case
        // storeMovedFile has already asked for it to go back.
        result.fileStayed = !co_await store;
      }
    } catch (...) {
      warn(QStringLiteral("Failed to move video in workspace"), std::current_exception());
    }
  }
  co_return result;
}

QCoro::Task<Video> VideoService::updateVideoStorageRef(QString videoId, QString storageRef) const {
  std::exception_ptr error;
  try {
    auto request = ApiClient::instance().put(ApiEndpoints::videoStorageRef(library_paths::checkedId(videoId)),
                                             Json{{"storage_ref", text(storageRef)}});
    const ApiResponse response = co_await request;
    co_return readVideo(response.data);
  } catch (...) {
    error = std::current_exception();
  }
  failVideoCall(error, QStringLiteral("Failed to update video storage_ref"),
                QStringLiteral("Failed to update video storage_ref: "),
                Json{{"video_id", text(videoId)}, {"storage_ref", text(storageRef)}});
}

// Reports the outcome as true or false instead of raising. A failed update leaves doubt, since the
// service may have stored the place and only the answer was lost, so the stored value is read back
// before giving up.
QCoro::Task<bool> VideoService::storeMovedPlace(WorkspaceVideoMove move) const {
  std::exception_ptr failure;
  try {
    auto store = updateVideoStorageRef(move.videoId, move.reference);
    co_await store;
    co_return true;
  } catch (...) {
    failure = std::current_exception();
  }
  warn(QStringLiteral("Failed to update storage_ref after move"), failure);
  try {
    auto read = getVideo(move.videoId);
    const Video held = co_await read;
    // Both sides are normalised first, so "/lib/./a.mp4" equals "/lib/a.mp4", and on Windows
    // backslashes equal slashes. Letter case still counts.
    if (QDir::cleanPath(QDir::fromNativeSeparators(held.storageRef)) ==
        QDir::cleanPath(QDir::fromNativeSeparators(move.reference))) {
      AppLogger::info(kLog + QStringLiteral("The moved file's place was stored after all"),
                      Json{{"video_id", text(move.videoId)}, {"storage_ref", text(move.reference)}});
      co_return true;
    }
  } catch (...) {
    warn(QStringLiteral("Could not read back where the service keeps the moved file"), std::current_exception());
  }
  // Also reached when the read-back fails: a doubtful place counts as not stored, and
  // storeMovedFile then moves the file back.
  co_return false;
}

QCoro::Task<void> VideoService::deleteVideo(QString videoId) const {
  // The folder is needed to find the workspace copy, and it must be read now because the record is
  // gone after the deletion.
  std::optional<Video> before;
  try {
    auto read = getVideo(videoId);
    before = co_await read;
  } catch (...) {
    warn(QStringLiteral("Could not get video info before deletion"), std::current_exception());
  }

  std::exception_ptr error;
  try {
    auto request = ApiClient::instance().del(videoPath(videoId));
    co_await request;
    AppLogger::info(kLog + QStringLiteral("Video deleted successfully"), Json{{"video_id", text(videoId)}});
  } catch (...) {
    error = std::current_exception();
  }
  if (error) {
    failVideoCall(error, QStringLiteral("Failed to delete video"), QStringLiteral("Failed to delete video: "),
                  Json{{"video_id", text(videoId)}});
  }

  // Without the folder the workspace copy cannot be located, so it stays; the deletion on the
  // service still counts as done.
  if (!before) co_return;
  // Runs only after the service confirmed the deletion, so a refused delete does not cost the user
  // the local copy.
  try {
    auto remove = LibraryWorkspace::instance().deleteVideoFromWorkspace(before->folderId, videoId);
    co_await remove;
  } catch (...) {
    warn(QStringLiteral("Failed to delete video from workspace"), std::current_exception());
  }
}

QCoro::Task<Json> VideoService::createSubtitle(NewSubtitle subtitle, HeldIds held) const {
  std::exception_ptr error;
  try {
    // Checked inside the try block on purpose: the caller gets it as a NetworkException starting
    // with "Failed to create subtitle: ", like the other failures of this call, and nothing is
    // sent.
    if (subtitle.videoId.isEmpty()) {
      throw std::invalid_argument(
          "videoId cannot be empty. Video must be created first using registerLocalVideo()");
    }
    CreateAttempt attempt{QStringLiteral("subtitle"), subtitleSent(subtitle), std::move(held)};
    // The subtitle is captured by copy in both closures, so the lookup compares against exactly
    // the text that was sent.
    auto creating = createOnce<Json>(
        std::move(attempt), [subtitle]() { return sendSubtitle(subtitle); },
        [subtitle](HeldIds before) { return video_lookups::findSubtitle(subtitle, std::move(before)); });
    const Json answer = co_await creating;
    // The id may be a number or text. Text is logged as it is, 42 as "42", and a missing id as
    // "null".
    const Json id = answer.value("id", Json(nullptr));
    AppLogger::info(kLog + QStringLiteral("Subtitle created successfully"),
                    Json{{"video_id", text(subtitle.videoId)},
                         {"language", text(subtitle.language)},
                         {"subtitle_id", id.is_string() ? id.get<std::string>() : id.dump()}});
    co_return answer;
  } catch (...) {
    error = std::current_exception();
  }
  failVideoCall(error, QStringLiteral("Failed to create subtitle"),
                QStringLiteral("Failed to create subtitle: "),
                Json{{"video_id", text(subtitle.videoId)},
                     {"language", text(subtitle.language)},
                     {"format", text(subtitle.format)}});
}

QCoro::Task<Video> VideoService::uploadTeacherVideo(TeacherVideoUpload upload, LessonAttempt attempt) const {
  // Both checks run before any request. A file of exactly the limit passes, and the PlainError
  // reaches the caller unwrapped, as nothing in this method catches it.
  if (QFileInfo(upload.videoFile).size() > kMaxTeacherVideoBytes) {
    throw PlainError(QStringLiteral("Video size must not exceed 50 MB."));
  }
  // Only the name is tested, in any letter case: "Intro.VTT" passes whatever the file contains.
  if (!upload.subtitleFile.toLower().endsWith(QLatin1String(".vtt"))) {
    throw PlainError(QStringLiteral("Subtitles must be a WebVTT (.vtt) file."));
  }
  // What the collection held before: a lesson among them is never the one
  // this upload made. A read that fails sends nothing.
  auto reading = video_lookups::lessonIdsOf(upload.folderId);
  HeldIds held = co_await reading;
  // A form handed in with the attempt takes precedence over one built from the upload, so a retry
  // keeps the name it was first sent under. Note that value_or evaluates its argument either way,
  // so lessonSent runs even when its result is not used.
  CreateAttempt lesson{QStringLiteral("lesson upload"),
                       attempt.sent.value_or(video_lookups::lessonSent(upload, false)), std::move(held)};
  // Replaces the attempt's own doubts only when the caller passes some; otherwise the default
  // stays.
  if (attempt.doubts) lesson.doubts = attempt.doubts;
  auto creating = createOnce<Video>(
      std::move(lesson), [upload]() { return sendLesson(upload); },
      [upload](HeldIds before) { return video_lookups::findLesson(upload, std::move(before)); });
  co_return co_await creating;
}

// This and the methods below are not coroutines themselves: they hand back the MediaTools task as
// it is. Its exceptions reach the caller without the logging and wrapping of failVideoCall.
QCoro::Task<double> VideoService::getVideoDuration(QString file) const {
  return MediaTools::getVideoDuration(file);
}
QCoro::Task<std::optional<QString>> VideoService::extractThumbnail(QString file) const {
  return MediaTools::extractThumbnail(file);
}
QCoro::Task<std::optional<QString>> VideoService::_extractThumbnailWithDuration(QString file,
                                                                                double duration) const {
  return MediaTools::_extractThumbnailWithDuration(file, duration);
}
QCoro::Task<std::optional<QString>> VideoService::extractFirstNonBlackThumbnail(QString file) const {
  return MediaTools::extractFirstNonBlackThumbnail(file);
}
QCoro::Task<std::optional<double>> VideoService::_frameAverageLuma(QString file, double seconds) const {
  return MediaTools::_frameAverageLuma(file, seconds);
}
QCoro::Task<std::optional<QString>> VideoService::_extractThumbnailAt(QString file, double seconds) const {
  return MediaTools::_extractThumbnailAt(file, seconds);
}
QCoro::Task<std::optional<QString>> VideoService::prepareSquareThumbnail(QString file) const {
  return MediaTools::prepareSquareThumbnail(file);
}
QCoro::Task<QList<Json>> VideoService::detectSubtitleTracks(QString file) const {
  return MediaTools::detectSubtitleTracks(file);
}
QCoro::Task<Json> VideoService::extractSubtitleLocally(int trackNumber, QString file) const {
  return MediaTools::extractSubtitleLocally(trackNumber, file);
}
