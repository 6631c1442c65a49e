/*
 * Supplies the parts of createOnce that need no template: whether a failed create may still have
 * made its record, the key its doubt is kept under, and the log lines. It also ends a doubt when
 * the user changes or deletes the record that the attempt may have made.
 */
#include "core/net/create_once.h"

#include "core/base/json.h"
#include "core/base/logger.h"

#include <QCryptographicHash>

namespace create_once_detail {

bool mayHaveLanded(const std::exception& failure) {
  const auto* api = dynamic_cast<const ApiException*>(&failure);
  // Without a status the service's decision is unknown, so the create counts as possibly done.
  // Further down, 504 gives true, 404 gives false and 408 gives true.
  if (!api || !api->statusCode()) return true;
  const int status = *api->statusCode();
  if (status < 400 || status >= 500) return true;
  // A time-out or a rate limit may stand in front of a service that acted.
  return status == 408 || status == 429;
}

// What was sent can be long (a subtitle file); its digest names it.
QString doubtKey(const CreateAttempt& attempt) {
  // The same `what` and the same form give the same key, which is how a repeated create meets its
  // earlier doubt. The digest adds 64 hex digits however long the form is.
  const QByteArray digest = QCryptographicHash::hash(attempt.sent.toText().toUtf8(), QCryptographicHash::Sha256);
  return attempt.what + u' ' + QString::fromLatin1(digest.toHex());
}

void logFoundInDoubt(const QString& what) {
  AppLogger::info(QStringLiteral("A create in doubt was found made before it was sent again: ") + what);
}

void logFound(const QString& what) {
  AppLogger::info(QStringLiteral("A failed create was carried out after all: ") + what);
}

void logNotFound(const QString& what, const std::exception& failure) {
  AppLogger::info(QStringLiteral("A failed create was not found; it stays in doubt: ") + what,
                  Json{{"error", json::toStd(exceptionText(failure))}});
}

void logLookupFailed(const QString& what, const std::exception& failure) {
  AppLogger::warning(QStringLiteral("Could not look up what a failed create made: ") + what,
                     Json{{"error", json::toStd(exceptionText(failure))}});
}

}  // namespace create_once_detail

void settleByUserChange(const CreateAttempt& attempt, const QString& recordId) {
  const QString key = create_once_detail::doubtKey(attempt);
  const std::optional<HeldIds> held = attempt.doubts->heldOf(key);
  // A record held before the attempt cannot be what it made, so changing it leaves the doubt
  // standing.
  if (!held || held->contains(recordId)) return;
  attempt.doubts->settle(key);
  AppLogger::info(QStringLiteral("A create in doubt is settled by the user's change of what it may have made: ") +
                  attempt.what);
}
