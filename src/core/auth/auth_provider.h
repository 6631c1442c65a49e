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

#include <functional>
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
  // Either answer replaces the user only while the same sign-in is in force
  // and no account write begun after it has been taken already.
  QCoro::Task<void> updateLanguagePreferences(QString studyLanguage, QString translationLanguage);
  QCoro::Task<void> submitTeacherApplication(TeacherContacts contacts);

 Q_SIGNALS:
  void changed();

 private:
  void onSessionStatusChanged();
  QCoro::Task<void> _loadLabels();
  // Sends the registration profile kept for the signed-in account while the
  // service holds none, and takes its answer. Never fails: a profile that
  // could not be sent stays kept for the next sign-in. It may run on after
  // the provider is gone.
  QCoro::Task<void> _sendPendingProfile();
  // Starts the kept profile's request beside the labels and waits for it no
  // longer than the labels are waited for; it finishes in the background.
  QCoro::Task<void> _settleAccount();
  // After the kept profile's answer, once no account write is on its way: a
  // choice of languages or an application taken after the profile went out
  // was meant to win; the profile may have reached the service after it and
  // put the registration's values back. Only the user's newest choice is
  // sent again, and only where the account does not hold it.
  QCoro::Task<void> _restoreLaterChoices(quint64 profileCall);
  // Reads the account into the user; notifies when `notifyUnchanged` or the
  // user changed. Tells whether the answer was taken.
  QCoro::Task<bool> _readAccount(bool notifyUnchanged);

  // Every read and write of the account takes a number as it starts.
  enum class AccountCall { read, write };
  quint64 beginAccountCall() { return ++m_accountCalls; }
  // A write also counts as on its way until _settleWrite: two writes on
  // their way at once may reach the service in either order.
  quint64 beginAccountWrite();
  // Ends a write begun with beginAccountWrite. After the last write on its
  // way, when writes overlapped, the account is read once more (the answer
  // that arrived last need not be what the service holds), and a restore
  // of later choices that waited runs then.
  QCoro::Task<void> _settleWrite();
  // Awaits a write begun with beginAccountWrite, hands its answer to `take`
  // while the provider exists, settles it and rethrows its failure.
  QCoro::Task<void> _awaitWrite(QCoro::Task<User> request, std::function<void(AuthProvider&, User)> take);
  // Whether the sign-in of `session` for `userId` is still in force and the
  // answer is its account.
  bool sameSignIn(quint64 session, const std::optional<QString>& userId, const User& answer) const;
  // Whether the answer of `call`, begun in `session` for `userId`, may still
  // replace the user: the same sign-in is in force, the answer is its
  // account, and nothing begun after it has been taken (for a write: no
  // write begun after it; for a read: no read or write).
  bool answerStillApplies(quint64 session, quint64 call, AccountCall kind, const std::optional<QString>& userId,
                          const User& answer) const;
  // Replaces the user with the answer of `call` and notes its number.
  void takeAccountAnswer(quint64 call, AccountCall kind, User answer);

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
  quint64 m_accountCalls = 0;
  quint64 m_newestTaken = 0;       // the newest call whose answer became the user
  quint64 m_newestWriteTaken = 0;  // the newest such write
  // The user's latest accepted choices, with the call that made each.
  struct LanguageChoice {
    quint64 call = 0;
    QString study;
    QString translation;
  };
  struct ApplicationChoice {
    quint64 call = 0;
    TeacherContacts contacts;
  };
  std::optional<LanguageChoice> m_languageChoice;
  std::optional<ApplicationChoice> m_applicationChoice;
  // An accepted write's answer: its choice is noted, and the answer becomes
  // the user unless a later write was taken already.
  void takeLanguagesAnswer(quint64 session, quint64 call, const std::optional<QString>& userId, User user,
                           LanguageChoice choice);
  void takeApplicationAnswer(quint64 session, quint64 call, const std::optional<QString>& userId, User user,
                             ApplicationChoice choice);
  // The kept profile's answer; its later choices are restored once no
  // write is on its way.
  void takeProfileAnswer(quint64 session, quint64 call, const QString& userId, User stored);
  // The newest language save and application begun, accepted or not: only
  // a choice that is the user's newest is ever sent again.
  quint64 m_newestLanguageCall = 0;
  quint64 m_newestApplicationCall = 0;
  int m_writesOnTheirWay = 0;
  bool m_writesOverlapped = false;
  // A kept profile's answer whose later choices are to be restored once no
  // write is on its way, with the sign-in it belongs to.
  struct PendingRestore {
    quint64 session = 0;
    quint64 profileCall = 0;
  };
  std::optional<PendingRestore> m_restoreAfterWrites;
};
