// The limits tests put on their waits stretch by the wait scale
// (support/core/wait_scale.h, which the build puts before every test file):
// what arrives after a limit but within the stretched limit is still waited
// for, a client time-out that a test shortened stretches the same way, and
// with a scale of 1 every limit ends where it says.
#include "core/config/app_config.h"
#include "support/core/await.h"
#include "support/core/wait_scale.h"

#include <QCoroTimer>
#include <QObject>
#include <QTest>
#include <QTimer>

#include <chrono>

using namespace std::chrono_literals;

namespace {

QCoro::Task<void> endAfter(std::chrono::milliseconds delay) {
  auto sleeping = QCoro::sleepFor(delay);
  co_await sleeping;
}

}  // namespace

class TestWaitScale : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { m_scale = quorvane_tests::waitScale(); }
  void cleanup() {
    quorvane_tests::setWaitScaleForTesting(m_scale);
    AppConfig::setTimeoutScaleForTesting(1.0);
  }

  // Each wait with a limit of `limit` ms, for something that comes after
  // `ready` ms, with the scale `scale`: met when the stretched limit covers
  // it. A QTRY that is not met fails the test, so those rows are all met.
  void waitsStretch_data() {
    QTest::addColumn<QString>("wait");
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("ready");
    QTest::addColumn<bool>("met");
    QTest::newRow("QTRY_VERIFY_WITH_TIMEOUT") << "QTRY_VERIFY_WITH_TIMEOUT" << 4 << 150 << 400 << true;
    QTest::newRow("QTRY_COMPARE_WITH_TIMEOUT") << "QTRY_COMPARE_WITH_TIMEOUT" << 4 << 150 << 400 << true;
    QTest::newRow("QTRY_VERIFY2_WITH_TIMEOUT") << "QTRY_VERIFY2_WITH_TIMEOUT" << 4 << 150 << 400 << true;
    QTest::newRow("QTRY_COMPARE_GE_WITH_TIMEOUT")
        << "QTRY_COMPARE_GE_WITH_TIMEOUT" << 4 << 150 << 400 << true;
    QTest::newRow("QTRY_VERIFY, Qt's own 5 s") << "QTRY_VERIFY" << 2 << 5000 << 5600 << true;
    QTest::newRow("qWaitFor") << "qWaitFor" << 4 << 150 << 400 << true;
    QTest::newRow("awaitTask") << "awaitTask" << 4 << 150 << 400 << true;
    QTest::newRow("spinUntil") << "spinUntil" << 4 << 150 << 400 << true;
    QTest::newRow("qWaitFor, scale 1") << "qWaitFor" << 1 << 150 << 1500 << false;
    QTest::newRow("awaitTask, scale 1") << "awaitTask" << 1 << 150 << 1500 << false;
    QTest::newRow("spinUntil, scale 1") << "spinUntil" << 1 << 150 << 1500 << false;
  }
  void waitsStretch() {
    QFETCH(QString, wait);
    QFETCH(int, scale);
    QFETCH(int, limit);
    QFETCH(int, ready);
    QFETCH(bool, met);
    quorvane_tests::setWaitScaleForTesting(scale);
    bool arrived = false;
    QObject row;  // ends the timer with the row
    QTimer::singleShot(ready, &row, [&arrived] { arrived = true; });
    if (wait == QLatin1String("QTRY_VERIFY_WITH_TIMEOUT")) {
      QTRY_VERIFY_WITH_TIMEOUT(arrived, limit);
    } else if (wait == QLatin1String("QTRY_COMPARE_WITH_TIMEOUT")) {
      QTRY_COMPARE_WITH_TIMEOUT(arrived, true, limit);
    } else if (wait == QLatin1String("QTRY_VERIFY2_WITH_TIMEOUT")) {
      QTRY_VERIFY2_WITH_TIMEOUT(arrived, "not yet", limit);
    } else if (wait == QLatin1String("QTRY_COMPARE_GE_WITH_TIMEOUT")) {
      QTRY_COMPARE_GE_WITH_TIMEOUT(int(arrived), 1, limit);
    } else if (wait == QLatin1String("QTRY_VERIFY")) {
      QCOMPARE(limit, 5000);
      QTRY_VERIFY(arrived);
    } else if (wait == QLatin1String("qWaitFor")) {
      QCOMPARE(QTest::qWaitFor([&arrived] { return arrived; }, limit), met);
    } else if (wait == QLatin1String("awaitTask")) {
      const auto outcome =
          awaitTask(endAfter(std::chrono::milliseconds(ready)), std::chrono::milliseconds(limit));
      QCOMPARE(outcome.finished, met);
    } else if (wait == QLatin1String("spinUntil")) {
      QCOMPARE(spinUntil([&arrived] { return arrived; }, std::chrono::milliseconds(limit)), met);
    } else {
      QFAIL("unknown wait");
    }
  }

  // A time-out shortened through AppConfig's seam stretches with the scale,
  // never past the built-in one; the built-in ones never stretch.
  void shortenedTimeOutsStretch_data() {
    QTest::addColumn<int>("scale");
    QTest::addColumn<double>("factor");
    QTest::addColumn<qint64>("apiTimeoutMs");
    QTest::newRow("shortened, scale 4") << 4 << 1.0 / 16 << qint64(30000);
    QTest::newRow("shortened, scale 1") << 1 << 1.0 / 16 << qint64(7500);
    QTest::newRow("shortened a little, scale 4: the built-in") << 4 << 0.5 << qint64(120000);
    QTest::newRow("built-in, scale 4") << 4 << 1.0 << qint64(120000);
  }
  void shortenedTimeOutsStretch() {
    QFETCH(int, scale);
    QFETCH(double, factor);
    QFETCH(qint64, apiTimeoutMs);
    quorvane_tests::setWaitScaleForTesting(scale);
    AppConfig::setTimeoutScaleForTesting(factor);
    QCOMPARE(qint64(AppConfig::apiTimeout().count()), apiTimeoutMs);
  }

 private:
  int m_scale = 1;
};

QTEST_GUILESS_MAIN(TestWaitScale)
#include "tst_wait_scale.moc"
