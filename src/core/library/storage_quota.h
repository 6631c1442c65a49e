#pragma once

// The user's video storage use as the service computes it.

#include "core/base/json_fwd.h"

#include <QString>

struct StorageQuota {
  qint64 usedBytes = 0;
  qint64 quotaBytes = 0;
  qint64 remainingBytes = 0;
  double percentUsed = 0.0;  // 0 to 100

  // Throws FormatError when a key holds something other than a number.
  static StorageQuota fromJson(const Json& object);
  // "1023 B", "1.50 KiB", "10.0 KiB" ... up to "TiB".
  static QString formatBytes(qint64 bytes);
  // The share used, from 0.0 to 1.0.
  double progress() const;
};
