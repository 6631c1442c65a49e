/*
 * Runs a development service over https and points the application's update check at it. With an
 * invalid certificate the constructor ends after installing the recording launcher, so a test
 * looks at ok() first.
 */
#include "support/core/update_server.h"

#include "core/config/app_config.h"
#include "support/core/await.h"

// The class declares m_certificate before server, so it is ready when this initializer reads it.
UpdateServer::UpdateServer()
    : server(m_certificate.isValid() ? std::optional(m_certificate.files()) : std::nullopt),
      m_oldTmp(qgetenv("TMPDIR")) {
  auto recording = std::make_unique<RecordingProcessLauncher>();
  launcher = recording.get();
  ProcessLauncher::setInstance(std::move(recording));
  if (!m_certificate.isValid()) return;
  m_certificate.trustInThisProcess();
  server.start(0);
  AppConfig::setServerBaseUrlForTesting(QString::fromStdString(server.baseUrl()));
  feed().build = 43;
  updates.setRunningVersionForTesting(QStringLiteral("1.0.0"), QStringLiteral("42"));
  qputenv("TMPDIR", env.tempPath().toLocal8Bit());
}

UpdateServer::~UpdateServer() {
  server.stop();
  AppConfig::setServerBaseUrlForTesting(QString());
  ProcessLauncher::setInstance(nullptr);
  qputenv("TMPDIR", m_oldTmp);
}

std::optional<AppUpdateAvailable> UpdateServer::check() {
  const auto offer = awaitTask(updates.checkForUpdate());
  // A failed check and one without an offer both give nullopt.
  return offer.ok() ? offer.get() : std::nullopt;
}
