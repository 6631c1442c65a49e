#pragma once

// The update manifest that the service publishes, as the application reads
// it, and the offer made from it to the running application.

#include "core/base/json_fwd.h"

#include <QMap>
#include <QString>

#include <optional>

struct AppReleaseArtifact {
  QString url;      // https
  QString sha256;   // 64 lower-case hexadecimal digits
  qint64 size = 0;  // bytes, above 0

  // Throws FormatError("Invalid update artifact").
  static AppReleaseArtifact fromJson(const Json& json);
};

struct AppRelease {
  QString channel;
  QString version;
  qint64 build = 0;
  qint64 minimumBuild = 0;
  QString notes;
  QMap<QString, AppReleaseArtifact> artifacts;  // by platform key

  // Throws FormatError("Unsupported update manifest"), FormatError("Invalid
  // update manifest"), the artifact's error, or a FormatError naming a key
  // whose value is not a number.
  static AppRelease fromJson(const Json& json);

  // A different build decides on its own; equal builds compare versions.
  bool isNewerThan(qint64 currentBuild, const QString& currentVersion) const;
  static int _compareVersions(const QString& a, const QString& b);
};

struct AppUpdateAvailable {
  AppRelease release;
  AppReleaseArtifact artifact;  // the "windows-x64" one
  QString currentVersion;
  qint64 currentBuild = 0;

  bool mandatory() const { return currentBuild < release.minimumBuild; }
};

inline constexpr const char* kUpdatePlatformKey = "windows-x64";
