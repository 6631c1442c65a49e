#pragma once

// How the storage page reads a quota: whether it is full and which of the
// three levels colours it. Full is decided on the bytes, never on the
// percentage, which the service may round or report out of range.

#include <QString>

struct StorageQuota;

enum class StorageLevel { normal, high, full };

struct StorageState {
  StorageLevel level = StorageLevel::normal;
  QString statusText;  // "83.0% used" or "Storage quota reached"
  double progress = 0.0;  // 0 to 1

  bool isFull() const { return level == StorageLevel::full; }
};

StorageState storageStateOf(const StorageQuota& quota);
