/*
 * Reads a teacher's profile from JSON and settles which of two names stands for a person. The name
 * rule is a free function because TeacherApplication holds the same pair of names and has to
 * follow it too.
 */
#include "core/community/teacher_profile.h"

#include "core/base/json.h"
#include "core/base/strict_json.h"

QString displayNameOf(const std::optional<QString>& fullName, const QString& username) {
  // A missing full name and one of spaces only both become an empty string here, so one test
  // covers both. " Ann Lee " gives "Ann Lee", while "  " gives the username.
  const QString trimmed = fullName ? fullName->trimmed() : QString();
  return trimmed.isEmpty() ? username : trimmed;
}

TeacherProfile TeacherProfile::fromJson(const Json& object) {
  TeacherProfile profile;
  profile.id = strict::textForm(object, "id", QString());
  profile.username = strict::textForm(object, "username", QString());
  profile.fullName = strict::textForm(object, "full_name");
  profile.avatarUrl = strict::textForm(object, "avatar_url");
  profile.bio = strict::textForm(object, "bio");
  // Only the JSON true counts; "true" or 1 is not verified, and not a fault.
  const Json* verified = json::find(object, "is_verified");
  // The order of the tests matters: the pointer is null when the key is absent, and get<bool>()
  // throws on a value that is not a boolean.
  profile.isVerified = verified && verified->is_boolean() && verified->get<bool>();
  // The fallback is the value the field already holds, "none", for which isMember() and
  // isPending() are both false.
  profile.subscriptionStatus = strict::textForm(object, "subscription_status", profile.subscriptionStatus);
  profile.subscriptionId = strict::textForm(object, "subscription_id");
  profile.publicCollectionCount = strict::wholePart(object, "public_collection_count", 0);
  profile.memberCollectionCount = strict::wholePart(object, "member_collection_count", 0);
  profile.subscriberCount = strict::wholePart(object, "subscriber_count", 0);
  profile.instagram = strict::textForm(object, "instagram");
  profile.telegram = strict::textForm(object, "telegram");
  profile.whatsapp = strict::textForm(object, "whatsapp");
  profile.otherContacts = strict::textForm(object, "other_contacts");
  return profile;
}

QString TeacherProfile::displayName() const { return displayNameOf(fullName, username); }
