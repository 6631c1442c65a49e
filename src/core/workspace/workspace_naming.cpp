#include "core/workspace/workspace_naming.h"

#include <QRegularExpression>
#include <QStringList>

namespace workspace_naming {

namespace {

constexpr qsizetype kMaxNameUnits = 100;
constexpr qsizetype kShortIdUnits = 8;

bool isForbidden(QChar c) {
  static const QString forbidden = QStringLiteral("<>:\"/\\|?*");
  return forbidden.contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7f;
}

// Cuts at `limit` code units without leaving half of a surrogate pair.
QString cutAt(const QString& text, qsizetype limit) {
  if (text.size() <= limit) return text;
  qsizetype end = limit;
  if (text.at(end - 1).isHighSurrogate()) --end;
  return text.left(end);
}

QString stripTrailingBlanksAndDots(QString text) {
  while (!text.isEmpty() && (text.back() == QLatin1Char('.') || text.back().isSpace())) text.chop(1);
  return text;
}

// Windows takes these names for devices, with any extension ("CON.txt" is
// the device CON): the length of the device part, or 0.
qsizetype deviceNameLength(const QString& name) {
  static const QRegularExpression device(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])(\\..*)?$"),
                                         QRegularExpression::CaseInsensitiveOption);
  const auto match = device.match(name);
  return match.hasMatch() ? match.capturedLength(1) : 0;
}

QString cleanId(const QString& id) {
  QString result = id;
  for (QChar& c : result) {
    if (isForbidden(c) || c == QLatin1Char(']')) c = QLatin1Char('_');
  }
  return result;
}

}  // namespace

QString sanitizeFolderName(const QString& name) {
  QString result = name;
  for (QChar& c : result) {
    if (isForbidden(c)) c = QLatin1Char('_');
  }
  result = result.trimmed();
  static const QRegularExpression edgeDots(QStringLiteral("^\\.+|\\.+$"));
  result.remove(edgeDots);
  result = cutAt(result, kMaxNameUnits);
  // A name ending in a blank or a dot is changed by Windows on creation;
  // removing them here also turns ". ." into "Untitled".
  result = stripTrailingBlanksAndDots(result);
  if (result.isEmpty()) return QStringLiteral("Untitled");
  // "_" after the device part makes it an ordinary name: "con.txt" gives
  // "con_.txt".
  if (const qsizetype device = deviceNameLength(result)) result.insert(device, QLatin1Char('_'));
  return result;
}

QString shortId(const QString& id) { return cleanId(id).left(kShortIdUnits); }

std::optional<QString> extensionOf(const QString& fileNameOrPath) {
  const QString name = lastPathSegment(fileNameOrPath);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot <= 0) return std::nullopt;
  return name.mid(dot);
}

QString videoFileName(const QString& videoId, const QString& title, const std::optional<QString>& extension) {
  return QLatin1Char('[') + shortId(videoId) + QStringLiteral("]_") + sanitizeFolderName(title) +
         extension.value_or(QStringLiteral(".mp4"));
}

std::optional<QString> extractVideoIdFromFilename(const QString& fileName) {
  QString stem = lastPathSegment(fileName);
  const qsizetype dot = stem.lastIndexOf(QLatin1Char('.'));
  if (dot > 0) stem.truncate(dot);
  static const QRegularExpression pattern(QStringLiteral("^\\[([^\\]]+)\\]_"));
  const auto match = pattern.match(stem);
  if (!match.hasMatch()) return std::nullopt;
  // Only an id that shortId could have written is the application's:
  // "[SubGroupName]_Show.mkv" is someone else's naming.
  QString id = match.captured(1);
  if (shortId(id) != id) return std::nullopt;
  return id;
}

std::optional<QString> extractVideoIdFromVideoFile(const QString& fileName) {
  if (!isVideoFileName(fileName)) return std::nullopt;
  return extractVideoIdFromFilename(fileName);
}

bool fileBelongsToVideo(const QString& fileId, const QString& videoId) { return fileId == shortId(videoId); }

bool isVideoFileName(const QString& fileName) {
  static const QStringList extensions = {QStringLiteral(".mp4"),  QStringLiteral(".mkv"),
                                         QStringLiteral(".avi"),  QStringLiteral(".mov"),
                                         QStringLiteral(".webm"), QStringLiteral(".flv")};
  const auto extension = extensionOf(fileName);
  return extension && extensions.contains(extension->toLower());
}

QString lastPathSegment(const QString& path) {
  const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
  return path.mid(cut + 1);
}

}  // namespace workspace_naming
