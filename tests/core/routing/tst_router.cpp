// The router engine on its own: matching, redirects, the stack operations,
// keyed pages and the lookup of a view's router.

#include "core/routing/router.h"

#include <QSignalSpy>
#include <QTest>

namespace {
// A router over a small table whose builders name what they built.
struct Fixture {
  // Given /home as its initial location, which start() navigates to. The tests that call go()
  // first never need start().
  Router router{QStringLiteral("/home")};
  QStringList redirectsSeen;
  // Empty by default, which the hook installed in the constructor treats as no redirect. A test
  // may assign it at any moment, even after pages are on the stack, because the hook reads it on
  // each call.
  std::function<std::optional<QString>(const RouteState&)> redirect;

  Fixture() {
    // Both /items/new and /items/:id fit the location /items/new, so the table holds an overlap on
    // purpose; the matching test expects the static pattern to win.
    for (const char* pattern : {"/home", "/items/new", "/items/:id", "/items/:id/parts/:part", "/login"}) {
      RouteDefinition route;
      route.pattern = QString::fromLatin1(pattern);
      route.inLayout = route.pattern.startsWith(QLatin1String("/items"));
      route.transition =
          route.pattern == QLatin1String("/home") ? PageTransition::none : PageTransition::platformDefault;
      // Only this route gets a key function. It uses the id alone, so /items/1 and
      // /items/1?again=1 both yield item_1, while the other routes fall back to the router's
      // default key.
      if (route.pattern == QLatin1String("/items/:id")) {
        route.key = [](const RouteState& s) -> QString {
          return QString(QStringLiteral("item_")).append(s.param(QStringLiteral("id")));
        };
      }
      // The object has no parent, so whoever calls build must take ownership. Its name joins the
      // pattern and the full location with a space, which lets a test tell from the result which
      // route ran and with what state.
      route.build = [](const RouteState& s) {
        auto* object = new QObject;
        object->setObjectName(s.pattern + QLatin1Char(' ') + s.location);
        return object;
      };
      router.addRoute(std::move(route));
    }
    // Hands the child back unwrapped, so a page inside the layout is still the object its builder
    // named.
    router.setLayout([](QObject* child, const RouteState&) { return child; });
    // Records the location before asking the test's redirect, so redirectsSeen also holds
    // locations that were then sent elsewhere. The lambda captures this, so the fixture must stay
    // where it was constructed.
    router.setRedirect([this](const RouteState& s) -> std::optional<QString> {
      redirectsSeen << s.location;
      return redirect ? redirect(s) : std::nullopt;
    });
  }
  // Lists the stack from bottom to top, with the query still part of each location.
  QStringList locations() const {
    QStringList out;
    for (const RoutePage& page : router.stack()) out << page.state.location;
    return out;
  }
};
}  // namespace

// Qt Test runs the private slots as separate test functions and feeds matching from the rows of
// matching_data. State does not carry over between them except for the static primary router,
// which routerOfAContext has to reset.
class TestRouter : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void matching_data() {
    QTest::addColumn<QString>("location");
    // An empty pattern in a row means that no route may match; matching derives the expected
    // matched() and error results from it.
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("params");  // name=value;...
    QTest::addColumn<QString>("query");

    QTest::newRow("static before parameter") << "/items/new"
                                             << "/items/new"
                                             << "/items/new"
                                             << ""
                                             << "";
    QTest::newRow("parameter") << "/items/42"
                               << "/items/:id"
                               << "/items/42"
                               << "id=42"
                               << "";
    QTest::newRow("two parameters and query") << "/items/7/parts/a?x=1&y=two"
                                              << "/items/:id/parts/:part"
                                              << "/items/7/parts/a"
                                              << "id=7;part=a"
                                              << "x=1;y=two";
    // The path is split before it is decoded: %2F stays encoded in the path and does not start a
    // new segment, yet the parameter reads a/b. Of the two q values, the first one is kept.
    QTest::newRow("decoded parameter and query") << "/items/a%2Fb?q=hello%20world&q=second"
                                                 << "/items/:id"
                                                 << "/items/a%2Fb"
                                                 << "id=a/b"
                                                 << "q=hello world";
    // A raw space is normalised to %20 in the path, so the raw and the encoded form of a segment
    // give the same path.
    QTest::newRow("one spelling per segment") << "/items/a b"
                                              << "/items/:id"
                                              << "/items/a%20b"
                                              << "id=a b"
                                              << "";
    // Empty segments are dropped, which leaves items and 9 and the path /items/9.
    QTest::newRow("trailing and doubled slashes") << "//items//9/"
                                                  << "/items/:id"
                                                  << "/items/9"
                                                  << "id=9"
                                                  << "";
    QTest::newRow("fragment dropped") << "/home#top"
                                      << "/home"
                                      << "/home"
                                      << ""
                                      << "";
    // Path and query are filled in even when nothing matches, so an error page can still show what
    // was asked for.
    QTest::newRow("unknown") << "/nowhere?a=1"
                             << ""
                             << "/nowhere"
                             << ""
                             << "a=1";
    // Three segments fit no route here, since the patterns have one, two or four. A route must
    // match the whole path, not just a prefix of it.
    QTest::newRow("too many segments") << "/items/1/parts"
                                       << ""
                                       << "/items/1/parts"
                                       << ""
                                       << "";
    // The dots are decoded in the path but neither resolved to a parent nor accepted as an id, so
    // the location ends up without a match.
    QTest::newRow("encoded dot-dot parameter") << "/items/%2E%2E"
                                               << ""
                                               << "/items/.."
                                               << ""
                                               << "";
    QTest::newRow("dot parameter") << "/items/."
                                   << ""
                                   << "/items/."
                                   << ""
                                   << "";
    QTest::newRow("case matters") << "/HOME"
                                  << ""
                                  << "/HOME"
                                  << ""
                                  << "";
  }
  void matching() {
    QFETCH(QString, location);
    QFETCH(QString, pattern);
    QFETCH(QString, path);
    QFETCH(QString, params);
    QFETCH(QString, query);
    Fixture f;
    const RouteState state = f.router.match(location);
    QCOMPARE(state.pattern, pattern);
    QCOMPARE(state.path, path);
    QCOMPARE(state.matched(), !pattern.isEmpty());
    // The error is empty exactly when a route matched, so either one can be used to detect a
    // failed match.
    QCOMPARE(state.error.isEmpty(), !pattern.isEmpty());
    // QHash iterates in no fixed order, so the pairs are sorted before joining; otherwise
    // id=7;part=a could come out reversed from one run to the next.
    auto flatten = [](const QHash<QString, QString>& map) {
      QStringList parts;
      for (auto it = map.begin(); it != map.end(); ++it) parts << it.key() + QLatin1Char('=') + it.value();
      parts.sort();
      return parts.join(QLatin1Char(';'));
    };
    QCOMPARE(flatten(state.pathParams), params);
    QCOMPARE(flatten(state.queryParams), query);
    QCOMPARE(state.param(QStringLiteral("missing")), QString());
  }

  void redirectRunsBeforeEveryNavigationIncludingTheFirst() {
    Fixture f;
    f.redirect = [](const RouteState& s) -> std::optional<QString> {
      if (s.path == QLatin1String("/home")) return QStringLiteral("/login");
      return std::nullopt;
    };
    // Attached before start() so that the first navigation is counted too.
    QSignalSpy changes(&f.router, &Router::stackChanged);
    f.router.start();
    QCOMPARE(f.locations(), QStringList{"/login"});
    // The target of a redirect is itself checked: /home leads to /login, and /login is then passed
    // to the hook before it is accepted.
    QCOMPARE(f.redirectsSeen, (QStringList{"/home", "/login"}));
    f.router.push(QStringLiteral("/items/3"));
    f.router.go(QStringLiteral("/home"));
    QCOMPARE(f.redirectsSeen, (QStringList{"/home", "/login", "/items/3", "/home", "/login"}));
    QCOMPARE(f.locations(), QStringList{"/login"});
    // One signal each for start, push and go. A redirect inside a navigation adds no signal of its
    // own.
    QCOMPARE(changes.count(), 3);
    f.router.start();  // only once
    QCOMPARE(changes.count(), 3);
  }

  void redirectLoopEndsOnTheErrorPage() {
    Fixture f;
    f.redirect = [](const RouteState& s) -> std::optional<QString> {
      // From /items/1 this leads to /home, then /login, then /home again without end, so only the
      // router's limit stops it.
      return s.path == QLatin1String("/home") ? QStringLiteral("/login") : QStringLiteral("/home");
    };
    f.router.go(QStringLiteral("/items/1"));
    QCOMPARE(f.router.stack().size(), 1);
    const RoutePage& page = f.router.stack().first();
    // An index of -1 marks a page that belongs to no route in the table.
    QCOMPARE(page.routeIndex, -1);
    QVERIFY(page.state.error.contains(QStringLiteral("redirect")));
    // An upper bound rather than an exact count, leaving the router free to stop earlier. The
    // starting location is seen as well as the redirect targets.
    QVERIFY(f.redirectsSeen.size() <= Router::kRedirectLimit + 2);
  }

  void goPushPopAndExtra() {
    Fixture f;
    f.router.start();
    QVERIFY(!f.router.canPop());
    // The last page cannot be popped; pop() reports this by returning false.
    QVERIFY(!f.router.pop());
    f.router.push(QStringLiteral("/items/1"), QStringLiteral("first"));
    f.router.push(QStringLiteral("/items/2?tab=x"));
    QCOMPARE(f.locations(), (QStringList{"/home", "/items/1", "/items/2?tab=x"}));
    QCOMPARE(f.router.stack()[1].state.extra.toString(), QStringLiteral("first"));
    // currentLocation keeps the query, while currentPath leaves it out.
    QCOMPARE(f.router.currentLocation(), QStringLiteral("/items/2?tab=x"));
    QCOMPARE(f.router.currentPath(), QStringLiteral("/items/2"));
    QVERIFY(f.router.canPop());
    QVERIFY(f.router.pop());
    QCOMPARE(f.locations(), (QStringList{"/home", "/items/1"}));
    // go replaces the whole stack, here two pages with one, whereas push adds on top. That is why
    // canPop is false again below.
    f.router.go(QStringLiteral("/items/new"), 7);
    QCOMPARE(f.locations(), QStringList{"/items/new"});
    QCOMPARE(f.router.stack().first().state.extra.toInt(), 7);
    QVERIFY(!f.router.canPop());
  }

  void keyedPagesAreKeptOrBuiltFresh() {
    Fixture f;
    f.router.go(QStringLiteral("/items/1"));
    // The id identifies one page instance, so comparing ids shows whether a page was kept or
    // rebuilt, which equal keys or locations could not.
    const quint64 first = f.router.stack().first().id;
    QCOMPARE(f.router.stack().first().key, QStringLiteral("item_1"));
    // Same key: the page stays (another query does not change its identity).
    f.router.go(QStringLiteral("/items/1?again=1"));
    QCOMPARE(f.router.stack().first().id, first);
    // Another key: a new page.
    f.router.go(QStringLiteral("/items/2"));
    QVERIFY(f.router.stack().first().id != first);
    // Without a key function the location is the key.
    f.router.go(QStringLiteral("/home"));
    const quint64 home = f.router.stack().first().id;
    f.router.go(QStringLiteral("/home"));
    QCOMPARE(f.router.stack().first().id, home);
    // Going back to a page further down the stack keeps that page.
    f.router.push(QStringLiteral("/items/5"));
    f.router.go(QStringLiteral("/home"));
    QCOMPARE(f.router.stack().size(), 1);
    QCOMPARE(f.router.stack().first().id, home);
    // A push always builds a page of its own.
    f.router.push(QStringLiteral("/home"));
    QCOMPARE(f.router.stack().size(), 2);
    // Both pages sit at /home and so share a key, which means that keys need not be unique within
    // a stack; only the id tells the two apart.
    QVERIFY(f.router.stack()[0].id != f.router.stack()[1].id);
  }

  void pagesCarryLayoutAndTransition() {
    Fixture f;
    f.router.go(QStringLiteral("/home"));
    f.router.push(QStringLiteral("/items/9"));
    QCOMPARE(f.router.stack()[0].inLayout, false);
    QCOMPARE(f.router.stack()[0].transition, PageTransition::none);
    QCOMPARE(f.router.stack()[1].inLayout, true);
    QCOMPARE(f.router.stack()[1].transition, PageTransition::platformDefault);
    // The fixture's builder returns an object without a parent, so the unique_ptr has to delete
    // it.
    std::unique_ptr<QObject> built(f.router.build(f.router.stack()[1]));
    QCOMPARE(built->objectName(), QStringLiteral("/items/:id /items/9"));
  }

  void refreshFollowsANewRedirectAndOtherwiseKeepsTheStack() {
    Fixture f;
    f.router.go(QStringLiteral("/home"));
    f.router.push(QStringLiteral("/items/4"));
    const QList<RoutePage> before = f.router.stack();
    QSignalSpy changes(&f.router, &Router::stackChanged);
    f.router.refresh();
    // With the redirect still unset, the refresh changes nothing and must stay silent, so
    // listeners do not rebuild for no reason.
    QCOMPARE(changes.count(), 0);
    QCOMPARE(f.router.stack().size(), before.size());
    // Answers /login even for /login itself. The router has to take a redirect to the current
    // location as settled, not as the loop tested above. The whole stack of two pages then gives
    // way to the single login page.
    f.redirect = [](const RouteState&) -> std::optional<QString> { return QStringLiteral("/login"); };
    f.router.refresh();
    QCOMPARE(f.locations(), QStringList{"/login"});
  }

  void navigationFromAListenerRunsAfterTheCurrentOne() {
    Fixture f;
    QStringList seenByListener;
    connect(&f.router, &Router::stackChanged, &f.router, [&] {
      seenByListener << f.router.currentLocation();
      // The condition ends the recursion: the nested go to /home emits stackChanged again, and
      // that second call must not navigate.
      if (f.router.currentLocation() == QLatin1String("/items/new")) f.router.go(QStringLiteral("/home"));
    });
    f.router.go(QStringLiteral("/items/new"));
    // No event loop runs in between, so the nested navigation has to be complete by the time the
    // outer go returns.
    QCOMPARE(seenByListener, (QStringList{"/items/new", "/home"}));
    QCOMPARE(f.router.currentLocation(), QStringLiteral("/home"));
  }

  void routerOfAContext() {
    Router a(QStringLiteral("/")), b(QStringLiteral("/"));
    QObject root;
    auto* middle = new QObject(&root);
    auto* leaf = new QObject(middle);
    // With no router attached to the leaf or its ancestors and no primary set, the lookup yields
    // null.
    QCOMPARE(Router::of(leaf), nullptr);
    Router::setPrimary(&b);
    // The primary is the fallback when no ancestor has a router attached.
    QCOMPARE(Router::of(leaf), &b);
    a.attachTo(&root);
    // An attached router takes precedence over the primary and is found through the parent chain,
    // from leaf by way of middle to root.
    QCOMPARE(Router::of(leaf), &a);
    QCOMPARE(Router::of(&root), &a);
    {
      // The nearest attachment wins, so this router on middle hides the one on root. Its
      // destruction at the end of the scope must undo the attachment, or the lookup after it would
      // return a dangling pointer instead of a.
      auto gone = std::make_unique<Router>(QStringLiteral("/"));
      gone->attachTo(middle);
      QCOMPARE(Router::of(leaf), gone.get());
    }
    QCOMPARE(Router::of(leaf), &a);
    // The primary is static and b is a local, so it has to be cleared before b goes out of scope.
    Router::setPrimary(nullptr);
  }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestRouter)
#include "tst_router.moc"
