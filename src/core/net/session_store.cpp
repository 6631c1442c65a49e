#include "core/net/session_store.h"

#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/platform/secret_store.h"

QCoro::Task<std::optional<QString>> SessionStore::getAccessToken() const {
  try {
    auto task = SecretStore::instance().read(QString::fromLatin1(kTokenKey));
    auto token = co_await task;
    if (token && token->isEmpty()) co_return std::nullopt;
    co_return token;
  } catch (const std::exception& e) {
    AppLogger::warning(QStringLiteral("SessionStore: Could not read the session token"),
                       Json{{"error", exceptionText(e).toStdString()}});
    co_return std::nullopt;
  }
}

QCoro::Task<void> SessionStore::saveAccessToken(QString token) const {
  auto task = SecretStore::instance().write(QString::fromLatin1(kTokenKey), token);
  co_await task;
  SessionStatus::instance().clearExpiredSilently();
}

QCoro::Task<void> SessionStore::clearAccessToken() const {
  auto task = SecretStore::instance().remove(QString::fromLatin1(kTokenKey));
  co_await task;
}

QCoro::Task<bool> SessionStore::clearAccessTokenIf(QString token) const {
  auto read = getAccessToken();
  const std::optional<QString> stored = co_await read;
  if (stored != token) co_return false;
  auto clear = clearAccessToken();
  co_await clear;
  co_return true;
}

SessionStatus& SessionStatus::instance() {
  static SessionStatus status;
  return status;
}

void SessionStatus::markExpired() {
  if (m_expired) return;
  m_expired = true;
  Q_EMIT changed();
}
