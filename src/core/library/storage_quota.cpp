/*
 * Reads the service's quota figures, with zero as the fallback, and turns them into a readable
 * size and a fraction of use.
 */
#include "core/library/storage_quota.h"

#include "core/base/json.h"
#include "core/base/strict_json.h"

#include <algorithm>
#include <array>

StorageQuota StorageQuota::fromJson(const Json& object) {
  json::expectObject(object, "a storage quota");
  StorageQuota q;
  q.usedBytes = strict::wholePart(object, "used_bytes", 0);
  q.quotaBytes = strict::wholePart(object, "quota_bytes", 0);
  q.remainingBytes = strict::wholePart(object, "remaining_bytes", 0);
  q.percentUsed = strict::number(object, "percent_used", 0.0);
  return q;
}

QString StorageQuota::formatBytes(qint64 bytes) {
  if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" B");
  static constexpr std::array<const char*, 4> kUnits = {"KiB", "MiB", "GiB", "TiB"};
  double value = static_cast<double>(bytes);
  int divisions = 0;
  // The limit of four matches the unit list, and a value of at least 1024 is divided at least
  // once, so the index below stays within 0 to 3: 1536 becomes "1.50 KiB".
  while (value >= 1024 && divisions < 4) {
    value /= 1024;
    ++divisions;
  }
  return QString::number(value, 'f', value >= 10 ? 1 : 2) + QLatin1Char(' ') +
         QLatin1String(kUnits[static_cast<size_t>(divisions - 1)]);
}

// A use of 120 percent gives 1.0.
double StorageQuota::progress() const { return std::clamp(percentUsed / 100.0, 0.0, 1.0); }
