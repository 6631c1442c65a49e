#pragma once

// A user's application to become a teacher, as the administration service
// lists it; addressed by the applicant's user id.

#include "core/base/json_fwd.h"

#include <QString>

#include <optional>

struct TeacherApplication {
  QString userId;
  QString username;
  QString email;
  std::optional<QString> fullName;
  std::optional<QString> instagram;
  std::optional<QString> telegram;
  std::optional<QString> whatsapp;
  std::optional<QString> otherContacts;

  // Every field takes any value in its text form; throws FormatError only
  // when `object` is not a JSON object.
  static TeacherApplication fromJson(const Json& object);
  // The trimmed full name, or the username when that is blank.
  QString displayName() const;
};
