#pragma once

// Who may work in the teacher's area. Teachers and administrators may; an
// account that an administrator set back to learner keeps reading what any
// learner reads, but changes nothing of its collections, lessons, posts or
// membership requests.

#include "dev_service.h"

namespace dev {

bool isTeacher(const User& user);
// Answers 403 with `detail` and gives false unless the user is a teacher.
bool requireTeacher(const User& user, httplib::Response& res, const char* detail);

}  // namespace dev
