/*
 * Reads one account from the service's JSON. Identity fields fall back to defaults when absent,
 * while counts go through one strict reader that refuses a wrong kind or a value out of range. The
 * quota may be nested or lie flat in the account, and AI usage is optional.
 */
#include "core/admin/admin_user_quota.h"

#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/strict_json.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// A double holds 2^63 exactly but not 2^63 - 1, so the upper limit is compared as exclusive and
// the lower one as inclusive.
constexpr double kInt64Bound = 9223372036854775808.0;  // 2^63

// A count that does not fit is refused rather than clamped: a usage figure
// shown as 9223372036854775807 would be a lie.
qint64 count(const Json& object, const char* key) {
  const Json* value = strict::present(object, key);
  if (!value) return 0;
  if (!value->is_number()) strict::wrongKind(key, "a number", *value);
  const auto tooLarge = [key] {
    throw FormatError(QStringLiteral("\"%1\" does not fit in 64 bits").arg(QLatin1String(key)));
  };
  if (value->is_number_float()) {
    const double whole = std::trunc(value->get<double>());
    // Written as a negated range so that NaN is refused too. 12.9 becomes 12, while 1e30 throws.
    if (!(whole < kInt64Bound && whole >= -kInt64Bound)) tooLarge();
    return static_cast<qint64>(whole);
  }
  // Without this check an unsigned value above the signed maximum would turn negative in the
  // conversion below.
  if (value->is_number_unsigned() &&
      value->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) {
    tooLarge();
  }
  return value->get<qint64>();
}

}  // namespace

AdminAiUsage AdminAiUsage::fromJson(const Json& object) {
  json::expectObject(object, "an AI usage");
  AdminAiUsage usage;
  usage.requestCount = count(object, "request_count");
  usage.inputTokens = count(object, "input_tokens");
  usage.outputTokens = count(object, "output_tokens");
  usage.totalTokens = count(object, "total_tokens");
  return usage;
}

AdminUserQuota AdminUserQuota::fromJson(const Json& object) {
  json::expectObject(object, "an account");
  AdminUserQuota account;
  // "id" wins over "user_id", though both are read, since value_or evaluates its argument first.
  account.userId = strict::textForm(object, "id").value_or(strict::textForm(object, "user_id", QString()));
  account.email = strict::textForm(object, "email", QString());
  account.username = strict::textForm(object, "username", QStringLiteral("Unknown user"));
  account.role = strict::textForm(object, "role", QString());
  const Json* nested = json::find(object, "video_quota");
  // Without a "video_quota" object the quota fields are looked for in the account itself.
  account.videoQuota = StorageQuota::fromJson(nested && nested->is_object() ? *nested : object);
  const Json* usage = json::find(object, "ai_usage");
  // Anything but an object leaves the counts at zero; an object with a bad count fails the whole
  // account.
  if (usage && usage->is_object()) account.aiUsage = AdminAiUsage::fromJson(*usage);
  return account;
}
