/*
 * Decides which server to talk to and how long to wait for it. The base URL is worked out anew on
 * each call, and the API, manifest and origin addresses are derived from it. The time-outs pass
 * through scaled(), which applies two factors that are 1 until a test changes them. The test
 * values are statics shared by the whole process, so a change lasts until it is set back.
 */
#include "core/config/app_config.h"

#include <QHostAddress>
#include <QUrl>
#include <QtGlobal>

#include <algorithm>

namespace {
QString& overrideUrl() {
  static QString url;
  return url;
}
double& timeoutScale() {
  static double scale = 1.0;
  return scale;
}
double& shortenedStretch() {
  static double stretch = 1.0;
  return stretch;
}
std::chrono::milliseconds scaled(std::chrono::milliseconds base) {
  double factor = timeoutScale();
  // With a factor of 0.125 and a stretch of 2 the result is 0.25, so 120 s becomes 30 s; 0.5 with
  // a stretch of 4 would be 2 and is held at 1. Factors of 1 or more skip the stretch.
  if (factor < 1.0) factor = std::min(1.0, factor * shortenedStretch());
  // The cast drops fractions of a millisecond, so a very small factor can give a time-out of 0.
  return std::chrono::milliseconds(static_cast<qint64>(static_cast<double>(base.count()) * factor));
}
// Callers append paths that begin with a slash, and a slash left at the end would double it.
QString withoutTrailingSlash(QString url) {
  while (url.endsWith(QLatin1Char('/'))) url.chop(1);
  return url;
}
}  // namespace

bool AppConfig::isAcceptableServerUrl(const QString& text) {
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return false;
  // Paths such as "/api/v1" are appended to the base URL, so one with a path of its own is
  // refused.
  if (!url.path().isEmpty() && url.path() != QLatin1String("/")) return false;
  const QString scheme = url.scheme().toLower();
  if (scheme == QLatin1String("https")) return true;
  if (scheme != QLatin1String("http")) return false;
  const QString host = url.host().toLower();
  if (host == QLatin1String("localhost")) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

QString AppConfig::serverBaseUrl() {
  // The test override comes first and is used without the URL check; an empty one counts as not
  // set.
  if (!overrideUrl().isEmpty()) return overrideUrl();
  const QString env = qEnvironmentVariable("QUORVANE_SERVER_URL");
  // A value that fails the check is passed over without an error, and the built-in address is
  // used.
  if (!env.isEmpty() && isAcceptableServerUrl(env)) return withoutTrailingSlash(env);
  return QString::fromLatin1(kDefaultServerBaseUrl);
}

QString AppConfig::apiBaseUrl() { return serverBaseUrl() + QStringLiteral("/api/v1"); }

QString AppConfig::updateManifestUrl() {
  return serverBaseUrl() + QStringLiteral("/downloads/current/update-manifest.json");
}

QString AppConfig::serviceOrigin() { return originOf(serverBaseUrl()); }

QString AppConfig::originOf(const QString& text) {
  const QUrl url(text);
  const QString scheme = url.scheme().toLower();
  // Filling in the default port makes an https URL without a port and the same one with ":443"
  // give equal origins, so they can be compared as text.
  const int port = url.port(scheme == QLatin1String("https")  ? 443
                            : scheme == QLatin1String("http") ? 80
                                                              : -1);
  return scheme + QStringLiteral("://") + url.host().toLower() + QLatin1Char(':') + QString::number(port);
}

std::chrono::milliseconds AppConfig::apiTimeout() { return scaled(std::chrono::seconds(120)); }
std::chrono::milliseconds AppConfig::authFlowTimeout() { return scaled(std::chrono::seconds(15)); }
std::chrono::milliseconds AppConfig::manifestSendTimeout() { return scaled(std::chrono::seconds(5)); }
std::chrono::milliseconds AppConfig::manifestReceiveTimeout() { return scaled(std::chrono::seconds(10)); }
std::chrono::milliseconds AppConfig::installerInactivityTimeout() { return scaled(std::chrono::seconds(30)); }
std::chrono::milliseconds AppConfig::labelStartupWait() { return scaled(std::chrono::seconds(5)); }

QString AppConfig::appVersion() { return QStringLiteral(QUORVANE_VERSION); }
int AppConfig::appBuildNumber() { return QUORVANE_BUILD_NUMBER; }

void AppConfig::setServerBaseUrlForTesting(const QString& url) { overrideUrl() = withoutTrailingSlash(url); }
void AppConfig::setTimeoutScaleForTesting(double factor) { timeoutScale() = factor; }
void AppConfig::setShortenedTimeoutStretchForTesting(double factor) { shortenedStretch() = factor; }
