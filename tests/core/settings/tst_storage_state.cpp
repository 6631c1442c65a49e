// How a quota reads on the storage page: full on the bytes alone, amber from
// 80 % compared as a number, one decimal in the text, the bar kept in 0..1.
#include "core/library/storage_quota.h"
#include "core/settings/storage_state.h"

#include <QTest>

namespace {
// Both sizes are qint64 because a table cell must have exactly the type of its column. That is
// also why the plain zeros below are wrapped in qint64(0).
constexpr qint64 kMiB = 1024 * 1024;
constexpr qint64 kGiB = 1024 * kMiB;
}  // namespace

class TestStorageState : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void rule_data() {
    QTest::addColumn<qint64>("used");
    QTest::addColumn<qint64>("quota");
    QTest::addColumn<qint64>("remaining");
    QTest::addColumn<double>("percent");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("progress");
    const int normal = int(StorageLevel::normal);
    const int high = int(StorageLevel::high);
    const int full = int(StorageLevel::full);
    const QString reached = QStringLiteral("Storage quota reached");
    QTest::newRow("nothing of nothing") << qint64(0) << qint64(0) << qint64(0) << 0.0 << full << reached << 0.0;
    // The bar follows the given percentage, not the bytes: 850/1024 is 0.83008, and the check
    // below would tell that from 0.83.
    QTest::newRow("850 MiB of 1 GiB") << 850 * kMiB << kGiB << 174 * kMiB << 83.0 << high
                                      << QStringLiteral("83.0% used") << 0.83;
    QTest::newRow("79.9 is accent") << 799 * kMiB << 1000 * kMiB << 201 * kMiB << 79.9 << normal
                                    << QStringLiteral("79.9% used") << 0.799;
    // The amber limit is inclusive: 80.0 is already high, 79.9 is still normal.
    QTest::newRow("80.0 is amber") << 800 * kMiB << 1000 * kMiB << 200 * kMiB << 80.0 << high
                                   << QStringLiteral("80.0% used") << 0.8;
    // Used bytes reaching the quota are enough for full, even with bytes remaining and a
    // percentage of 50. The bar still shows 0.5.
    QTest::newRow("used equals quota at 50") << kGiB << kGiB << kGiB / 2 << 50.0 << full << reached << 0.5;
    QTest::newRow("nothing remaining") << kMiB << kGiB << qint64(0) << 10.0 << full << reached << 0.1;
    QTest::newRow("negative remaining") << kMiB << kGiB << qint64(-5) << 10.0 << full << reached << 0.1;
    // With 2^59 bytes left the state is high, not full, whatever the percentage says. The text
    // keeps 140.0, while the bar stops at 1.
    QTest::newRow("percentage past 100 but bytes left")
        << kMiB << (qint64(1) << 60) << (qint64(1) << 59) << 140.0 << high << QStringLiteral("140.0% used") << 1.0;
  }
  void rule() {
    QFETCH(qint64, used);
    QFETCH(qint64, quota);
    QFETCH(qint64, remaining);
    QFETCH(double, percent);
    const StorageState state = storageStateOf(StorageQuota{used, quota, remaining, percent});
    // QTEST reads the expected value from the named column itself, so level and text need no
    // QFETCH.
    QTEST(int(state.level), "level");
    QTEST(state.statusText, "text");
    QFETCH(double, progress);
    // Dividing a percentage by 100 may miss the decimal literal by a rounding step, hence the
    // tolerance.
    QVERIFY2(qAbs(state.progress - progress) < 1e-9, qPrintable(QString::number(state.progress)));
  }
};

QTEST_GUILESS_MAIN(TestStorageState)
#include "tst_storage_state.moc"
