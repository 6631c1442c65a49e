#pragma once

#include <QString>

#include <chrono>

// Built-in configuration. The server base URL can be replaced for development
// and tests through QUORVANE_SERVER_URL: https anywhere, http on loopback
// only, so that a bearer token never travels in clear text to another host.
class AppConfig {
 public:
  static QString serverBaseUrl();
  static QString apiBaseUrl();
  static QString updateManifestUrl();
  // "scheme://host:port" of the server base URL, the port always written:
  // what a session token is tied to.
  static QString serviceOrigin();
  static QString originOf(const QString& url);

  static std::chrono::milliseconds apiTimeout();              // 120 s
  static std::chrono::milliseconds authFlowTimeout();         // 15 s
  static std::chrono::milliseconds manifestSendTimeout();     // 5 s
  static std::chrono::milliseconds manifestReceiveTimeout();  // 10 s
  // Longest wait for the next bytes of the installer download.
  static std::chrono::milliseconds installerInactivityTimeout();  // 30 s
  // Longest wait for the labels before the signed-in account is shown; the
  // fetch goes on after it.
  static std::chrono::milliseconds labelStartupWait();  // 5 s

  static QString appVersion();
  static int appBuildNumber();

  // Whether a server URL may be used: https, or http on a loopback host.
  static bool isAcceptableServerUrl(const QString& url);

  // Test seams.
  static void setServerBaseUrlForTesting(const QString& url);
  // Every built-in time-out multiplied by `factor` (1 restores them).
  static void setTimeoutScaleForTesting(double factor);
  // A time-out shortened through the seam above (a factor below 1) is
  // stretched by `factor` as well, never past the built-in one: the test
  // support sets the factor its waits stretch by, so that a sanitized or
  // loaded run does not reach a short limit only by running slowly.
  static void setShortenedTimeoutStretchForTesting(double factor);

  static constexpr const char* kDefaultServerBaseUrl = "https://api.quorvane.app";
};
