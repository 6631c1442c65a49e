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
#include "core/net/create_doubts.h"
#include "core/net/session_store.h"
#include "core/routing/navigation_helper.h"
#include "core/workspace/workspace_location.h"

#include <QDeadlineTimer>
#include <QPointer>

#include <exception>
#include <utility>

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

// Whether the account holds these contacts (an empty text and none alike).
bool holdsContacts(const User& account, const TeacherContacts& contacts) {
  const auto same = [](const std::optional<QString>& held, const std::optional<QString>& sent) {
    return held.value_or(QString()).trimmed() == sent.value_or(QString()).trimmed();
  };
  return same(account.teacherInstagram, contacts.instagram) && same(account.teacherTelegram, contacts.telegram) &&
         same(account.teacherWhatsapp, contacts.whatsapp) &&
         same(account.teacherOtherContacts, contacts.otherContacts);
}

}  // namespace

AuthProvider& AuthProvider::instance() { return authProviderInstance.get(); }

void AuthProvider::resetForTesting() { authProviderInstance.reset(); }

AuthProvider::AuthProvider() {
  m_statusConnection = connect(&SessionStatus::instance(), &SessionStatus::changed, this,
                               &AuthProvider::onSessionStatusChanged);
  // Creates left in doubt are the account's own: another account signed in
  // afterwards neither looks them up nor adopts what they would find.
  connect(this, &AuthProvider::changed, this,
          [this] { CreateDoubts::useAccount(m_user ? m_user->id : QString()); });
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
  const quint64 call = beginAccountCall();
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
        takeAccountAnswer(call, AccountCall::read, std::move(*user));
        m_isAuthenticated = true;
        m_sessionMessage.reset();
        // A workspace folder chosen before its owner was recorded belongs to
        // the first account signed in after the update.
        workspace_location::adoptUnowned(m_user->id);
        auto settle = _settleAccount();
        co_await settle;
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
  auto read = _readAccount(true);
  co_return co_await read;
}

QCoro::Task<bool> AuthProvider::_readAccount(bool notifyUnchanged) {
  if (!m_isAuthenticated || !m_user) co_return false;
  const QPointer<AuthProvider> self(this);
  const QString userId = m_user->id;
  const quint64 session = m_session;
  const quint64 call = beginAccountCall();
  std::optional<User> fresh;
  try {
    auto fetchUser = m_service.getCurrentUser();
    fresh = co_await fetchUser;
  } catch (const std::exception& error) {
    AppLogger::warning(QStringLiteral("AuthProvider: Could not refresh the account"),
                       Json{{"error", exceptionText(error).toStdString()}});
  }
  // A sign-out, a switch of account, or a change of the account saved while
  // the answer was on its way wins.
  if (!self || !fresh || !answerStillApplies(session, call, AccountCall::read, userId, *fresh))
    co_return false;
  const bool unchanged = m_user == fresh;
  takeAccountAnswer(call, AccountCall::read, std::move(*fresh));
  if (notifyUnchanged || !unchanged) Q_EMIT changed();
  co_return true;
}

QCoro::Task<void> AuthProvider::_sendPendingProfile() {
  if (!m_user) co_return;
  // The request may outlive the wait at start, and the provider with it.
  const QPointer<AuthProvider> self(this);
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
  const quint64 call = beginAccountWrite();
  try {
    const AuthService service;
    auto send =
        service.completeRegistrationProfile(pending_profile::withoutRepeatedApplication(std::move(*kept), account));
    User stored = co_await send;
    pending_profile::dropFor(account);
    AppLogger::info(QStringLiteral("AuthProvider: Stored the registration profile kept since registration"));
    if (self) self->takeProfileAnswer(session, call, account.id, std::move(stored));
  } catch (const ValidationException& error) {
    // Refused for what it holds: sending it again would be refused again.
    AppLogger::warning(QStringLiteral("AuthProvider: The service refused the kept registration profile"),
                       Json{{"error", exceptionText(error).toStdString()}});
    pending_profile::dropFor(account);
  } catch (const std::exception& error) {
    AppLogger::warning(QStringLiteral("AuthProvider: Could not store the kept registration profile"),
                       Json{{"error", exceptionText(error).toStdString()}});
  }
  if (!self) co_return;
  auto settle = self->_settleWrite();
  co_await settle;
}

void AuthProvider::takeProfileAnswer(quint64 session, quint64 call, const QString& userId, User stored) {
  if (answerStillApplies(session, call, AccountCall::write, userId, stored)) {
    takeAccountAnswer(call, AccountCall::write, std::move(stored));
    Q_EMIT changed();
  }
  if (session == m_session) m_restoreAfterWrites = PendingRestore{session, call};
}

QCoro::Task<void> AuthProvider::_restoreLaterChoices(quint64 profileCall) {
  const QPointer<AuthProvider> self(this);
  // The same request again: harmless when the choice had landed last. A
  // choice that a newer one (accepted or failed) followed is not the user's
  // last word and is never sent again.
  try {
    if (m_user && m_languageChoice && m_languageChoice->call > profileCall &&
        m_languageChoice->call == m_newestLanguageCall &&
        (m_user->studyLanguage != m_languageChoice->study ||
         m_user->translationLanguage != m_languageChoice->translation)) {
      const LanguageChoice choice = *m_languageChoice;
      AppLogger::info(
          QStringLiteral("AuthProvider: Sending the languages chosen after the registration profile again"));
      auto resend = updateLanguagePreferences(choice.study, choice.translation);
      co_await resend;
      if (!self) co_return;
    }
    if (m_user && m_applicationChoice && m_applicationChoice->call > profileCall &&
        m_applicationChoice->call == m_newestApplicationCall &&
        !holdsContacts(*m_user, m_applicationChoice->contacts)) {
      const ApplicationChoice choice = *m_applicationChoice;
      AppLogger::info(
          QStringLiteral("AuthProvider: Sending the application made after the registration profile again"));
      auto resend = submitTeacherApplication(choice.contacts);
      co_await resend;
    }
  } catch (const std::exception& error) {
    AppLogger::warning(QStringLiteral("AuthProvider: Could not send a later choice again"),
                       Json{{"error", exceptionText(error).toStdString()}});
  }
}

quint64 AuthProvider::beginAccountWrite() {
  if (m_writesOnTheirWay++ > 0) m_writesOverlapped = true;
  return beginAccountCall();
}

QCoro::Task<void> AuthProvider::_settleWrite() {
  if (--m_writesOnTheirWay > 0) co_return;
  const QPointer<AuthProvider> self(this);
  if (std::exchange(m_writesOverlapped, false)) {
    auto read = _readAccount(false);
    co_await read;
    if (!self) co_return;
  }
  // A write begun during that read settles later and restores then.
  if (m_writesOnTheirWay > 0 || !m_restoreAfterWrites) co_return;
  const PendingRestore restore = *std::exchange(m_restoreAfterWrites, std::nullopt);
  if (restore.session != m_session) co_return;
  auto resend = _restoreLaterChoices(restore.profileCall);
  co_await resend;
}

QCoro::Task<void> AuthProvider::_settleAccount() {
  // The kept profile's request goes out beside the labels and is waited for
  // as long as they are: a stalled connection must not hold "Loading..." or
  // the sign-in for the client's whole inactivity limit.
  const QDeadlineTimer deadline(AppConfig::labelStartupWait());
  const SharedTask<void> pending(_sendPendingProfile());
  auto labels = _loadLabels();
  co_await labels;
  auto waiting = awaitWithin(pending, std::chrono::milliseconds(std::max<qint64>(0, deadline.remainingTime())));
  if (!co_await waiting) {
    AppLogger::warning(
        QStringLiteral("AuthProvider: Registration profile still on its way; continuing without it"));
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
  const quint64 call = beginAccountCall();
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
    takeAccountAnswer(call, AccountCall::read, std::move(*user));
    m_isAuthenticated = true;
    m_sessionMessage.reset();
    workspace_location::adoptUnowned(m_user->id);
    auto settle = _settleAccount();
    co_await settle;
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
  const quint64 call = beginAccountWrite();
  m_newestLanguageCall = call;
  LanguageChoice choice{call, studyLanguage, translationLanguage};
  auto write = _awaitWrite(m_service.updateLanguagePreferences(studyLanguage, translationLanguage),
                           [session, call, userId, choice](AuthProvider& provider, User user) {
                             provider.takeLanguagesAnswer(session, call, userId, std::move(user), choice);
                           });
  co_await write;
}

void AuthProvider::takeLanguagesAnswer(quint64 session, quint64 call, const std::optional<QString>& userId,
                                       User user, LanguageChoice choice) {
  if (!sameSignIn(session, userId, user)) return;
  // Accepted: a registration profile still kept for this account must not
  // put the languages it holds back over this choice.
  pending_profile::forgetLanguages(user);
  if (!m_languageChoice || m_languageChoice->call < call) m_languageChoice = std::move(choice);
  if (!answerStillApplies(session, call, AccountCall::write, userId, user)) return;
  takeAccountAnswer(call, AccountCall::write, std::move(user));
  Q_EMIT changed();
}

QCoro::Task<void> AuthProvider::submitTeacherApplication(TeacherContacts contacts) {
  const std::optional<QString> userId = m_user ? std::optional(m_user->id) : std::nullopt;
  const quint64 session = m_session;
  const quint64 call = beginAccountWrite();
  m_newestApplicationCall = call;
  auto write = _awaitWrite(m_service.submitTeacherApplication(contacts),
                           [session, call, userId, contacts](AuthProvider& provider, User user) {
                             provider.takeApplicationAnswer(session, call, userId, std::move(user),
                                                            ApplicationChoice{call, contacts});
                           });
  co_await write;
}

QCoro::Task<void> AuthProvider::_awaitWrite(QCoro::Task<User> request,
                                            std::function<void(AuthProvider&, User)> take) {
  const QPointer<AuthProvider> self(this);
  std::exception_ptr failure;
  try {
    User user = co_await request;
    if (self) take(*self, std::move(user));
  } catch (...) {
    failure = std::current_exception();
  }
  // Settled whatever its outcome: a failed write overlapped the others too.
  if (self) {
    auto settle = self->_settleWrite();
    co_await settle;
  }
  if (failure) std::rethrow_exception(failure);
}

void AuthProvider::takeApplicationAnswer(quint64 session, quint64 call, const std::optional<QString>& userId,
                                         User user, ApplicationChoice choice) {
  if (!sameSignIn(session, userId, user)) return;
  pending_profile::forgetApplication(user);
  if (!m_applicationChoice || m_applicationChoice->call < call) m_applicationChoice = std::move(choice);
  if (!answerStillApplies(session, call, AccountCall::write, userId, user)) return;
  takeAccountAnswer(call, AccountCall::write, std::move(user));
  Q_EMIT changed();
}

// A sign-out or a switch of account while the answer was on its way wins:
// the answer must not bring the old user back, nor hand one account's
// profile to another account's token. Within the sign-in, an answer begun
// before a change of the account that was taken already is older than the
// user it would replace: a slow read must not put back the languages saved
// since, nor a slow save the application submitted after it.
bool AuthProvider::sameSignIn(quint64 session, const std::optional<QString>& userId, const User& answer) const {
  return session == m_session && userId && m_isAuthenticated && m_user && m_user->id == *userId &&
         answer.id == *userId;
}

bool AuthProvider::answerStillApplies(quint64 session, quint64 call, AccountCall kind,
                                      const std::optional<QString>& userId, const User& answer) const {
  return sameSignIn(session, userId, answer) &&
         call > (kind == AccountCall::write ? m_newestWriteTaken : m_newestTaken);
}

void AuthProvider::takeAccountAnswer(quint64 call, AccountCall kind, User answer) {
  m_user = std::move(answer);
  m_newestTaken = std::max(m_newestTaken, call);
  if (kind == AccountCall::write) m_newestWriteTaken = std::max(m_newestWriteTaken, call);
}
