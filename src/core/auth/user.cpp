/*
 * Converts an account between the service's JSON and User. fromJson has two paths: mandatory texts
 * go through required(), which throws FormatError, while the others go through json::optString and
 * end as an unset optional or a default. toJson writes the same keys back, so the two functions
 * must change together when a field is added.
 */
#include "core/auth/user.h"

#include "core/base/exceptions.h"
#include "core/base/json.h"

namespace {

// json::find gives a pointer, tested for null before its type is read, so a missing key and a
// wrong type end in the same error. An empty text passes.
QString required(const Json& json, const char* key) {
  const Json* value = json::find(json, key);
  if (!value || !value->is_string()) {
    throw FormatError(QStringLiteral("Invalid user: \"%1\" must be a text").arg(QLatin1String(key)));
  }
  return json::toQ(value->get<std::string>());
}

// Joins with exactly one slash whichever side brings it: base "srv/" with "/a.png" or "a.png"
// gives "srv/a.png". `base` is taken by value because its trailing slash is cut off here.
QString resolveAvatar(const QString& url, QString base) {
  if (url.startsWith(QLatin1String("http"))) return url;
  if (base.endsWith(QLatin1Char('/'))) base.chop(1);
  if (url.startsWith(QLatin1Char('/'))) return base + url;
  return base + QLatin1Char('/') + url;
}

// A default Json is null, so an unset optional keeps its key in the output with a null value.
Json optionalText(const std::optional<QString>& value) { return value ? Json(value->toStdString()) : Json(); }

}  // namespace

User User::fromJson(const Json& json, const QString& serverBaseUrl) {
  if (!json.is_object()) throw FormatError(QStringLiteral("Invalid user: expected a JSON object"));
  User user;
  // Unlike the fields read through required(), a missing or null id is accepted and leaves the id
  // empty.
  if (const Json* id = json::find(json, "id"); id && !id->is_null()) user.id = json::text(*id);
  user.email = required(json, "email");
  user.username = required(json, "username");
  user.firstName = json::optString(json, "first_name");
  user.lastName = json::optString(json, "last_name");
  user.fullName = json::optString(json, "full_name");
  // Resolved once on reading, so toJson writes the absolute form and no longer the relative path
  // that came in.
  if (auto avatar = json::optString(json, "avatar_url"))
    user.avatarUrl = resolveAvatar(*avatar, serverBaseUrl);
  user.bio = json::optString(json, "bio");
  user.role = required(json, "role");
  user.teacherApplicationStatus = json::optString(json, "teacher_application_status");
  user.teacherInstagram = json::optString(json, "teacher_instagram");
  user.teacherTelegram = json::optString(json, "teacher_telegram");
  user.teacherWhatsapp = json::optString(json, "teacher_whatsapp");
  user.teacherOtherContacts = json::optString(json, "teacher_other_contacts");
  user.teacherApplicationRejectionReason = json::optString(json, "teacher_application_rejection_reason");
  user.teacherApplicationSubmittedAt = json::optString(json, "teacher_application_submitted_at");
  user.teacherApplicationReviewedAt = json::optString(json, "teacher_application_reviewed_at");
  // These fallbacks repeat the member defaults in the header; change both together.
  user.studyLanguage = json::optString(json, "study_language").value_or(QStringLiteral("en"));
  user.translationLanguage = json::optString(json, "translation_language").value_or(QStringLiteral("fa"));
  user.createdAt = required(json, "created_at");
  return user;
}

Json User::toJson() const {
  return Json{{"id", id.toStdString()},
              {"email", email.toStdString()},
              {"username", username.toStdString()},
              {"first_name", optionalText(firstName)},
              {"last_name", optionalText(lastName)},
              {"full_name", optionalText(fullName)},
              {"avatar_url", optionalText(avatarUrl)},
              {"bio", optionalText(bio)},
              {"role", role.toStdString()},
              {"teacher_application_status", optionalText(teacherApplicationStatus)},
              {"teacher_instagram", optionalText(teacherInstagram)},
              {"teacher_telegram", optionalText(teacherTelegram)},
              {"teacher_whatsapp", optionalText(teacherWhatsapp)},
              {"teacher_other_contacts", optionalText(teacherOtherContacts)},
              {"teacher_application_rejection_reason", optionalText(teacherApplicationRejectionReason)},
              {"teacher_application_submitted_at", optionalText(teacherApplicationSubmittedAt)},
              {"teacher_application_reviewed_at", optionalText(teacherApplicationReviewedAt)},
              {"study_language", studyLanguage.toStdString()},
              {"translation_language", translationLanguage.toStdString()},
              {"created_at", createdAt.toStdString()}};
}
