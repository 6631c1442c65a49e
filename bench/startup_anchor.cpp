// The yardstick for the start-up figure: the least a Qt Widgets program does
// to put one painted window on screen. Reports the same two figures as the
// application's start-up probe (see bench/startup.sh).

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

long long nowNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

long long residentKib() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
  }
  return -1;
}

class OnceWindow : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter(this).fillRect(rect(), QColor(0x12, 0x12, 0x12));
    if (m_reported) return;
    m_reported = true;
    // Reported from the event loop, once the painted frame has been handed on.
    QTimer::singleShot(0, [] {
      const long long start = std::atoll(qgetenv("QUORVANE_PROBE_T0_NS").constData());
      std::printf("first-frame-ms %.1f\n", start > 0 ? double(nowNs() - start) / 1e6 : -1.0);
      QTimer::singleShot(1000, [] {
        std::printf("idle-rss-kib %lld\n", residentKib());
        std::fflush(stdout);
        QCoreApplication::quit();
      });
    });
  }

 private:
  bool m_reported = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  OnceWindow window;
  window.resize(1100, 720);
  window.show();
  return app.exec();
}
