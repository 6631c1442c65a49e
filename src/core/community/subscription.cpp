/*
 * Maps membership records between JSON and the two structs. Ids are read in their text form and
 * written as strings, so a numeric id comes back from toJson as text.
 */
#include "core/community/subscription.h"

#include "core/base/json.h"
#include "core/base/strict_json.h"

Subscription Subscription::fromJson(const Json& object) {
  Subscription subscription;
  subscription.id = strict::textForm(object, "id", QString());
  subscription.followerId = strict::textForm(object, "follower_id", QString());
  subscription.followeeId = strict::textForm(object, "followee_id", QString());
  // The fallback is the field's own initial value, so the default status is set in one place, the
  // struct.
  subscription.status = strict::text(object, "status", subscription.status);
  subscription.createdAt = strict::requiredText(object, "created_at");
  subscription.updatedAt = strict::text(object, "updated_at");
  return subscription;
}

Json Subscription::toJson() const {
  Json out = Json::object();
  out["id"] = json::toStd(id);
  out["follower_id"] = json::toStd(followerId);
  out["followee_id"] = json::toStd(followeeId);
  out["status"] = json::toStd(status);
  out["created_at"] = json::toStd(createdAt);
  // The key is written even without a value; fromJson reads the null back as none.
  out["updated_at"] = updatedAt ? Json(json::toStd(*updatedAt)) : Json(nullptr);
  return out;
}

SubscriberInfo SubscriberInfo::fromJson(const Json& object) {
  SubscriberInfo info;
  info.username = strict::requiredText(object, "username");
  info.fullName = strict::text(object, "full_name");
  info.subscriptionId = strict::textForm(object, "subscription_id", QString());
  // Read only to be checked.
  strict::textForm(object, "id");
  strict::text(object, "avatar_url");
  strict::text(object, "bio");
  // Must be present although it is not kept: a request without a status or creation time is
  // refused.
  strict::requiredText(object, "subscription_status");
  strict::requiredText(object, "subscription_created_at");
  return info;
}
