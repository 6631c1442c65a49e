// Start-up end to end against the development service: the loading screen,
// where the first location ends, later session refreshes, the update check
// hook and the system back request.

#include "app/main_window.h"
#include "app/my_app.h"
#include "core/router.h"
#include "providers/auth_provider.h"
#include "services/api_client.h"
#include "services/session_store.h"
#include "support/await.h"
#include "support/test_env.h"
#include "support/ui_harness.h"
#include "utils/navigation_helper.h"
#include "widgets/app_dialog.h"
#include "widgets/router_view.h"

#include <QtTest>

namespace {
// The main window with the app's root widget inside, plus a record of the update hook's calls. The
// hook captures this, so an App must stay where it was built. Each test declares its TestEnv
// first, so the App is destroyed before the environment it talks to.
struct App {
  MainWindow window;
  MyApp* root;
  int updateChecks = 0;
  QPointer<QWidget> updateRoot;

  App() {
    root = new MyApp([this](QPointer<QWidget> r) {
      ++updateChecks;
      updateRoot = r;
    });
    window.setContent(root);
  }
  // Both conditions are needed: the loading screen must be gone and a router must exist, because
  // the tests use root->router() unchecked after this.
  bool ready() { return spinUntil([this] { return !root->isShowingLoading() && root->router(); }); }
  // Shows the window, active, once the session is restored, at `location`.
  bool showAt(const QString& location) {
    // Key clicks need an active window, so this waits for activation before it navigates. Tests
    // that only read locations call ready() and leave the window unshown.
    window.show();
    if (!QTest::qWaitForWindowActive(&window) || !ready()) return false;
    root->router()->go(location);
    return true;
  }
  QString at() const { return root->router() ? root->router()->currentLocation() : QString(); }
};
}  // namespace

class TestAppStartup : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { applyKitTheme(); }
  // These singletons outlive a test, so each test starts by dropping the previous one's user,
  // client, session status and navigation history.
  void init() {
    AuthProvider::resetForTesting();
    ApiClient::resetForTesting();
    SessionStatus::instance().resetForTesting();
    NavigationHelper::resetForTesting();
  }

  void withoutATokenTheLoadingScreenGivesWayToSignIn() {
    TestEnv env;
    App app;
    QVERIFY(app.ready());
    QCOMPARE(app.at(), QStringLiteral("/login"));
    // Asking for a protected location without a session must end at sign-in again, and at once:
    // the location is compared without running the event loop.
    app.root->router()->go(QStringLiteral("/library"));
    QCOMPARE(app.at(), QStringLiteral("/login"));
  }

  void aStoredTokenEndsAtTheFeed() {
    TestEnv env;
    env.signIn();
    App app;
    // Checked before the event loop is run by the test, while the session is still being restored.
    QVERIFY(app.root->isShowingLoading());
    QVERIFY(app.ready());
    QCOMPARE(app.at(), QStringLiteral("/feed"));
    // The route matters as well as its end: the history must show sign-in first and then the feed,
    // with no other stop between.
    QCOMPARE(NavigationHelper::history(), (QStringList{"/login", "/feed"}));
    QVERIFY(app.root->routerView()->currentPage());
  }

  void aLaterSessionRefreshKeepsTheScreen() {
    TestEnv env;
    env.signIn();
    App app;
    QVERIFY(app.ready());
    app.root->router()->go(QStringLiteral("/folder/f1"), QStringLiteral("Trips"));
    // A QPointer turns null when its widget is destroyed. The check after the reload therefore
    // proves that this very page survived, which a plain pointer could not, since a new page might
    // reuse the address.
    QPointer<QWidget> page = app.root->routerView()->currentPage();
    QVERIFY(page);

    // The fault has to be in place before loadUser() sends the request it applies to.
    env.service().addFault(dev::Fault{"GET", "/api/v1/auth/me", 0, "", "application/json", 300, 1});
    auto reload = AuthProvider::instance().loadUser();
    QVERIFY(app.root->isShowingLoading());
    QVERIFY(spinUntil([&] { return !app.root->isShowingLoading(); }));
    QVERIFY(page);
    QCOMPARE(app.root->routerView()->currentPage(), page.data());
    QCOMPARE(app.at(), QStringLiteral("/folder/f1"));
    QCOMPARE(app.updateChecks, 1);
  }

  void theUpdateCheckRunsOncePerRun() {
    TestEnv env;
    env.signIn();
    App app;
    QVERIFY(app.ready());
    QTRY_COMPARE(app.updateChecks, 1);
    QCOMPARE(app.updateRoot.data(), app.root);
    // Each reload is waited out before the next starts, so these are three separate session
    // refreshes and not one overlapping burst.
    for (int i = 0; i < 3; ++i) {
      auto reload = AuthProvider::instance().loadUser();
      QVERIFY(spinUntil([&] { return !AuthProvider::instance().isLoading(); }));
    }
    // Lets the event loop run a little, so that a surplus check still queued would be counted
    // before the comparison.
    QTest::qWait(20);
    QCOMPARE(app.updateChecks, 1);
  }

  void anExpiredSessionLeavesTheScreenUntilTheNextNavigation() {
    TestEnv env;
    env.signIn();
    App app;
    QVERIFY(app.ready());
    app.root->router()->go(QStringLiteral("/library"));
    // The service revokes by token value, so the test reads the stored one. The app is not told:
    // it learns of the expiry from the next refused request.
    auto token = awaitTask(SessionStore().getAccessToken());
    QVERIFY(token.ok() && token.get().has_value());
    env.service().revokeToken(token.get()->toStdString());
    auto refused = awaitTask(ApiClient::instance().get(QStringLiteral("/auth/me")));
    QVERIFY(refused.failed());
    QTRY_VERIFY(!AuthProvider::instance().isAuthenticated());
    // Losing the session does not navigate by itself. The location stays at /library until go() is
    // called, and only then does the redirect to sign-in apply.
    QCOMPARE(app.at(), QStringLiteral("/library"));
    app.root->router()->go(QStringLiteral("/review"));
    QCOMPARE(app.at(), QStringLiteral("/login"));
  }

  void systemBackFromKeyboardAndMouse() {
    TestEnv env;
    env.signIn();
    App app;
    QVERIFY(app.showAt(QStringLiteral("/library")));
    app.root->router()->go(QStringLiteral("/folder/f1"));

    QTest::keyClick(&app.window, Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(app.at(), QStringLiteral("/library"));

    // Fetched after the first back step, because the press must land on the page now shown, the
    // library's, and not on the folder page just left.
    QWidget* page = app.root->routerView()->currentPage();
    QTest::mousePress(page, Qt::BackButton, Qt::NoModifier, page->rect().center());
    QCOMPARE(app.at(), QStringLiteral("/feed"));

    // Nothing to go back to from the feed: the request is not handled.
    QVERIFY(!app.root->handleSystemBack());
    QCOMPARE(app.at(), QStringLiteral("/feed"));
  }

  void systemBackClosesADismissibleDialogFirst() {
    TestEnv env;
    env.signIn();
    App app;
    QVERIFY(app.showAt(QStringLiteral("/library")));
    QWidget* page = app.root->routerView()->currentPage();

    auto locked = showAppDialogRaw(page, new QLabel(QStringLiteral("Required")), false);
    QTRY_VERIFY(app.window.overlayHost()->hasModal());
    // The request counts as handled although the dialog stays open: a locked dialog swallows it,
    // so the page beneath does not go back either.
    QVERIFY(app.root->handleSystemBack());
    QTest::qWait(50);
    QVERIFY(!locked.isReady());
    QVERIFY(app.window.overlayHost()->hasModal());
    // Closing the route directly still works for a locked dialog and completes its task, which
    // clears the way for the second dialog.
    app.window.overlayHost()->topRoute()->close();
    QTRY_VERIFY(locked.isReady());

    auto dialog = showAppDialogRaw(page, new QLabel(QStringLiteral("Optional")));
    QTRY_VERIFY(app.window.overlayHost()->hasModal());
    QTest::keyClick(&app.window, Qt::Key_Left, Qt::AltModifier);
    QTRY_VERIFY(dialog.isReady());
    // One back step closes one thing: the dialog is gone, but the location has not moved.
    QCOMPARE(app.at(), QStringLiteral("/library"));
  }
};

QTEST_MAIN(TestAppStartup)
#include "tst_app_startup.moc"
