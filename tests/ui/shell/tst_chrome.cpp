// The desktop chrome: page frame and title bar, breadcrumb, sections, the
// expandable search field, and the navigation shell with its bottom bar and
// user menu.

#include "core/routing/nav_sections.h"
#include "core/routing/router.h"
#include "support/core/await.h"
#include "support/ui/ui_harness.h"
#include "ui/kit/expandable_search_field.h"
#include "ui/kit/icon_button.h"
#include "ui/shell/desktop_layout.h"
#include "ui/shell/main_navigation_shell.h"
#include "ui/shell/section_breadcrumb.h"
#include "ui/shell/window_control.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace {

// A router with one route per section, attached to `host`.
struct TestRouter {
  // The routes go in before start(), so the start path finds its route among them. Being attached
  // to `host` is what lets widgets under it navigate: the tests hand the same window or host
  // widget to the router and to the code under test, then read `router.currentPath()` to see where
  // a click led.
  explicit TestRouter(QObject* host, const QString& start = QStringLiteral("/feed")) : router(start) {
    for (const char* path :
         {"/feed", "/library", "/teachers", "/review", "/review/suggested", "/teacher/dashboard", "/admin",
          "/label-settings", "/login", "/folder/:folderId"}) {
      RouteDefinition route;
      route.pattern = QString::fromLatin1(path);
      // A bare QObject stands for the page, since the tests look at the router's path and not at
      // what a route builds.
      route.build = [](const RouteState&) { return new QObject(); };
      router.addRoute(route);
    }
    router.start();
    router.attachTo(host);
  }
  Router router;
};

// What the navigation shell is told about the account, the due count and the sign-out. The fakes
// read these fields when they are called, not when they are installed, so a test can change a
// field halfway and the next read sees it.
struct FakeSources {
  std::optional<ShellUser> user;
  int due = 0;
  bool dueFails = false;
  bool logoutFails = false;
  int logouts = 0;
  // Who is signed in once the sign-out has answered.
  std::optional<ShellUser> userAfterLogout;
};
// Plain functions stand in for the sources and cannot capture, so they reach the test's state
// through this pointer. It is not owned, and the fakes use it without a null check: installFake()
// must run before anything that asks the sources.
FakeSources* g_fake = nullptr;

// The co_return makes this a coroutine, so the throw does not leave the call itself: it is stored
// in the task and comes out where the task is awaited, as a failing asynchronous read would.
QCoro::Task<int> fakeDue(QString) {
  if (g_fake->dueFails) throw std::runtime_error("state is damaged");
  co_return g_fake->due;
}
// The count goes up before the throw, so a failed sign-out is counted too. A failure leaves `user`
// signed in; a success replaces it with `userAfterLogout`, which is nobody unless a test sets it.
QCoro::Task<void> fakeLogout() {
  ++g_fake->logouts;
  if (g_fake->logoutFails) throw std::runtime_error("secret store failed");
  g_fake->user = g_fake->userAfterLogout;
  co_return;
}

void installFake(FakeSources* fake) {
  g_fake = fake;
  NavigationShellSources sources;
  sources.currentUser = [] { return g_fake->user; };
  // The callback is dropped, so no widget hears of a changed user through this source. A test has
  // to set `m_fake.user` before it builds the shell or the drawer.
  sources.watchUser = [](QObject*, std::function<void()>) {};
  sources.cachedDueCount = &fakeDue;
  sources.logout = &fakeLogout;
  NavigationShellSources::setInstance(sources);
}

ShellUser user(const QString& role, const QString& name = QStringLiteral("alice")) {
  return {QStringLiteral("u1"), role, name, name + QStringLiteral("@example.com")};
}

// `name` is the tab's label, as in "Home" or "More". The search goes through all descendants of
// the shell and gives null when no tab has that label.
QWidget* tab(QWidget* shell, const QString& name) {
  return shell->findChild<QWidget*>(QStringLiteral("navigation-tab-") + name);
}

}  // namespace

// The tests share two things, the faked account state and the recorded window calls, and init()
// renews both. Most of the rest are widgets built inside a KitWindow, so that sizes, focus and
// overlays are real; the static helpers are checked by tables of rows without a window.
class ChromeTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { applyKitTheme(); }

  // Qt Test runs this before each test function and again before each data row, so no row sees the
  // user, the counters or the window calls of the one before.
  void init() {
    m_fake = FakeSources{};
    installFake(&m_fake);
    auto control = std::make_unique<RecordingWindowControl>();
    // The pointer is taken before the move because WindowControl owns the recorder afterwards. It
    // stays good for the test, until the next init() installs another recorder.
    m_window = control.get();
    WindowControl::setInstance(std::move(control));
  }

  // ------------------------------------------------------------- sections

  void sectionForRoute_data() {
    // An empty label stands for "no section". The rows fix how paths are told apart:
    // /teacher/dashboard is Studio while other paths below /teacher/ are Discover, and /library
    // counts only as the exact path, so /library/x has no section although /folder/f1 belongs to
    // Library.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("label");
    QTest::newRow("dashboard") << "/teacher/dashboard"
                               << "Studio";
    QTest::newRow("teacher profile") << "/teacher/t1"
                                     << "Discover";
    QTest::newRow("teacher folder") << "/teacher/t1/folders/f"
                                    << "Discover";
    QTest::newRow("teachers") << "/teachers"
                              << "Discover";
    QTest::newRow("folder") << "/folder/f1"
                            << "Library";
    QTest::newRow("library") << "/library"
                             << "Library";
    QTest::newRow("below library") << "/library/x"
                                   << "";
    QTest::newRow("suggested") << "/review/suggested"
                               << "Practice";
    QTest::newRow("feed") << "/feed"
                          << "Home";
    QTest::newRow("admin") << "/admin"
                           << "Admin";
    QTest::newRow("settings") << "/label-settings"
                              << "Settings";
    QTest::newRow("player") << "/video/v1"
                            << "";
    QTest::newRow("login") << "/login"
                           << "";
  }
  void sectionForRoute() {
    QFETCH(QString, path);
    QFETCH(QString, label);
    const auto section = NavSections::sectionForRoute(path);
    QCOMPARE(section ? section->label : QString(), label);
  }

  // ------------------------------------------------------------- title bar

  void searchWidth_data() {
    // The widths follow the bar's width less 430, with 520 as the ceiling: 801 gives 371, 950
    // gives exactly 520, and 1600 still gives 520.
    QTest::addColumn<int>("bar");
    QTest::addColumn<int>("width");
    QTest::newRow("801") << 801 << 371;
    QTest::newRow("900") << 900 << 470;
    QTest::newRow("950") << 950 << 520;
    QTest::newRow("1600") << 1600 << 520;
    QTest::newRow("670") << 670 << 240;
  }
  void searchWidth() {
    QFETCH(int, bar);
    QFETCH(int, width);
    QCOMPARE(TitleBar::searchWidthFor(bar), width);
  }

  void layoutByWindowWidth_data() {
    // The two rows sit on either side of the breakpoint: 800 still belongs to the compact layout,
    // and the first wide window is 801.
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<bool>("twoRows");
    QTest::addColumn<int>("inset");
    QTest::newRow("800 is compact") << 800 << true << 0;
    QTest::newRow("801 is wide") << 801 << false << 24;
  }
  void layoutByWindowWidth() {
    QFETCH(int, windowWidth);
    QFETCH(bool, twoRows);
    QFETCH(int, inset);
    KitWindow window(QSize(windowWidth, 600));
    // Both a search field and a centre view are given on purpose, to see which of them the title
    // bar shows.
    auto* search = new ExpandableSearchField({.hintText = QStringLiteral("Search collections")});
    auto* centre = new QWidget();
    auto* layout = new DesktopLayout({.body = new QWidget(),
                                      .title = QStringLiteral("Discover"),
                                      .searchField = search,
                                      .titleBarCenter = centre});
    window.setPage(layout);
    QVERIFY(window.showAndWait());
    QCOMPARE(layout->titleBar()->isTwoRows(), twoRows);
    // Two rows of 48 make the 96 of the compact bar.
    QCOMPARE(layout->titleBar()->height(), twoRows ? 96 : 48);
    QCOMPARE(layout->effectiveBodyInsets(), QMargins(inset, inset, inset, inset));
    QVERIFY(centre->isHidden());  // a search field wins over a centre view
    // The expected width is worked out from the bar as laid out, not from the window, so it holds
    // whatever width the bar really got. In the compact layout the field has a row of its own and
    // this rule is not checked.
    if (!twoRows) QCOMPARE(search->width(), TitleBar::searchWidthFor(layout->titleBar()->width()));
  }

  void actionsBecomeTitleBarButtons() {
    KitWindow window;
    int pressed = 0;
    auto* refresh = new IconButton(QStringLiteral("search"), QStringLiteral("Refresh"));
    refresh->setObjectName(QStringLiteral("refresh-action"));
    connect(refresh, &IconButton::clicked, this, [&pressed] { ++pressed; });
    auto* inert = new IconButton(QStringLiteral("close"), QStringLiteral("Nothing"));
    inert->setObjectName(QStringLiteral("inert-action"));
    inert->setEnabled(false);
    auto* layout = new DesktopLayout(
        {.body = new QWidget(), .title = QStringLiteral("Library"), .actions = {refresh, inert}});
    window.setPage(layout);
    QVERIFY(window.showAndWait());
    auto* refreshButton = layout->titleBar()->findChild<TitleBarButton*>(QStringLiteral("refresh-action"));
    QVERIFY(refreshButton);
    QCOMPARE(refreshButton->size(), QSize(46, 48));
    QCOMPARE(refreshButton->tooltip(), QStringLiteral("Refresh"));
    QTest::mouseClick(refreshButton, Qt::LeftButton);
    QCOMPARE(pressed, 1);
    auto* inertButton = layout->titleBar()->findChild<TitleBarButton*>(QStringLiteral("inert-action"));
    QVERIFY(inertButton && inertButton->isVisible());
    QTest::mouseClick(inertButton, Qt::LeftButton);  // does nothing
    QCOMPARE(pressed, 1);
  }

  // The page changes its button after the frame was built: the title bar
  // must show each change, or a disabled action looks live.
  void titleBarButtonsFollowLaterChangesOfTheirAction() {
    KitWindow window;
    int pressed = 0;
    auto* save = new IconButton(QStringLiteral("search"), QStringLiteral("Save"));
    save->setObjectName(QStringLiteral("save-action"));
    connect(save, &IconButton::clicked, this, [&pressed] { ++pressed; });
    auto* hiddenAtFirst = new IconButton(QStringLiteral("close"), QStringLiteral("Later"));
    hiddenAtFirst->setObjectName(QStringLiteral("later-action"));
    hiddenAtFirst->hide();
    auto* layout = new DesktopLayout(
        {.body = new QWidget(), .title = QStringLiteral("Library"), .actions = {save, hiddenAtFirst}});
    window.setPage(layout);
    QVERIFY(window.showAndWait());
    auto* button = layout->titleBar()->findChild<TitleBarButton*>(QStringLiteral("save-action"));
    auto* later = layout->titleBar()->findChild<TitleBarButton*>(QStringLiteral("later-action"));
    QVERIFY(button && later);
    QVERIFY(!later->isVisible());

    save->setIconName(QStringLiteral("close"));
    QCOMPARE(button->iconName(), QStringLiteral("close"));
    save->setIconColor(QColor(Qt::red));
    save->setIconPixelSize(22);
    QCOMPARE(button->iconColor(), QColor(Qt::red));
    QCOMPARE(button->iconSize(), 22);
    save->setTooltipText(QStringLiteral("Saving..."));
    QCOMPARE(button->tooltip(), QStringLiteral("Saving..."));
    // The tooltip text doubles as the accessible name, so a screen reader hears the new text as
    // well.
    QCOMPARE(button->accessibleName(), QStringLiteral("Saving..."));

    save->setEnabled(false);
    QVERIFY(!button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(pressed, 0);
    save->setEnabled(true);
    QVERIFY(button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(pressed, 1);

    save->hide();
    QVERIFY(!button->isVisible());
    save->show();
    QVERIFY(button->isVisible());
    hiddenAtFirst->show();
    QVERIFY(later->isVisible());
    // The page's own button never shows in the bar beside its stand-in.
    QVERIFY(!save->isVisible());
  }

  void backButton() {
    KitWindow window;
    int backs = 0;
    auto* layout = new DesktopLayout(
        {.body = new QWidget(), .title = QStringLiteral("Folder"), .onBack = [&backs] { ++backs; }});
    window.setPage(layout);
    QVERIFY(window.showAndWait());
    QTest::mouseClick(layout->findChild<TitleBarButton*>(QStringLiteral("title-bar-back")), Qt::LeftButton);
    QCOMPARE(backs, 1);
    // This layout is not put in a window, so the unique_ptr deletes it. Whether there is a back
    // button is settled when the frame is built, which is why it can be checked without showing
    // anything.
    std::unique_ptr<DesktopLayout> feed(
        new DesktopLayout({.body = new QWidget(), .title = QStringLiteral("Home"), .showBackButton = false}));
    QVERIFY(!feed->findChild<TitleBarButton*>(QStringLiteral("title-bar-back")));
  }

  // The clicks reach the recorder that init() installed, so the test's own window is not minimized
  // or closed and the last recorded call tells what the button asked for.
  void windowButtons() {
    KitWindow window;
    auto* layout = new DesktopLayout({.body = new QWidget(), .title = QStringLiteral("Home")});
    window.setPage(layout);
    QVERIFY(window.showAndWait());
    TitleBar* bar = layout->titleBar();
    QTest::mouseClick(bar->findChild<TitleBarButton*>(QStringLiteral("window-minimize")), Qt::LeftButton);
    QCOMPARE(m_window->calls.last(), QStringLiteral("minimize"));
    QCOMPARE(bar->maximizeButton()->tooltip(), QStringLiteral("Maximize"));
    QTest::mouseClick(bar->maximizeButton(), Qt::LeftButton);
    QCOMPARE(m_window->calls.last(), QStringLiteral("maximize"));
    // The icon follows the re-check 100 ms later.
    QCOMPARE(bar->maximizeButton()->tooltip(), QStringLiteral("Maximize"));
    // The wait belongs before the second click: by then the bar has learned that the window is
    // maximized, and the same button is expected to send "unmaximize" instead of "maximize".
    QTRY_COMPARE(bar->maximizeButton()->tooltip(), QStringLiteral("Restore Down"));
    QCOMPARE(bar->maximizeButton()->iconName(), QStringLiteral("fullscreen_exit"));
    QTest::mouseClick(bar->maximizeButton(), Qt::LeftButton);
    QCOMPARE(m_window->calls.last(), QStringLiteral("unmaximize"));
    QTRY_COMPARE(bar->maximizeButton()->tooltip(), QStringLiteral("Maximize"));
    QTest::mouseClick(bar->findChild<TitleBarButton*>(QStringLiteral("window-close")), Qt::LeftButton);
    QCOMPARE(m_window->calls.last(), QStringLiteral("close"));
  }

  void draggingTheBarMovesTheWindowButNotInsideTheSearchBox() {
    KitWindow window;
    auto* search = new ExpandableSearchField({.hintText = QStringLiteral("Search")});
    auto* layout = new DesktopLayout(
        {.body = new QWidget(), .title = QStringLiteral("Discover"), .searchField = search});
    window.setPage(layout);
    QVERIFY(window.showAndWait());
    TitleBar* bar = layout->titleBar();
    // A point on the bare bar, 40 pixels left of the centred search box and halfway down the 48
    // pixel row. With a bar of 1280 and a box of 520, x is 640 - 260 - 40 = 340.
    const QPoint start(bar->width() / 2 - search->width() / 2 - 40, 24);
    QTest::mousePress(bar, Qt::LeftButton, {}, start);
    QTest::mouseMove(bar, start + QPoint(30, 0));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, start + QPoint(30, 0));
    QCOMPARE(m_window->calls.count(QStringLiteral("startDragging")), 1);
    // The slot around the search field takes the mouse for itself, so that selecting text with the
    // mouse does not move the window. The count must still be 1, from the drag before, after the
    // same gesture is made here.
    QWidget* absorber = layout->titleBar()->centreSlot();
    QTest::mousePress(absorber, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(absorber, QPoint(40, 5));
    QTest::mouseRelease(absorber, Qt::LeftButton, {}, QPoint(40, 5));
    QCOMPARE(m_window->calls.count(QStringLiteral("startDragging")), 1);
  }

  // ------------------------------------------------------------ breadcrumb

  void breadcrumb() {
    KitWindow window;
    auto* page = new QWidget();
    auto* column = new QVBoxLayout(page);
    // `own` has no crumbs and so stands for the section's own page; `nested` has two, of which
    // only the first has an action. The number of chevrons equals the number of crumbs.
    auto* own = new SectionBreadcrumb(NavSections::library());
    int crumbTaps = 0;
    auto* nested = new SectionBreadcrumb(
        NavSections::library(),
        {{QStringLiteral("Films"), [&crumbTaps] { ++crumbTaps; }}, {QStringLiteral("Episode 1"), {}}});
    column->addWidget(own);
    column->addWidget(nested);
    window.setPage(page);
    // Attached to the window so that the breadcrumbs below it can navigate. It is declared after
    // the window and is therefore destroyed before it.
    TestRouter routes(&window, QStringLiteral("/folder/f1"));
    QVERIFY(window.showAndWait());
    QCOMPARE(own->chevronCount(), 0);
    QTest::mouseClick(own->sectionItem(), Qt::LeftButton);
    QCOMPARE(routes.router.currentPath(), QStringLiteral("/folder/f1"));  // inert on the section's own page
    QCOMPARE(nested->chevronCount(), 2);
    QTest::mouseClick(nested->crumbItems().at(0), Qt::LeftButton);
    QCOMPARE(crumbTaps, 1);
    QTest::mouseClick(nested->crumbItems().at(1), Qt::LeftButton);  // no action: nothing
    QCOMPARE(crumbTaps, 1);
    // This click comes last because it is the one that leaves /folder/f1; the check that `own` is
    // inert relies on the path not having moved yet.
    QTest::mouseClick(nested->sectionItem(), Qt::LeftButton);
    QCOMPARE(routes.router.currentPath(), QStringLiteral("/library"));
  }

  // ---------------------------------------------------------- search field

  void searchFieldEscapeClosesAndButtonOpens() {
    KitWindow window;
    auto* search = new ExpandableSearchField({.hintText = QStringLiteral("Search"), .height = 40});
    window.setPage(search);
    QVERIFY(window.showAndWait());
    QVERIFY(search->isExpanded());
    search->lineEdit()->setFocus();
    // Focus arrives only once the window is active, so it is waited for; Escape is meant for a
    // field that has the focus.
    QTRY_VERIFY(search->hasFieldFocus());
    QTest::keyClick(search->lineEdit(), Qt::Key_Escape);
    QVERIFY(!search->isExpanded());
    QVERIFY(!search->hasFieldFocus());
    QCOMPARE(search->width(), search->height());  // a circle
    QTest::mouseClick(search->findChild<QWidget*>(QStringLiteral("search-collapsed-button")), Qt::LeftButton);
    QVERIFY(search->isExpanded());
    QTRY_VERIFY(search->hasFieldFocus());  // after the next frame
  }

  // Escape works in two steps when there is text: the first press empties the field and keeps it
  // open and focused, the second, now on an empty field, closes it.
  void searchFieldEscapeClearsText() {
    KitWindow window;
    auto* search = new ExpandableSearchField({.hintText = QStringLiteral("Search")});
    window.setPage(search);
    QVERIFY(window.showAndWait());
    QStringList events;
    connect(search, &ExpandableSearchField::changed, this,
            [&events](const QString& t) { events << "changed:" + t; });
    connect(search, &ExpandableSearchField::cleared, this, [&events] { events << "cleared"; });
    search->lineEdit()->setFocus();
    QTRY_VERIFY(search->hasFieldFocus());
    QTest::keyClicks(search->lineEdit(), QStringLiteral("a/b"));  // "/" is typed while the field has focus
    QCOMPARE(search->text(), QStringLiteral("a/b"));
    // Typing has sent its own `changed` signals. They are dropped here so that the list holds just
    // what Escape causes, in order: the empty text first, then `cleared`.
    events.clear();
    QTest::keyClick(search->lineEdit(), Qt::Key_Escape);
    QCOMPARE(events, (QStringList{"changed:", "cleared"}));
    QVERIFY(search->isExpanded());
    QVERIFY(search->hasFieldFocus());
    QTest::keyClick(search->lineEdit(), Qt::Key_Escape);
    QVERIFY(!search->isExpanded());
  }

  void searchFieldShortcutsOpenIt() {
    KitWindow window;
    auto* search = new ExpandableSearchField({.hintText = QStringLiteral("Search"), .startsOpen = false});
    window.setPage(search);
    QVERIFY(window.showAndWait());
    QVERIFY(!search->isExpanded());
    // The pointer is used again after the box has opened and closed, so the field has to keep this
    // button alive while it is expanded instead of building a new one.
    QWidget* button = search->findChild<QWidget*>(QStringLiteral("search-collapsed-button"));
    button->setFocus();
    QTRY_VERIFY(button->hasFocus());
    QTest::keyClick(button, Qt::Key_Slash);
    QVERIFY(search->isExpanded());
    QTRY_VERIFY(search->hasFieldFocus());
    QTest::keyClick(search->lineEdit(), Qt::Key_Escape);
    button->setFocus();
    QTest::keyClick(button, Qt::Key_K, Qt::ControlModifier);
    QVERIFY(search->isExpanded());
    // Opening an open box only asks for the focus.
    search->expand();
    QVERIFY(search->isExpanded());
  }

  // Submitting leaves the text in the field, which is why the clear button is there to be clicked
  // afterwards. Clearing by mouse tells `cleared` once and gives the focus back to the field,
  // although the click went to another widget.
  void searchFieldClearButtonAndSubmit() {
    KitWindow window;
    auto* search = new ExpandableSearchField({.hintText = QStringLiteral("Search")});
    window.setPage(search);
    QVERIFY(window.showAndWait());
    QSignalSpy submitted(search, &ExpandableSearchField::submitted);
    QSignalSpy cleared(search, &ExpandableSearchField::cleared);
    search->lineEdit()->setFocus();
    QTest::keyClicks(search->lineEdit(), QStringLiteral("hola"));
    QTest::keyClick(search->lineEdit(), Qt::Key_Return);
    QCOMPARE(submitted.size(), 1);
    QCOMPARE(submitted.at(0).at(0).toString(), QStringLiteral("hola"));
    QCOMPARE(search->trailing(), ExpandableSearchField::Trailing::clearButton);
    QTest::mouseClick(search->findChild<QWidget*>(QStringLiteral("search-clear-button")), Qt::LeftButton);
    QCOMPARE(search->text(), QString());
    QCOMPARE(cleared.size(), 1);
    QTRY_VERIFY(search->hasFieldFocus());
  }

  void searchFieldTrailingSlot() {
    KitWindow window;
    auto* page = new QWidget();
    auto* column = new QVBoxLayout(page);
    // A second input gives the focus somewhere else to go. Without it the search field could take
    // the focus when the window opens, and the shortcut chip shows only while the field is not
    // focused.
    auto* other = new QLineEdit();
    auto* search =
        new ExpandableSearchField({.hintText = QStringLiteral("Search"), .showShortcutHint = true});
    column->addWidget(other);
    column->addWidget(search);
    window.setPage(page);
    QVERIFY(window.showAndWait());
    other->setFocus();
    QTRY_VERIFY(other->hasFocus());
    QCOMPARE(search->trailing(), ExpandableSearchField::Trailing::shortcutChip);
    QVERIFY(search->hintVisible());
    search->lineEdit()->setFocus();
    QTRY_VERIFY(search->hasFieldFocus());
    // The trailing slot has one occupant at a time. An empty field shows the chip without focus
    // and a blank space with it; text brings the clear button, and loading puts the spinner in
    // front of that even though the text is still there.
    QCOMPARE(search->trailing(), ExpandableSearchField::Trailing::space);
    QTest::keyClicks(search->lineEdit(), QStringLiteral("x"));
    QCOMPARE(search->trailing(), ExpandableSearchField::Trailing::clearButton);
    search->setLoading(true);
    QCOMPARE(search->trailing(), ExpandableSearchField::Trailing::spinner);
    other->setFocus();
    // The field is emptied and left without focus while it is still loading, so loading is the one
    // thing left that can keep the hint hidden.
    search->setText(QString());
    QTRY_VERIFY(!search->hasFieldFocus());
    QVERIFY(!search->hintVisible());  // hidden while loading
  }

  // The hint fades out while a search runs and back in after it, also when
  // the search ends before the fade out has moved at all.
  void searchFieldHintComesBackAfterAQuickLoad() {
    // Built already loading and released in the next statement, with no event loop in between, so
    // the fade out has had no chance to move.
    ExpandableSearchField search({.hintText = QStringLiteral("Search"), .isLoading = true});
    search.setLoading(false);
    // `hintVisible` tells where the hint is heading and changes at once; `hintOpacity` is the
    // animated value and gets there later.
    QVERIFY(search.hintVisible());
    // A fade out that was not turned round would end with the hint hidden.
    const auto still = [&search] {
      const auto fades = search.findChildren<QVariantAnimation*>();
      return std::ranges::none_of(
          fades, [](const QVariantAnimation* fade) { return fade->state() == QAbstractAnimation::Running; });
    };
    QTRY_VERIFY(still());
    QCOMPARE(search.hintOpacity(), 1.0);
    // The same round again, this time with each fade allowed to finish before the next change.
    search.setLoading(true);
    QTRY_COMPARE(search.hintOpacity(), 0.0);
    search.setLoading(false);
    QTRY_COMPARE(search.hintOpacity(), 1.0);
  }

  void searchFieldHeightInCompactWindow_data() {
    // The field asks for 36 in both rows. At 800 the compact layout raises that to 48, and from
    // 801 the asked height is kept.
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("height");
    QTest::newRow("800") << 800 << 48;
    QTest::newRow("801") << 801 << 36;
  }
  void searchFieldHeightInCompactWindow() {
    QFETCH(int, windowWidth);
    QFETCH(int, height);
    KitWindow window(QSize(windowWidth, 500));
    auto* search = new ExpandableSearchField({.hintText = QStringLiteral("Search"), .height = 36});
    window.setPage(search);
    QVERIFY(window.showAndWait());
    QCOMPARE(search->boxHeight(), height);
  }

  // The window crosses the breakpoint while the box is open.
  void searchFieldHeightFollowsTheWindowWidth() {
    KitWindow window(QSize(1000, 500));
    auto* search = new ExpandableSearchField({.hintText = QStringLiteral("Search"), .height = 36});
    window.setPage(search);
    QVERIFY(window.showAndWait());
    QCOMPARE(search->boxHeight(), 36);
    // The widget's own height is remembered instead of assuming 36, as it need not equal the
    // height of the box. Coming back to the wide window must restore exactly this value.
    const int wideHeight = search->height();
    window.resize(800, 500);
    QTRY_COMPARE(search->height(), 48);
    window.resize(1000, 500);
    QTRY_COMPARE(search->height(), wideHeight);
  }

  // ----------------------------------------------------------------- shell

  void selectedRoute_data() {
    // `selected` is the route a location counts as, and `tab` the one lit for it. The dashboard
    // belongs to no tab: it stays its own route, and the bar falls back to Home.
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("tab");
    QTest::newRow("teacher folder") << "/teacher/t1/folders/f"
                                    << "/teachers"
                                    << "Discover";
    QTest::newRow("teachers") << "/teachers"
                              << "/teachers"
                              << "Discover";
    QTest::newRow("folder") << "/folder/f1"
                            << "/library"
                            << "Library";
    QTest::newRow("suggested") << "/review/suggested"
                               << "/review"
                               << "Practice";
    QTest::newRow("dashboard") << "/teacher/dashboard"
                               << "/teacher/dashboard"
                               << "Home";
    QTest::newRow("feed") << "/feed"
                          << "/feed"
                          << "Home";
  }
  void selectedRoute() {
    QFETCH(QString, location);
    QFETCH(QString, selected);
    QFETCH(QString, tab);
    QCOMPARE(MainNavigationShell::selectedRouteFor(location), selected);
    MainBottomNavigation bar(selected);
    const auto list = MainBottomNavigation::destinations();
    QCOMPARE(list.at(bar.selectedIndex()).label, tab);
  }

  void barWidth_data() {
    // Below 600 the bar takes the whole window, so 599 gives 599 with a margin of 12. From 600 on
    // it keeps a fixed width of 470 with a margin of 24, however wide the window gets.
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("outer");
    QTest::addColumn<int>("margin");
    QTest::newRow("599 narrow") << 599 << 599 << 12;
    QTest::newRow("600 wide") << 600 << 470 << 24;
    QTest::newRow("1280 wide") << 1280 << 470 << 24;
  }
  void barWidth() {
    QFETCH(int, windowWidth);
    QFETCH(int, outer);
    QFETCH(int, margin);
    QCOMPARE(MainBottomNavigation::outerWidthFor(windowWidth), outer);
    QCOMPARE(MainBottomNavigation::sideMarginFor(windowWidth), margin);
  }

  void badgeText_data() {
    // Zero gives an empty text, so there is no badge to draw. 99 is the last count shown in full;
    // from 100 on it reads "99+".
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0 << "";
    QTest::newRow("7") << 7 << "7";
    QTest::newRow("99") << 99 << "99";
    QTest::newRow("100") << 100 << "99+";
    QTest::newRow("4000") << 4000 << "99+";
  }
  void badgeText() {
    QFETCH(int, count);
    QFETCH(QString, text);
    QCOMPARE(MainBottomNavigation::badgeText(count), text);
  }

  void insets() {
    KitWindow window;
    auto* content = new QWidget();
    auto* shell = new MainNavigationShell(content, QStringLiteral("/feed"));
    window.setPage(shell);
    QVERIFY(window.showAndWait());
    QCOMPARE(shell->bottomInset(), 78);
    QCOMPARE(content->geometry(), shell->rect());  // not shrunk for the bar
    QCOMPARE(mainNavigationBottomInsetOf(content), 78);
    // Since the bar lies over the content, a scrolling page has to leave room itself. Only the
    // bottom grows, by the inset: 16 + 78 = 94.
    QCOMPARE(mainNavigationScrollPadding(content, QMargins(16, 16, 16, 16)), QMargins(16, 16, 16, 94));
    // A widget that is not inside a shell has no bar over it and gets its padding back unchanged.
    QWidget outside;
    QCOMPARE(mainNavigationScrollPadding(&outside, QMargins(1, 2, 3, 4)), QMargins(1, 2, 3, 4));
    const QRect bar = shell->bottomNavigation()->geometry();
    // QRect::bottom() is the last row inside the rectangle, one less than top plus height. A bar
    // ending 4 pixels above the edge of a shell 600 high therefore has its bottom at 595.
    QCOMPARE(bar.bottom(), shell->height() - 4 - 1);
    QCOMPARE(bar.width(), 470);
  }

  void dueCountBadge() {
    m_fake.user = user(QStringLiteral("learner"));
    m_fake.due = 7;
    KitWindow window;
    auto* shell = new MainNavigationShell(new QWidget(), QStringLiteral("/review"));
    window.setPage(shell);
    QVERIFY(window.showAndWait());
    QTRY_COMPARE(shell->bottomNavigation()->dueCount(), 7);
    // A failed read keeps the badge as it was.
    m_fake.dueFails = true;
    // The shell was built on /review, so this leaves the practice page and starts another read,
    // the one that fails.
    shell->setLocation(QStringLiteral("/feed"));
    QVERIFY(spinUntil([] { return true; }));
    QCOMPARE(shell->bottomNavigation()->dueCount(), 7);
    // Leaving the practice page reads the count again.
    m_fake.dueFails = false;
    m_fake.due = 2;
    // The shell is on /feed by now. It has to enter the practice page first, so that the step to
    // /library is a departure that reads the count.
    shell->setLocation(QStringLiteral("/review"));
    shell->setLocation(QStringLiteral("/library"));
    QTRY_COMPARE(shell->bottomNavigation()->dueCount(), 2);
  }

  // The sources would answer 5, but init() left nobody signed in, and the count belongs to a user:
  // without one the badge stays at 0.
  void noUserNoBadge() {
    m_fake.due = 5;
    MainBottomNavigation bar(QStringLiteral("/feed"));
    QVERIFY(spinUntil([] { return true; }));
    QCOMPARE(bar.dueCount(), 0);
  }

  void tabsNavigate() {
    KitWindow window;
    auto* shell = new MainNavigationShell(new QWidget(), QStringLiteral("/teacher/dashboard"));
    window.setPage(shell);
    // The router and the shell are given the same start path separately; the shell learns its
    // place from its constructor and from setLocation().
    TestRouter routes(&window, QStringLiteral("/teacher/dashboard"));
    QVERIFY(window.showAndWait());
    // No tab has the dashboard: Home shows as selected and navigates.
    QTest::mouseClick(tab(shell, "Home"), Qt::LeftButton);
    QCOMPARE(routes.router.currentPath(), QStringLiteral("/feed"));
    // Both are moved by hand, because nothing in this test carries the router's path over to the
    // shell. With the shell left behind, Library would not be the selected tab and the click would
    // navigate.
    routes.router.go(QStringLiteral("/folder/f1"));
    shell->setLocation(QStringLiteral("/folder/f1"));
    QTest::mouseClick(tab(shell, "Library"), Qt::LeftButton);  // Library is selected: stay
    QCOMPARE(routes.router.currentPath(), QStringLiteral("/folder/f1"));
    QTest::mouseClick(tab(shell, "Practice"), Qt::LeftButton);
    QCOMPARE(routes.router.currentPath(), QStringLiteral("/review"));
  }

  void moreOpensTheUserMenu() {
    m_fake.user = user(QStringLiteral("learner"));
    KitWindow window;
    auto* shell = new MainNavigationShell(new QWidget(), QStringLiteral("/feed"));
    window.setPage(shell);
    QVERIFY(window.showAndWait());
    QVERIFY(!window.host()->hasModal());
    QTest::mouseClick(tab(shell, "More"), Qt::LeftButton);
    QVERIFY(window.host()->hasModal());
    QVERIFY(window.host()->topRoute()->content()->inherits("UserMenuDrawer"));
    // The drawer slides in, so its geometry is final only when the overlays have come to rest.
    QVERIFY(waitForOverlaysIdle(window.host()));
    const QRect drawer = window.host()->topRoute()->content()->geometry();
    // QRect::right() is the last column inside the rectangle, so width - 1 means flush with the
    // host's right edge.
    QCOMPARE(drawer.right(), window.host()->width() - 1);
  }

  void menuEntriesByRole_data() {
    // Each role sees what the one before it sees and one entry more: a teacher gains the studio,
    // an admin the admin page on top. The lists are compared in order, so the position of an entry
    // counts too.
    QTest::addColumn<QString>("role");
    QTest::addColumn<QStringList>("values");
    QTest::newRow("learner") << "learner" << QStringList{"label-settings", "logout"};
    QTest::newRow("teacher") << "teacher" << QStringList{"creator-studio", "label-settings", "logout"};
    QTest::newRow("admin") << "admin" << QStringList{"creator-studio", "admin", "label-settings", "logout"};
  }
  void menuEntriesByRole() {
    QFETCH(QString, role);
    QFETCH(QStringList, values);
    QStringList shown;
    for (const auto& entry : UserMenuEntry::visibleFor(role)) shown << entry.value;
    QCOMPARE(shown, values);
    // Set before the drawer is built, which reads the user then and is not told of a later change.
    // The first half of the test checks the list of entries, this half that the drawer really
    // makes a widget for each.
    m_fake.user = user(role);
    UserMenuDrawer drawer;
    for (const QString& value : values)
      QVERIFY(drawer.findChild<QWidget*>(QStringLiteral("user-menu-") + value));
    // The chevron marks an entry that leads to a page. Signing out is an action, so it has none,
    // while the settings entry does.
    QWidget* logout = drawer.findChild<QWidget*>(QStringLiteral("user-menu-logout"));
    QVERIFY(!logout->findChild<QWidget*>(QStringLiteral("menu-chevron")));
    QVERIFY(drawer.findChild<QWidget*>(QStringLiteral("user-menu-label-settings"))
                ->findChild<QWidget*>(QStringLiteral("menu-chevron")));
  }

  void menuWithoutUserDrawsNothing() {
    UserMenuDrawer drawer;
    QVERIFY(!drawer.findChild<QWidget*>(QStringLiteral("user-menu-logout")));
  }

  void avatarInitial() {
    QCOMPARE(UserMenuDrawer::initialOf(QStringLiteral("alice")), QStringLiteral("A"));
    // An empty name still needs a letter in the avatar, and "U" is the fallback.
    QCOMPARE(UserMenuDrawer::initialOf(QString()), QStringLiteral("U"));
  }

  void menuSelection_data() {
    // "discover" is in none of the three roles' lists above, yet the handler knows it. An unknown
    // value goes nowhere, so the path is still the router's start, /feed.
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("path");
    QTest::newRow("settings") << "label-settings"
                              << "/label-settings";
    QTest::newRow("admin") << "admin"
                           << "/admin";
    QTest::newRow("studio") << "creator-studio"
                            << "/teacher/dashboard";
    QTest::newRow("discover") << "discover"
                              << "/teachers";
    QTest::newRow("unknown") << "nothing"
                             << "/feed";
  }
  void menuSelection() {
    QFETCH(QString, value);
    QFETCH(QString, path);
    QWidget host;
    TestRouter routes(&host);
    QVERIFY(awaitTask(handleUserMenuSelection(&host, value)).ok());
    QCOMPARE(routes.router.currentPath(), path);
  }

  // A sign-out ends on the sign-in page, also when it failed; one that
  // answers after another account signed in leaves that account where it is.
  void logoutEndsAtLogin_data() {
    QTest::addColumn<bool>("fails");
    QTest::addColumn<bool>("nextAccountSignedIn");
    QTest::addColumn<QString>("path");
    QTest::newRow("sign-out works") << false << false << "/login";
    QTest::newRow("sign-out fails") << true << false << "/login";
    QTest::newRow("answered after the next sign-in") << false << true << "/feed";
  }
  // After a failed sign-out the fake still has the first user signed in, and the page must be
  // /login all the same. In the last row a user is signed in as well, but a different one, and the
  // path stays /feed. So finding somebody signed in is not enough to decide where to go.
  void logoutEndsAtLogin() {
    QFETCH(bool, fails);
    QFETCH(bool, nextAccountSignedIn);
    QFETCH(QString, path);
    m_fake.user = user(QStringLiteral("learner"));
    m_fake.logoutFails = fails;
    if (nextAccountSignedIn) m_fake.userAfterLogout = user(QStringLiteral("teacher"), QStringLiteral("tom"));
    auto host = std::make_unique<QWidget>();
    TestRouter routes(host.get());
    // ok() is expected in the failing row too: the handler deals with the exception from the
    // sign-out itself and does not pass it on.
    QVERIFY(awaitTask(handleUserMenuSelection(host.get(), QStringLiteral("logout"))).ok());
    QCOMPARE(m_fake.logouts, 1);
    QCOMPARE(routes.router.currentPath(), path);
  }

  void menuTapClosesDrawerAndRunsTheChoice() {
    m_fake.user = user(QStringLiteral("admin"));
    KitWindow window;
    auto* shell = new MainNavigationShell(new QWidget(), QStringLiteral("/feed"));
    window.setPage(shell);
    TestRouter routes(&window);
    QVERIFY(window.showAndWait());
    shell->openUserMenu();
    // The drawer must have stopped sliding before the click, so that the entry is where the mouse
    // event lands.
    QVERIFY(waitForOverlaysIdle(window.host()));
    QWidget* admin =
        window.host()->topRoute()->content()->findChild<QWidget*>(QStringLiteral("user-menu-admin"));
    QTest::mouseClick(admin, Qt::LeftButton);
    // Closing starts within the click, while the choice may run later. That is why the path is
    // waited for, and why the modal is gone only once the closing has ended.
    QVERIFY(window.host()->topRoute()->isClosing());
    QTRY_COMPARE(routes.router.currentPath(), QStringLiteral("/admin"));
    QTRY_VERIFY(!window.host()->hasModal());
  }

 private:
  // `g_fake` points here. init() assigns a fresh value to the same object, so the address the
  // fakes use does not change between tests.
  FakeSources m_fake;
  // Borrowed from WindowControl, which owns the recorder; not to be deleted here.
  RecordingWindowControl* m_window = nullptr;
};

QTEST_MAIN(ChromeTest)
#include "tst_chrome.moc"
