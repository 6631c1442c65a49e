/*
 * Turns a kind of file into dialog filter text, and dialog results and Windows paths into Qt
 * values. filterPairs is the one source of the filters; fileTypeToFileFilter and
 * fileTypeToNameFilters only reshape its pairs for their dialogs. In the other direction,
 * extractSelectedFiles splits the dialog's buffer and builds full paths with joinWindowsPath.
 */
#include "ui/pickers/file_dialog_text.h"

#include <QRegularExpression>

#include <stdexcept>

namespace file_dialog {

namespace {

// The label in videos() spells out the same extensions, so change both together.
const QString kVideoPattern = QStringLiteral("*.avi;*.flv;*.mkv;*.mov;*.mp4;*.mpeg;*.webm;*.wmv");

FilterPair videos() {
  return {QStringLiteral("Videos (*.avi,*.flv,*.mkv,*.mov,*.mp4,*.mpeg,*.webm,*.wmv)"), kVideoPattern};
}

bool isSeparator(QChar c) { return c == QLatin1Char('\\') || c == QLatin1Char('/'); }

}  // namespace

QList<FilterPair> filterPairs(FileType type, const std::optional<QStringList>& allowedExtensions) {
  // Checked before the switch because the custom case dereferences the optional.
  if (type == FileType::custom && (!allowedExtensions || allowedExtensions->isEmpty())) {
    throw std::invalid_argument(
        "If type is set to FileType.custom, allowedExtensions cannot be null or empty.");
  }
  switch (type) {
    case FileType::any:
      return {{QStringLiteral("All Files (*.*)"), QStringLiteral("*.*")}};
    case FileType::media:
      // The image list of this filter has no webp, unlike FileType::image.
      return {videos(),
              {QStringLiteral("Images (*.bmp,*.gif,*.jpeg,*.jpg,*.png)"),
               QStringLiteral("*.bmp;*.gif;*.jpeg;*.jpg;*.png")}};
    case FileType::image:
      return {{QStringLiteral("Images (*.bmp,*.gif,*.jpeg,*.jpg,*.png,*.webp)"),
               QStringLiteral("*.bmp;*.gif;*.jpeg;*.jpg;*.png;*.webp")}};
    case FileType::video:
      return {videos()};
    case FileType::audio:
      return {{QStringLiteral("Audios (*.aac,*.midi,*.mp3,*.ogg,*.wav,*.m4a)"),
               QStringLiteral("*.aac;*.midi;*.mp3;*.ogg;*.wav;*.m4a")}};
    case FileType::custom:
      // The extensions "srt" and "vtt" give the label "Files (*.srt,*.vtt)" and the pattern
      // "*.srt;*.vtt".
      return {
          {QStringLiteral("Files (*.") + allowedExtensions->join(QStringLiteral(",*.")) + QLatin1Char(')'),
           QStringLiteral("*.") + allowedExtensions->join(QStringLiteral(";*."))}};
  }
  return {};
}

QString fileTypeToFileFilter(FileType type, const std::optional<QStringList>& allowedExtensions) {
  QString filter;
  for (const FilterPair& pair : filterPairs(type, allowedExtensions)) {
    // The NULs are appended as characters, since one inside an ordinary string literal would end
    // the text there.
    filter += pair.label + QChar(u'\0') + pair.pattern + QChar(u'\0');
  }
  filter += QChar(u'\0');
  return filter;
}

QStringList fileTypeToNameFilters(FileType type, const std::optional<QStringList>& allowedExtensions) {
  QStringList filters;
  for (const FilterPair& pair : filterPairs(type, allowedExtensions)) {
    // The label is cut at its first " (" so that the name can be joined to the space-separated
    // patterns; a label without one is kept whole.
    const qsizetype open = pair.label.indexOf(QStringLiteral(" ("));
    const QString name = open < 0 ? pair.label : pair.label.left(open);
    QString patterns = pair.pattern;
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    filters << name + QStringLiteral(" (") + patterns + QLatin1Char(')');
  }
  return filters;
}

QStringList extractSelectedFiles(const char16_t* buffer, qsizetype capacity) {
  QStringList strings;
  qsizetype start = 0;
  for (qsizetype i = 0; i < capacity; ++i) {
    if (buffer[i] != u'\0') continue;
    strings << QString::fromUtf16(buffer + start, i - start);
    // The bound is tested before looking ahead, so nothing past capacity is read. Text with no NUL
    // before capacity is left out, and a buffer starting with two NULs yields one empty string.
    if (i + 1 >= capacity || buffer[i + 1] == u'\0') break;
    start = i + 1;
  }
  if (strings.size() < 2) return strings;
  QStringList paths;
  // The strings "C:\pics", "a.png" and "b.png" become "C:\pics\a.png" and "C:\pics\b.png".
  const QString folder = strings.first();
  for (qsizetype i = 1; i < strings.size(); ++i) paths << joinWindowsPath(folder, strings[i]);
  return paths;
}

QString joinWindowsPath(const QString& folder, const QString& name) {
  if (folder.isEmpty()) return name;
  // A drive root such as "C:\" already ends in a separator, which must not be doubled.
  if (isSeparator(folder.back())) return folder + name;
  return folder + QLatin1Char('\\') + name;
}

// Trailing separators are skipped first, so "C:\pics\" gives "pics"; a path of separators alone
// gives an empty name.
QString windowsPathFileName(const QString& path) {
  qsizetype end = path.size();
  while (end > 0 && isSeparator(path[end - 1])) --end;
  qsizetype start = end;
  while (start > 0 && !isSeparator(path[start - 1])) --start;
  return path.mid(start, end - start);
}

QUrl windowsPathToFileUrl(const QString& path) {
  QString p = path;
  p.replace(QLatin1Char('\\'), QLatin1Char('/'));
  QUrl url;
  url.setScheme(QStringLiteral("file"));
  if (p.startsWith(QStringLiteral("//"))) {
    // \\server\share\file
    const qsizetype slash = p.indexOf(QLatin1Char('/'), 2);
    // For "//server/share/f" the next slash is at 8, so the host is the 6 characters from 2,
    // "server", and the path is "/share/f".
    url.setHost(p.mid(2, slash < 0 ? -1 : slash - 2));
    url.setPath(slash < 0 ? QStringLiteral("/") : p.mid(slash), QUrl::DecodedMode);
    return url;
  }
  static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
  // A file URL's path starts with a slash, so "C:/a" becomes "/C:/a".
  if (drive.match(p).hasMatch()) p.prepend(QLatin1Char('/'));
  // Decoded mode takes a percent sign in a file name literally instead of as an escape.
  url.setPath(p, QUrl::DecodedMode);
  return url;
}

}  // namespace file_dialog
