/*
 * Lets scripts drive and measure the application through environment variables: a session read
 * from a file, a screenshot of a route, and start-up timings. ScreenshotDriver is a small state
 * machine polled by a timer; it moves on when an application-wide event filter has seen no paint
 * for a while, and ends the process with an exit code. StartupProbe listens in the same way for
 * the first paint of the sign-in screen and prints its figures on standard output, as traceStartup
 * does.
 */
#include "ui/app/dev_seams.h"

#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/config/app_config.h"
#include "core/net/session_store.h"
#include "core/platform/secret_store.h"
#include "core/routing/router.h"
#include "ui/app/my_app.h"
#include "ui/kit/network_image.h"
#include "ui/kit/window_capture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QScrollArea>
#include <QSize>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cstdio>
#ifndef Q_OS_WIN
#include <sys/resource.h>
#endif

namespace {

// True for plain http to localhost or to a loopback address such as 127.0.0.1. Other host names do
// not parse as an address, so they count as remote even if they resolve to this machine; https
// gives false for any host.
bool serverIsLocalDevelopment() {
  const QUrl url(AppConfig::serverBaseUrl());
  if (url.scheme() != QLatin1String("http")) return false;
  if (url.host() == QLatin1String("localhost")) return true;
  const QHostAddress address(url.host());
  return !address.isNull() && address.isLoopback();
}

// Waits for the window to settle: no paint for a while, within a limit.
class ScreenshotDriver : public QObject {
 public:
  ScreenshotDriver(QWidget* window, MyApp* app, QString route, QString file)
      : QObject(app), m_window(window), m_app(app), m_route(std::move(route)), m_file(std::move(file)) {
    // QUORVANE_SCREENSHOT_CLICKS: object names, one a line, pressed in turn.
    m_clicks = qEnvironmentVariable("QUORVANE_SCREENSHOT_CLICKS").split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Installed on the application rather than the window, so paints in child widgets and dialogs
    // restart the quiet time too.
    qApp->installEventFilter(this);
    connect(app, &MyApp::routerShown, this, &ScreenshotDriver::onRouterShown);
    // Without a stored session the router is shown while the root view is
    // built, before this driver exists.
    if (app->router() && !app->isShowingLoading()) onRouterShown();
    connect(&m_poll, &QTimer::timeout, this, &ScreenshotDriver::poll);
    m_poll.start(50);
    m_overall.start();
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) m_sincePaint.restart();
    return false;
  }

 private:
  enum class Step { waitingForRouter, settlingBeforeRoute, settlingOnRoute, done };
  // A step is settled after at least 1200 ms of which the last 700 ms had no paint, and at 15000
  // ms in any case; the 60000 ms cover the whole run, clicks included.
  static constexpr qint64 kQuietMs = 700;
  static constexpr qint64 kMinimumMs = 1200;
  static constexpr qint64 kLimitMs = 15000;
  static constexpr qint64 kOverallLimitMs = 60000;

  void onRouterShown() {
    // The router can be announced both by the signal and by the constructor; only the first call
    // starts the sequence.
    if (m_step != Step::waitingForRouter) return;
    applySize();
    begin(Step::settlingBeforeRoute);
  }

  // QUORVANE_SCREENSHOT_SIZE=WxH: the window's size in the picture.
  void applySize() {
    const QStringList parts = qEnvironmentVariable("QUORVANE_SCREENSHOT_SIZE").split(QLatin1Char('x'));
    // 1280x800 gives 1280 and 800. A missing part, a word or a zero leaves the window as it is,
    // since toInt returns 0 for text that is no number.
    if (parts.size() != 2 || !m_window) return;
    const QSize size(parts[0].toInt(), parts[1].toInt());
    if (size.isValid() && !size.isEmpty()) m_window->resize(size);
  }

  void begin(Step step) {
    m_step = step;
    // Both clocks start anew, so quiet time gathered in the step before does not count for this
    // one.
    m_inStep.start();
    m_sincePaint.start();
  }

  bool settled() const {
    // A page that never stops repainting, through a running animation for instance, is taken as it
    // stands once the limit is up.
    if (m_inStep.elapsed() >= kLimitMs) return true;
    return m_inStep.elapsed() >= kMinimumMs && m_sincePaint.elapsed() >= kQuietMs && !imagesLoading();
  }

  // A shown picture still on its way (the thumbnails of visible cards).
  bool imagesLoading() const {
    if (!m_window) return false;
    const auto images = m_window->findChildren<NetworkImage*>();
    return std::any_of(images.cbegin(), images.cend(), [](const NetworkImage* image) {
      return image->isVisible() && image->state() == NetworkImage::State::loading;
    });
  }

  void poll() {
    // Tested before the step, so a router that never shows also ends the run, with exit code 1.
    if (m_overall.elapsed() > kOverallLimitMs) return finish(false);
    switch (m_step) {
      case Step::waitingForRouter:
      case Step::done:
        return;
      case Step::settlingBeforeRoute:
        if (!settled()) return;
        if (m_app && m_app->router()) m_app->router()->go(m_route);
        begin(Step::settlingOnRoute);
        return;
      case Step::settlingOnRoute:
        if (!settled()) return;
        if (m_clicks.isEmpty()) return finish(true);
        // Each name gets its own round of settling: with two names the page settles, the first is
        // pressed, it settles again, the second is pressed, and the picture follows a third
        // settling.
        if (!press(m_clicks.takeFirst())) return finish(false);
        begin(Step::settlingOnRoute);
        return;
    }
  }

  // Presses the first shown widget (or triggers the first action) with
  // that object name; false when there is none.
  bool press(const QString& name) {
    if (!m_window) return false;
    for (QWidget* widget : m_window->findChildren<QWidget*>(name)) {
      if (!widget->isVisible()) continue;
      // As a user would, the shot scrolls to what it presses first.
      for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        // The walk goes from the innermost area outwards, so nested scroll areas each bring the
        // widget into view, with a vertical margin of 16 pixels.
        if (auto* area = qobject_cast<QScrollArea*>(up)) area->ensureWidgetVisible(widget, 0, 16);
      }
      if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->click();
      } else {
        const QPointF local = QRectF(widget->rect()).center();
        const QPointF global = widget->mapToGlobal(local);
        QMouseEvent down(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QMouseEvent up(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        // The press may delete the widget, for example by closing its page; the guarded pointer
        // then turns null and the release is left out.
        const QPointer<QWidget> target(widget);
        QCoreApplication::sendEvent(widget, &down);
        if (target) QCoreApplication::sendEvent(target, &up);
      }
      AppLogger::info(QStringLiteral("Screenshot: pressed"), Json{{"name", name.toStdString()}});
      return true;
    }
    for (QAction* action : m_window->findChildren<QAction*>(name)) {
      action->trigger();
      AppLogger::info(QStringLiteral("Screenshot: triggered"), Json{{"name", name.toStdString()}});
      return true;
    }
    AppLogger::warning(QStringLiteral("Screenshot: nothing to press"), Json{{"name", name.toStdString()}});
    return false;
  }

  void finish(bool reached) {
    m_step = Step::done;
    m_poll.stop();
    bool written = false;
    // The picture is also written after a failed click or a timeout and shows where the run
    // stopped; the exit code is 1 all the same.
    if (m_window) written = captureAsShown(m_window).save(m_file, "PNG");
    const QString at = m_app && m_app->router() ? m_app->router()->currentLocation() : QString();
    AppLogger::info(QStringLiteral("Screenshot"), Json{{"route", m_route.toStdString()},
                                                       {"shown", at.toStdString()},
                                                       {"file", m_file.toStdString()},
                                                       {"written", written}});
    QCoreApplication::exit(reached && written ? 0 : 1);
  }

  QPointer<QWidget> m_window;
  QPointer<MyApp> m_app;
  QString m_route;
  QString m_file;
  QStringList m_clicks;
  Step m_step = Step::waitingForRouter;
  QTimer m_poll;
  QElapsedTimer m_overall;
  QElapsedTimer m_inStep;
  QElapsedTimer m_sincePaint;
};

long long wallClockNs() {
  // The start mark comes from another process, so this has to be the system's wall clock; a steady
  // clock promises no epoch that both sides share.
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

long long residentKib() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    // A line such as "VmRSS:   51200 kB" loses its six-character label, then the padding, and the
    // first word gives 51200.
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
  }
  return -1;
}

}  // namespace
namespace DevSeams {
void traceStartup(const char* mark);
}
namespace {

class StartupProbe : public QObject {
 public:
  explicit StartupProbe(QObject* parent) : QObject(parent) { qApp->installEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!m_anyPaint && event->type() == QEvent::Paint) {
      m_anyPaint = true;
      DevSeams::traceStartup("first-paint-of-window");
    }
    if (event->type() == QEvent::Show && watched->inherits("MainWindow"))
      DevSeams::traceStartup("window-show");
    // The screen is matched by its class name in the meta-object, and m_seen lets only its first
    // paint through.
    if (m_seen || event->type() != QEvent::Paint || !watched->inherits("LoginScreen")) return false;
    m_seen = true;
    DevSeams::traceStartup("first-paint-event");
    // Reported from the event loop, once the painted frame has been handed on.
    QTimer::singleShot(0, this, [] {
      const long long start = qEnvironmentVariable("QUORVANE_PROBE_T0_NS").toLongLong();
      std::printf("first-frame-ms %.1f\n", start > 0 ? double(wallClockNs() - start) / 1e6 : -1.0);
      std::fflush(stdout);
    });
    QTimer::singleShot(1000, this, [] {
      std::printf("idle-rss-kib %lld\n", residentKib());
      std::fflush(stdout);
      QCoreApplication::quit();
    });
    return false;
  }

 private:
  bool m_seen = false;
  bool m_anyPaint = false;
};

}  // namespace

namespace DevSeams {

void traceStartup(const char* mark) {
  // Read once and kept for the process, so later marks cost only a test when tracing is off.
  static const bool on = qEnvironmentVariable("QUORVANE_STARTUP_PROBE") == QLatin1String("1");
  if (!on) return;
  const long long start = qEnvironmentVariable("QUORVANE_PROBE_T0_NS").toLongLong();
  long faults = -1;
  double cpuMs = -1.0;
#ifndef Q_OS_WIN
  // The start-up bench runs on Linux; Windows has no getrusage, and the
  // trace there gives the wall time alone.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  faults = usage.ru_minflt;
  // User and system time together in milliseconds: 0 s with 250000 and 50000 microseconds gives
  // 300.0.
  cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
#endif
  std::printf("trace %s %.1f faults %ld cpu %.1f\n", mark, start > 0 ? double(wallClockNs() - start) / 1e6 : -1.0,
              faults, cpuMs);
  std::fflush(stdout);
}

void startStartupProbeFromEnvironment() {
  if (qEnvironmentVariable("QUORVANE_STARTUP_PROBE") != QLatin1String("1")) return;
  new StartupProbe(qApp);
}

void installSessionFromEnvironment() {
  const QString path = qEnvironmentVariable("QUORVANE_DEV_SESSION_TOKEN_FILE");
  if (path.isEmpty()) return;
  if (!serverIsLocalDevelopment()) {
    AppLogger::warning(
        QStringLiteral("Development session ignored: the server is not a local development service"));
    return;
  }
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    AppLogger::warning(QStringLiteral("Development session file cannot be read"));
    return;
  }
  // Trimming removes the line break that often ends a text file and is no part of the token.
  const QString token = QString::fromUtf8(file.readAll()).trimmed();
  if (token.isEmpty()) return;
  // Replaced before the save below, which would otherwise write the token to the store in use
  // until then.
  SecretStore::setInstance(std::make_unique<InMemorySecretStore>());
  // The in-memory store completes at once, before the root view reads it.
  const SessionStore store;
  auto save = store.saveAccessToken(token);
  if (!save.isReady()) {
    AppLogger::warning(QStringLiteral("Development session was not stored in time"));
    return;
  }
  AppLogger::info(QStringLiteral("Development session installed"));
}

void startScreenshotFromEnvironment(QWidget* window, MyApp* app) {
  const QString route = qEnvironmentVariable("QUORVANE_SCREENSHOT_ROUTE");
  const QString file = qEnvironmentVariable("QUORVANE_SCREENSHOT_FILE");
  if (route.isEmpty() || file.isEmpty() || !app) return;
  // The app is the driver's parent, so the driver is deleted with the root view.
  new ScreenshotDriver(window, app, route, file);
}

}  // namespace DevSeams
