#include "core/library/video.h"

#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/base/strict_json.h"
#include "core/config/api_endpoints.h"
#include "core/config/app_config.h"
#include "core/library/library_workspace.h"

#include <QUrl>

namespace {

// Keys of the service's video object that no part of the client keeps, still
// checked so that an answer of the wrong shape is refused whole.
constexpr const char* kTextFormKeys[] = {"owner_id", "created_at", "moderation_status", "rejection_reason"};
constexpr const char* kTextKeys[] = {"hash", "language", "level", "updated_at"};

// "" names the top level as much as a missing id does.
std::optional<QString> folderIdOf(const Json& object, const char* key) {
  auto id = strict::textForm(object, key);
  if (id && id->isEmpty()) return std::nullopt;
  return id;
}

}  // namespace

Video Video::fromJson(const Json& object) {
  json::expectObject(object, "a video");
  for (const char* key : kTextFormKeys) strict::textForm(object, key);
  for (const char* key : kTextKeys) strict::text(object, key);
  Video v;
  v.id = strict::textForm(object, "id", QString());
  v.type = strict::text(object, "type", QStringLiteral("uploaded"));
  v.folderId = folderIdOf(object, "folder_id");
  v.storageRef = strict::text(object, "storage_ref", QString());
  v.duration = strict::number(object, "duration");
  v.title = strict::text(object, "title");
  v.description = strict::text(object, "description");
  v.tags = strict::text(object, "tags");
  v.thumbnailUrl = strict::textForm(object, "thumbnail_url");
  v.fileSizeBytes = strict::wholePart(object, "file_size_bytes");
  v.visibility = strict::text(object, "visibility", QStringLiteral("private"));
  v.isPublished = strict::flag(object, "is_published", false);
  return v;
}

bool Video::hasDirectPlaybackUrl() const {
  if (isLocal() || storageRef.isEmpty()) return false;
  const QUrl url(storageRef, QUrl::StrictMode);
  if (!url.isValid()) return false;
  const QString scheme = url.scheme().toLower();
  return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool Video::playbackRequiresAuthentication() const { return !isLocal() && !hasDirectPlaybackUrl(); }

QString Video::playbackUrl() const {
  if (isLocal() || hasDirectPlaybackUrl()) return storageRef;
  // The stream carries the bearer token: the id stays one path segment, and
  // an id of dots only is written with escaped dots so that no URL
  // normalisation turns it into another resource.
  // (The path builders refuse such an id; this getter cannot fail.)
  const bool dotsOnly = !id.isEmpty() && id.count(QLatin1Char('.')) == id.size();
  const QString segment =
      dotsOnly ? QString(id).replace(QLatin1Char('.'), QLatin1String("%2E")) : ApiEndpoints::segment(id);
  return AppConfig::apiBaseUrl() + QStringLiteral("/videos/") + segment + QStringLiteral("/stream");
}

QCoro::Task<std::optional<QString>> Video::getResolvedFilePath() const {
  if (!isLocal()) co_return storageRef;
  try {
    auto resolve = LibraryWorkspace::instance().locateVideoFile(id, folderId, storageRef);
    co_return co_await resolve;
  } catch (const std::exception& e) {
    AppLogger::warning(QStringLiteral("Video: Failed to resolve file path"),
                       Json{{"error", json::toStd(exceptionText(e))}});
  }
  co_return std::nullopt;
}

std::optional<QString> fullServerUrl(const std::optional<QString>& url) {
  if (!url || url->isEmpty()) return std::nullopt;
  if (url->startsWith(QLatin1String("http"))) return url;
  // Appended as it stands, "uploads/x.jpg" would name another host
  // ("https://serveruploads/..."): a relative address is joined with one "/".
  if (url->startsWith(QLatin1Char('/'))) return AppConfig::serverBaseUrl() + *url;
  return AppConfig::serverBaseUrl() + QLatin1Char('/') + *url;
}

std::optional<QString> Video::fullThumbnailUrl() const { return fullServerUrl(thumbnailUrl); }
