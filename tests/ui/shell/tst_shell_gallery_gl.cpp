// Renders the navigation shell around placeholder pages, for a learner and
// an administrator, with the user menu open, into PNG files (galleryDir()).

#include "core/routing/nav_sections.h"
#include "support/core/await.h"
#include "support/ui/ui_harness.h"
#include "ui/kit/expandable_search_field.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/text_view.h"
#include "ui/shell/desktop_layout.h"
#include "ui/shell/main_navigation_shell.h"
#include "ui/shell/section_breadcrumb.h"
#include "ui/theme/text_styles.h"

#include <QTest>

namespace {

// The signed-in user shared by all tests. The currentUser source reads it on every call, so it
// reflects the latest signInAs().
ShellUser g_user;

// Ignores its argument and finishes without awaiting anything. Seven is simply a recognisable
// value for the pages test to wait for.
QCoro::Task<int> sevenDue(QString) { co_return 7; }
QCoro::Task<void> noLogout() { co_return; }

void signInAs(const QString& role, const QString& name) {
  g_user = {QStringLiteral("u-") + role, role, name, name + QStringLiteral("@example.com")};
  NavigationShellSources sources;
  sources.currentUser = [] { return std::optional<ShellUser>(g_user); };
  // Drops the callback, so no user change is ever reported during a test.
  sources.watchUser = [](QObject*, std::function<void()>) {};
  sources.cachedDueCount = &sevenDue;
  sources.logout = &noLogout;
  NavigationShellSources::setInstance(sources);
}

QWidget* body(const QString& title) {
  auto* text = new TextView(title, TextStyles::headlineMedium());
  text->setAlignment(Qt::AlignCenter);
  return text;
}

// Builds a desktop page for a section, with a back button on every route except "/feed". The route
// must belong to a section, because the lookup result is dereferenced without a check.
QWidget* page(const QString& route, const QString& title) {
  const NavSection section = *NavSections::sectionForRoute(route);
  auto* refresh = new IconButton(QStringLiteral("search"), QStringLiteral("Search"));
  return new DesktopLayout({.body = body(title),
                            .title = title,
                            .actions = {refresh},
                            .showBackButton = route != QStringLiteral("/feed"),
                            .breadcrumb = new SectionBreadcrumb(section)});
}

}  // namespace

class ShellGallery : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Runs once before the first test, so every widget in the gallery is created with the theme
  // already applied.
  void initTestCase() { applyKitTheme(); }

  // Two roles times three routes give six rows, named like "admin library", and pages() runs once
  // for each.
  void pages_data() {
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("title");
    for (const QString& role : {QStringLiteral("learner"), QStringLiteral("admin")}) {
      QTest::addRow("%s feed", qPrintable(role)) << role << "/feed"
                                                 << "Home";
      QTest::addRow("%s library", qPrintable(role)) << role << "/library"
                                                    << "Library";
      QTest::addRow("%s review", qPrintable(role)) << role << "/review"
                                                   << "Practice";
    }
  }
  void pages() {
    QFETCH(QString, role);
    QFETCH(QString, route);
    QFETCH(QString, title);
    signInAs(role, role == u"admin" ? QStringLiteral("ada") : QStringLiteral("leo"));
    KitWindow window;
    auto* shell = new MainNavigationShell(page(route, title), route);
    window.setPage(shell);
    QVERIFY(window.showAndWait());
    // The count reaches the navigation through a task, so poll until the 7 shows up; a screenshot
    // taken earlier could miss the badge.
    QTRY_COMPARE(shell->bottomNavigation()->dueCount(), 7);
    // mid(1) drops the leading slash, so a learner on "/feed" is saved as shell_learner_feed.png.
    QVERIFY(saveScreenshot(&window, QStringLiteral("shell_%1_%2.png").arg(role, route.mid(1))));
  }

  void userMenu_data() {
    QTest::addColumn<QString>("role");
    QTest::newRow("learner") << "learner";
    QTest::newRow("admin") << "admin";
  }
  // Captures the open user menu once per role, always over the library page, so the two images
  // differ only through the signed-in user.
  void userMenu() {
    QFETCH(QString, role);
    signInAs(role, role == u"admin" ? QStringLiteral("ada") : QStringLiteral("leo"));
    KitWindow window;
    auto* shell = new MainNavigationShell(page(QStringLiteral("/library"), QStringLiteral("Library")),
                                          QStringLiteral("/library"));
    window.setPage(shell);
    QVERIFY(window.showAndWait());
    shell->openUserMenu();
    // The menu opens over the page as an overlay; waiting until overlays are idle keeps a
    // half-finished animation out of the image.
    QVERIFY(waitForOverlaysIdle(window.host()));
    QVERIFY(saveScreenshot(&window, QStringLiteral("shell_menu_%1.png").arg(role)));
  }

  // At 760 pixels wide, the title, breadcrumb and search field must make the title bar wrap to two
  // rows. That is asserted before the capture, so the image is known to show the compact form.
  void compactWithSearch() {
    signInAs(QStringLiteral("learner"), QStringLiteral("leo"));
    KitWindow window(QSize(760, 640));
    auto* search = new ExpandableSearchField(
        {.hintText = QStringLiteral("Search collections"), .showShortcutHint = true, .height = 40});
    // The breadcrumb gets two further entries after the section: "Teacher" carries a handler that
    // does nothing, while the last one has an empty handler, so both kinds appear in the image.
    auto* discover =
        new DesktopLayout({.body = body(QStringLiteral("Discover")),
                           .title = QStringLiteral("Discover"),
                           .breadcrumb = new SectionBreadcrumb(NavSections::discover(),
                                                               {{QStringLiteral("Teacher"), [] {}},
                                                                {QStringLiteral("Spanish for travel"), {}}}),
                           .searchField = search});
    window.setPage(new MainNavigationShell(discover, QStringLiteral("/teachers")));
    QVERIFY(window.showAndWait());
    QVERIFY(discover->titleBar()->isTwoRows());
    QVERIFY(saveScreenshot(&window, QStringLiteral("shell_compact_search.png")));
  }

  // The 1280 pixel counterpart of the compact case, with the same search field but only the
  // section in the breadcrumb. The row count is not asserted here, so the layout has to be judged
  // from the image.
  void wideWithSearch() {
    signInAs(QStringLiteral("learner"), QStringLiteral("leo"));
    KitWindow window(QSize(1280, 500));
    auto* search = new ExpandableSearchField(
        {.hintText = QStringLiteral("Search collections"), .showShortcutHint = true, .height = 40});
    auto* discover = new DesktopLayout({.body = body(QStringLiteral("Discover")),
                                        .title = QStringLiteral("Discover"),
                                        .breadcrumb = new SectionBreadcrumb(NavSections::discover()),
                                        .searchField = search});
    // The page is built by hand rather than through page(), so the route passed here is separate
    // from the discover section given to the breadcrumb; keep the two in step.
    window.setPage(new MainNavigationShell(discover, QStringLiteral("/teachers")));
    QVERIFY(window.showAndWait());
    QVERIFY(saveScreenshot(&window, QStringLiteral("shell_wide_search.png")));
  }
};

QTEST_MAIN(ShellGallery)
#include "tst_shell_gallery_gl.moc"
