#include "core/player/shadowing_takes.h"

#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/platform/audio_recorder.h"

#include <QDir>

namespace {

std::optional<QString>& temporaryOverride() {
  static std::optional<QString> folder;
  return folder;
}

bool isPlain(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '-';
}

}  // namespace

namespace ShadowingTakes {

QString temporaryFolder() { return temporaryOverride().value_or(QDir::tempPath()); }

void setTemporaryFolderForTesting(std::optional<QString> folder) { temporaryOverride() = std::move(folder); }

QString folder(const QString& temporary) {
  return QDir::cleanPath(temporary + QLatin1Char('/') + QStringLiteral("shadowing"));
}

QString escapedVideoId(const QString& videoId) {
  static const char* const kHex = "0123456789ABCDEF";
  QString out;
  for (const char c : videoId.toUtf8()) {
    if (isPlain(c)) {
      out += QLatin1Char(c);
    } else {
      const auto byte = static_cast<unsigned char>(c);
      out += QLatin1Char('%');
      out += QLatin1Char(kHex[byte >> 4]);
      out += QLatin1Char(kHex[byte & 0xF]);
    }
  }
  return out;
}

QString takePath(const QString& temporary, const QString& videoId, qint64 lineId, int take) {
  const QString root = folder(temporary);
  // Concatenated, not QString::arg: the escaped id holds "%2F" and the like,
  // which a later arg() would take for its own markers.
  const QString name = escapedVideoId(videoId) + QStringLiteral("_line") + QString::number(lineId) +
                       QStringLiteral("_try") + QString::number(take) + QStringLiteral(".wav");
  const QString path = QDir::cleanPath(root + QLatin1Char('/') + name);
  // The escaping leaves no separator and no "." or ".." of its own; the
  // check stays so that a change to it can never write elsewhere.
  const bool inside = path.startsWith(root + QLatin1Char('/')) &&
                      !path.mid(root.size() + 1).contains(QLatin1Char('/')) && name != QStringLiteral(".") &&
                      name != QStringLiteral("..");
  if (!inside) {
    AppLogger::warning(QStringLiteral("Refused a shadowing take path outside its folder"),
                       Json{{"videoId", videoId.toStdString()}});
    throw RecordingError(QStringLiteral("The take's file name leaves the shadowing folder"));
  }
  return path;
}

}  // namespace ShadowingTakes
