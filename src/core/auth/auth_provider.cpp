#include "core/auth/auth_provider.h"

#include "core/auth/pending_profile.h"
#include "core/base/async.h"
#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/base/process_wide.h"
#include "core/config/app_config.h"
#include "core/labels/label_service.h"
#include "core/library/move_clipboard.h"
#include "core/net/session_store.h"
#include "core/routing/navigation_helper.h"
#include "core/workspace/workspace_location.h"

namespace {
ProcessWide<AuthProvider> authProviderInstance{
    [] { return std::make_unique<AuthProvider>(); },
    // A coroutine of the old provider may still be suspended; let it end
    // against a live object rather than a deleted one.
    [](std::unique_ptr<AuthProvider> provider) { provider.release()->deleteLater(); }};
// Never fails (the label service logs its own failures).
QCoro::Task<void> fetchLabelsFor(QString userId) {
  const LabelService labels;
  auto fetch = labels.fetchAndStoreLabels(userId);
  co_await fetch;
}

// The back history and the cut item name the account's own folders and
// videos; the next account must see neither.
void forgetAccountNavigation() {
  NavigationHelper::clearHistory();
  MoveClipboardController::instance().clear();
}

}  // namespace

AuthProvider& AuthProvider::instance() { return authProviderInstance.get(); }

void AuthProvider::resetForTesting() { authProviderInstance.reset(); }

AuthProvider::AuthProvider() {
  m_statusConnection = connect(&SessionStatus::instance(), &SessionStatus::changed, this,
                               &AuthProvider::onSessionStatusChanged);
}

AuthProvider::~AuthProvider() { disconnect(m_statusConnection); }

void AuthProvider::onSessionStatusChanged() {
  if (!SessionStatus::instance().isExpired()) return;
  ++m_session;
  m_user.reset();
  m_isAuthenticated = false;
  m_isLoading = false;
  m_sessionMessage = QString::fromLatin1(kSessionExpiredMessage);
  forgetAccountNavigation();
  Q_EMIT changed();
}

QCoro::Task<void> AuthProvider::loadUser() {
  // Only a 401 (the session-expiry listener) or an account the service no
  // longer gives ends a session that a failed later load found signed in.
  const bool wasSignedIn = m_isAuthenticated && m_user;
  const quint64 session = m_session;
  m_isLoading = true;
  Q_EMIT changed();
  try {
    auto readToken = m_service.getToken();
    const std::optional<QString> token = co_await readToken;
    if (!token) {
      m_user.reset();
      m_isAuthenticated = false;
    } else {
      auto fetchUser = m_service.getCurrentUser();
      std::optional<User> user = co_await fetchUser;
      if (session != m_session) {
        // A sign-in or sign-out while the account was on its way decided.
      } else if (!user) {
        m_user.reset();
        m_isAuthenticated = false;
        auto remove = m_service.removeToken();
        co_await remove;
      } else {
        ++m_session;
        m_user = std::move(user);
        m_isAuthenticated = true;
        m_sessionMessage.reset();
        // A workspace folder chosen before its owner was recorded belongs to
        // the first account signed in after the update.
        workspace_location::adoptUnowned(m_user->id);
        auto labels = _loadLabels();
        co_await labels;
        auto pending = _sendPendingProfile();
        co_await pending;
      }
    }
  } catch (const std::exception& error) {
    // The token stays: a 403 or an unreachable service is tried again at the next start.
    AppLogger::warning(QStringLiteral("AuthProvider: Could not restore the session"),
                       Json{{"error", exceptionText(error).toStdString()}});
    m_isAuthenticated = wasSignedIn && m_user;
  }
  m_isLoading = false;
  Q_EMIT changed();
}

QCoro::Task<bool> AuthProvider::refreshUser() {
  if (!m_isAuthenticated || !m_user) co_return false;
  const QString userId = m_user->id;
  const quint64 session = m_session;
  std::optional<User> fresh;
  try {
    auto fetchUser = m_service.getCurrentUser();
    fresh = co_await fetchUser;
  } catch (const std::exception& error) {
    AppLogger::warning(QStringLiteral("AuthProvider: Could not refresh the account"),
                       Json{{"error", exceptionText(error).toStdString()}});
  }
  // A sign-out or a switch of account while the answer was on its way wins.
  if (!fresh || !answerStillApplies(session, userId, *fresh)) co_return false;
  m_user = std::move(fresh);
  Q_EMIT changed();
  co_return true;
}

QCoro::Task<void> AuthProvider::_sendPendingProfile() {
  if (!m_user) co_return;
  const User account = *m_user;
  const quint64 session = m_session;
  std::optional<RegistrationProfile> kept = pending_profile::findFor(account);
  if (!kept) co_return;
  if (pending_profile::isStored(account)) {
    // The request landed and only its answer was lost.
    AppLogger::info(QStringLiteral("AuthProvider: The registration profile had reached the service"));
    pending_profile::dropFor(account);
    co_return;
  }
  try {
    auto send = m_service.completeRegistrationProfile(
        pending_profile::withoutRepeatedApplication(std::move(*kept), account));
    User stored = co_await send;
    pending_profile::dropFor(account);
    AppLogger::info(QStringLiteral("AuthProvider: Stored the registration profile kept since registration"));
    if (answerStillApplies(session, account.id, stored)) m_user = std::move(stored);
  } catch (const ValidationException& error) {
    // Refused for what it holds: sending it again would be refused again.
    AppLogger::warning(QStringLiteral("AuthProvider: The service refused the kept registration profile"),
                       Json{{"error", exceptionText(error).toStdString()}});
    pending_profile::dropFor(account);
  } catch (const std::exception& error) {
    AppLogger::warning(QStringLiteral("AuthProvider: Could not store the kept registration profile"),
                       Json{{"error", exceptionText(error).toStdString()}});
  }
}

QCoro::Task<void> AuthProvider::_loadLabels() {
  if (!m_user || m_user->id.isEmpty()) co_return;
  const QString userId = m_user->id;
  try {
    LabelService labels;
    auto prepare = labels.prepareForUser(userId);
    co_await prepare;
  } catch (const std::exception& error) {
    AppLogger::warning(QStringLiteral("AuthProvider: Could not prepare the label cache"),
                       Json{{"error", exceptionText(error).toStdString()}});
    co_return;
  }
  // The account is loaded: a stalled label answer must not hold the loading
  // screen for the client's whole inactivity limit. The fetch goes on and
  // fills the cache when it ends; readers fetch on demand meanwhile.
  const SharedTask<void> fetch(fetchLabelsFor(userId));
  auto waiting = awaitWithin(fetch, AppConfig::labelStartupWait());
  if (!co_await waiting) {
    AppLogger::warning(QStringLiteral("AuthProvider: Labels still loading; continuing without them"));
  }
}

QCoro::Task<AuthFlowState> AuthProvider::startAuthFlow(bool isRegistration) {
  return m_service.startAuthFlow(isRegistration);
}

QCoro::Task<AuthFlowState> AuthProvider::advanceAuthFlow(AuthFlowState state, QString operation) {
  return advanceAuthFlow(std::move(state), std::move(operation), Json::object());
}

QCoro::Task<AuthFlowState> AuthProvider::advanceAuthFlow(AuthFlowState state, QString operation, Json data) {
  return m_service.advanceAuthFlow(std::move(state), std::move(operation), std::move(data));
}

QCoro::Task<bool> AuthProvider::completeAuthentication(CompletionProfile profile) {
  m_authError.reset();
  // A sign-out, or another completion, that starts while this one waits wins.
  const quint64 session = ++m_session;
  std::optional<QString> failure;
  try {
    auto fetchUser = m_service.getCurrentUser();
    std::optional<User> user = co_await fetchUser;
    if (!user) throw AppException(QString::fromLatin1(kAccountLoadFailed));
    if (profile.firstName && profile.lastName && profile.studyLanguage && profile.translationLanguage) {
      RegistrationProfile values{profile.firstName->trimmed(), profile.lastName->trimmed(),
                                 *profile.studyLanguage,       *profile.translationLanguage,
                                 profile.applyAsTeacher,       profile.contacts};
      // Kept until the service has stored it: a failed request, or an
      // application closed before "Finish registration", loses nothing.
      pending_profile::keepFor(*user, values);
      auto complete = m_service.completeRegistrationProfile(
          pending_profile::withoutRepeatedApplication(std::move(values), *user));
      user = co_await complete;
      pending_profile::dropFor(*user);
    }
    if (session != m_session) co_return false;
    m_user = std::move(user);
    m_isAuthenticated = true;
    m_sessionMessage.reset();
    workspace_location::adoptUnowned(m_user->id);
    auto labels = _loadLabels();
    co_await labels;
    auto pending = _sendPendingProfile();
    co_await pending;
  } catch (const std::exception& error) {
    failure = exceptionText(error);
  }
  if (failure) {
    m_authError = failure;
    Q_EMIT changed();
    co_return false;
  }
  Q_EMIT changed();
  co_return true;
}

QCoro::Task<void> AuthProvider::logout() {
  // Leaving is done here before the service is told: the request may wait
  // for its whole time-out, and a window closed meanwhile must leave no
  // token for the next start to sign in with. An answer begun before this
  // sign-out (an account load) no longer applies; a sign-in that ends
  // during the waits below counts again and keeps its user, token and labels.
  const quint64 ended = ++m_session;
  auto read = m_service.getToken();
  const std::optional<QString> token = co_await read;
  // Signing out never fails for the user: a store that refuses to forget the
  // token or the labels is logged, and the user is dropped regardless.
  try {
    if (token) {
      auto remove = m_service.removeTokenIf(*token);
      co_await remove;
    }
  } catch (const std::exception& error) {
    AppLogger::warning(QStringLiteral("AuthProvider: Could not remove the session token"),
                       Json{{"error", exceptionText(error).toStdString()}});
  }
  if (ended == m_session) {
    try {
      LabelService labels;
      auto clear = labels.clearCachedLabels();
      co_await clear;
    } catch (const std::exception& error) {
      AppLogger::warning(QStringLiteral("AuthProvider: Could not clear the label cache"),
                         Json{{"error", exceptionText(error).toStdString()}});
    }
  }
  if (ended == m_session) {
    m_user.reset();
    m_isAuthenticated = false;
    m_sessionMessage.reset();
    forgetAccountNavigation();
    Q_EMIT changed();
  }
  // Only the token this sign-out carried is named; nothing is removed after.
  try {
    auto signOut = m_service.signOut(token);
    co_await signOut;
  } catch (const std::exception& error) {
    AppLogger::warning(QStringLiteral("AuthProvider: Sign-out request failed"),
                       Json{{"error", exceptionText(error).toStdString()}});
  }
}

QCoro::Task<void> AuthProvider::updateLanguagePreferences(QString studyLanguage,
                                                          QString translationLanguage) {
  const std::optional<QString> userId = m_user ? std::optional(m_user->id) : std::nullopt;
  const quint64 session = m_session;
  auto request =
      m_service.updateLanguagePreferences(std::move(studyLanguage), std::move(translationLanguage));
  User user = co_await request;
  if (!answerStillApplies(session, userId, user)) co_return;
  m_user = std::move(user);
  Q_EMIT changed();
}

QCoro::Task<void> AuthProvider::submitTeacherApplication(TeacherContacts contacts) {
  const std::optional<QString> userId = m_user ? std::optional(m_user->id) : std::nullopt;
  const quint64 session = m_session;
  auto request = m_service.submitTeacherApplication(std::move(contacts));
  User user = co_await request;
  if (!answerStillApplies(session, userId, user)) co_return;
  m_user = std::move(user);
  Q_EMIT changed();
}

// A sign-out or a switch of account while the answer was on its way wins:
// the answer must not bring the old user back, nor hand one account's
// profile to another account's token.
bool AuthProvider::answerStillApplies(quint64 session, const std::optional<QString>& userId,
                                      const User& answer) const {
  return session == m_session && userId && m_isAuthenticated && m_user && m_user->id == *userId &&
         answer.id == *userId;
}
