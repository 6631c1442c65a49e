#include "core/updates/app_update_service.h"

#include "core/base/exceptions.h"
#include "core/base/file_sha256.h"
#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/base/worker_thread.h"
#include "core/config/app_config.h"
#include "core/net/http_transport.h"
#include "core/platform/key_value_store.h"
#include "core/platform/process_launcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <typeinfo>

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
#endif

namespace {

const QString kVerificationFailed = QStringLiteral("The downloaded update failed verification");

// C++ keeps no stack trace with an exception; the log names the failure's
// type so that the warning still says which layer failed.
QString failureKind(const std::exception& error) {
  const char* name = typeid(error).name();
#if __has_include(<cxxabi.h>)
  int status = 0;
  char* demangled = abi::__cxa_demangle(name, nullptr, nullptr, &status);
  if (demangled) {
    const QString text = QString::fromLatin1(demangled);
    std::free(demangled);
    return text;
  }
#endif
  return QString::fromLatin1(name);
}

// Downloads of this run still being written; all on the UI thread.
int g_downloadsWriting = 0;

// The file a download writes until it is complete: the installer's name
// and six letters or digits after a dot, in the temporary folder. A
// download cut short (the application killed, the computer turned off)
// leaves it there; the next check removes it, unless a download of this run
// may be writing it.
void removePartialDownloads() {
  if (g_downloadsWriting > 0) return;
  static const QRegularExpression partial(QStringLiteral("^Quorvane-\\d+-setup\\.exe\\.[A-Za-z0-9]{6}$"));
  const QDir temp(QDir::tempPath());
  const QStringList names = temp.entryList({QStringLiteral("Quorvane-*-setup.exe.*")}, QDir::Files | QDir::Hidden);
  for (const QString& name : names) {
    const QString path = temp.filePath(name);
    if (!partial.match(name).hasMatch() || QFileInfo(path).isSymLink()) continue;
    if (QFile::remove(path)) {
      AppLogger::info(QStringLiteral("Partial update download removed"),
                      Json{{"file_path", QDir::toNativeSeparators(path).toStdString()}});
    }
  }
}

}  // namespace

AppUpdateService::AppUpdateService()
    : m_version(AppConfig::appVersion()),
      m_buildText(QString::number(AppConfig::appBuildNumber())) {}

AppUpdateService::~AppUpdateService() = default;

void AppUpdateService::setRunningVersionForTesting(QString version, QString buildNumberText) {
  m_version = std::move(version);
  m_buildText = std::move(buildNumberText);
}

const QStringList& AppUpdateService::installerArguments() {
  static const QStringList arguments{QStringLiteral("/SP-"), QStringLiteral("/SILENT"),
                                     QStringLiteral("/CLOSEAPPLICATIONS"),
                                     QStringLiteral("/RESTARTAPPLICATIONS")};
  return arguments;
}

QString AppUpdateService::installerPath(qint64 build) {
  const QString name = QStringLiteral("Quorvane-") + QString::number(build) + QStringLiteral("-setup.exe");
  return QDir::toNativeSeparators(QDir(QDir::tempPath()).filePath(name));
}

QString AppUpdateService::downloadStatus(double fraction) {
  const double percent = std::clamp(fraction * 100.0, 0.0, 100.0);
  return QStringLiteral("Downloading update… ") + QString::number(std::lround(percent)) + QLatin1Char('%');
}

QCoro::Task<std::optional<AppUpdateAvailable>> AppUpdateService::checkForUpdate() {
  try {
    removePartialDownloads();
    auto check = _check();
    co_return co_await check;
  } catch (const std::exception& e) {
    AppLogger::warning(
        QStringLiteral("App update check failed"),
        Json{{"error", exceptionText(e).toStdString()}, {"stackTrace", failureKind(e).toStdString()}});
  } catch (...) {
    AppLogger::warning(QStringLiteral("App update check failed"),
                       Json{{"error", "Unknown failure"}, {"stackTrace", "unknown"}});
  }
  co_return std::nullopt;
}

QCoro::Task<std::optional<AppUpdateAvailable>> AppUpdateService::_check() {
  bool whole = false;
  qint64 currentBuild = m_buildText.toLongLong(&whole);
  if (!whole) currentBuild = 0;
  const QString currentVersion = m_version;

  HttpRequestSpec request;
  request.url = AppConfig::updateManifestUrl();
  request.headers = {{"Accept", "application/json"}};
  // Carries no session: a mirror or a CDN may serve it.
  request.redirectsAcrossOrigins = true;
  // One inactivity limit covers the whole exchange: a GET has no body for
  // the 5-second send limit to measure, so the 10-second one applies.
  request.timeout = std::max(AppConfig::manifestSendTimeout(), AppConfig::manifestReceiveTimeout());
  auto send = sendHttp(m_network.get(), std::move(request));
  const HttpResult answer = co_await send;

  const std::optional<Json> document = json::parse(answer.body);
  if (!document) throw FormatError(QStringLiteral("The update manifest is not valid JSON"));
  if (!document->is_object()) co_return std::nullopt;

  const AppRelease release = AppRelease::fromJson(*document);
  if (release.channel != QLatin1String("production")) co_return std::nullopt;
  if (!release.isNewerThan(currentBuild, currentVersion)) co_return std::nullopt;
  const auto artifact = release.artifacts.constFind(QString::fromLatin1(kUpdatePlatformKey));
  if (artifact == release.artifacts.constEnd()) co_return std::nullopt;

  const bool mandatory = currentBuild < release.minimumBuild;
  if (!mandatory) {
    // A stored value that is not a whole number skips nothing.
    const std::optional<qint64> skipped =
        KeyValueStore::instance().getInt(QString::fromLatin1(kSkippedBuildKey));
    if (skipped && *skipped == release.build) co_return std::nullopt;
  }
  co_return AppUpdateAvailable{release, *artifact, currentVersion, currentBuild};
}

void AppUpdateService::skip(const AppUpdateAvailable& update) {
  KeyValueStore::instance().setInt(QString::fromLatin1(kSkippedBuildKey), update.release.build);
}

QCoro::Task<void> AppUpdateService::install(AppUpdateAvailable update, ProgressCallback onProgress) {
  const QString path = installerPath(update.release.build);
  auto download = _download(update.artifact, path, onProgress);
  co_await download;

  if (onProgress) onProgress(1.0, QStringLiteral("Verifying update…"));
  // Off the UI thread: hashing a large installer would freeze the window.
  const DigestFunction digestOf = m_digest ? m_digest : DigestFunction(sha256HexOfFile);
  auto hashing = runOnOwnThread<std::optional<QByteArray>>([digestOf, path]() { return digestOf(path); });
  const std::optional<QByteArray> digest = co_await hashing;
  const qint64 size = QFileInfo(path).size();
  if (!digest || QString::fromLatin1(*digest) != update.artifact.sha256 || size != update.artifact.size) {
    QFile::remove(path);
    AppLogger::warning(
        QStringLiteral("Downloaded update failed verification"),
        Json{{"build", update.release.build}, {"size", size}, {"expectedSize", update.artifact.size}});
    throw FormatError(kVerificationFailed);
  }

  // The digest comes from the same unsigned manifest as the address: only
  // the publisher's signature says the file is ours.
  const InstallerSignatureCheck checkSignature =
      m_signatureCheck ? m_signatureCheck : InstallerSignatureCheck(verifyInstallerSignature);
  auto checking =
      runOnOwnThread<InstallerSignature>([checkSignature, path]() { return checkSignature(path); });
  const InstallerSignature signature = co_await checking;
  if (!signature.trusted) {
    QFile::remove(path);
    AppLogger::warning(QStringLiteral("Downloaded update refused: untrusted signature"),
                       Json{{"build", update.release.build}, {"reason", signature.reason.toStdString()}});
    throw FormatError(QString::fromLatin1(kUntrustedInstaller));
  }

  if (onProgress) onProgress(1.0, QStringLiteral("Starting installer…"));
  if (!ProcessLauncher::instance().startDetached(path, installerArguments())) {
    throw AppException(QStringLiteral("The installer could not be started."));
  }
  AppLogger::info(QStringLiteral("Update installer started"), Json{{"build", update.release.build}});
}

QCoro::Task<void> AppUpdateService::_download(AppReleaseArtifact artifact, QString path,
                                              ProgressCallback onProgress) {
  // Written beside the target and renamed over it only when complete, so a
  // failed download leaves no partial installer behind.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    throw AppException(QStringLiteral("Could not save the update: ") + file.errorString());
  }
  ++g_downloadsWriting;
  const auto writing = qScopeGuard([] { --g_downloadsWriting; });
  qint64 written = 0;
  bool oversized = false;
  bool writeFailed = false;

  HttpRequestSpec request;
  request.url = artifact.url;
  request.redirectsAcrossOrigins = true;
  request.timeout = AppConfig::installerInactivityTimeout();
  request.onProgress = [onProgress, expected = artifact.size](qint64 received, qint64 total) {
    if (!onProgress) return;
    const double denominator = static_cast<double>(total < 1 ? expected : total);
    const double fraction = std::clamp(static_cast<double>(received) / denominator, 0.0, 1.0);
    onProgress(fraction, downloadStatus(fraction));
  };
  // More bytes than the manifest announced can never verify; stop early.
  request.onBodyChunk = [&file, &written, &oversized, &writeFailed,
                         expected = artifact.size](const QByteArray& chunk) {
    written += chunk.size();
    if (written > expected) {
      oversized = true;
      return false;
    }
    if (file.write(chunk) != chunk.size()) {
      writeFailed = true;
      return false;
    }
    return true;
  };

  std::exception_ptr failure;
  try {
    auto send = sendHttp(m_network.get(), std::move(request));
    co_await send;
  } catch (...) {
    failure = std::current_exception();
  }
  if (failure) {
    file.cancelWriting();
    if (oversized) throw FormatError(kVerificationFailed);
    if (writeFailed) throw AppException(QStringLiteral("Could not save the update: ") + file.errorString());
    try {
      std::rethrow_exception(failure);
    } catch (const TransportError& e) {
      if (e.kind() == TransportError::Kind::Timeout) {
        throw AppException(QStringLiteral(
            "The update download stopped receiving data. Check your connection and try again."));
      }
      throw AppException(QStringLiteral("The update could not be downloaded: ") + e.message());
    }
  }
  if (!file.commit()) throw AppException(QStringLiteral("Could not save the update: ") + file.errorString());
}
