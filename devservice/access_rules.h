#pragma once

// Who may work in the teacher's area, and who reads and changes a video's
// transcript. Teachers and administrators may work in the teacher's area; an
// account that an administrator set back to learner keeps reading what any
// learner reads, but changes nothing of its collections, lessons, posts or
// membership requests.

#include "dev_service.h"

#include <string>

namespace dev {

struct LibraryState;

bool isTeacher(const User& user);
// Answers 403 with `detail` and gives false unless the user is a teacher.
bool requireTeacher(const User& user, httplib::Response& res, const char* detail);

// A lesson: a video in a teacher's collection, or one that waits for review
// or was sent back. A learner's own videos, also those the service stores
// (a test's, the demo's without ffmpeg), are none. A lesson changes only by
// its teacher, while a teacher.
bool isLesson(const LibraryState& library, const Json& video);

// Whether the user reads the transcripts (and so the lines) of the video: a
// library video's when GET /videos/<id> serves it to them; those of ids that
// name no library video (test fixtures) any signed-in user.
bool transcriptReadableBy(LibraryState& library, const std::string& videoId, const User& user);

// Whether the user may replace the video's transcript: as the video itself
// changes, only by its owner, and a lesson only while the owner is a
// teacher. Answers 404 to whoever may not read the video, 403 to anyone else
// refused, and gives false.
bool mayChangeTranscript(LibraryState& library, const std::string& videoId, const User& user,
                         httplib::Response& res);

}  // namespace dev
