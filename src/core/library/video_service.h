#pragma once

// Client of the service's video resource and of its subtitle upload, and
// the FFmpeg operations on local files under the names callers use. Holds
// no state; callers create it where they need it.
//
// Failures: an ApiException passes unchanged; anything else is logged and
// raised as a NetworkException "<prefix><error>" with the error as its
// cause. The workspace steps never fail an operation (they only warn), and
// uploadTeacherVideo wraps nothing.

#include "core/base/json_fwd.h"
#include "core/library/video.h"
#include "core/net/create_once.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

struct WorkspaceVideoMove;

// A refusal that is not a service failure; its text form is
// "Exception: <message>".
class PlainError final : public std::exception {
 public:
  explicit PlainError(QString message);
  const QString& message() const { return m_message; }
  const char* what() const noexcept override { return m_text.constData(); }

 private:
  QString m_message;
  QByteArray m_text;
};

// Named fields, so that callers cannot swap two texts by their order.
struct VideoUpdate {
  QString videoId;
  QString title;
  std::optional<QString> description;    // sent only when given
  std::optional<QString> thumbnailPath;  // an image file sent as Base64
  std::optional<QString> tags;           // joined by ","; sent whenever given
};

struct NewSubtitle {
  QString fileName;
  QString format;  // "SRT", "WebVTT", "ASS" or "unknown"
  QString language;
  QString content;
  QString videoId;
};

// Where a lesson upload's doubt is kept and the text that names it; none
// for the run's doubts and a name made from the upload's files.
struct LessonAttempt {
  std::shared_ptr<CreateDoubts> doubts;
  std::optional<SentForm> sent;
};

struct TeacherVideoUpload {
  std::optional<QString> description;
  QString folderId;  // the collection the lesson goes into
  QString language;
  QString subtitleFile;  // a WebVTT file
  std::optional<QString> tags;
  std::optional<QString> thumbnailFile;
  QString title;
  QString videoFile;  // at most 50 MiB
};

// A video moved to another folder on the service. Its workspace file moves
// along only when its new place is stored too; otherwise the file stays
// where the stored reference leads, and `fileStayed` says so.
struct VideoFolderMove {
  Video video;
  bool fileStayed = false;
};

class VideoService final {
 public:
  static constexpr qint64 kMaxTeacherVideoBytes = 52'428'800;

  QCoro::Task<QList<Video>> getMyLocalVideos() const;
  QCoro::Task<Video> getVideo(QString id) const;
  // A local video or one with a direct URL comes back unchanged; any other
  // is read again for its current storage reference.
  QCoro::Task<Video> resolvePlaybackVideo(Video video) const;
  // Registers a local file (identity hash, duration, thumbnail), copies it
  // into the workspace and stores its reference there. A failed request is
  // looked up among the library's videos by the hash and the folder. Gives the video of
  // the storage-reference update when that succeeded, else the registered one.
  QCoro::Task<Video> registerLocalVideo(QString folderId, QString file) const;
  QCoro::Task<Video> updateVideo(VideoUpdate update) const;
  // No folder moves the video to the top level.
  QCoro::Task<VideoFolderMove> updateVideoFolder(std::optional<QString> folderId, QString videoId) const;
  QCoro::Task<Video> updateVideoStorageRef(QString videoId, QString storageRef) const;
  // Stores where a moved file went; true when the service holds that place
  // afterwards. A failed request may still have landed with its answer lost
  // on the way back, so a failure is followed by a read of what the service
  // holds; when that read fails too, the place counts as not stored. Never
  // raises.
  QCoro::Task<bool> storeMovedPlace(WorkspaceVideoMove move) const;
  QCoro::Task<void> deleteVideo(QString videoId) const;
  // A failed upload is looked up among the video's transcripts: one of its
  // language and format, not among `held` (the transcripts the caller
  // showed), that holds exactly the cues sent is the one it made. No
  // default: a caller that forgot them would adopt an older transcript
  // with the same cues as its own.
  QCoro::Task<Json> createSubtitle(NewSubtitle subtitle, HeldIds held) const;
  // Reads the collection's lessons first (a read that costs little beside
  // the video), then uploads. A failed upload is looked up in its
  // collection: a lesson not read before, with its title, texts, tags,
  // language, the kind of its picture, the file's size and exactly the
  // cues of its subtitles, is the one it made. `attempt` says where the
  // upload's doubt is kept (the run's by default) and what names it (the
  // upload's files by default).
  QCoro::Task<Video> uploadTeacherVideo(TeacherVideoUpload upload, LessonAttempt attempt = {}) const;

  // The identity text "path|size|modification time" of a file; throws a
  // filesystem error when the file cannot be read. Its SHA-256 is the hash.
  static QString identityText(const QString& path);
  // The same identity with the modification time in UTC, for what the
  // client keeps itself: it does not change with the computer's time zone.
  static QString fileIdentity(const QString& path);
  // The title a file registers under: its name without the last extension.
  static QString titleFromFileName(const QString& fileName);

  // The FFmpeg operations (see MediaTools).
  QCoro::Task<double> getVideoDuration(QString file) const;
  QCoro::Task<std::optional<QString>> extractThumbnail(QString file) const;
  QCoro::Task<std::optional<QString>> _extractThumbnailWithDuration(QString file, double duration) const;
  QCoro::Task<std::optional<QString>> extractFirstNonBlackThumbnail(QString file) const;
  QCoro::Task<std::optional<double>> _frameAverageLuma(QString file, double seconds) const;
  QCoro::Task<std::optional<QString>> _extractThumbnailAt(QString file, double seconds) const;
  QCoro::Task<std::optional<QString>> prepareSquareThumbnail(QString file) const;
  QCoro::Task<QList<Json>> detectSubtitleTracks(QString file) const;
  QCoro::Task<Json> extractSubtitleLocally(int trackNumber, QString file) const;
};
