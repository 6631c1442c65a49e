// The start-up window options, on the recording fake and on a real window.

#include "ui/shell/window_control.h"

#include <QWidget>
#include <QTest>

// Checks applyStartupWindowOptions and showAndFocusWindow in two ways: as the ordered list of
// calls a recording fake collects, and as the state of a real QWidget driven through
// FramelessWindowControl. QTest runs both tests once per row of the matching _data function, with
// a new control for every run. The order of calls is compared on the fake; the widget test reads
// flags, size, attributes and visibility instead.
class TestWindowControl : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void startupOptionsInOrder_data() {
    QTest::addColumn<bool>("fullScreen");
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<bool>("minimized");
    QTest::addColumn<QStringList>("undo");
    QTest::newRow("normal window") << false << false << false << QStringList();
    QTest::newRow("every state set") << true << true << true
                                     << QStringList{"fullScreen off", "unmaximize", "restore"};
    QTest::newRow("minimised only") << false << false << true << QStringList{"restore"};
  }
  void startupOptionsInOrder() {
    QFETCH(bool, fullScreen);
    QFETCH(bool, maximized);
    QFETCH(bool, minimized);
    QFETCH(QStringList, undo);
    RecordingWindowControl window;
    window.m_fullScreen = fullScreen;
    window.m_maximized = maximized;
    window.m_minimized = minimized;
    applyStartupWindowOptions(window);
    showAndFocusWindow(window);
    // The undo calls belong between hiding the title bar and the minimum size, and just for states
    // that were set: with minimised alone the list begins titleBarHidden, restore, minimumSize
    // 800x600. The later "fullScreen off" is expected whatever the row, so the row with every
    // state set has it twice.
    const QStringList expected = QStringList{"titleBarHidden"} + undo +
                                 QStringList{"minimumSize 800x600", "fullScreen off", "background #00000000",
                                             "skipTaskbar off",     "show",           "focus"};
    QCOMPARE(window.calls, expected);
    QVERIFY(!window.isFullScreen() && !window.isMaximized() && !window.isMinimized());
  }

  void framelessWindowGetsTheOptions_data() {
    QTest::addColumn<bool>("translucencyShows");
    QTest::newRow("composed desktop") << true;
    QTest::newRow("X server without a compositing manager") << false;
  }
  void framelessWindowGetsTheOptions() {
    QFETCH(bool, translucencyShows);
    QWidget widget;
    FramelessWindowControl control(&widget, translucencyShows);
    // Starts from the opposite of what the options set, so the window type checked below is that
    // of a window which had to come back to the taskbar.
    control.setSkipTaskbar(true);
    applyStartupWindowOptions(control);
    QVERIFY(widget.windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(widget.windowFlags() & Qt::WindowType_Mask, Qt::Window);
    QCOMPARE(widget.minimumSize(), QSize(800, 600));
    QCOMPARE(widget.testAttribute(Qt::WA_TranslucentBackground), translucencyShows);
    if (!translucencyShows) {
      // Opaque, in the colour its transparent pixels would have come out in.
      QVERIFY(widget.autoFillBackground());
      QCOMPARE(widget.palette().color(QPalette::Window), QColor(Qt::black));
    }
    showAndFocusWindow(control);
    QVERIFY(widget.isVisible());
    control.maximize();
    QVERIFY(control.isMaximized());
    control.unmaximize();
    QVERIFY(!control.isMaximized());
  }
};

QTEST_MAIN(TestWindowControl)
#include "tst_window_control.moc"
