#pragma once

// The signed-in user's video storage quota. Every failure passes unchanged.

#include "core/library/storage_quota.h"

#include <QCoroTask>

class QuotaService final {
 public:
  QCoro::Task<StorageQuota> getMyVideoQuota() const;
};
