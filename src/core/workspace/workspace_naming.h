#pragma once

// The names of the workspace folder on disk: directory names made from
// folder titles, video file names that carry the video's id, and which file
// belongs to which video. Pure text rules, shared by the workspace service
// and the synchronisation.

#include <QString>

#include <optional>

namespace workspace_naming {

// A title made safe as one path component on every platform.
QString sanitizeFolderName(const QString& name);

// The id written between the brackets of a file name: its first 8
// characters (the whole id when shorter), where characters that could add a
// path component or end the brackets become "_".
QString shortId(const QString& id);

// ".EXT" from the last dot of a file name (or path), letter case kept; none
// when the name has no dot, or only a leading one.
std::optional<QString> extensionOf(const QString& fileNameOrPath);

// "[" short id "]_" sanitised title, then the extension (".mp4" when none).
QString videoFileName(const QString& videoId, const QString& title, const std::optional<QString>& extension);

// The id a file name carries, or none: the text between the brackets of
// "[id]_", taken only when it is a short id as videoFileName writes it.
std::optional<QString> extractVideoIdFromFilename(const QString& fileName);
// The same for a file with a video extension only; none for any other file
// (the subtitles "[id]_title.en.srt" beside a video are not the video).
std::optional<QString> extractVideoIdFromVideoFile(const QString& fileName);

// Whether a file carrying `fileId` is the file of the video `videoId`.
bool fileBelongsToVideo(const QString& fileId, const QString& videoId);

// Whether the extension of `fileName` is one of the workspace's video extensions.
bool isVideoFileName(const QString& fileName);

// The last segment of a path split at "/" and "\".
QString lastPathSegment(const QString& path);

}  // namespace workspace_naming
