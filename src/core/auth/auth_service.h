#pragma once

// The account calls: the signed-in user, the registration profile, language
// preferences and the teacher application, and the authentication flow
// passed through to AuthApiService.

#include "core/auth/auth_api_service.h"
#include "core/auth/auth_flow.h"
#include "core/auth/user.h"
#include "core/base/json_fwd.h"
#include "core/net/session_store.h"

#include <QCoroTask>
#include <QString>

#include <optional>

struct TeacherContacts {
  std::optional<QString> instagram;
  std::optional<QString> telegram;
  std::optional<QString> whatsapp;
  std::optional<QString> otherContacts;

  bool operator==(const TeacherContacts&) const = default;
};

struct RegistrationProfile {
  QString firstName;
  QString lastName;
  QString studyLanguage;
  QString translationLanguage;
  bool applyAsTeacher = false;
  TeacherContacts contacts;
};

class AuthService {
 public:
  QCoro::Task<std::optional<QString>> getToken() const;
  QCoro::Task<void> removeToken() const;
  // Removes the stored token only while it is still `token`.
  QCoro::Task<bool> removeTokenIf(QString token) const;
  // None for a 401 (the session has already been ended) or another success
  // code than 200; a 403 and every other failure are raised.
  QCoro::Task<std::optional<User>> getCurrentUser() const;
  QCoro::Task<AuthFlowState> startAuthFlow(bool isRegistration);
  QCoro::Task<AuthFlowState> advanceAuthFlow(AuthFlowState state, QString operation, Json data);
  QCoro::Task<User> completeRegistrationProfile(RegistrationProfile profile) const;
  QCoro::Task<User> updateLanguagePreferences(QString studyLanguage, QString translationLanguage) const;
  QCoro::Task<User> submitTeacherApplication(TeacherContacts contacts) const;
  QCoro::Task<void> signOut();
  // Removes the stored token while it is the given one, then signs that
  // token out with the service.
  QCoro::Task<void> signOut(std::optional<QString> token);

 private:
  AuthApiService m_flow;
  SessionStore m_session;
};
