#pragma once

// One video of the user's library or of a teacher's collection, with the
// decision where it plays from: a local video plays its workspace file, any
// other a direct http(s) storage reference without a token, or else the
// service's stream, which needs the bearer token.

#include "core/base/json_fwd.h"

#include <QCoroTask>
#include <QString>

#include <optional>

struct Video {
  QString id;
  QString type = QStringLiteral("uploaded");  // "local": the file lives in the workspace folder
  std::optional<QString> folderId;            // none at the top level of the library
  QString storageRef;  // local: path relative to the workspace root; else a URL or a service reference
  std::optional<double> duration;  // seconds
  std::optional<QString> title;
  std::optional<QString> description;
  std::optional<QString> tags;  // joined by ","
  std::optional<QString> thumbnailUrl;
  std::optional<qint64> fileSizeBytes;
  QString visibility = QStringLiteral("private");
  bool isPublished = false;

  // Throws FormatError when a key holds a value of the wrong kind.
  static Video fromJson(const Json& object);

  bool isLocal() const { return type == QLatin1String("local"); }
  bool hasDirectPlaybackUrl() const;
  bool playbackRequiresAuthentication() const;
  QString playbackUrl() const;
  // The file or address a player opens; never fails (no value when a local
  // video's file cannot be resolved). A local video whose stored place holds
  // no file is looked for by its id in the workspace.
  QCoro::Task<std::optional<QString>> getResolvedFilePath() const;
  std::optional<QString> fullThumbnailUrl() const;
};

// A thumbnail or avatar address: absolute when it begins with "http", else
// the server base URL and the relative text joined by exactly one "/".
std::optional<QString> fullServerUrl(const std::optional<QString>& url);
