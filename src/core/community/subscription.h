#pragma once

// A learner's membership with a teacher (the service calls memberships
// "subscriptions"; nothing is paid), and one pending membership request as
// the teacher sees it.

#include "core/base/json_fwd.h"

#include <QString>

#include <optional>

struct Subscription {
  QString id;
  QString followerId;  // the learner
  QString followeeId;  // the teacher
  QString status = QStringLiteral("pending");
  QString createdAt;
  std::optional<QString> updatedAt;

  // Throws FormatError when a key holds a value of the wrong kind or
  // "created_at" is absent or null.
  static Subscription fromJson(const Json& object);
  // The six fields under their keys, in the same order; none as null.
  Json toJson() const;
};

struct SubscriberInfo {
  QString username;
  std::optional<QString> fullName;
  QString subscriptionId;

  // Throws FormatError when a key, kept or only checked, holds a value of
  // the wrong kind or a required text is absent or null.
  static SubscriberInfo fromJson(const Json& object);
};
