#include "core/net/session_store.h"

#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/config/app_config.h"
#include "core/platform/secret_store.h"

namespace {

// The entry is the issuing service's origin, a line break and the token (a
// token never holds a line break: it could not travel in a header). An
// entry without one was written before tokens were tied to a service, when
// there was only the built-in one.
QString entryFor(const QString& token) { return AppConfig::serviceOrigin() + QLatin1Char('\n') + token; }

struct StoredSession {
  QString origin;
  QString token;
};

StoredSession parseEntry(const QString& entry) {
  const qsizetype split = entry.indexOf(QLatin1Char('\n'));
  if (split < 0) return {AppConfig::originOf(QString::fromLatin1(AppConfig::kDefaultServerBaseUrl)), entry};
  return {entry.left(split), entry.mid(split + 1)};
}

bool belongsToCurrentService(const StoredSession& session) {
  return session.origin == AppConfig::serviceOrigin();
}

std::optional<QString> tokenForCurrentService(const QString& entry) {
  const StoredSession session = parseEntry(entry);
  if (session.token.isEmpty()) return std::nullopt;
  if (!belongsToCurrentService(session)) {
    AppLogger::info(QStringLiteral("SessionStore: The stored session belongs to another service"));
    return std::nullopt;
  }
  return session.token;
}

}  // namespace

QCoro::Task<std::optional<QString>> SessionStore::getAccessToken() const {
  try {
    auto task = SecretStore::instance().read(QString::fromLatin1(kTokenKey));
    auto entry = co_await task;
    if (!entry) co_return std::nullopt;
    co_return tokenForCurrentService(*entry);
  } catch (const std::exception& e) {
    AppLogger::warning(QStringLiteral("SessionStore: Could not read the session token"),
                       Json{{"error", exceptionText(e).toStdString()}});
    co_return std::nullopt;
  }
}

QCoro::Task<void> SessionStore::saveAccessToken(QString token) const {
  auto task = SecretStore::instance().write(QString::fromLatin1(kTokenKey), entryFor(token));
  co_await task;
  SessionStatus::instance().clearExpiredSilently();
}

QCoro::Task<void> SessionStore::clearAccessToken() const {
  // Another service's session is not this one's to end.
  auto read = SecretStore::instance().read(QString::fromLatin1(kTokenKey));
  const std::optional<QString> entry = co_await read;
  if (entry && !belongsToCurrentService(parseEntry(*entry))) co_return;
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
