#pragma once

// A teacher as the signed-in learner sees them, with that learner's
// membership state ("none", "pending", "accepted" or whatever the service
// sends).

#include "core/base/json_fwd.h"

#include <QString>

#include <optional>

struct TeacherProfile {
  QString id;
  QString username;
  std::optional<QString> fullName;
  std::optional<QString> avatarUrl;
  std::optional<QString> bio;
  bool isVerified = false;
  QString subscriptionStatus = QStringLiteral("none");
  std::optional<QString> subscriptionId;
  qint64 publicCollectionCount = 0;
  qint64 memberCollectionCount = 0;
  qint64 subscriberCount = 0;
  std::optional<QString> instagram;
  std::optional<QString> telegram;
  std::optional<QString> whatsapp;
  std::optional<QString> otherContacts;

  // Throws FormatError when a key holds a value of the wrong kind.
  static TeacherProfile fromJson(const Json& object);

  // The trimmed full name when it is not blank, else the username.
  QString displayName() const;
  bool isMember() const { return subscriptionStatus == QLatin1String("accepted"); }
  bool isPending() const { return subscriptionStatus == QLatin1String("pending"); }
};

// The trimmed full name when it is not blank, else the username.
QString displayNameOf(const std::optional<QString>& fullName, const QString& username);
