#pragma once

// What the video service's creates look for after a failed request (see
// createOnce): the record that the request made, read from what the service
// holds now, or none.

#include "core/base/json_fwd.h"
#include "core/library/video.h"
#include "core/library/video_service.h"
#include "core/net/create_once.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace video_lookups {

// A transcript of the video in the upload's language (and format, unless
// "unknown") that holds what was sent: its text, or its lines in order. An
// identical transcript already there counts: a second one is the harm.
QCoro::Task<std::optional<Json>> findSubtitle(NewSubtitle subtitle);
bool transcriptHolds(const Json& transcript, const NewSubtitle& subtitle);

// A lesson of the upload's collection, not among `held`, with its title,
// description, tags and the video file's size.
QCoro::Task<std::optional<Video>> findLesson(TeacherVideoUpload upload, HeldIds held);
bool lessonMatches(const Video& lesson, const TeacherVideoUpload& upload, qint64 fileSize);

// A library video registered with this identity hash into this folder
// (empty: the top level).
QCoro::Task<std::optional<Video>> findRegistered(QString hash, QString folderId);

}  // namespace video_lookups
