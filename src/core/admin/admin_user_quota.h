#pragma once

// One account as the admin console lists it: who it is, its role, its video
// storage quota and its AI usage.

#include "core/base/json_fwd.h"
#include "core/library/storage_quota.h"

#include <QString>

struct AdminAiUsage {
  qint64 requestCount = 0;
  qint64 inputTokens = 0;
  qint64 outputTokens = 0;
  qint64 totalTokens = 0;

  // Each count a number cut toward zero, missing or null 0; a value of any
  // other kind, or one that does not fit in 64 bits, throws FormatError.
  static AdminAiUsage fromJson(const Json& object);
};

struct AdminUserQuota {
  QString userId;
  QString email;
  QString username = QStringLiteral("Unknown user");
  QString role;  // "admin", "teacher", "learner", or whatever the service sends
  StorageQuota videoQuota;
  AdminAiUsage aiUsage;

  // Throws FormatError when `object` is not a JSON object or a quota or AI
  // count is of the wrong kind.
  static AdminUserQuota fromJson(const Json& object);
};
