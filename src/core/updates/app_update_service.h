#pragma once

// The self-update: reads the update manifest that the service publishes,
// decides whether a newer release is on offer for this platform, remembers a
// skipped release, and downloads, verifies and starts the installer.

#include "core/base/network_managers.h"
#include "core/updates/app_release.h"
#include "core/updates/installer_signature.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class AppUpdateService {
 public:
  // A fraction from 0 to 1 and a status text.
  using ProgressCallback = std::function<void(double, const QString&)>;

  AppUpdateService();
  ~AppUpdateService();
  AppUpdateService(const AppUpdateService&) = delete;
  AppUpdateService& operator=(const AppUpdateService&) = delete;

  // The offer for the running application, or nothing. Never fails: every
  // failure is logged as a warning. First removes from the temporary folder
  // what a download cut short left there, unless a download of this run is
  // under way.
  QCoro::Task<std::optional<AppUpdateAvailable>> checkForUpdate();
  void skip(const AppUpdateAvailable& update);
  // Completes once the installer has been started; fails with a text meant
  // for the user. The downloaded file is deleted when it fails verification.
  QCoro::Task<void> install(AppUpdateAvailable update, ProgressCallback onProgress);

  // Where the installer of `build` is downloaded to.
  static QString installerPath(qint64 build);
  // The status text of a download at `fraction`.
  static QString downloadStatus(double fraction);

  static constexpr const char* kSkippedBuildKey = "skipped_app_update_build";
  static const QStringList& installerArguments();

  // The running application's version and build-number text (by default the
  // ones built in).
  void setRunningVersionForTesting(QString version, QString buildNumberText);
  // Replaces the file digest, which runs on a worker thread (a large
  // installer would freeze the window on the UI thread).
  using DigestFunction = std::function<std::optional<QByteArray>(const QString& path)>;
  void setDigestForTesting(DigestFunction digest) { m_digest = std::move(digest); }
  // Replaces the Authenticode check of the downloaded installer.
  void setSignatureCheckForTesting(InstallerSignatureCheck check) { m_signatureCheck = std::move(check); }

  static constexpr const char* kUntrustedInstaller =
      "The downloaded update is not signed by a trusted publisher and was not started.";

 private:
  QCoro::Task<std::optional<AppUpdateAvailable>> _check();
  QCoro::Task<void> _download(AppReleaseArtifact artifact, QString path, ProgressCallback onProgress);

  NetworkManager m_network;
  DigestFunction m_digest;
  InstallerSignatureCheck m_signatureCheck;
  QString m_version;
  QString m_buildText;
};
