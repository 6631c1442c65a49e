// The update dialog in its optional and mandatory forms, and its buttons
// against an https development service.

#include "core/config/app_config.h"
#include "support/core/await.h"
#include "support/core/update_server.h"
#include "support/ui/ui_harness.h"
#include "ui/kit/app_dialog.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/updates/app_update_dialog.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

// Opens the update dialog in a real window and checks its texts, its visible buttons and how it
// ends. Most tests pass the release built here straight to the dialog; the install test gets one
// from a development server and downloads through that server's service. The task behind the
// dialog finishes once the dialog is done, so tests either close it and await the task, or keep
// the task running and poll an Outcome. Widgets are found by object name, after the overlays have
// come to rest.
AppUpdateAvailable offer(qint64 minimumBuild,
                         QString notes = QStringLiteral("Faster sync.\nFixed subtitles.")) {
  AppUpdateAvailable update;
  update.release.version = QStringLiteral("1.3.0");
  update.release.build = 43;
  update.release.minimumBuild = minimumBuild;
  update.release.notes = std::move(notes);
  update.currentVersion = QStringLiteral("1.2.0");
  update.currentBuild = 42;
  return update;
}

// Null when no descendant has this object name, and also when the one that has it is not a T.
template <typename T>
T* find(QWidget* root, const char* name) {
  return root->findChild<T*>(QString::fromLatin1(name));
}

// A missing widget counts as hidden, so !shown() passes in both cases. isVisible() also needs
// every ancestor to be visible, which is why the window has to be on screen first.
bool shown(QWidget* root, const char* name) {
  QWidget* w = find<QWidget>(root, name);
  return w && w->isVisible();
}

QString textOf(QWidget* root, const char* name) {
  auto* view = find<TextView>(root, name);
  return view ? view->text() : QString();
}

// The dialog has grown to what the body needs: nothing squeezed, no scroll bar.
bool fitsWithoutScrolling(QWidget* body) {
  // The scroll area is not the direct parent of its content, as its viewport sits between them, so
  // climb until the first one is met.
  QScrollArea* scroll = nullptr;
  for (QWidget* w = body->parentWidget(); w && !scroll; w = w->parentWidget())
    scroll = qobject_cast<QScrollArea*>(w);
  // False when the body has no scroll area around it. The height is compared with heightForWidth()
  // because wrapped text needs more height the narrower the body is.
  return scroll && !scroll->verticalScrollBar()->isVisible() &&
         body->height() >= body->heightForWidth(body->width());
}

}  // namespace

class TestAppUpdateDialog : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { applyKitTheme(); }
  // Runs after each test, also after a failed one, so a shortened time-out cannot leak into the
  // next.
  void cleanup() { AppConfig::setTimeoutScaleForTesting(1.0); }

  void forms_data() {
    QTest::addColumn<bool>("mandatory");
    QTest::newRow("optional") << false;
    QTest::newRow("mandatory") << true;
  }
  void forms() {
    QFETCH(bool, mandatory);
    TestEnv env(false);
    KitWindow window;
    QVERIFY(window.showAndWait());
    AppUpdateService service;
    // The current build is 42: a minimum of 43 lies above it and makes the update mandatory, while
    // 0 leaves it optional.
    auto task = showAppUpdateDialog(window.page(), &service, offer(mandatory ? 43 : 0));
    QVERIFY(waitForOverlaysIdle(window.host()));
    ModalRoute* route = window.host()->topRoute();
    QVERIFY(route);
    auto* dialog = qobject_cast<AppDialog*>(route->content());
    QVERIFY(dialog);

    QCOMPARE(dialog->params().title,
             mandatory ? QStringLiteral("Update required") : QStringLiteral("Update available"));
    QCOMPARE(dialog->params().subtitle, QStringLiteral("Quorvane 1.3.0"));
    QCOMPARE(dialog->params().width, 520.0);
    // A close button that was never created and one that is hidden both count as absent.
    QCOMPARE(dialog->closeButton() != nullptr && dialog->closeButton()->isVisible(), !mandatory);
    QCOMPARE(textOf(dialog, "app-update-versions"), QStringLiteral("1.2.0 (42)  \u2192  1.3.0 (43)"));
    QCOMPARE(textOf(dialog, "app-update-notes"), QStringLiteral("Faster sync.\nFixed subtitles."));
    QCOMPARE(shown(dialog, "skip-app-update"), !mandatory);
    QCOMPARE(shown(dialog, "later-app-update"), !mandatory);
    QVERIFY(shown(dialog, "install-app-update"));
    QCOMPARE(find<StyledButton>(dialog, "install-app-update")->text(), QStringLiteral("Update now"));
    QVERIFY(!shown(dialog, "app-update-status"));
    QVERIFY(!shown(dialog, "app-update-error"));
    QVERIFY(saveScreenshot(&window, QStringLiteral("app_update_%1.png").arg(QTest::currentDataTag())));

    // A click beside the dialog closes only the optional one.
    QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(route->isClosing(), !mandatory);
    if (mandatory) {
      QTest::keyClick(route, Qt::Key_Escape);
      QVERIFY(!route->isClosing());
      // Neither the click nor Escape has closed the mandatory dialog, so it is closed from code;
      // the task awaited below would otherwise stay pending.
      closeAppDialog(dialog);
    }
    QVERIFY(awaitTask(std::move(task)).ok());
  }

  void noNotesNoHeading() {
    TestEnv env(false);
    KitWindow window;
    QVERIFY(window.showAndWait());
    AppUpdateService service;
    auto task = showAppUpdateDialog(window.page(), &service, offer(0, QString()));
    QVERIFY(waitForOverlaysIdle(window.host()));
    QWidget* dialog = window.host()->topRoute()->content();
    // The notes view must not exist at all, which is stricter than being hidden.
    QVERIFY(!find<QWidget>(dialog, "app-update-notes"));
    // The heading is looked for by its text in every text view of the dialog.
    for (auto* view : dialog->findChildren<TextView*>())
      QVERIFY(view->text() != QStringLiteral("What's new"));
    closeAppDialog(dialog);
    QVERIFY(awaitTask(std::move(task)).ok());
  }

  void skipAndLater_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("stored");
    QTest::newRow("skip") << "skip-app-update" << true;
    QTest::newRow("later") << "later-app-update" << false;
  }
  void skipAndLater() {
    QFETCH(QString, button);
    QFETCH(bool, stored);
    TestEnv env(false);
    KitWindow window;
    QVERIFY(window.showAndWait());
    AppUpdateService service;
    // The task is not awaited here: the button has to be clicked while it is still pending, and
    // outcome tells when it has ended.
    auto outcome = std::make_shared<Outcome<void>>();
    auto running =
        test_detail::capture<void>(outcome, showAppUpdateDialog(window.page(), &service, offer(0)));
    QVERIFY(waitForOverlaysIdle(window.host()));
    QTest::mouseClick(find<StyledButton>(window.host(), button.toLatin1().constData()), Qt::LeftButton);
    QVERIFY(spinUntil([&] { return outcome->finished; }));
    // Skip stores the offered build, 43. Later must leave the preference unset, so the presence of
    // a value is compared before the value itself.
    QCOMPARE(env.prefs().getInt(QStringLiteral("skipped_app_update_build")).has_value(), stored);
    if (stored) QCOMPARE(*env.prefs().getInt(QStringLiteral("skipped_app_update_build")), 43);
  }

  void stalledInstallShowsTheErrorAndCanBeRetried() {
    UpdateServer served;
    QVERIFY2(served.ok(), qPrintable(served.error()));
    served.feed().minimumBuild = 43;  // mandatory: Update now is the only way on
    const std::optional<AppUpdateAvailable> update = served.check();
    QVERIFY(update);
    AppConfig::setTimeoutScaleForTesting(0.01);  // 30 s of silence -> 300 ms
    // The stall has to outlast the 300 ms of allowed silence, or the first download would not
    // fail.
    served.server.addFault(dev::Fault{"GET", "/downloads/current/Quorvane-setup\\.exe", 0, "", "",
                                      quorvane_tests::scaledWait(2000), 1});

    KitWindow window;
    QVERIFY(window.showAndWait());
    auto outcome = std::make_shared<Outcome<void>>();
    auto running =
        test_detail::capture<void>(outcome, showAppUpdateDialog(window.page(), &served.updates, *update));
    QVERIFY(waitForOverlaysIdle(window.host()));
    QWidget* dialog = window.host()->topRoute()->content();
    auto* install = find<StyledButton>(dialog, "install-app-update");
    auto* body = find<AppUpdateBody>(dialog, "app-update-body");

    QTest::mouseClick(install, Qt::LeftButton);
    // Read straight after the click, without spinning the event loop: the installing state has to
    // be set while the click is being handled.
    QVERIFY(body->isInstalling());
    QCOMPARE(install->text(), QStringLiteral("Updating…"));
    QVERIFY(install->isLoading());
    QVERIFY(!install->isEnabled());
    QVERIFY(shown(dialog, "app-update-status"));
    QCOMPARE(textOf(dialog, "app-update-status"), QStringLiteral("Preparing update…"));
    // Polled, since the dialog may still be growing to make room for the status line.
    QTRY_VERIFY(fitsWithoutScrolling(body));
    QVERIFY(saveScreenshot(&window, QStringLiteral("app_update_installing.png")));

    QVERIFY(spinUntil([&] { return !body->isInstalling(); }));
    QCOMPARE(
        textOf(dialog, "app-update-error"),
        QStringLiteral("The update download stopped receiving data. Check your connection and try again."));
    QVERIFY(shown(dialog, "app-update-error"));
    QVERIFY(!shown(dialog, "app-update-status"));
    QCOMPARE(install->text(), QStringLiteral("Update now"));
    QVERIFY(install->isEnabled());
    // A failed download must neither start the installer nor end the dialog's task, as the retry
    // goes through the same dialog.
    QVERIFY(served.launcher->launches.isEmpty());
    QVERIFY(!outcome->finished);
    // The dialog grows to show the error box and the buttons without scrolling.
    QTRY_VERIFY(fitsWithoutScrolling(body));
    QVERIFY(saveScreenshot(&window, QStringLiteral("app_update_failed.png")));

    // The retry is not meant to stall: a busy machine may pause it longer
    // than the shortened silence.
    AppConfig::setTimeoutScaleForTesting(1.0);
    QTest::mouseClick(install, Qt::LeftButton);
    // Starting the retry already clears the old error, before its outcome is known.
    QVERIFY(!shown(dialog, "app-update-error"));
    QVERIFY(spinUntil([&] { return outcome->finished; }));
    QCOMPARE(served.launcher->launches.size(), 1);
    // The installer path depends on the build, so this also shows that the offered build, 43, is
    // the one launched.
    QCOMPARE(served.launcher->launches[0].program, AppUpdateService::installerPath(43));
  }

  void startupCheckOpensTheDialog() {
    UpdateServer served;
    QVERIFY2(served.ok(), qPrintable(served.error()));
    KitWindow window;
    QVERIFY(window.showAndWait());
    auto check = startupUpdateCheck();
    check(QPointer<QWidget>(window.page()));
    // The test holds no task for this dialog, so a modal appearing on the window's host is the
    // sign that the check has found the update.
    QVERIFY(spinUntil([&] { return window.host()->hasModal(); }));
    auto* dialog = qobject_cast<AppDialog*>(window.host()->topRoute()->content());
    QVERIFY(dialog);
    QCOMPARE(dialog->params().title, QStringLiteral("Update available"));
    closeAppDialog(dialog);
    // Lets the dialog finish closing while the window and the server still exist; both are
    // destroyed when the slot returns.
    QVERIFY(spinUntil([&] { return !window.host()->hasModal(); }));
  }
};

QTEST_MAIN(TestAppUpdateDialog)
#include "tst_app_update_dialog.moc"
