/*
 * Turns account operations into HTTP requests and the JSON answers into User values. The three
 * account writes share one path: build a body, send it through the ApiClient singleton, await the
 * answer and parse it with the configured server base URL, so each hands back the account as the
 * service answered it. Token calls go straight to the session store and sign-in steps to the flow
 * object. Reading the current user is the one call that catches a failure here; the writes let
 * theirs reach the caller.
 */
#include "core/auth/auth_service.h"

#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/config/app_config.h"
#include "core/net/api_client.h"

namespace {

Json orNull(const std::optional<QString>& value) { return value ? Json(value->toStdString()) : Json(); }

// All four keys are present even when no contact is given: a missing one goes out as null, an
// empty one as an empty string.
Json contactFields(const TeacherContacts& contacts) {
  return Json{{"teacher_instagram", orNull(contacts.instagram)},
              {"teacher_telegram", orNull(contacts.telegram)},
              {"teacher_whatsapp", orNull(contacts.whatsapp)},
              {"teacher_other_contacts", orNull(contacts.otherContacts)}};
}

}  // namespace

QCoro::Task<std::optional<QString>> AuthService::getToken() const { return m_session.getAccessToken(); }

QCoro::Task<void> AuthService::removeToken() const { return m_session.clearAccessToken(); }

QCoro::Task<bool> AuthService::removeTokenIf(QString token) const {
  return m_session.clearAccessTokenIf(std::move(token));
}

QCoro::Task<std::optional<User>> AuthService::getCurrentUser() const {
  try {
    auto request = ApiClient::instance().get(QStringLiteral("/auth/me"));
    const ApiResponse response = co_await request;
    if (response.statusCode != 200) co_return std::nullopt;
    co_return User::fromJson(response.data, AppConfig::serverBaseUrl());
  } catch (const AuthenticationException& error) {
    // Logged before the status is looked at, so a failure that is rethrown leaves this warning
    // too.
    AppLogger::warning(QStringLiteral("AuthService: Failed to get current user"),
                       Json{{"error", error.message().toStdString()}});
    // A 401 has already ended the session in ApiClient; a 403 must reach the caller.
    if (error.statusCode() != 401) throw;
  }
  // Reached only after a caught 401; the try block otherwise returns or throws.
  co_return std::nullopt;
}

QCoro::Task<AuthFlowState> AuthService::startAuthFlow(bool isRegistration) {
  return m_flow.startFlow(isRegistration);
}

QCoro::Task<AuthFlowState> AuthService::advanceAuthFlow(AuthFlowState state, QString operation, Json data) {
  return m_flow.advance(std::move(state), std::move(operation), std::move(data));
}

QCoro::Task<User> AuthService::completeRegistrationProfile(RegistrationProfile profile) const {
  Json body{{"first_name", profile.firstName.toStdString()},
            {"last_name", profile.lastName.toStdString()},
            {"study_language", profile.studyLanguage.toStdString()},
            {"translation_language", profile.translationLanguage.toStdString()},
            {"apply_as_teacher", profile.applyAsTeacher}};
  // items() only refers to its object, so the fields need a named local that outlives the loop.
  const Json contacts = contactFields(profile.contacts);
  // Merged at the top level, beside the names, and whatever applyAsTeacher says: a profile without
  // an application still carries the contacts it holds.
  for (const auto& [key, value] : contacts.items()) body[key] = value;
  auto request = ApiClient::instance().patch(QStringLiteral("/auth/me/profile"), std::move(body));
  const ApiResponse response = co_await request;
  co_return User::fromJson(response.data, AppConfig::serverBaseUrl());
}

QCoro::Task<User> AuthService::updateLanguagePreferences(QString studyLanguage,
                                                         QString translationLanguage) const {
  auto request =
      ApiClient::instance().patch(QStringLiteral("/auth/me/languages"),
                                  Json{{"study_language", studyLanguage.toStdString()},
                                       {"translation_language", translationLanguage.toStdString()}});
  const ApiResponse response = co_await request;
  co_return User::fromJson(response.data, AppConfig::serverBaseUrl());
}

QCoro::Task<User> AuthService::submitTeacherApplication(TeacherContacts contacts) const {
  auto request =
      ApiClient::instance().put(QStringLiteral("/auth/me/teacher-application"), contactFields(contacts));
  const ApiResponse response = co_await request;
  co_return User::fromJson(response.data, AppConfig::serverBaseUrl());
}

QCoro::Task<void> AuthService::signOut() { return m_flow.signOut(); }

QCoro::Task<void> AuthService::signOut(std::optional<QString> token) {
  return m_flow.signOut(std::move(token));
}
