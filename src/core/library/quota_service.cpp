/*
 * Awaits one GET through the shared API client and parses the answer's data into a StorageQuota.
 */
#include "core/library/quota_service.h"

#include "core/net/api_client.h"

QCoro::Task<StorageQuota> QuotaService::getMyVideoQuota() const {
  auto request = ApiClient::instance().get(QStringLiteral("/videos/quota/me"));
  const ApiResponse response = co_await request;
  co_return StorageQuota::fromJson(response.data);
}
