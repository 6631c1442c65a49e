#pragma once

// The signed-in account for the whole view tree: restores the session at
// start, completes a sign-in or registration, signs out, and drops the user
// when the service ends the session. Every change is announced by changed().

#include "core/auth/auth_flow.h"
#include "core/auth/auth_service.h"
#include "core/auth/user.h"
#include "core/base/json_fwd.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// What completeAuthentication stores for a new account. The profile is sent
// only when first name, last name and both languages are all given.
struct CompletionProfile {
  bool applyAsTeacher = false;
  std::optional<QString> firstName;
  std::optional<QString> lastName;
  std::optional<QString> studyLanguage;
  std::optional<QString> translationLanguage;
  TeacherContacts contacts;
};

class AuthProvider : public QObject {
  Q_OBJECT
 public:
  static constexpr const char* kSessionExpiredMessage = "Your session has expired. Please sign in again.";
  static constexpr const char* kAccountLoadFailed = "We could not load your account. Please try again.";

  AuthProvider();
  ~AuthProvider() override;

  // The process-wide provider; built on first use.
  static AuthProvider& instance();
  // Drops the instance so the next use builds a fresh one (tests).
  static void resetForTesting();

  const std::optional<User>& user() const { return m_user; }
  bool isLoading() const { return m_isLoading; }
  bool isAuthenticated() const { return m_isAuthenticated; }
  const std::optional<QString>& authError() const { return m_authError; }
  const std::optional<QString>& sessionMessage() const { return m_sessionMessage; }

  // A failure keeps a user who was signed in signed in (token kept); only a
  // 401 or an account the service no longer gives ends the session.
  QCoro::Task<void> loadUser();
  // Replaces the signed-in user with the service's current account and
  // notifies, without the loading screen. On any failure the user stays as
  // it was (a 401 still ends the session through the expiry listener).
  // Tells whether the user was replaced.
  QCoro::Task<bool> refreshUser();
  QCoro::Task<AuthFlowState> startAuthFlow(bool isRegistration);
  // Without data it sends an empty object.
  QCoro::Task<AuthFlowState> advanceAuthFlow(AuthFlowState state, QString operation);
  QCoro::Task<AuthFlowState> advanceAuthFlow(AuthFlowState state, QString operation, Json data);
  QCoro::Task<bool> completeAuthentication(CompletionProfile profile = {});
  QCoro::Task<void> logout();
  // Either answer replaces the user only while the same sign-in is in force.
  QCoro::Task<void> updateLanguagePreferences(QString studyLanguage, QString translationLanguage);
  QCoro::Task<void> submitTeacherApplication(TeacherContacts contacts);

 Q_SIGNALS:
  void changed();

 private:
  void onSessionStatusChanged();
  QCoro::Task<void> _loadLabels();
  // Sends the registration profile kept for the signed-in account while the
  // service holds none, and takes its answer. Never fails: a profile that
  // could not be sent stays kept for the next sign-in.
  QCoro::Task<void> _sendPendingProfile();
  // Whether an account answer requested in `session` for `userId` may still
  // replace the user: the same sign-in is in force and the answer is its account.
  bool answerStillApplies(quint64 session, const std::optional<QString>& userId, const User& answer) const;

  AuthService m_service;
  std::optional<User> m_user;
  bool m_isLoading = true;
  bool m_isAuthenticated = false;
  std::optional<QString> m_authError;
  std::optional<QString> m_sessionMessage;
  QMetaObject::Connection m_statusConnection;
  // Counts sign-ins and sign-outs: an answer that left before the latest one
  // belongs to a session that is over.
  quint64 m_session = 0;
};
