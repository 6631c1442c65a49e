#pragma once

// Memberships with teachers over the one ApiClient. Holds nothing.
// getTeacher lets every failure pass unchanged; the other calls let an
// ApiException pass and turn anything else (a malformed answer included)
// into a logged NetworkException "Failed to ...: <error>" that carries it.

#include "core/community/subscription.h"
#include "core/community/teacher_profile.h"

#include <QCoroTask>
#include <QList>
#include <QString>

class SubscriptionService {
 public:
  QCoro::Task<TeacherProfile> getTeacher(QString teacherId);
  QCoro::Task<Subscription> requestSubscription(QString teacherId);
  // Ends a membership or withdraws a pending request.
  QCoro::Task<void> cancelSubscription(QString subscriptionId);
  // The teacher's pending membership requests, in the service's order.
  QCoro::Task<QList<SubscriberInfo>> getMySubscribers();
  QCoro::Task<void> approveSubscription(QString subscriptionId);
  QCoro::Task<void> rejectSubscription(QString subscriptionId);
};
