/*
 * Derives level, text and progress from a quota, testing for full before the percentage is looked
 * at.
 */
#include "core/settings/storage_state.h"

#include "core/library/storage_quota.h"

StorageState storageStateOf(const StorageQuota& quota) {
  StorageState state;
  state.progress = quota.progress();
  // A quota of zero or less counts as full, whatever is used.
  const bool full = quota.quotaBytes <= 0 || quota.remainingBytes <= 0 || quota.usedBytes >= quota.quotaBytes;
  if (full) {
    state.level = StorageLevel::full;
    state.statusText = QStringLiteral("Storage quota reached");
    return state;
  }
  state.level = quota.percentUsed >= 80.0 ? StorageLevel::high : StorageLevel::normal;
  state.statusText = QString::number(quota.percentUsed, 'f', 1) + QStringLiteral("% used");
  return state;
}
