/*
 * Turns a library video into a player controller, by one of two routes. A local video is resolved
 * to a path and checked on disk; another is resolved by VideoService to a stream URL, with an
 * Authorization header added when the stream needs it and its origin allows it. Failures on either
 * route travel in the returned task and surface when it is awaited.
 */
#include "core/player/open_video_controller.h"

#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/config/app_config.h"
#include "core/library/video_service.h"
#include "core/net/session_store.h"
#include "core/player/stream_redirects.h"

#include <QDateTime>
#include <QFileInfo>
#include <QMap>
#include <QUrl>

namespace {

std::string stdText(const QString& value) { return value.toStdString(); }

QCoro::Task<std::unique_ptr<VideoPlayerController>> openLocal(Video video) {
  auto resolving = video.getResolvedFilePath();
  const std::optional<QString> path = co_await resolving;
  if (!path) throw PlainError(QStringLiteral("Failed to resolve video file path"));
  const QFileInfo file(*path);
  // Checked before a controller is made, so a missing file gives an error naming its path.
  if (!file.exists()) {
    AppLogger::warning(QStringLiteral("Local video file not found"),
                       Json{{"storageRef", stdText(video.storageRef)},
                            {"resolvedPath", stdText(*path)},
                            {"absolutePath", stdText(file.absoluteFilePath())}});
    throw PlainError(QStringLiteral("Local video file not found: ") + *path);
  }
  AppLogger::info(QStringLiteral("Opening local video file"),
                  Json{{"path", stdText(*path)},
                       {"size", file.size()},
                       {"modified", stdText(file.lastModified().toUTC().toString(Qt::ISODateWithMs))}});
  co_return VideoPlayerController::file(*path);
}

QCoro::Task<std::unique_ptr<VideoPlayerController>> openStream(Video video) {
  const VideoService service;
  auto resolving = service.resolvePlaybackVideo(video);
  const Video resolved = co_await resolving;
  // Strict parsing leaves a malformed address invalid instead of repairing it. The same parsed URL
  // is used for the origin check and for playback, so the two cannot disagree.
  const QUrl url(resolved.playbackUrl(), QUrl::StrictMode);
  QMap<QString, QString> headers;
  if (resolved.playbackRequiresAuthentication()) {
    auto reading = SessionStore().getAccessToken();
    const std::optional<QString> token = co_await reading;
    // The token is only ever sent to the service it belongs to.
    if (token && isSameOrigin(url, QUrl(AppConfig::apiBaseUrl()))) {
      headers.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *token);
    } else if (token) {
      // Playback is still attempted without the header. With no token stored, neither branch runs
      // and the headers stay empty as well.
      AppLogger::warning(QStringLiteral("Video stream is not on the service's origin; no token sent"),
                         Json{{"host", stdText(url.host())}});
    }
  }
  co_return VideoPlayerController::networkUrl(url, headers);
}

}  // namespace

QCoro::Task<std::unique_ptr<VideoPlayerController>> openVideoController(Video video) {
  // This function is no coroutine itself: it moves the video into the chosen coroutine's by-value
  // parameter, which keeps it alive across that coroutine's waits.
  if (video.isLocal()) return openLocal(std::move(video));
  return openStream(std::move(video));
}
