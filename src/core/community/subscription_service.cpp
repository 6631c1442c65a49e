/*
 * Wraps the membership endpoints. Apart from getTeacher, whose errors pass straight through, the
 * methods share one shape: await and parse inside a try, leave with co_return on success,
 * otherwise store the exception and hand it to raiseServiceFailure with a log message, a prefix
 * and, where there is an id, that id as data.
 */
#include "core/community/subscription_service.h"

#include "core/base/json.h"
#include "core/config/api_endpoints.h"
#include "core/net/api_client.h"
#include "core/net/service_failure.h"

#include <exception>

namespace {

// The inner braces hold a text key and a value, which the JSON library reads as an object with one
// member, not as a list.
Json subscriptionData(const QString& id) { return Json{{"subscription_id", json::toStd(id)}}; }

}  // namespace

QCoro::Task<TeacherProfile> SubscriptionService::getTeacher(QString teacherId) {
  auto request = ApiClient::instance().get(ApiEndpoints::teacher(teacherId));
  const ApiResponse response = co_await request;
  co_return TeacherProfile::fromJson(json::expectObject(response.data, "a teacher profile"));
}

QCoro::Task<Subscription> SubscriptionService::requestSubscription(QString teacherId) {
  std::exception_ptr failure;
  try {
    auto request = ApiClient::instance().post(QStringLiteral("/subscriptions/request"),
                                              Json{{"teacher_id", json::toStd(teacherId)}});
    const ApiResponse response = co_await request;
    // Parsed inside the try, so an answer of the wrong shape takes the same failure path as a
    // failed request.
    co_return Subscription::fromJson(json::expectObject(response.data, "a membership"));
  } catch (...) {
    // The stored pointer keeps the exception alive after the handler ends.
    failure = std::current_exception();
  }
  // Reached only after a failure. No co_return follows, so this call must leave by throwing:
  // running off the end of a coroutine that owes a result is undefined.
  raiseServiceFailure(failure, QStringLiteral("SubscriptionService: Failed to request subscription"),
                      QStringLiteral("Failed to request subscription: "),
                      Json{{"teacher_id", json::toStd(teacherId)}});
}

QCoro::Task<void> SubscriptionService::cancelSubscription(QString subscriptionId) {
  std::exception_ptr failure;
  try {
    auto request = ApiClient::instance().del(ApiEndpoints::subscription(subscriptionId));
    co_await request;
    // Needed to end the successful case here; without it control would run on into the failure
    // call with an empty exception pointer.
    co_return;
  } catch (...) {
    failure = std::current_exception();
  }
  raiseServiceFailure(failure, QStringLiteral("SubscriptionService: Failed to cancel subscription"),
                      QStringLiteral("Failed to cancel subscription: "), subscriptionData(subscriptionId));
}

QCoro::Task<QList<SubscriberInfo>> SubscriptionService::getMySubscribers() {
  std::exception_ptr failure;
  try {
    auto request =
        ApiClient::instance().get(QStringLiteral("/subscriptions/my-subscribers"),
                                  QueryParams{{QStringLiteral("status"), QStringLiteral("pending")}});
    const ApiResponse response = co_await request;
    QList<SubscriberInfo> subscribers;
    // Only pending requests are asked for. One malformed entry fails the whole list, so a caller
    // does not get a partial one.
    for (const Json& item : json::expectList(response.data, "the membership requests")) {
      subscribers << SubscriberInfo::fromJson(json::expectObject(item, "a membership request"));
    }
    co_return subscribers;
  } catch (...) {
    failure = std::current_exception();
  }
  raiseServiceFailure(failure, QStringLiteral("SubscriptionService: Failed to get subscribers"),
                      QStringLiteral("Failed to get subscribers: "));
}

QCoro::Task<void> SubscriptionService::approveSubscription(QString subscriptionId) {
  std::exception_ptr failure;
  try {
    // Sent without a body: the subscription id in the path is the whole request.
    // rejectSubscription differs only in its path and messages.
    auto request = ApiClient::instance().put(ApiEndpoints::approveSubscription(subscriptionId));
    co_await request;
    co_return;
  } catch (...) {
    failure = std::current_exception();
  }
  raiseServiceFailure(failure, QStringLiteral("SubscriptionService: Failed to approve subscription"),
                      QStringLiteral("Failed to approve subscription: "), subscriptionData(subscriptionId));
}

QCoro::Task<void> SubscriptionService::rejectSubscription(QString subscriptionId) {
  std::exception_ptr failure;
  try {
    auto request = ApiClient::instance().put(ApiEndpoints::rejectSubscription(subscriptionId));
    co_await request;
    co_return;
  } catch (...) {
    failure = std::current_exception();
  }
  raiseServiceFailure(failure, QStringLiteral("SubscriptionService: Failed to reject subscription"),
                      QStringLiteral("Failed to reject subscription: "), subscriptionData(subscriptionId));
}
