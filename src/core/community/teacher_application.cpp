/*
 * Turns one JSON object into a TeacherApplication and picks the name to show for it by the same
 * rule as for a teacher's profile.
 */
#include "core/community/teacher_application.h"

#include "core/base/json.h"
#include "core/base/strict_json.h"
#include "core/community/teacher_profile.h"

TeacherApplication TeacherApplication::fromJson(const Json& object) {
  json::expectObject(object, "a teacher application");
  TeacherApplication application;
  // These three pass an empty string as the fallback and so hold some text in any case. The five
  // fields from full_name on pass no fallback and can stay unset.
  application.userId = strict::textForm(object, "user_id", QString());
  application.username = strict::textForm(object, "username", QString());
  application.email = strict::textForm(object, "email", QString());
  application.fullName = strict::textForm(object, "full_name");
  application.instagram = strict::textForm(object, "instagram");
  application.telegram = strict::textForm(object, "telegram");
  application.whatsapp = strict::textForm(object, "whatsapp");
  application.otherContacts = strict::textForm(object, "other_contacts");
  return application;
}

QString TeacherApplication::displayName() const { return displayNameOf(fullName, username); }
