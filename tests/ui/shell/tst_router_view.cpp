// The widget host of the router: which widgets live, which one shows, the
// shell of the layout group and the transitions.

#include "core/routing/router.h"
#include "ui/shell/router_view.h"

#include <QLabel>
#include <QTest>

namespace {
// Minimal layout shell that adopts the page as a plain child and remembers the path it was built
// for. The static count spans all instances, so a test can tell a reused shell from a rebuilt one.
class Shell : public QWidget {
 public:
  Shell(QWidget* child, QString location) : location(std::move(location)) {
    // Parenting puts the page inside the shell's widget tree, which the isAncestorOf check relies
    // on, and ties its lifetime to the shell.
    child->setParent(this);
    ++built;
  }
  QString location;
  static inline int built = 0;
};

// A router with its view and a log of builder calls. The view holds on to the router, so it is
// declared after it and destroyed before it. The builders capture this, so a fixture must stay
// where it was constructed.
struct Fixture {
  Router router{QStringLiteral("/a")};
  std::unique_ptr<RouterView> view;
  QStringList builds;

  Fixture() {
    auto add = [this](const char* pattern, bool layout, PageTransition transition) {
      RouteDefinition route;
      route.pattern = QString::fromLatin1(pattern);
      route.inLayout = layout;
      route.transition = transition;
      route.build = [this](const RouteState& s) -> QObject* {
        // Logged before the special cases below, so a build that returns null or navigates away
        // counts too.
        builds << s.location;
        if (s.path == QLatin1String("/missing")) return nullptr;
        // Navigates re-entrantly, then still returns a label for the location that has just been
        // left.
        if (s.path == QLatin1String("/bounce")) router.go(QStringLiteral("/a"));
        auto* label = new QLabel(s.location);
        label->setObjectName(s.location);
        return label;
      };
      router.addRoute(std::move(route));
    };
    add("/a", false, PageTransition::platformDefault);
    add("/missing", false, PageTransition::platformDefault);
    add("/bounce", false, PageTransition::platformDefault);
    add("/in/:id", true, PageTransition::none);
    add("/fade/:id", true, PageTransition::platformDefault);
    // The first callback creates a shell around a page; the second only rewrites the location of a
    // shell that is kept.
    router.setLayout(
        [](QObject* child, const RouteState& s) { return new Shell(qobject_cast<QWidget*>(child), s.path); },
        [](QObject* shell, const RouteState& s) { static_cast<Shell*>(shell)->location = s.path; });
    view = std::make_unique<RouterView>(router);
    view->setTransitionsEnabled(false);
    view->resize(400, 300);
    // The count is static and outlives each fixture, so without this reset it would carry over
    // from earlier tests.
    Shell::built = 0;
  }
  QString shown() const { return view->currentPage() ? view->currentPage()->objectName() : QString(); }
};

// Runs pending deleteLater() calls at once. A test body does not return to the event loop by
// itself, so QPointer checks for destroyed widgets need this first.
void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
}  // namespace

class TestRouterView : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void pushedPagesKeepThePageBelowAlive() {
    Fixture f;
    f.router.go(QStringLiteral("/a"));
    QPointer<QWidget> a = f.view->currentPage();
    f.router.push(QStringLiteral("/in/1"));
    QCOMPARE(f.shown(), QStringLiteral("/in/1"));
    QVERIFY(a);
    f.view->show();
    // Being alive is not enough: the covered page must be hidden, while the pushed one is visible.
    QVERIFY(!a->isVisibleTo(f.view.get()));
    QVERIFY(f.view->currentPage()->isVisibleTo(f.view.get()));
    f.router.pop();
    settle();
    QCOMPARE(f.view->currentPage(), a.data());
    // One entry for "/a" shows that neither going to the starting location nor popping back to it
    // built the page again.
    QCOMPARE(f.builds, (QStringList{"/a", "/in/1"}));
  }

  void layoutGroupSharesOneShell() {
    Fixture f;
    f.router.go(QStringLiteral("/in/1"));
    QPointer<QWidget> shell = f.view->currentShell();
    QVERIFY(shell);
    QVERIFY(shell->isAncestorOf(f.view->currentPage()));
    f.router.go(QStringLiteral("/in/2"));
    f.router.push(QStringLiteral("/fade/3"));
    settle();
    QCOMPARE(f.view->currentShell(), shell.data());
    // Three locations from two patterns, "/in/:id" and "/fade/:id", were shown inside a single
    // shell.
    QCOMPARE(Shell::built, 1);
    QCOMPARE(static_cast<Shell*>(shell.data())->location, QStringLiteral("/fade/3"));
    // A page outside the group replaces the shell; coming back builds a new one.
    f.router.go(QStringLiteral("/a"));
    settle();
    QVERIFY(!shell);
    QCOMPARE(f.view->currentShell(), nullptr);
    f.router.go(QStringLiteral("/in/1"));
    QCOMPARE(Shell::built, 2);
  }

  void leavingPagesAreDestroyedAndKeptPagesReused() {
    Fixture f;
    f.router.go(QStringLiteral("/in/1"));
    QPointer<QWidget> first = f.view->currentPage();
    // Going to the location already shown must keep the same widget, so three go() calls leave
    // only two entries in the log.
    f.router.go(QStringLiteral("/in/1"));
    QCOMPARE(f.view->currentPage(), first.data());
    f.router.go(QStringLiteral("/in/2"));
    settle();
    QVERIFY(!first);
    QCOMPARE(f.builds, (QStringList{"/in/1", "/in/2"}));
  }

  void awkwardBuilders() {
    Fixture f;
    // A builder without a screen leaves an empty page rather than a hole.
    f.router.go(QStringLiteral("/missing"));
    QVERIFY(f.view->currentPage());
    QCOMPARE(f.view->currentPage()->objectName(), QStringLiteral("router-empty-page"));
    // A screen that navigates while it is being built.
    f.router.go(QStringLiteral("/bounce"));
    settle();
    // The navigation made inside the builder wins: both the router and the visible page end at
    // "/a", not at "/bounce".
    QCOMPARE(f.router.currentLocation(), QStringLiteral("/a"));
    QCOMPARE(f.shown(), QStringLiteral("/a"));
  }

  void onlyDefaultPagesCrossFade() {
    Fixture f;
    f.view->setTransitionsEnabled(true);
    f.view->show();
    // The fade needs a window that is really on screen, unlike the other tests, which run with
    // transitions off.
    QVERIFY(QTest::qWaitForWindowExposed(f.view.get()));
    f.router.go(QStringLiteral("/in/1"));
    f.router.go(QStringLiteral("/in/2"));
    QCOMPARE(f.view->findChild<QLabel*>(QStringLiteral("router-transition")), nullptr);
    // The overlay label must exist as soon as push() returns; the polling check after it then
    // waits for the fade to remove it.
    f.router.push(QStringLiteral("/fade/1"));
    QVERIFY(f.view->findChild<QLabel*>(QStringLiteral("router-transition")));
    QTRY_COMPARE(f.view->findChild<QLabel*>(QStringLiteral("router-transition")), nullptr);
  }
};

QTEST_MAIN(TestRouterView)
#include "tst_router_view.moc"
