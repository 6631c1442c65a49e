#pragma once

// Where shadowing takes are written: "<temporary folder>/shadowing/" and a
// name made of the video id, the line id and the take's number. The video id
// comes from the service, so it is escaped into one plain file name and the
// result is checked to stay inside the folder.

#include <QString>

#include <optional>

namespace ShadowingTakes {

// The platform's temporary folder, unless a test set another one.
QString temporaryFolder();
void setTemporaryFolderForTesting(std::optional<QString> folder);

// "<temporary>/shadowing".
QString folder(const QString& temporary);

// Every character outside [A-Za-z0-9._-] as %XX of its UTF-8 bytes.
QString escapedVideoId(const QString& videoId);

// "<folder>/<video id>_line<line id>_try<take>.wav"; throws RecordingError
// when the name would not lie inside the folder.
QString takePath(const QString& temporary, const QString& videoId, qint64 lineId, int take);

}  // namespace ShadowingTakes
