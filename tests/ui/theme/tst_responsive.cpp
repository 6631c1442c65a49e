// Layout rules by width: card grid columns, the compact breakpoint and the
// dialog width.

#include "ui/theme/responsive.h"

#include <QTest>

#include <cmath>
#include <limits>

// Checks the three free functions that turn a width into layout. Qt Test calls the slot ending in
// _data first, then runs the slot of the same name once for each row it added. The slots carry the
// names of the functions they test, so the calls need the leading :: to reach the free function
// and not the slot.
class ResponsiveTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void gridColumnCount_data() {
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("columns");
    QTest::newRow("zero") << 0.0 << 2;
    QTest::newRow("negative") << -50.0 << 2;
    QTest::newRow("not a number") << std::nan("") << 2;
    QTest::newRow("599") << 599.0 << 2;
    QTest::newRow("600") << 600.0 << 3;
    QTest::newRow("1000") << 1000.0 << 5;
    QTest::newRow("1199.99") << 1199.99 << 5;
    QTest::newRow("1200") << 1200.0 << 6;
    // Rows from 600 to 2000 follow one column per whole 200 of width: 1999.9 / 200 is just under
    // 10 and is cut to 9.
    QTest::newRow("1999.9") << 1999.9 << 9;
    QTest::newRow("2000") << 2000.0 << 10;
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << 10;
  }
  void gridColumnCount() {
    QFETCH(double, width);
    QFETCH(int, columns);
    QCOMPARE(::gridColumnCount(width), columns);
  }

  void isCompactWidth_data() {
    QTest::addColumn<double>("width");
    QTest::addColumn<bool>("compact");
    QTest::newRow("800") << 800.0 << true;
    QTest::newRow("800.5") << 800.5 << false;
    QTest::newRow("320") << 320.0 << true;
    QTest::newRow("1280") << 1280.0 << false;
    QTest::newRow("not a number") << std::nan("") << false;
  }
  void isCompactWidth() {
    QFETCH(double, width);
    QFETCH(bool, compact);
    QCOMPARE(::isCompactWidth(width), compact);
  }

  void dialogWidth_data() {
    QTest::addColumn<double>("window");
    QTest::addColumn<double>("requested");
    QTest::addColumn<double>("expected");
    // Each row expects the smaller of the request and the window less 32, with no floor at zero:
    // 20 - 32 gives -12.
    QTest::newRow("fits") << 1280.0 << 560.0 << 560.0;
    QTest::newRow("narrow window") << 800.0 << 900.0 << 768.0;
    QTest::newRow("exactly the room") << 592.0 << 560.0 << 560.0;
    QTest::newRow("tiny window") << 20.0 << 420.0 << -12.0;
  }
  void dialogWidth() {
    QFETCH(double, window);
    QFETCH(double, requested);
    QFETCH(double, expected);
    QCOMPARE(::dialogWidth(window, requested), expected);
  }

  // NaN must come through from either argument; a bare std::min would keep or drop it depending on
  // the argument order.
  void dialogWidthOfNotANumberIsNotANumber() {
    QVERIFY(std::isnan(::dialogWidth(1280.0, std::nan(""))));
    QVERIFY(std::isnan(::dialogWidth(std::nan(""), 560.0)));
  }
};

QTEST_GUILESS_MAIN(ResponsiveTest)
#include "tst_responsive.moc"
