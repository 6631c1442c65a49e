#pragma once

// A development service over https, with a certificate that only this test
// process trusts, offering build 43 to a running build 42. The installer is
// started by a recording launcher (never run) and downloaded into the test's
// own temporary folder.

#include "core/platform/process_launcher.h"
#include "core/updates/app_update_service.h"
#include "dev_service.h"
#include "support/core/test_env.h"
#include "support/core/test_tls.h"
#include "update_feed.h"

#include <optional>

class UpdateServer {
 public:
  UpdateServer();
  ~UpdateServer();
  UpdateServer(const UpdateServer&) = delete;
  UpdateServer& operator=(const UpdateServer&) = delete;

  bool ok() const { return m_certificate.isValid() && server.isTls(); }
  QString error() const { return m_certificate.error(); }
  dev::UpdateFeed& feed() { return server.module<dev::UpdateFeed>(); }
  // The offer of `updates` as the service publishes it now.
  std::optional<AppUpdateAvailable> check();

  TestEnv env{false};

 private:
  TestCertificate m_certificate;

 public:
  dev::DevService server;
  RecordingProcessLauncher* launcher = nullptr;
  AppUpdateService updates;

 private:
  QByteArray m_oldTmp;
};
