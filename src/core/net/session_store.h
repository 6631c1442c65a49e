#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

// The session token in the per-user secret store, under "session_token",
// kept with the origin of the service that issued it: a token is handed out
// only while the application talks to that service. Holds no state: every
// call reads or writes the store afresh.
class SessionStore {
 public:
  static constexpr const char* kTokenKey = "session_token";

  // The stored token of the current service, or none. A token of another
  // service reads as none, and so does a broken secret store (logged).
  QCoro::Task<std::optional<QString>> getAccessToken() const;
  // Writes the token for the current service, then clears the expired flag
  // without telling listeners.
  QCoro::Task<void> saveAccessToken(QString token) const;
  // Deletes the entry unless it holds another service's token.
  QCoro::Task<void> clearAccessToken() const;
  // Deletes the entry only while it still holds `token`: a sign-out that
  // answers after another sign-in stored its token must not remove that
  // one. Tells whether it deleted.
  QCoro::Task<bool> clearAccessTokenIf(QString token) const;
};

// The process-wide notice that the service refused the session token.
class SessionStatus : public QObject {
  Q_OBJECT
 public:
  static SessionStatus& instance();
  bool isExpired() const { return m_expired; }
  // Sets the flag; listeners are told only when it was not set.
  void markExpired();
  // Clears the flag without telling anyone (a new token was saved).
  void clearExpiredSilently() { m_expired = false; }
  void resetForTesting() { m_expired = false; }

 Q_SIGNALS:
  void changed();

 private:
  bool m_expired = false;
};
