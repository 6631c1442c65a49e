// Start-up end to end against the development service: the loading screen,
// where the first location ends, later session refreshes, the update check
// hook and the system back request.

#include "core/auth/auth_provider.h"
#include "core/config/app_config.h"
#include "core/net/api_client.h"
#include "core/net/session_store.h"
#include "core/review/review_local_store.h"
#include "core/routing/nav_sections.h"
#include "core/routing/navigation_helper.h"
#include "core/routing/router.h"
#include "support/core/await.h"
#include "support/core/client_answers.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/app/main_window.h"
#include "ui/app/my_app.h"
#include "ui/auth/login_screen.h"
#include "ui/community/feed_screen.h"
#include "ui/community/teacher_content_screen.h"
#include "ui/community/teacher_content_view_model.h"
#include "ui/community/teacher_profile_screen.h"
#include "ui/community/teacher_profile_view_model.h"
#include "ui/community/teachers_screen.h"
#include "ui/kit/app_dialog.h"
#include "ui/kit/form_fields.h"
#include "ui/kit/hover_click_widget.h"
#include "ui/library/folder_detail_screen.h"
#include "ui/library/folder_detail_view_model.h"
#include "ui/library/my_library_screen.h"
#include "ui/practice/suggested_cards_screen.h"
#include "ui/settings/label_settings_screen.h"
#include "ui/shell/desktop_layout.h"
#include "ui/shell/main_navigation_shell.h"
#include "ui/shell/router_view.h"
#include "ui/shell/section_breadcrumb.h"
#include "ui/updates/app_update_dialog.h"
#include "update_feed.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>
#include <QTimer>

namespace {

// Holds one window and the MyApp inside it for the length of a test. The counting constructor's
// lambda keeps `this`, so an App has to stay where it was built. `root` is a plain pointer that
// nothing here deletes; a test that deletes it must not call ready(), showAt() or at() afterwards.
struct App {
  MainWindow window;
  MyApp* root;
  int updateChecks = 0;
  // The widget the update check was handed; it turns null by itself if that widget is destroyed.
  QPointer<QWidget> updateRoot;

  App() {
    root = new MyApp([this](QPointer<QWidget> r) {
      ++updateChecks;
      updateRoot = r;
    });
    window.setContent(root);
  }
  // Runs the given check in place of the counting one, so `updateChecks` stays 0 and the caller
  // counts for itself.
  explicit App(MyApp::UpdateCheck updateCheck) {
    root = new MyApp(std::move(updateCheck));
    window.setContent(root);
  }
  // Spins the event loop until loading has ended and a router exists. The window is not shown, so
  // tests that need painting, focus or a visible widget use showAt() or show the window
  // themselves.
  bool ready() {
    return spinUntil([this] { return !root->isShowingLoading() && root->router(); });
  }
  // Shows the window, active, once the session is restored, at `location`.
  bool showAt(const QString& location) {
    // The window is shown and active before the wait, because keyboard focus goes only to an
    // active window. go() then replaces the location start-up chose, and the route guard may still
    // send it elsewhere, which is why tests compare at() as well.
    window.show();
    if (!QTest::qWaitForWindowActive(&window) || !ready()) return false;
    root->router()->go(location);
    return true;
  }
  // Empty until the router exists, so a comparison made too early fails with a readable message
  // instead of crashing.
  QString at() const { return root->router() ? root->router()->currentLocation() : QString(); }
};

// Presses `key` on whatever holds the focus, as the keyboard would.
void press(QWidget* window, Qt::Key key) {
  // With no focus widget yet, the key goes to the window, which is how the first Tab gets the
  // focus moving.
  QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window;
  QTest::keyClick(target, key);
}

// Tabs forward until the widget called `name` holds the focus.
bool tabTo(QWidget* window, const QString& name) {
  // The look comes before the key press, so a widget that already has the focus costs no Tab, and
  // one three stops away returns true at i = 3. The bound ends the search when the focus only
  // circles among other widgets.
  for (int i = 0; i < 40; ++i) {
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus->objectName() == name && focus->isVisible()) return true;
    press(window, Qt::Key_Tab);
    // Lets the focus change and whatever it queued be handled before the next look.
    QCoreApplication::processEvents();
  }
  qWarning() << "Tab never reached" << name << "; focus on"
             << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString());
  return false;
}

// Null when no child has that name. Qt keeps the interface in its own cache, so callers must not
// delete it.
QAccessibleInterface* accessibleOf(QWidget* window, const QString& name) {
  return QAccessible::queryAccessibleInterface(window->findChild<QWidget*>(name));
}
}  // namespace

// Each test builds its TestEnv before its App, so the window is destroyed first and the service it
// talks to outlives it. A stored sign-in has to be in place before the App is built, since
// start-up reads it. Locations are often compared right after go(), while the page is waited for
// with QTRY_VERIFY, because a changed location does not promise that its page is already built.
class TestAppStartup : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { applyKitTheme(); }
  // Runs before every test and every data row. These objects are shared by the whole process, so
  // without the resets a signed-in user or a navigation history would carry over into the next
  // test.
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
    // Signed out, a request for another location is turned back to sign-in before go() returns, so
    // no wait is needed.
    app.root->router()->go(QStringLiteral("/library"));
    QCOMPARE(app.at(), QStringLiteral("/login"));
  }

  // The two sign-in routes build the sign-in screen in its two modes, and a
  // sign-in through it ends at the feed.
  void signInRoutesShowTheLoginScreen() {
    TestEnv env;
    App app;
    QVERIFY(app.showAt(QStringLiteral("/login")));
    // Looks the page up again on each call, since changing mode may put another widget in place. A
    // page of another type makes the cast null and the answer false, which lets QTRY_VERIFY keep
    // polling.
    const auto shownScreen = [&app](bool registering) {
      auto* shown = qobject_cast<LoginScreen*>(app.root->routerView()->currentPage());
      return shown && shown->isRegistration() == registering &&
             shown->viewKey() == (registering ? "registration-form" : "identifier");
    };
    // "Create account" and "Sign in" move between the two modes.
    QTRY_VERIFY(shownScreen(false));
    QTest::mouseClick(
        app.root->routerView()->currentPage()->findChild<QAbstractButton*>("switch-mode-button"),
        Qt::LeftButton);
    QTRY_VERIFY(shownScreen(true));
    QCOMPARE(app.at(), QStringLiteral("/register"));
    QTest::mouseClick(
        app.root->routerView()->currentPage()->findChild<QAbstractButton*>("switch-mode-button"),
        Qt::LeftButton);
    QTRY_VERIFY(shownScreen(false));
    QCOMPARE(app.at(), QStringLiteral("/login"));
    // Taken again after the trip through registration, as the screen seen earlier may be gone. The
    // password step is another view of the same screen, so this one pointer serves until the
    // sign-in is sent.
    auto* screen = qobject_cast<LoginScreen*>(app.root->routerView()->currentPage());
    screen->findChild<AppTextField*>(QStringLiteral("identifier-field"))->setText(QStringLiteral("demo"));
    QTest::mouseClick(screen->findChild<QAbstractButton*>(QStringLiteral("continue-button")), Qt::LeftButton);
    // The password view comes only after the identifier has been handled; looking for its field
    // sooner could find nothing.
    QTRY_COMPARE(screen->viewKey(), QStringLiteral("password"));
    screen->findChild<AppTextField*>(QStringLiteral("password-field"))
        ->setText(QStringLiteral("demo-password"));
    QTest::mouseClick(screen->findChild<QAbstractButton*>(QStringLiteral("submit_password-button")),
                      Qt::LeftButton);
    QTRY_COMPARE(app.at(), QStringLiteral("/feed"));
    QVERIFY(AuthProvider::instance().isAuthenticated());
  }

  void aStoredTokenEndsAtTheFeed() {
    TestEnv env;
    env.signIn();
    App app;
    // Read before any event has run, so the restore cannot have finished yet.
    QVERIFY(app.root->isShowingLoading());
    QVERIFY(app.ready());
    QCOMPARE(app.at(), QStringLiteral("/feed"));
    // The history begins with /login even for a stored token: that is the first location, and the
    // restored session moves on from it to the feed.
    QCOMPARE(NavigationHelper::history(), (QStringList{"/login", "/feed"}));
    QVERIFY(app.root->routerView()->currentPage());
  }

  // Discover and a teacher's collections are routed with their arguments.
  void discoverRoutes() {
    TestEnv env;
    env.signIn();
    App app;
    QVERIFY(app.ready());
    app.root->router()->go(QStringLiteral("/teachers"));
    QTRY_VERIFY(qobject_cast<TeachersScreen*>(app.root->routerView()->currentPage()));
    QVERIFY(qobject_cast<MainNavigationShell*>(app.root->routerView()->currentShell()));
    // The escape has to be decoded on the way to the view model: teacher%2Dc01 in the location
    // arrives as the folder id teacher-c01.
    app.root->router()->push(QStringLiteral("/teacher/user_teacher/folders/teacher%2Dc01"));
    QTRY_VERIFY(qobject_cast<TeacherContentScreen*>(app.root->routerView()->currentPage()));
    auto* content = qobject_cast<TeacherContentScreen*>(app.root->routerView()->currentPage());
    QCOMPARE(content->viewModel()->teacherId(), QStringLiteral("user_teacher"));
    QCOMPARE(content->viewModel()->folderId(), std::optional<QString>(QStringLiteral("teacher-c01")));
    app.root->router()->push(QStringLiteral("/teacher/user_teacher/folders"));
    // Both locations show the same screen type, so the type alone would be satisfied by the page
    // already there. The old pointer is only compared here, never followed, as that page may be
    // gone.
    QTRY_VERIFY(qobject_cast<TeacherContentScreen*>(app.root->routerView()->currentPage()) &&
                qobject_cast<TeacherContentScreen*>(app.root->routerView()->currentPage()) != content);
    content = qobject_cast<TeacherContentScreen*>(app.root->routerView()->currentPage());
    // Without a folder in the location the id is absent, which is different from an empty string.
    QVERIFY(!content->viewModel()->folderId());
  }
  // A teacher's profile is routed with its id, inside the shell, with Back.
  void teacherProfileIsRouted() {
    TestEnv env;
    env.signIn();
    App app;
    QVERIFY(app.ready());
    app.root->router()->go(QStringLiteral("/teacher/user_teacher"));
    QTRY_VERIFY(qobject_cast<TeacherProfileScreen*>(app.root->routerView()->currentPage()));
    auto* page = qobject_cast<TeacherProfileScreen*>(app.root->routerView()->currentPage());
    QCOMPARE(page->viewModel()->teacherId(), QStringLiteral("user_teacher"));
    QVERIFY(page->frame()->titleBar()->findChild<QWidget*>(QStringLiteral("title-bar-back")));
    QVERIFY(qobject_cast<MainNavigationShell*>(app.root->routerView()->currentShell()));
  }

  // "/review/suggested" shows the AI suggestions in the shell; its Back,
  // with a history of that one page, goes to the feed.
  void theSuggestionsRouteShowsItsScreen() {
    TestEnv env;
    env.signIn();
    App app;
    QVERIFY(app.ready());
    app.root->router()->go(QStringLiteral("/review/suggested"));
    QTRY_VERIFY(qobject_cast<SuggestedCardsScreen*>(app.root->routerView()->currentPage()));
    QVERIFY(qobject_cast<MainNavigationShell*>(app.root->routerView()->currentShell()));
    auto* page = qobject_cast<SuggestedCardsScreen*>(app.root->routerView()->currentPage());
    // Start-up left the feed in the history before this page, so Back could reach it by simply
    // stepping back. With this page as the only entry, only the fallback can lead there.
    NavigationHelper::resetForTesting({QStringLiteral("/review/suggested")});
    auto* back = page->findChild<TitleBarButton*>(QStringLiteral("title-bar-back"));
    QVERIFY(back);
    back->tap();
    QTRY_COMPARE(app.at(), QStringLiteral("/feed"));
  }

  // Home: the feed in the shell, with the Home breadcrumb and no back button.
  void theFeedRouteShowsTheFeedScreen() {
    TestEnv env;
    env.signIn();
    App app;
    QVERIFY(app.ready());
    app.root->router()->go(QStringLiteral("/feed"));
    QTRY_VERIFY(qobject_cast<FeedScreen*>(app.root->routerView()->currentPage()));
    auto* feed = qobject_cast<FeedScreen*>(app.root->routerView()->currentPage());
    auto* crumb = feed->frame()->titleBar()->findChild<SectionBreadcrumb*>();
    QVERIFY(crumb);
    QCOMPARE(crumb->section(), NavSections::home());
    // No items means nothing follows the section's own name, as fits the top page of a section.
    QVERIFY(crumb->crumbItems().isEmpty());
    QVERIFY(!feed->frame()->titleBar()->findChild<QWidget*>(QStringLiteral("title-bar-back")));
    QVERIFY(qobject_cast<MainNavigationShell*>(app.root->routerView()->currentShell()));
  }

  void theLibraryRouteShowsTheLibraryScreen() {
    TestEnv env;
    env.signIn();
    App app;
    QVERIFY(app.ready());
    app.root->router()->go(QStringLiteral("/library"));
    QTRY_VERIFY(qobject_cast<MyLibraryScreen*>(app.root->routerView()->currentPage()));
    QVERIFY(qobject_cast<MainNavigationShell*>(app.root->routerView()->currentShell()));
  }

  // Settings fills the window under its own title bar, outside the shell.
  void theSettingsRouteShowsTheSettingsScreen() {
    TestEnv env;
    env.signIn();
    App app;
    QVERIFY(app.ready());
    app.root->router()->go(QStringLiteral("/label-settings"));
    QTRY_VERIFY(qobject_cast<LabelSettingsScreen*>(app.root->routerView()->currentPage()));
    QVERIFY(!qobject_cast<MainNavigationShell*>(app.root->routerView()->currentShell()));
  }

  // A folder's route builds its screen in the shell with the title handed over.
  void theFolderRouteShowsTheFolderScreen() {
    TestEnv env;
    env.signIn();
    App app;
    QVERIFY(app.ready());
    // The title travels beside the location as go()'s second argument and not in the path, so the
    // view model can name the folder before anything is loaded.
    app.root->router()->go(QStringLiteral("/folder/demo-f03"), QStringLiteral("Grammar"));
    QTRY_VERIFY(qobject_cast<FolderDetailScreen*>(app.root->routerView()->currentPage()));
    auto* screen = qobject_cast<FolderDetailScreen*>(app.root->routerView()->currentPage());
    QCOMPARE(screen->viewModel()->folderId(), QStringLiteral("demo-f03"));
    QCOMPARE(screen->viewModel()->initialTitle(), std::optional<QString>(QStringLiteral("Grammar")));
    QVERIFY(qobject_cast<MainNavigationShell*>(app.root->routerView()->currentShell()));
  }

  void aLaterSessionRefreshKeepsTheScreen() {
    TestEnv env;
    env.signIn();
    App app;
    // The window must be shown here, because the update check waits for a painted frame.
    QVERIFY(app.showAt(QStringLiteral("/folder/f1")));
    app.root->router()->go(QStringLiteral("/folder/f1"), QStringLiteral("Trips"));
    // Waits for the start-up check to be counted first, so a count above 1 at the end could come
    // only from the reload.
    QTRY_COMPARE(app.updateChecks, 1);
    // Turns null if the page is destroyed. The later checks use it to show that the same widget
    // lived through the reload and is still current, not that an equal one was built again.
    QPointer<QWidget> page = app.root->routerView()->currentPage();
    QVERIFY(page);

    env.service().addFault(dev::Fault{"GET", "/api/v1/auth/me", 0, "", "application/json", 300, 1});
    auto reload = AuthProvider::instance().loadUser();
    // The root reports loading again as soon as the reload starts, yet the router and its page
    // stay underneath.
    QVERIFY(app.root->isShowingLoading());
    QVERIFY(spinUntil([&] { return !app.root->isShowingLoading(); }));
    QVERIFY(page);
    QCOMPARE(app.root->routerView()->currentPage(), page.data());
    QCOMPARE(app.at(), QStringLiteral("/folder/f1"));
    QCOMPARE(app.updateChecks, 1);
  }

  // A refreshed account whose role changed meets the route guard at once:
  // a screen the new role may not see gives way, one it may see stays.
  void aRoleChangeMeetsTheRouteGuardAgain_data() {
    // Each row signs in as `email`, opens `location`, changes the stored role and names where the
    // app must end. The second and third rows make the same change, admin to teacher: /admin is
    // lost and /teacher/dashboard is kept, so the outcome depends on what the new role may see and
    // not on the change itself.
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("expected");
    const QString teacher = QString::fromStdString(dev::DevService::teacherEmail());
    const QString admin = QString::fromStdString(dev::DevService::adminEmail());
    QTest::newRow("Creator Studio, set back to learner") << teacher << "/teacher/dashboard"
                                                         << "learner"
                                                         << "/feed";
    QTest::newRow("admin console, made a teacher") << admin << "/admin"
                                                   << "teacher"
                                                   << "/feed";
    QTest::newRow("Creator Studio, admin made a teacher") << admin << "/teacher/dashboard"
                                                          << "teacher"
                                                          << "/teacher/dashboard";
    QTest::newRow("the library, set back to learner") << teacher << "/library"
                                                      << "learner"
                                                      << "/library";
  }
  void aRoleChangeMeetsTheRouteGuardAgain() {
    QFETCH(QString, email);
    QFETCH(QString, location);
    QFETCH(QString, role);
    QFETCH(QString, expected);
    TestEnv env;
    env.signIn(email.toStdString());
    App app;
    QVERIFY(app.showAt(location));
    // The old role has to be let in first; otherwise a row expecting /feed could pass because of
    // the first guard and say nothing about the refresh.
    QCOMPARE(app.at(), location);
    {
      // The lock covers only the edit. The block ends before refreshUser() sends its request, so
      // the service is free to answer it.
      auto lock = env.service().lock();
      env.service().findUserByEmail(email.toStdString())->profile["role"] = role.toStdString();
    }
    const auto refreshed = awaitTask(AuthProvider::instance().refreshUser());
    QVERIFY(refreshed.ok() && refreshed.get());
    QTRY_COMPARE(app.at(), expected);
  }

  void theUpdateCheckRunsOncePerRun() {
    TestEnv env;
    env.signIn();
    App app;
    QVERIFY(app.ready());
    // Start-up is over and queued work has run, but the window was never shown and so has drawn no
    // frame.
    QVERIFY(queuedTurn());
    QCOMPARE(app.updateChecks, 0);  // after the first frame of the router, not before
    app.window.show();
    QTRY_COMPARE(app.updateChecks, 1);
    QCOMPARE(app.updateRoot.data(), app.root);
    for (int i = 0; i < 3; ++i) {
      auto reload = AuthProvider::instance().loadUser();
      QVERIFY(spinUntil([&] { return !AuthProvider::instance().isLoading(); }));
    }
    // A check the reloads asked for again would follow this frame.
    app.root->repaint();
    QVERIFY(queuedTurn());
    QCOMPARE(app.updateChecks, 1);
  }

  // The application's own check against a published update.
  void theUpdateOfferOpensOncePerRun() {
    TestEnv env;
    env.signIn();
    // One above the running build is enough to count as newer: build 41 would be offered 42. It is
    // set before the App exists, since the check starts by itself after the first frame.
    env.service().module<dev::UpdateFeed>().build = AppConfig::appBuildNumber() + 1;
    int checks = 0;
    // Counts each call and then passes it on to the real check, so `checks` tells how often the
    // app asked and the request count below tells how often the feed was reached.
    App app([&checks, check = startupUpdateCheck()](QPointer<QWidget> root) {
      ++checks;
      check(root);
    });
    QVERIFY(app.showAt(QStringLiteral("/library")));
    QTRY_VERIFY(app.window.overlayHost()->findChild<QWidget*>(QStringLiteral("app-update-body")));
    for (int i = 0; i < 2; ++i) {
      auto reload = AuthProvider::instance().loadUser();
      QVERIFY(spinUntil([&] { return !AuthProvider::instance().isLoading(); }));
    }
    // A check the reloads asked for again would follow this frame.
    app.root->repaint();
    QVERIFY(queuedTurn());
    QCOMPARE(checks, 1);
    QCOMPARE(env.service().requestsTo("GET", dev::UpdateFeed::kManifestPath).size(), size_t(1));
  }

  void noUpdateOfferOnceTheRootIsGone() {
    TestEnv env;
    env.signIn();
    env.service().module<dev::UpdateFeed>().build = AppConfig::appBuildNumber() + 1;
    // Shared by the fault and the test: it holds back the one manifest answer until open() is
    // called.
    auto held = std::make_shared<dev::FaultGate>();
    env.service().addFault(dev::Fault{
        .method = "GET", .pathRegex = dev::UpdateFeed::kManifestPath, .status = 0, .times = 1, .gate = held});
    App app(startupUpdateCheck());
    QVERIFY(app.showAt(QStringLiteral("/library")));
    // The request must be waiting at the gate before the root goes, so that the check is truly
    // under way at that moment.
    QTRY_COMPARE(held->held(), 1);
    // Only the root goes. The window and its overlay host live on, which is where an offer would
    // show and where the last check looks.
    delete app.root;
    // The offer would open as the answer is handled.
    held->open();
    // Without this wait the last check could pass merely because the answer had not been handled
    // yet.
    QVERIFY(clientSettled());
    QVERIFY(!app.window.overlayHost()->hasModal());
  }

  void anExpiredSessionLeavesTheScreenUntilTheNextNavigation() {
    TestEnv env;
    env.signIn();
    App app;
    QVERIFY(app.ready());
    app.root->router()->go(QStringLiteral("/library"));
    auto token = awaitTask(SessionStore().getAccessToken());
    QVERIFY(token.ok() && token.get().has_value());
    // The token is revoked at the service alone; the client still holds it and finds out only
    // through the refused request below.
    env.service().revokeToken(token.get()->toStdString());
    auto refused = awaitTask(ApiClient::instance().get(QStringLiteral("/auth/me")));
    QVERIFY(refused.failed());
    QTRY_VERIFY(!AuthProvider::instance().isAuthenticated());
    QCOMPARE(app.at(), QStringLiteral("/library"));
    // Losing the session does not move the app. The guard judges this next location and turns it
    // back to sign-in.
    app.root->router()->go(QStringLiteral("/review"));
    QCOMPARE(app.at(), QStringLiteral("/login"));
  }

  // Grades change the stored review state without any navigation: the badge
  // must follow, not keep counting cards already reviewed.
  void theDueBadgeFollowsTheStoredReviewState() {
    TestEnv env;
    env.signIn();
    App app;
    QVERIFY(app.ready());
    auto* shell = qobject_cast<MainNavigationShell*>(app.root->routerView()->currentShell());
    QVERIFY(shell);
    // The review state is stored per user, so it has to be written under the id of the signed-in
    // user to reach this badge.
    const QString userId = AuthProvider::instance().user()->id;
    ReviewLocalState state;
    for (const char* id : {"c1", "c2", "c3"}) {
      ReviewCard card;
      card.id = QString::fromLatin1(id);
      card.serverIsDue = true;
      state.cards << card;
    }
    // The test's own store object, not one taken from the app, so the badge has to learn of the
    // write through what is stored. Three due cards give 3; clearing one gives 2.
    KeyValueReviewLocalStore store;
    store.write(userId, state);
    QTRY_COMPARE(shell->bottomNavigation()->dueCount(), 3);
    state.cards[0].serverIsDue = false;
    store.write(userId, state);
    QTRY_COMPARE(shell->bottomNavigation()->dueCount(), 2);
  }

  // The menu's sign-out ends on the sign-in page even when the service
  // refuses the sign-out call.
  void logoutFromTheUserMenuEndsAtSignIn() {
    TestEnv env;
    env.signIn();
    App app;
    QVERIFY(app.showAt(QStringLiteral("/library")));
    env.service().addFault(dev::Fault{"POST", "/api/v1/auth/logout", 500, R"({"detail":"down"})"});
    auto* more = app.window.findChild<QWidget*>(QStringLiteral("navigation-tab-More"));
    QVERIFY(more);
    QTest::mouseClick(more, Qt::LeftButton);
    QTRY_VERIFY(app.window.overlayHost()->hasModal());
    QWidget* logout = app.window.overlayHost()->findChild<QWidget*>(QStringLiteral("user-menu-logout"));
    QVERIFY(logout);
    // The row can be found before it is on screen, and a click needs it visible.
    QTRY_VERIFY(logout->isVisible());
    QTest::mouseClick(logout, Qt::LeftButton);
    QTRY_COMPARE(app.at(), QStringLiteral("/login"));
    QVERIFY(!AuthProvider::instance().isAuthenticated());
    // Exactly one call: it was sent, and its failure did not make the client try again.
    QCOMPARE(env.service().requestsTo("POST", "/api/v1/auth/logout").size(), size_t(1));
  }

  // Home, Library, the user menu's Settings and Logout with the keyboard
  // alone: every stop takes the focus with Tab, acts on Enter or Space and
  // tells accessibility what it is.
  void theShellWorksFromTheKeyboardAlone() {
    TestEnv env;
    env.signIn();
    App app;
    QVERIFY(app.showAt(QStringLiteral("/feed")));
    QWidget* w = &app.window;

    QVERIFY(tabTo(w, QStringLiteral("navigation-tab-Home")));
    auto* home = accessibleOf(w, QStringLiteral("navigation-tab-Home"));
    QCOMPARE(home->role(), QAccessible::PageTab);
    QCOMPARE(home->text(QAccessible::Name), QStringLiteral("Home"));
    // Focus and selection are separate states: focus is where keys go, selection marks the current
    // section. Home has both here; later Library is selected and Home is not.
    QVERIFY(home->state().focused && home->state().selected);
    QVERIFY(qobject_cast<HoverClickWidget*>(QApplication::focusWidget())->showsFocusRing());
    QVERIFY(tabTo(w, QStringLiteral("navigation-tab-Library")));
    press(w, Qt::Key_Return);
    QCOMPARE(app.at(), QStringLiteral("/library"));
    QTRY_VERIFY(accessibleOf(w, QStringLiteral("navigation-tab-Library"))->state().selected);
    QVERIFY(!accessibleOf(w, QStringLiteral("navigation-tab-Home"))->state().selected);
    QVERIFY(saveScreenshot(w, QStringLiteral("shell_keyboard_focus.png")));

    QVERIFY(tabTo(w, QStringLiteral("navigation-tab-More")));
    press(w, Qt::Key_Space);
    QTRY_VERIFY(app.window.overlayHost()->hasModal());
    // hasModal() only says the menu is there; this lets it come to rest before Tabs are sent
    // through it.
    QVERIFY(waitForOverlaysIdle(app.window.overlayHost()));
    QVERIFY(tabTo(w, QStringLiteral("user-menu-label-settings")));
    QCOMPARE(accessibleOf(w, QStringLiteral("user-menu-label-settings"))->role(), QAccessible::MenuItem);
    QVERIFY(saveScreenshot(w, QStringLiteral("shell_menu_keyboard_focus.png")));
    press(w, Qt::Key_Return);
    QTRY_COMPARE(app.at(), QStringLiteral("/label-settings"));
    // The menu has to be gone first, so that the next Tabs move through the settings page.
    QTRY_VERIFY(!app.window.overlayHost()->hasModal());

    // Back from the title bar, then sign out from the menu.
    QVERIFY(tabTo(w, QStringLiteral("title-bar-back")));
    QCOMPARE(accessibleOf(w, QStringLiteral("title-bar-back"))->role(), QAccessible::Button);
    // Key_Enter is the keypad key, Key_Return the main one. Together with Space, the test
    // activates stops with all three.
    press(w, Qt::Key_Enter);
    QTRY_COMPARE(app.at(), QStringLiteral("/library"));
    QVERIFY(tabTo(w, QStringLiteral("navigation-tab-More")));
    press(w, Qt::Key_Return);
    QTRY_VERIFY(app.window.overlayHost()->hasModal());
    QVERIFY(waitForOverlaysIdle(app.window.overlayHost()));
    QVERIFY(tabTo(w, QStringLiteral("user-menu-logout")));
    press(w, Qt::Key_Space);
    QTRY_COMPARE(app.at(), QStringLiteral("/login"));
    QVERIFY(!AuthProvider::instance().isAuthenticated());
  }

  void systemBackFromKeyboardAndMouse() {
    TestEnv env;
    env.signIn();
    App app;
    QVERIFY(app.showAt(QStringLiteral("/library")));
    // The history is now /login, /feed, /library, /folder/f1, and the two requests below step back
    // through it one entry at a time.
    app.root->router()->go(QStringLiteral("/folder/f1"));

    QTest::keyClick(&app.window, Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(app.at(), QStringLiteral("/library"));

    QWidget* page = app.root->routerView()->currentPage();
    // Only the press is sent, with no release, so the back button has to act on the press.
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

    // The false makes the dialog one that cannot be dismissed. A back request is still taken, so
    // it returns true and does not reach the router, but the dialog stays and its result stays
    // pending.
    auto locked = showAppDialogRaw(page, new QLabel(QStringLiteral("Required")), false);
    QTRY_VERIFY(app.window.overlayHost()->hasModal());
    QVERIFY(app.root->handleSystemBack());
    QVERIFY(!app.window.overlayHost()->topRoute()->isClosing());
    QVERIFY(!locked.isReady());
    QVERIFY(app.window.overlayHost()->hasModal());
    // Closing the route directly still works for such a dialog and completes its result, which
    // clears the way for the second one.
    app.window.overlayHost()->topRoute()->close();
    QTRY_VERIFY(locked.isReady());

    auto dialog = showAppDialogRaw(page, new QLabel(QStringLiteral("Optional")));
    QTRY_VERIFY(app.window.overlayHost()->hasModal());
    QTest::keyClick(&app.window, Qt::Key_Left, Qt::AltModifier);
    QTRY_VERIFY(dialog.isReady());
    // One back request does one thing: it closed the dialog and left the location alone.
    QCOMPARE(app.at(), QStringLiteral("/library"));
  }
};

QTEST_MAIN(TestAppStartup)
#include "tst_app_startup.moc"
