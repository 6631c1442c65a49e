#pragma once

// What the video service's creates look for after a failed request (see
// createOnce): the record that the request made, read from what the service
// holds now, or none. A record counts only when it holds exactly what was
// sent and was not held before the attempt.

#include "core/base/json_fwd.h"
#include "core/library/video.h"
#include "core/library/video_service.h"
#include "core/net/create_once.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace video_lookups {

// The id of a transcript as text, whether the service gave a number or text.
QString transcriptId(const Json& transcript);

// A transcript of the video in the upload's language (and format, unless
// "unknown"), not among `held`, that holds exactly what was sent: its raw
// text, or the same cues with the same times, as many as were sent.
QCoro::Task<std::optional<Json>> findSubtitle(NewSubtitle subtitle, HeldIds held);
bool transcriptHolds(const Json& transcript, const NewSubtitle& subtitle);

// The ids of the lessons of a collection now.
QCoro::Task<HeldIds> lessonIdsOf(QString collectionId);

// What names a lesson upload while it is in doubt: the collection, the
// files (path, size, modification time in UTC), the texts, the language and
// the thumbnail (the automatic first frame counts as one, whatever its name).
SentForm lessonSent(const TeacherVideoUpload& upload, bool automaticThumbnail);

// A lesson of the upload's collection, not among `held`, with its title,
// description, tags, language, the kind of its picture (one or none), the
// video file's size and a transcript holding exactly the subtitles sent.
QCoro::Task<std::optional<Video>> findLesson(TeacherVideoUpload upload, HeldIds held);
// What the teacher can change of a lesson since its upload made it, as the
// upload left it: its collection, title, description, tags and whether it
// has a picture.
bool lessonAsUploaded(const Video& lesson, const TeacherVideoUpload& upload);
// The lesson's fields against the upload; `lesson` as the collection lists it.
bool lessonMatches(const Json& lesson, const TeacherVideoUpload& upload, qint64 fileSize);

// A library video registered with this identity hash into this folder
// (empty: the top level).
QCoro::Task<std::optional<Video>> findRegistered(QString hash, QString folderId);

}  // namespace video_lookups
