// Renders the admin console's states into PNG files (see galleryDir()) so
// that the look can be checked by eye: loading, each tab with data and
// empty, a busy card, both dialogs, the role menu and a failed load.
#include "core/auth/auth_provider.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "support/core/wire.h"
#include "support/ui/ui_harness.h"
#include "ui/admin/admin_screen.h"
#include "ui/admin/admin_screen_view_model.h"
#include "ui/admin/admin_widgets.h"
#include "ui/admin/lazy_card_list.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/window_capture.h"

#include <QMenu>
#include <QTest>

#include <functional>

namespace {

using Prepare = std::function<bool(AdminScreen*, KitWindow&)>;

// Waits for the loads of all three tabs, whichever one is shown. A failed load has to clear its
// flag too, since the load-failed picture also passes through here.
bool settled(AdminScreen* screen) {
  AdminScreenViewModel* vm = screen->viewModel();
  return QTest::qWaitFor([vm] {
    return !vm->moderation().loading && !vm->applications().loading && !vm->users().loading;
  }, 10000);
}

// Waits for the opening animation to end, then asks for a route, so a click that opened nothing
// gives false.
bool dialogShown(KitWindow& window) { return waitForOverlaysIdle(window.host()) && window.host()->topRoute(); }

// Switches to the tab and waits for the row to be built. Gives null when the row does not appear
// in time or is a widget of another type. Tabs count from 0: moderation, applications, users.
template <typename T>
T* rowOf(AdminScreen* screen, int tab, int row) {
  screen->setCurrentTab(tab);
  if (!QTest::qWaitFor([&] { return screen->list(tab)->rowAt(row) != nullptr; })) return nullptr;
  return qobject_cast<T*>(screen->list(tab)->rowAt(row));
}

}  // namespace

// Each picture gets a fresh environment, window and screen from render(), so a fault or click for
// one state cannot leak into the next. A passing run means that the states were reached and the
// files saved; the look itself is not compared.
class AdminGallery : public QObject {
  Q_OBJECT

  bool render(const QString& name, const Prepare& prepare, const std::function<void(dev::DevService&)>& before = {},
              bool waitForLoads = true) {
    TestEnv env;
    env.signIn(dev::DevService::adminEmail());
    // Runs before the screen exists, so that faults and canned answers are ready for its very
    // first requests.
    if (before) before(env.service());
    AuthProvider::resetForTesting();
    // The user is loaded before AdminScreen is built, so the screen starts with the administrator
    // signed in.
    awaitTask(AuthProvider::instance().loadUser());
    KitWindow window(QSize(1280, 800));
    auto* screen = new AdminScreen;
    window.setPage(screen);
    if (!window.showAndWait()) return false;
    if (waitForLoads && !settled(screen)) return false;
    if (prepare && !prepare(screen, window)) return false;
    // The idle check below knows only modal routes and toasts. This fixed pause gives everything
    // else in the window time to finish painting.
    QTest::qWait(400);
    if (!waitForOverlaysIdle(window.host())) return false;
    return saveScreenshot(&window, name);
  }

 private Q_SLOTS:
  void initTestCase() { applyKitTheme(); }

  void tabs() {
    // The one picture taken without waiting for the loads: the fault covers every admin GET, and
    // settled() would wait for the very state to pass that is wanted here.
    QVERIFY(render(QStringLiteral("admin-loading.png"), {},
                   [](dev::DevService& s) { s.addFault(dev::Fault{"GET", "/api/v1/admin/.*", 0, "", "", 3000, -1}); },
                   false));
    QVERIFY(render(QStringLiteral("admin-moderation.png"), {}));
    QVERIFY(render(QStringLiteral("admin-moderation-empty.png"), {}, [](dev::DevService& s) {
      answerOnce(s, "/api/v1/admin/moderation/pending", R"({"videos":[],"posts":[]})");
    }));
    QVERIFY(render(QStringLiteral("admin-applications.png"),
                   [](AdminScreen* screen, KitWindow&) { return rowOf<ApplicationCard>(screen, 1, 0) != nullptr; }));
    QVERIFY(render(
        QStringLiteral("admin-applications-empty.png"),
        [](AdminScreen* screen, KitWindow&) {
          // An empty list has no row to wait for, so this switches the tab directly instead of
          // going through rowOf().
          screen->setCurrentTab(1);
          return true;
        },
        [](dev::DevService& s) { answerOnce(s, "/api/v1/admin/teacher-applications", "[]"); }));
    QVERIFY(render(QStringLiteral("admin-users.png"),
                   [](AdminScreen* screen, KitWindow&) { return rowOf<UserCard>(screen, 2, 0) != nullptr; }));
    QVERIFY(render(
        QStringLiteral("admin-load-failed.png"),
        [](AdminScreen* screen, KitWindow&) {
          screen->setCurrentTab(2);
          return true;
        },
        [](dev::DevService& s) {
          s.addFault(dev::Fault{"GET", "/api/v1/admin/users", 500, R"({"detail":"Database unavailable"})",
                                "application/json", 0, 1});
        }));
  }

  void busyAndDialogs() {
    QVERIFY(render(
        QStringLiteral("admin-moderation-busy.png"),
        [](AdminScreen* screen, KitWindow&) {
          QTest::mouseClick(rowOf<ModerationCard>(screen, 0, 1)->approveButton(), Qt::LeftButton);
          // Returns as soon as the view-model marks a key busy, so the picture shows the card
          // while its approval is still under way.
          return QTest::qWaitFor([screen] { return !screen->viewModel()->busyKeys().isEmpty(); });
        },
        [](dev::DevService& s) { s.addFault(dev::Fault{"PUT", ".*", 0, "", "", 5000, 1}); }));
    QVERIFY(render(QStringLiteral("admin-reject-dialog.png"), [](AdminScreen* screen, KitWindow& window) {
      QTest::mouseClick(rowOf<ModerationCard>(screen, 0, 1)->rejectButton(), Qt::LeftButton);
      return dialogShown(window);
    }));
    QVERIFY(render(QStringLiteral("admin-quota-dialog.png"), [](AdminScreen* screen, KitWindow& window) {
      QTest::mouseClick(rowOf<UserCard>(screen, 2, 0)->editQuotaButton(), Qt::LeftButton);
      return dialogShown(window);
    }));
  }

  // The role menu is a window of its own: the window system's picture of
  // the area shows both.
  void roleMenu() {
    // The same set-up order as in render(): sign in, reset the provider, load the user, then build
    // the screen.
    TestEnv env;
    env.signIn(dev::DevService::adminEmail());
    AuthProvider::resetForTesting();
    awaitTask(AuthProvider::instance().loadUser());
    KitWindow window(QSize(1280, 800));
    auto* screen = new AdminScreen;
    window.setPage(screen);
    QVERIFY(window.showAndWait());
    QVERIFY(settled(screen));
    auto* card = rowOf<UserCard>(screen, 2, 0);
    QVERIFY(card && card->roleChip());
    card->roleChip()->openMenu();
    // The menu is exposed separately from the main window, so it needs a wait of its own before
    // the capture.
    QVERIFY(QTest::qWaitForWindowExposed(card->roleChip()->menu()));
    QTest::qWait(300);
    // galleryDir() also creates the folder, so the path can be written to directly.
    QVERIFY(captureAsShown(&window).save(galleryDir() + QStringLiteral("/admin-users-role-menu.png")));
    card->roleChip()->menu()->close();
  }
};

QTEST_MAIN(AdminGallery)
#include "tst_admin_gallery_gl.moc"
