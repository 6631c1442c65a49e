// The desktop's application lifecycle: one resumed() per return to the
// foreground from whatever state the window system reported, nothing for a
// state repeated or for leaving.

#include "ui/app/desktop_platform.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

// Makes the list type known to Qt's meta-type system, which the test data columns rely on.
Q_DECLARE_METATYPE(QList<Qt::ApplicationState>)

class TestDesktopLifecycle : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void returns_data();
  void returns();
  void followsTheApplication();
};

// An active state counts only when the one before it was not active: inactive, active, active,
// active gives 1, and inactive, active, hidden, active gives 2. The last row's leading active
// repeats the state returns() sets first, so it adds nothing.
void TestDesktopLifecycle::returns_data() {
  QTest::addColumn<QList<Qt::ApplicationState>>("states");
  QTest::addColumn<int>("resumed");
  using S = QList<Qt::ApplicationState>;
  const auto active = Qt::ApplicationActive;
  const auto inactive = Qt::ApplicationInactive;
  const auto hidden = Qt::ApplicationHidden;
  const auto suspended = Qt::ApplicationSuspended;
  QTest::newRow("back from another application") << S{inactive, active} << 1;
  QTest::newRow("back from hidden") << S{hidden, active} << 1;
  QTest::newRow("back from suspended") << S{suspended, active} << 1;
  QTest::newRow("active reported again") << S{inactive, active, active, active} << 1;
  QTest::newRow("inactive, then hidden, then back") << S{inactive, hidden, active} << 1;
  QTest::newRow("two returns") << S{inactive, active, hidden, active} << 2;
  QTest::newRow("leaving only") << S{active, inactive, hidden} << 0;
}

void TestDesktopLifecycle::returns() {
  QFETCH(QList<Qt::ApplicationState>, states);
  QFETCH(int, resumed);
  DesktopAppLifecycle lifecycle;
  // A known start, whatever the test's platform reports.
  lifecycle.applicationStateChanged(Qt::ApplicationActive);
  // Attached after the starting state is set, so a signal that call might cause is not counted.
  QSignalSpy spy(&lifecycle, &AppLifecycle::resumed);
  for (Qt::ApplicationState state : states) lifecycle.applicationStateChanged(state);
  QCOMPARE(spy.count(), resumed);
}

// Emits the application's own signal instead of calling the slot, so it passes only if the
// lifecycle connected itself to qGuiApp when it was built.
void TestDesktopLifecycle::followsTheApplication() {
  DesktopAppLifecycle lifecycle;
  lifecycle.applicationStateChanged(Qt::ApplicationActive);
  QSignalSpy spy(&lifecycle, &AppLifecycle::resumed);
  Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
  Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
  QCOMPARE(spy.count(), 1);
}

QTEST_MAIN(TestDesktopLifecycle)
#include "tst_desktop_lifecycle.moc"
