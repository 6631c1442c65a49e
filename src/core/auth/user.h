#pragma once

// The signed-in account as the service describes it.

#include "core/base/json_fwd.h"

#include <QString>

#include <optional>

struct User {
  QString id;
  QString email;
  QString username;
  std::optional<QString> firstName;
  std::optional<QString> lastName;
  std::optional<QString> fullName;
  // Absolute: a relative path from the service is resolved against the server.
  std::optional<QString> avatarUrl;
  std::optional<QString> bio;
  QString role;  // "learner", "teacher" or "admin"
  std::optional<QString> teacherApplicationStatus;
  std::optional<QString> teacherInstagram;
  std::optional<QString> teacherTelegram;
  std::optional<QString> teacherWhatsapp;
  std::optional<QString> teacherOtherContacts;
  std::optional<QString> teacherApplicationRejectionReason;
  std::optional<QString> teacherApplicationSubmittedAt;
  std::optional<QString> teacherApplicationReviewedAt;
  QString studyLanguage = QStringLiteral("en");
  QString translationLanguage = QStringLiteral("fa");
  QString createdAt;

  bool isTeacher() const { return role == QLatin1String("teacher"); }
  bool isAdmin() const { return role == QLatin1String("admin"); }

  // A required key that is missing, null or not a text raises FormatError.
  // An avatar given as a path on the service is made absolute against
  // `serverBaseUrl`.
  static User fromJson(const Json& json, const QString& serverBaseUrl);
  Json toJson() const;

  bool operator==(const User&) const = default;
};
