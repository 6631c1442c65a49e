/*
 * Reads, writes and removes secrets through the platform keychain, and changes to an in-memory
 * store once the machine turns out to have no secret service. Each keychain operation first asks
 * useMemory(), then runs one qtkeychain job, waits for its finished signal and sorts the outcome
 * into success, a missing service or a SecretStoreError. The change is one-way: m_fallback is
 * never reset, so later operations on the same object bypass the keychain.
 */
#include "core/platform/secret_store.h"

#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/base/process_wide.h"

#include <qt6keychain/keychain.h>
#include <QCoroSignal>
#include <QFileInfo>

namespace {
ProcessWide<SecretStore> secretStoreInstance{
    []() -> std::unique_ptr<SecretStore> { return std::make_unique<KeychainSecretStore>(); }};

// A machine without any secret service reports it in several ways depending on
// the back end that qtkeychain tried (no back end, or a D-Bus service that is
// not there).
bool isMissingBackend(QKeychain::Error error, const QString& text) {
  if (error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented) return true;
  // The text is consulted just for the catch-all code. A specific error such as AccessDenied means
  // a service did answer, so it stays a failure and must not divert secrets to memory.
  if (error != QKeychain::OtherError) return false;
  const QString lower = text.toLower();
  return lower.contains(QLatin1String("dbus")) || lower.contains(QLatin1String("d-bus")) ||
         lower.contains(QLatin1String("secret")) || lower.contains(QLatin1String("kwallet")) ||
         lower.contains(QLatin1String("no keychain"));
}
// The desktop secret services of Linux and the BSDs are reached over the
// D-Bus session bus. Without one (a bare session, Xvfb) qtkeychain answers
// "Unknown error" and nothing better, so the bus is looked for first.
bool hasSessionBus() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
  if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return true;
  // The bus socket's usual place is tried when the address variable is unset or empty: with
  // XDG_RUNTIME_DIR at /run/user/1000, the file looked for is /run/user/1000/bus.
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
#else
  return true;
#endif
}
}  // namespace

SecretStore& SecretStore::instance() { return secretStoreInstance.get(); }

void SecretStore::setInstance(std::unique_ptr<SecretStore> store) {
  secretStoreInstance.install(std::move(store));
}

QCoro::Task<std::optional<QString>> InMemorySecretStore::read(QString key) {
  // Thrown inside a coroutine, so the exception is kept in the task and reaches the caller when it
  // awaits, just as a keychain failure does.
  if (m_failing) throw SecretStoreError(QStringLiteral("Secret store unavailable"));
  auto it = m_values.constFind(key);
  if (it == m_values.constEnd()) co_return std::nullopt;
  co_return *it;
}

QCoro::Task<void> InMemorySecretStore::write(QString key, QString value) {
  if (m_failing) throw SecretStoreError(QStringLiteral("Secret store unavailable"));
  m_values.insert(key, value);
  co_return;
}

QCoro::Task<void> InMemorySecretStore::remove(QString key) {
  if (m_failing) throw SecretStoreError(QStringLiteral("Secret store unavailable"));
  m_values.remove(key);
  co_return;
}

KeychainSecretStore::KeychainSecretStore(QString service) : m_service(std::move(service)) {}

bool KeychainSecretStore::useMemory() {
  // The bus is looked for again on each call until a fallback exists; after that the answer stays
  // true.
  if (!m_fallback && !hasSessionBus()) fallBackToMemory(QStringLiteral("no D-Bus session bus"));
  return m_fallback != nullptr;
}

void KeychainSecretStore::fallBackToMemory(const QString& reason) {
  // Two operations can be waiting on their jobs at once and both report a missing service. The
  // second must keep the existing store, or it would discard what the first has written there.
  if (m_fallback) return;
  AppLogger::warning(
      QStringLiteral("SecretStore: No secret service on this machine; the session lasts for this run only"),
      Json{{"reason", reason.toStdString()}});
  m_fallback = std::make_unique<InMemorySecretStore>();
}

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString key) {
  if (useMemory()) {
    auto task = m_fallback->read(key);
    co_return co_await task;
  }
  auto* job = new QKeychain::ReadPasswordJob(m_service);
  job->setKey(key);
  job->start();
  co_await qCoro(job, &QKeychain::Job::finished);
  // The outcome is copied into locals straight after the wait, because a qtkeychain job deletes
  // itself once finished and must not be touched after a later suspension.
  const QKeychain::Error error = job->error();
  const QString errorText = job->errorString();
  const QString value = job->textData();
  if (error == QKeychain::NoError) co_return value;
  // An absent entry is an ordinary answer: nullopt means nothing is stored, while an exception
  // means the store could not tell.
  if (error == QKeychain::EntryNotFound) co_return std::nullopt;
  if (isMissingBackend(error, errorText)) {
    fallBackToMemory(errorText);
    auto task = m_fallback->read(key);
    co_return co_await task;
  }
  throw SecretStoreError(errorText);
}

QCoro::Task<void> KeychainSecretStore::write(QString key, QString value) {
  if (useMemory()) {
    auto task = m_fallback->write(key, value);
    co_await task;
    co_return;
  }
  auto* job = new QKeychain::WritePasswordJob(m_service);
  job->setKey(key);
  job->setTextData(value);
  job->start();
  co_await qCoro(job, &QKeychain::Job::finished);
  const QKeychain::Error error = job->error();
  const QString errorText = job->errorString();
  if (error == QKeychain::NoError) co_return;
  if (isMissingBackend(error, errorText)) {
    fallBackToMemory(errorText);
    // The same value is written again to memory, so the write that discovers the missing service
    // still succeeds and a later read in this run finds it.
    auto task = m_fallback->write(key, value);
    co_await task;
    co_return;
  }
  throw SecretStoreError(errorText);
}

QCoro::Task<void> KeychainSecretStore::remove(QString key) {
  if (useMemory()) {
    auto task = m_fallback->remove(key);
    co_await task;
    co_return;
  }
  auto* job = new QKeychain::DeletePasswordJob(m_service);
  job->setKey(key);
  job->start();
  co_await qCoro(job, &QKeychain::Job::finished);
  const QKeychain::Error error = job->error();
  const QString errorText = job->errorString();
  // Removing a key that is not there counts as done, so a repeated removal succeeds.
  if (error == QKeychain::NoError || error == QKeychain::EntryNotFound) co_return;
  if (isMissingBackend(error, errorText)) {
    fallBackToMemory(errorText);
    auto task = m_fallback->remove(key);
    co_await task;
    co_return;
  }
  throw SecretStoreError(errorText);
}
