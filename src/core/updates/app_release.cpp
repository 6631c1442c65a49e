/*
 * Reads a parsed update manifest into an AppRelease and tells whether that release is newer than
 * the running build. The small readers return nothing for an absent or null key, and the callers
 * replace that with a default. For required fields the default is a value that the later check
 * refuses, so a missing field and a bad one end in the same FormatError. AppUpdateService fetches
 * the manifest, calls fromJson on it and then asks isNewerThan.
 */
#include "core/updates/app_release.h"

#include "core/base/exceptions.h"
#include "core/base/json.h"

#include <QRegularExpression>
#include <QUrl>

#include <cmath>
#include <limits>

namespace {

// Text of a value as the manifest's readers take it: nothing when absent or null.
std::optional<QString> textOf(const Json& object, const char* key) {
  const Json* value = json::find(object, key);
  if (!value || value->is_null()) return std::nullopt;
  return json::text(*value);
}

// A number cut to a whole number; nothing when absent or null. Any other kind
// of value is refused.
std::optional<qint64> truncatedNumber(const Json& object, const char* key) {
  const Json* value = json::find(object, key);
  if (!value || value->is_null()) return std::nullopt;
  if (value->is_number_integer()) {
    // Tested before the signed read, where a value above the qint64 range would wrap to a negative
    // number: 9223372036854775808 becomes the maximum instead.
    if (value->is_number_unsigned() && value->get<quint64>() > quint64(std::numeric_limits<qint64>::max())) {
      return std::numeric_limits<qint64>::max();
    }
    return value->get<qint64>();
  }
  if (value->is_number_float()) {
    const double d = std::trunc(value->get<double>());
    // Converting a double outside the qint64 range is undefined, so values from 9.2e18 up, just
    // under 2^63, are clamped first. Smaller ones lose their fraction: 12.9 gives 12.
    if (d >= 9.2e18) return std::numeric_limits<qint64>::max();
    if (d <= -9.2e18) return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(d);
  }
  throw FormatError(QStringLiteral("Update manifest value \"%1\" is not a number").arg(QLatin1String(key)));
}

bool matchesWhole(const QString& pattern, const QString& text) {
  // Without the anchoring, a 65-digit digest would pass because 64 of its digits match.
  const QRegularExpression re(QRegularExpression::anchoredPattern(pattern));
  return re.match(text).hasMatch();
}

}  // namespace

AppReleaseArtifact AppReleaseArtifact::fromJson(const Json& json) {
  AppReleaseArtifact artifact;
  artifact.url = textOf(json, "url").value_or(QString());
  // Lower-cased before the check, so upper-case digits are accepted too; install later compares
  // this text with the computed digest by plain equality.
  artifact.sha256 = textOf(json, "sha256").value_or(QString()).toLower();
  artifact.size = truncatedNumber(json, "size").value_or(0);
  const QUrl url(artifact.url, QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QLatin1String("https") ||
      !matchesWhole(QStringLiteral("[a-f0-9]{64}"), artifact.sha256) || artifact.size <= 0) {
    throw FormatError(QStringLiteral("Invalid update artifact"));
  }
  return artifact;
}

AppRelease AppRelease::fromJson(const Json& json) {
  const Json* schema = json::find(json, "schemaVersion");
  // Compared as a double so that 1 and 1.0 both pass; the text "1" is refused.
  if (!schema || !schema->is_number() || schema->get<double>() != 1.0) {
    throw FormatError(QStringLiteral("Unsupported update manifest"));
  }
  AppRelease release;
  release.version = textOf(json, "version").value_or(QString());
  // A missing build becomes -1 and is refused below, while an explicit 0 is allowed.
  release.build = truncatedNumber(json, "build").value_or(-1);
  release.minimumBuild = truncatedNumber(json, "minimumBuild").value_or(0);
  const std::optional<QString> publishedText = textOf(json, "publishedAt");
  // The time has to parse for the manifest to be accepted, but it is not kept in the release.
  const std::optional<QDateTime> publishedAt = publishedText ? json::parseTime(*publishedText) : std::nullopt;
  const Json* artifacts = json::find(json, "artifacts");
  if (!matchesWhole(QStringLiteral("[0-9]+\\.[0-9]+\\.[0-9]+"), release.version) || release.build < 0 ||
      release.minimumBuild < 0 || !publishedAt || !artifacts || !artifacts->is_object()) {
    throw FormatError(QStringLiteral("Invalid update manifest"));
  }
  for (auto it = artifacts->begin(); it != artifacts->end(); ++it) {
    // An entry that is no object is passed over, but an object with a bad field throws and refuses
    // the whole manifest, even when it belongs to another platform.
    if (!it.value().is_object()) continue;
    release.artifacts.insert(QString::fromStdString(it.key()), AppReleaseArtifact::fromJson(it.value()));
  }
  release.channel = textOf(json, "channel").value_or(QStringLiteral("production"));
  release.notes = textOf(json, "notes").value_or(QString()).trimmed();
  return release;
}

bool AppRelease::isNewerThan(qint64 currentBuild, const QString& currentVersion) const {
  if (build != currentBuild) return build > currentBuild;
  return _compareVersions(version, currentVersion) > 0;
}

int AppRelease::_compareVersions(const QString& a, const QString& b) {
  const QStringList left = a.split(QLatin1Char('.'));
  const QStringList right = b.split(QLatin1Char('.'));
  // Parts compare as numbers, so 1.10.0 is above 1.9.0. A missing part counts as 0, which makes
  // 1.2 equal to 1.2.0, and so does one that is not a number or does not fit qint64.
  auto part = [](const QStringList& parts, qsizetype i) -> qint64 {
    if (i >= parts.size()) return 0;
    bool ok = false;
    const qint64 value = parts[i].toLongLong(&ok);
    return ok ? value : 0;
  };
  for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
    const qint64 l = part(left, i);
    const qint64 r = part(right, i);
    if (l != r) return l < r ? -1 : 1;
  }
  return 0;
}
