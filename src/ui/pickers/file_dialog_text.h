#pragma once

// Text logic of the native file dialogs, kept apart from the calls into the
// operating system so that it is built and exercised on every platform: the
// filter strings for each kind of file, the reading of the multi-selection
// buffer of the classic open-file dialog, and Windows path rules.

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <utility>

// The position decides the filter; keep the order.
enum class FileType { any, media, image, video, audio, custom };

namespace file_dialog {

struct FilterPair {
  QString label;    // "Videos (*.avi,*.mkv)"
  QString pattern;  // "*.avi;*.mkv"
};

// Throws std::invalid_argument for `custom` without extensions.
QList<FilterPair> filterPairs(FileType type, const std::optional<QStringList>& allowedExtensions);

// The open-file dialog's filter: label and pattern of each pair, each followed
// by a NUL, the whole ended by one more NUL.
QString fileTypeToFileFilter(FileType type, const std::optional<QStringList>& allowedExtensions);

// The same filters in the form QFileDialog reads ("Videos (*.avi *.mkv)").
QStringList fileTypeToNameFilters(FileType type, const std::optional<QStringList>& allowedExtensions);

// Reads the file-name buffer of the open-file dialog: NUL-separated strings
// ended by a second NUL. One string is the path of the one file chosen; with
// more, the first is the folder and the others are names in it.
QStringList extractSelectedFiles(const char16_t* buffer, qsizetype capacity);

// Windows path rules, usable on any platform.
QString joinWindowsPath(const QString& folder, const QString& name);
QString windowsPathFileName(const QString& path);
QUrl windowsPathToFileUrl(const QString& path);

}  // namespace file_dialog
