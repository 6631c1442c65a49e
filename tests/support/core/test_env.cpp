/*
 * Swaps the process-wide services for test doubles, one environment per test, and puts the network
 * side back afterwards. The constructor installs the stores and the clock, then may start a
 * development service and point AppConfig at it. signIn and userId look accounts up in that
 * service, so they need an environment built with one. The destructor resets the clients before it
 * stops the service.
 */
#include "support/core/test_env.h"

#include "core/auth/auth_provider.h"
#include "core/config/app_config.h"
#include "core/net/api_client.h"
#include "core/net/create_doubts.h"
#include "core/net/session_store.h"

#include <QCoreApplication>
#include "support/core/await.h"

TestEnv::TestEnv(bool withService, bool seedDemo) {
  KeyValueStore::setInstance(
      std::make_unique<SettingsKeyValueStore>(m_dir.filePath(QStringLiteral("prefs.ini"))));
  auto secrets = std::make_unique<InMemorySecretStore>();
  // Taken before the move empties `secrets`; the pointer stays good only while this store is the
  // installed instance. The clock below works the same way.
  m_secrets = secrets.get();
  SecretStore::setInstance(std::move(secrets));
  auto clock = std::make_unique<SettableClock>(QDateTime(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC));
  m_clock = clock.get();
  Clock::setInstance(std::move(clock));
  AppConfig::setTimeoutScaleForTesting(1.0);
  CreateDoubts::resetForTesting();
  if (withService) {
    m_service = std::make_unique<dev::DevService>();
    if (seedDemo) m_service->seedDemo();
    // Port 0 asks for a free port, so baseUrl is read only after start.
    m_service->start(0);
    AppConfig::setServerBaseUrlForTesting(QString::fromStdString(m_service->baseUrl()));
  }
}

std::unique_ptr<TestEnv> TestEnv::signedIn() {
  ApiClient::resetForTesting();
  SessionStatus::instance().resetForTesting();
  auto env = std::make_unique<TestEnv>();
  env->signIn();
  return env;
}

TestEnv::~TestEnv() {
  // Close the clients' keep-alive connections first (the provider owns the
  // sign-in flow's), or stopping the service waits for them to time out.
  ApiClient::resetForTesting();
  AuthProvider::resetForTesting();
  SessionStatus::instance().resetForTesting();
  // Twice: deleting the provider releases its own network manager later.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Null when withService was false, as in UpdateServer, which runs a service of its own.
  if (m_service) m_service->stop();
  AppConfig::setServerBaseUrlForTesting(QString());
  AppConfig::setTimeoutScaleForTesting(1.0);
}

QString TestEnv::signIn(const std::string& email) {
  dev::User* user = m_service->findUserByEmail(email);
  // An unknown address gives an empty token and stores nothing.
  if (!user) return {};
  const QString token = QString::fromStdString(m_service->issueToken(user->id));
  // Stored as a sign-in stores it: for the service this test talks to.
  auto outcome = awaitTask(SessionStore().saveAccessToken(token));
  Q_UNUSED(outcome);
  return token;
}

std::string TestEnv::userId(const std::string& email) {
  dev::User* user = m_service->findUserByEmail(email);
  return user ? user->id : std::string();
}

bool TestEnv::roundTrip() {
  return awaitTask(ApiClient::instance().get(QStringLiteral("/round-trip"))).finished;
}
