// The quota dialog's rule: what a typed text in a unit sends, and which
// texts are refused with which notice.
#include "core/admin/quota_input.h"

#include <QTest>

#include <limits>

namespace {
const QString kInvalid = QStringLiteral("Enter a valid non-negative quota. Bytes must be a whole number.");
const QString kTooLarge = QStringLiteral("Quota is too large.");
constexpr qint64 kStored = 5368709120;  // 5 GiB, pre-filled as "5.00"
}  // namespace

class TestAdminQuotaInput : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void prefill_data() {
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("5 GiB") << qint64(5368709120) << "5.00";
    QTest::newRow("none") << qint64(0) << "0.00";
    // 524288000 / 2^30 is 0.488..., shown as 0.49, so the shown text does not lead back to the
    // exact byte count; the "unchanged" rows of read_data() rest on this.
    QTest::newRow("500 MiB") << qint64(524288000) << "0.49";
  }
  void prefill() {
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(quotaPrefill(bytes), text);
  }

  void read_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("unit");
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<qint64>("bytes");  // -1: refused
    QTest::addColumn<QString>("refusal");
    // Units go through the table as int; read() casts them back to QuotaUnit.
    const int gib = int(QuotaUnit::gib), mb = int(QuotaUnit::mb), bytes = int(QuotaUnit::bytes);
    QTest::newRow("1.5 GiB") << "1.5" << gib << kStored << qint64(1610612736) << "";
    QTest::newRow("1.5 bytes") << "1.5" << bytes << kStored << qint64(-1) << kInvalid;
    QTest::newRow("-1") << "-1" << gib << kStored << qint64(-1) << kInvalid;
    QTest::newRow("0") << "0" << gib << kStored << qint64(0) << "";
    QTest::newRow("-0 is 0") << "-0" << mb << kStored << qint64(0) << "";
    // 2^53-1 is the largest quota accepted; the next row reaches 2^53 as 8388608 (2^23) times 2^30
    // and is too large.
    QTest::newRow("2^53-1 bytes") << "9007199254740991" << bytes << kStored << qint64(9007199254740991) << "";
    QTest::newRow("2^53 bytes in GiB") << "8388608" << gib << kStored << qint64(-1) << kTooLarge;
    QTest::newRow("MB is 2^20") << "3" << mb << kStored << qint64(3145728) << "";
    QTest::newRow("spaces trimmed") << "  2  " << gib << kStored << qint64(2147483648) << "";
    QTest::newRow(".5") << ".5" << gib << kStored << qint64(536870912) << "";
    QTest::newRow("5.") << "5." << bytes << kStored << qint64(5) << "";
    QTest::newRow("1e3 bytes") << "1e3" << bytes << kStored << qint64(1000) << "";
    QTest::newRow("+2") << "+2" << mb << kStored << qint64(2097152) << "";
    QTest::newRow("halves away from zero") << "0.5" << bytes << kStored << qint64(-1) << kInvalid;
    // 1e-10 GiB is about 0.107 byte and rounds to 0. Fractions of a byte are rounded in GiB, while
    // the bytes unit refuses them, as 0.5 above shows.
    QTest::newRow("rounded to the byte") << "0.0000000001" << gib << kStored << qint64(0) << "";
    // The text is 2^-31, so times 2^30 it is half a byte, which rounds up to 1.
    QTest::newRow("half a byte rounds up") << "0.00000000046566128730773926" << gib << kStored << qint64(1) << "";
    QTest::newRow("inf") << "inf" << gib << kStored << qint64(-1) << kTooLarge;
    QTest::newRow("Infinity") << "Infinity" << mb << kStored << qint64(-1) << kTooLarge;
    // In bytes the whole-number rule decides before the size limit, so infinity gets the invalid
    // notice here but the too-large one in GiB and MB.
    QTest::newRow("inf bytes is not whole") << "INF" << bytes << kStored << qint64(-1) << kInvalid;
    QTest::newRow("1e400 overflows") << "1e400" << gib << kStored << qint64(-1) << kTooLarge;
    QTest::newRow("nan") << "nan" << gib << kStored << qint64(-1) << kInvalid;
    QTest::newRow("comma") << "1,5" << gib << kStored << qint64(-1) << kInvalid;
    QTest::newRow("empty") << "" << gib << kStored << qint64(-1) << kInvalid;
    QTest::newRow("abc") << "abc" << gib << kStored << qint64(-1) << kInvalid;
    QTest::newRow("hex") << "0x10" << bytes << kStored << qint64(-1) << kInvalid;
    QTest::newRow("two points") << "1.2.3" << gib << kStored << qint64(-1) << kInvalid;
    // Text equal to the GiB prefill of the stored value counts as untouched and keeps the stored
    // bytes. Computed from the text, 0.49 GiB would give 526133494 and silently change the quota.
    QTest::newRow("500 MiB unchanged keeps its bytes") << "0.49" << gib << qint64(524288000) << qint64(524288000)
                                                       << "";
    QTest::newRow("500 MiB edited to 0.50") << "0.50" << gib << qint64(524288000) << qint64(536870912) << "";
    // An untouched value must still pass the limits: a stored -1 or 2^63-1 is refused even though
    // the text was not edited.
    QTest::newRow("stored -1 unchanged") << quotaPrefill(-1) << gib << qint64(-1) << qint64(-1) << kInvalid;
    QTest::newRow("stored 2^63-1 unchanged") << quotaPrefill(std::numeric_limits<qint64>::max()) << gib
                                             << std::numeric_limits<qint64>::max() << qint64(-1) << kTooLarge;
    // The prefill is in GiB, so the same text under MB is a new value: 0.49 * 1048576 = 513802.24,
    // rounded to 513802.
    QTest::newRow("0.49 in MB is an edit") << "0.49" << mb << qint64(524288000) << qint64(513802) << "";
  }
  void read() {
    QFETCH(QString, text);
    QFETCH(int, unit);
    QFETCH(qint64, stored);
    QFETCH(qint64, bytes);
    QFETCH(QString, refusal);
    const QuotaInput input = readQuotaInput(text, static_cast<QuotaUnit>(unit), stored);
    // A negative expectation marks a refusal, not a byte count; the notice must match and no bytes
    // may be returned.
    if (bytes < 0) {
      QVERIFY(!input.bytes);
      QCOMPARE(input.refusal, refusal);
    } else {
      QCOMPARE(input.bytes, std::optional<qint64>(bytes));
      QVERIFY(input.refusal.isEmpty());
    }
  }
};

QTEST_GUILESS_MAIN(TestAdminQuotaInput)
#include "tst_admin_quota_input.moc"
