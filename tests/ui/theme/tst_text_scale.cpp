// The clamp of the system's text scaling.

#include "ui/theme/text_scale.h"
#include "ui/theme/text_styles.h"

#include <QTest>

#include <limits>

// Checks that the system's text factor is held between 0.8 and 1.2, with zero and NaN read as 1.0,
// and that the result reaches the pixel size of a style's font.
class TestTextScale : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void clamped_data() {
    QTest::addColumn<double>("system");
    QTest::addColumn<double>("used");
    QTest::newRow("normal") << 1.0 << 1.0;
    QTest::newRow("inside") << 1.1 << 1.1;
    QTest::newRow("lower end") << 0.8 << 0.8;
    QTest::newRow("upper end") << 1.2 << 1.2;
    QTest::newRow("large") << 2.25 << 1.2;
    QTest::newRow("small") << 0.5 << 0.8;
    QTest::newRow("zero") << 0.0 << 1.0;
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << 1.0;
  }
  void clamped() {
    QFETCH(double, system);
    QFETCH(double, used);
    QCOMPARE(TextScale::clamp(system), used);
    TextScale::setSystemFactorForTesting(system);
    QCOMPARE(TextScale::current(), system > 0 ? used : 1.0);
    // Every text of the application is sized through its style.
    TextStyle style;
    style.size = 20;
    // For the 2.25 row the factor is 1.2, so a size of 20 gives 24 pixels.
    QCOMPARE(style.font().pixelSize(), qRound(20 * TextScale::current()));
    // The factor is static and would otherwise carry over into the next row.
    TextScale::setSystemFactorForTesting(0);
  }
};

QTEST_MAIN(TestTextScale)
#include "tst_text_scale.moc"
