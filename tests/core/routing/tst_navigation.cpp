// The application's route table, its redirect rules and the back history,
// run through a real router without widgets.

#include "core/base/logger.h"
#include "core/routing/app_routes.h"
#include "core/routing/navigation_helper.h"

#include <QTest>

namespace {
// A screen stand-in that records what it was built with.
QObject* made(const QString& what) {
  // The object has no parent, so whoever receives it must delete it or give it one. Its name is
  // the whole record: the screen and the arguments it was built with.
  auto* object = new QObject;
  object->setObjectName(what);
  return object;
}

// The marker keeps an absent value apart from an empty text, which would otherwise look the same
// in a name.
QString optText(const std::optional<QString>& value) { return value ? *value : QStringLiteral("<none>"); }
QString optNumber(const std::optional<double>& value) {
  // QString::number() drops a zero fraction, so a start of 12.0 shows as "12" and 12.5 as "12.5".
  return value ? QString::number(*value) : QStringLiteral("<none>");
}

// Fills in a factory for each screen the route table can ask for, so a test reads from a name
// which route was matched and what was parsed out of the location.
AppScreens recordingScreens() {
  AppScreens s;
  s.login = [](bool reg) {
    return made(reg ? QStringLiteral("Login register") : QStringLiteral("Login signin"));
  };
  s.videoPlayer = [](const VideoPlayerArgs& a) {
    return made(QStringLiteral("Video %1 %2").arg(a.videoId, optNumber(a.startSeconds)));
  };
  s.feed = [] { return made(QStringLiteral("Feed")); };
  s.library = [] { return made(QStringLiteral("Library")); };
  s.folderDetail = [](const FolderDetailArgs& a) {
    return made(QStringLiteral("Folder %1 %2").arg(a.folderId, optText(a.initialTitle)));
  };
  s.teachers = [] { return made(QStringLiteral("Teachers")); };
  s.teacherDashboard = [] { return made(QStringLiteral("Dashboard")); };
  s.teacherProfile = [](const QString& id) { return made(QStringLiteral("Profile ") + id); };
  s.teacherContent = [](const TeacherContentArgs& a) {
    return made(QStringLiteral("Content %1 %2").arg(a.teacherId, optText(a.folderId)));
  };
  s.review = [] { return made(QStringLiteral("Review")); };
  s.suggestedCards = [] { return made(QStringLiteral("Suggested")); };
  s.labelSettings = [](int tab) { return made(QStringLiteral("Settings %1").arg(tab)); };
  s.admin = [] { return made(QStringLiteral("Admin")); };
  // The shell becomes the parent of the page inside it, so deleting the shell deletes both.
  s.shell = [](QObject* child, const QString& location) {
    auto* shell = made(QStringLiteral("Shell ") + location);
    child->setParent(shell);
    return shell;
  };
  s.notFound = [](const RouteState& st) { return made(QStringLiteral("NotFound ") + st.location); };
  return s;
}

// A router with the real route table and a sign-in state the test can change. The rules ask for
// auth through the lambda when they need it, so a new value counts from the next navigation or
// refresh. The lambda keeps this, so an App must stay where it was built.
struct App {
  AuthSnapshot auth;
  Router router{QString::fromLatin1(AppRoutes::kInitialLocation)};
  explicit App(AuthSnapshot a = {}) : auth(std::move(a)) {
    AppRoutes::install(router, recordingScreens(), [this] { return auth; });
  }
  // Builds the top page of the stack anew, reads its name and deletes it again. A page that builds
  // to nothing gives an empty text.
  QString built() {
    std::unique_ptr<QObject> object(router.build(router.stack().last()));
    return object ? object->objectName() : QString();
  }
};

// Fills the snapshot by position: not loading, authenticated, then the role.
AuthSnapshot signedIn(const char* role) { return {false, true, QString::fromLatin1(role)}; }
}  // namespace

class TestNavigation : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  // The history is static and shared by the whole process, so it is emptied before each test and
  // each data row; otherwise the exact lists compared below would hold paths from earlier tests.
  void init() { NavigationHelper::resetForTesting(); }

  // ---- redirect

  void redirectByRoleAndLocation_data() {
    QTest::addColumn<QString>("role");  // "" signed out, "-" signed in without user, "loading"
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("target");  // "" for no redirect

    QTest::newRow("signed out, feed") << ""
                                      << "/feed"
                                      << "/login";
    // Signed out, even a location no route knows leads to sign-in and not to the not-found page.
    QTest::newRow("signed out, unknown") << ""
                                         << "/nowhere"
                                         << "/login";
    QTest::newRow("signed out, login") << ""
                                       << "/login"
                                       << "";
    QTest::newRow("signed out, register") << ""
                                          << "/register"
                                          << "";
    // While the session is loading nothing is decided, so the location stays until a refresh runs
    // the rules again.
    QTest::newRow("loading, feed") << "loading"
                                   << "/feed"
                                   << "";
    QTest::newRow("learner, dashboard") << "learner"
                                        << "/teacher/dashboard"
                                        << "/feed";
    // A session without a user has no role and is turned away from the dashboard just as a learner
    // is.
    QTest::newRow("no user, dashboard") << "-"
                                        << "/teacher/dashboard"
                                        << "/feed";
    QTest::newRow("teacher, dashboard") << "teacher"
                                        << "/teacher/dashboard"
                                        << "";
    QTest::newRow("admin, dashboard") << "admin"
                                      << "/teacher/dashboard"
                                      << "";
    // The admin page is for admins alone, while the dashboard opens for teachers and admins.
    QTest::newRow("teacher, admin") << "teacher"
                                    << "/admin"
                                    << "/feed";
    QTest::newRow("learner, admin") << "learner"
                                    << "/admin"
                                    << "/feed";
    QTest::newRow("admin, admin") << "admin"
                                  << "/admin"
                                  << "";
    QTest::newRow("learner, login") << "learner"
                                    << "/login"
                                    << "/feed";
    QTest::newRow("admin, register") << "admin"
                                     << "/register"
                                     << "/feed";
    // The path merely begins like the dashboard's. The rule must compare whole segments, or this
    // profile would send a learner to the feed.
    QTest::newRow("learner, teacher profile") << "learner"
                                              << "/teacher/dashboardx"
                                              << "";
    // Signed in, an unknown location is let through, so that the route table can show its
    // not-found page.
    QTest::newRow("learner, unknown") << "learner"
                                      << "/nowhere"
                                      << "";
  }
  void redirectByRoleAndLocation() {
    QFETCH(QString, role);
    QFETCH(QString, location);
    QFETCH(QString, target);
    AuthSnapshot auth;
    if (role == QLatin1String("loading"))
      auth.isLoading = true;
    else if (role == QLatin1String("-"))
      auth.isAuthenticated = true;
    else if (!role.isEmpty())
      auth = signedIn(role.toLatin1().constData());
    // No routes are installed: redirect() is called directly on a match, which tests the rules
    // apart from the table.
    Router router(QStringLiteral("/"));
    // The query is added to each location to show that neither the rules nor the recorded history
    // take it into account.
    const std::optional<QString> result = AppRoutes::redirect(router.match(location + "?q=1"), auth);
    QCOMPARE(result.value_or(QString()), target);
    // The path is recorded, without query; nothing is recorded while loading.
    QCOMPARE(NavigationHelper::history(), auth.isLoading ? QStringList() : QStringList{location});
  }

  void navigationEndsWhereTheRulesSay() {
    App app;
    // Opens the initial location under the rules; with nobody signed in that ends at /login, the
    // first entry of the history checked below.
    app.router.start();
    QCOMPARE(app.router.currentLocation(), QStringLiteral("/login"));
    app.router.go(QStringLiteral("/library"));
    QCOMPARE(app.router.currentLocation(), QStringLiteral("/login"));
    // A redirected navigation records its target as well.
    QCOMPARE(NavigationHelper::history(), (QStringList{"/login", "/library", "/login"}));

    // Changing the snapshot moves nothing by itself. The refresh applies the rules to the current
    // /login, which a signed-in user may not stay on, and so leads to the feed.
    app.auth = signedIn("learner");
    app.router.refresh();  // what the end of the loading screen does
    QCOMPARE(app.router.currentLocation(), QStringLiteral("/feed"));
    app.router.go(QStringLiteral("/register"));
    QCOMPARE(app.router.currentLocation(), QStringLiteral("/feed"));

    // A later navigation after the session expired goes to sign-in.
    app.auth = AuthSnapshot{};
    // The expiry is noticed at the next navigation, as no refresh is called here.
    app.router.go(QStringLiteral("/review"));
    QCOMPARE(app.router.currentLocation(), QStringLiteral("/login"));
  }

  // ---- route table

  void routeTable_data() {
    // The column inLayout tells whether the page is shown inside the shell, and transition whether
    // it uses the platform's default page transition.
    QTest::addColumn<QString>("location");
    QTest::addColumn<QVariant>("extra");
    QTest::addColumn<QString>("built");
    QTest::addColumn<bool>("inLayout");
    QTest::addColumn<bool>("transition");

    const QVariant none;
    QTest::newRow("login") << "/login" << none << "Feed" << true << false;  // signed in: moved on
    QTest::newRow("video with t") << "/video/v1?t=12.5" << none << "Video v1 12.5" << false << true;
    QTest::newRow("video without t") << "/video/v1" << none << "Video v1 <none>" << false << true;
    // A start that is not a finite number is dropped and the video opens all the same, as the next
    // two rows also show for an empty and an infinite value.
    QTest::newRow("video, t not a number") << "/video/v1?t=abc" << none << "Video v1 <none>" << false << true;
    QTest::newRow("video, t empty") << "/video/v1?t=" << none << "Video v1 <none>" << false << true;
    QTest::newRow("video, t infinite") << "/video/v1?t=inf" << none << "Video v1 <none>" << false << true;
    QTest::newRow("video, t whole") << "/video/v1?t=30" << none << "Video v1 30" << false << true;
    QTest::newRow("feed") << "/feed" << none << "Feed" << true << false;
    QTest::newRow("library") << "/library" << none << "Library" << true << false;
    QTest::newRow("folder with title")
        << "/folder/f1" << QVariant(QStringLiteral("Trips")) << "Folder f1 Trips" << true << false;
    // A number could be converted to the text "3", but an extra counts as a title just when it
    // already is text.
    QTest::newRow("folder, extra not text")
        << "/folder/f1" << QVariant(3) << "Folder f1 <none>" << true << false;
    QTest::newRow("teachers") << "/teachers" << none << "Teachers" << true << false;
    // The profile pattern would also fit this path, with "dashboard" as the teacher's id. The name
    // built shows that the fixed route is tried first.
    QTest::newRow("dashboard before profile") << "/teacher/dashboard" << none << "Dashboard" << true << false;
    QTest::newRow("teacher profile") << "/teacher/t9" << none << "Profile t9" << true << true;
    // One screen serves both the list of a teacher's folders and a single folder; the absent
    // folder id tells it which.
    QTest::newRow("teacher folders") << "/teacher/t9/folders" << none << "Content t9 <none>" << true << true;
    QTest::newRow("teacher folder") << "/teacher/t9/folders/c2" << none << "Content t9 c2" << true << true;
    QTest::newRow("review") << "/review" << none << "Review" << true << false;
    QTest::newRow("suggested") << "/review/suggested" << none << "Suggested" << true << true;
    QTest::newRow("settings") << "/label-settings" << none << "Settings 0" << false << true;
    QTest::newRow("admin") << "/admin" << none << "Admin" << false << true;
    QTest::newRow("unknown") << "/nowhere/at/all" << none << "NotFound /nowhere/at/all" << false << true;
  }
  void routeTable() {
    QFETCH(QString, location);
    QFETCH(QVariant, extra);
    QFETCH(QString, built);
    QFETCH(bool, inLayout);
    QFETCH(bool, transition);
    // An admin may open each location in the table, so the rules stay out of the way. Only the
    // login row is moved on.
    App app(signedIn("admin"));
    app.router.go(location, extra);
    QCOMPARE(app.built(), built);
    const RoutePage& page = app.router.stack().last();
    QCOMPARE(page.inLayout, inLayout);
    QCOMPARE(page.transition == PageTransition::platformDefault, transition);
    // The history must end with the path actually reached. For the login row that is /feed, the
    // target of the redirect.
    QCOMPARE(NavigationHelper::history().last(), Router::pathOf(app.router.currentLocation()));
  }

  // The locations the cards push: ids from the service stay one segment
  // (never another route, never a query) and the start reads back exactly.
  void builtLocationsReachTheirScreenWhole_data() {
    // The built location is tested twice: as text against the written column, then by opening it
    // and comparing what the screen received.
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("built");
    QTest::newRow("video, no start") << AppRoutes::videoLocation("v1") << "/video/v1"
                                     << "Video v1 <none>";
    // Zero is a start of its own and must not be taken for no start. It is written as 0.0, and
    // optNumber() shows it as 0.
    QTest::newRow("video, start 0") << AppRoutes::videoLocation("v1", 0.0) << "/video/v1?t=0.0"
                                    << "Video v1 0";
    QTest::newRow("video, start 12") << AppRoutes::videoLocation("v1", 12.0) << "/video/v1?t=12.0"
                                     << "Video v1 12";
    QTest::newRow("video, start 75.5") << AppRoutes::videoLocation("v1", 75.5) << "/video/v1?t=75.5"
                                       << "Video v1 75.5";
    // The start is neither cut off at zero nor dropped, on the way out or on the way in.
    QTest::newRow("video, negative start written as it is")
        << AppRoutes::videoLocation("v1", -4.0) << "/video/v1?t=-4.0"
        << "Video v1 -4";
    // The id holds characters that would end its segment, start a query or start a fragment.
    // Escaped as %2F, %3F and %23 they stay part of it, and the start is read from the real query
    // as 1.5, not as the 9 inside the id.
    QTest::newRow("video id with / ? #")
        << AppRoutes::videoLocation("a/b?t=9#x", 1.5) << "/video/a%2Fb%3Ft%3D9%23x?t=1.5"
        << "Video a/b?t=9#x 1.5";
    QTest::newRow("teacher") << AppRoutes::teacherLocation("user_teacher2") << "/teacher/user_teacher2"
                             << "Profile user_teacher2";
    // With its slashes left as they are, this id would open folder y of teacher x. Escaped, it
    // stays one segment and reaches the profile.
    QTest::newRow("teacher id naming a collection page")
        << AppRoutes::teacherLocation("x/folders/y") << "/teacher/x%2Ffolders%2Fy"
        << "Profile x/folders/y";
  }
  void builtLocationsReachTheirScreenWhole() {
    QFETCH(QString, location);
    QFETCH(QString, written);
    QFETCH(QString, built);
    // Compared first, so that a wrong spelling is told apart from a route that reads a right one
    // wrongly.
    QCOMPARE(location, written);
    App app(signedIn("learner"));
    app.router.go(location);
    QCOMPARE(app.built(), built);
  }

  void layoutShellGetsThePath() {
    App app(signedIn("learner"));
    // The first page stands outside the layout and the second inside it; both paths must be in the
    // history, without their queries.
    app.router.go(QStringLiteral("/video/v1?t=3"));
    app.router.go(QStringLiteral("/teacher/t1/folders?sort=new"));
    // Stands for the page to be wrapped. The factory makes the shell its parent, so the smart
    // pointer on the shell frees it as well.
    auto* child = new QObject;
    std::unique_ptr<QObject> shell(app.router.buildLayout(child, app.router.stack().last().state));
    // The shell is told the path alone: "?sort=new" is gone from the location it receives.
    QCOMPARE(shell->objectName(), QStringLiteral("Shell /teacher/t1/folders"));
    QCOMPARE(child->parent(), shell.get());
    QCOMPARE(NavigationHelper::history(), (QStringList{"/video/v1", "/teacher/t1/folders"}));
  }

  // A page's key decides whether going to a location keeps the page that is open or replaces it.
  // For folders it is made from the folder id, so the title passed along plays no part.
  void folderPagesAreKeyedByFolder() {
    App app(signedIn("learner"));
    QStringList lines;
    AppLogger::setSinkForTesting([&](LogLevel, const QString& line) { lines << line; });
    app.router.go(QStringLiteral("/folder/a"), QStringLiteral("A"));
    const quint64 a = app.router.stack().last().id;
    QCOMPARE(app.router.stack().last().key, QStringLiteral("folder_a"));
    app.router.go(QStringLiteral("/folder/a"), QStringLiteral("renamed"));
    // The same folder with another title keeps its page, so the page id does not change.
    QCOMPARE(app.router.stack().last().id, a);
    app.router.go(QStringLiteral("/folder/b"));
    QVERIFY(app.router.stack().last().id != a);
    // This navigation passed no title, and the one given for folder a is not carried over.
    QCOMPARE(app.built(), QStringLiteral("Folder b <none>"));
    // The sink writes into the local list, so it is taken off before the list goes out of scope.
    // The lines needed are collected by now, since folder b has been opened and built.
    AppLogger::setSinkForTesting({});
    // The lines are joined before searching, so the message and the folder id may stand in one log
    // line or in two.
    QVERIFY(lines.join(QLatin1Char('\n')).contains(QStringLiteral("Loading folder detail")));
    QVERIFY(lines.join(QLatin1Char('\n')).contains(QStringLiteral("folderId: b")));
  }

  // ---- history

  void trackNavigationKeepsTheLastTwentyWithoutRepeats() {
    NavigationHelper::trackNavigation(QStringLiteral("/feed"));
    NavigationHelper::trackNavigation(QStringLiteral("/feed"));
    // A path equal to the last one is not added again. The check below shows that just neighbours
    // count: /feed comes back after /library.
    QCOMPARE(NavigationHelper::history(), QStringList{"/feed"});
    NavigationHelper::trackNavigation(QStringLiteral("/library"));
    NavigationHelper::trackNavigation(QStringLiteral("/feed"));
    QCOMPARE(NavigationHelper::history(), (QStringList{"/feed", "/library", "/feed"}));

    NavigationHelper::resetForTesting();
    QStringList expected;
    // One more path than the limit is recorded, so the oldest falls out: /video/2 to /video/21
    // remain, which is twenty.
    for (int i = 1; i <= 21; ++i) {
      NavigationHelper::trackNavigation(QStringLiteral("/video/%1").arg(i));
      expected << QStringLiteral("/video/%1").arg(i);
    }
    expected.removeFirst();
    QCOMPARE(NavigationHelper::history(), expected);
  }

  void routeBefore_data() {
    QTest::addColumn<QStringList>("history");
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("before");

    QTest::newRow("empty") << QStringList() << "/video/1"
                           << "<none>";
    // The location is itself the last entry, so the one before it is the answer.
    QTest::newRow("folder then player") << QStringList{"/folder/f", "/video/1"} << "/video/1"
                                        << "/folder/f";
    // The location is not in the history yet, as when the player is about to open, so the last
    // entry is already the one before it.
    QTest::newRow("last is a folder") << QStringList{"/library", "/folder/f"} << "/video/1"
                                      << "/folder/f";
    QTest::newRow("only the player") << QStringList{"/video/1"} << "/video/1"
                                     << "<none>";
  }
  void routeBefore() {
    QFETCH(QStringList, history);
    QFETCH(QString, location);
    QFETCH(QString, before);
    NavigationHelper::resetForTesting(history);
    QCOMPARE(optText(NavigationHelper::routeBefore(location)), before);
    // Asking leaves the history as it was; no entry is taken out or added.
    QCOMPARE(NavigationHelper::history(), history);
  }

  // The parent follows from the first segment of the path: video, folder and upload belong to the
  // library, and the other rows, the library among them, lead to the feed.
  void previousRoute_data() {
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("parent");
    QTest::newRow("video with query") << "/video/1?t=3"
                                      << "/library";
    QTest::newRow("folder") << "/folder/x"
                            << "/library";
    QTest::newRow("upload") << "/upload/anything"
                            << "/library";
    // Empty segments are skipped, so the first real one is still video.
    QTest::newRow("doubled slashes") << "//video//1"
                                     << "/library";
    QTest::newRow("library") << "/library"
                             << "/feed";
    QTest::newRow("teacher") << "/teacher/1"
                             << "/feed";
    QTest::newRow("review") << "/review/suggested"
                            << "/feed";
    QTest::newRow("other") << "/label-settings"
                           << "/feed";
    QTest::newRow("root") << "/"
                          << "/feed";
    QTest::newRow("empty") << ""
                           << "/feed";
    // The path is empty here, and the word video in the query must not be taken for its first
    // segment.
    QTest::newRow("query only") << "?video=1"
                                << "/feed";
  }
  void previousRoute() {
    QFETCH(QString, location);
    QFETCH(QString, parent);
    QCOMPARE(NavigationHelper::getPreviousRoute(location), parent);
  }

  // ---- back

  void back_data() {
    // There are two ways back. With an earlier, different entry the history is cut down to it;
    // without one the parent is opened and added at the end. A row gives the history before and
    // after, since the page reached can be the same for both.
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("history");
    QTest::addColumn<bool>("handled");
    QTest::addColumn<QString>("endsAt");
    QTest::addColumn<QStringList>("historyAfter");

    QTest::newRow("player back to library")
        << "/video/1" << QStringList{"/library", "/video/1"} << true << "/library" << QStringList{"/library"};
    // Nothing lies before the folder, so its parent is opened. The folder stays in the history and
    // /library is added behind it.
    QTest::newRow("folder, one entry") << "/folder/f" << QStringList{"/folder/f"} << true << "/library"
                                       << QStringList{"/folder/f", "/library"};
    QTest::newRow("teacher profile") << "/teacher/t" << QStringList{"/teacher/t"} << true << "/feed"
                                     << QStringList{"/teacher/t", "/feed"};
    QTest::newRow("suggested cards") << "/review/suggested" << QStringList{"/review/suggested"} << true
                                     << "/feed" << QStringList{"/review/suggested", "/feed"};
    // The feed is where going back ends. The press is reported as not handled, and the older
    // /library entry is neither opened nor removed.
    QTest::newRow("feed stays") << "/feed" << QStringList{"/library", "/feed"} << false << "/feed"
                                << QStringList{"/library", "/feed"};
    QTest::newRow("login stays") << "/login" << QStringList{"/login"} << false << "/login"
                                 << QStringList{"/login"};
    QTest::newRow("register stays") << "/register" << QStringList() << false << "/register" << QStringList();
    // The folder stands at positions 1 and 3. Counting from the last one, the entry before it is
    // /library and three entries remain; counting from the first, the user would land on the feed.
    QTest::newRow("cut at the last occurrence")
        << "/folder/f" << QStringList{"/feed", "/folder/f", "/library", "/folder/f"} << true << "/library"
        << QStringList{"/feed", "/folder/f", "/library"};
    // The entry /library is not reached by cutting back here: the missing /video/9 is recorded
    // first, then its parent is opened and added.
    QTest::newRow("current not in history")
        << "/video/9" << QStringList{"/feed", "/library"} << true << "/library"
        << QStringList{"/feed", "/library", "/video/9", "/library"};
    // The video has nothing before it, and the later /review does not count as a way back. As
    // /review is last, the video is recorded again before the parent.
    QTest::newRow("current first in history")
        << "/video/1" << QStringList{"/video/1", "/review"} << true << "/library"
        << QStringList{"/video/1", "/review", "/video/1", "/library"};
    // The entry just before the current one names the same page, and going there would look like a
    // press without effect. The search goes on to /feed at position 0.
    QTest::newRow("doubled entry is skipped") << "/folder/f" << QStringList{"/feed", "/folder/f", "/folder/f"}
                                              << true << "/feed" << QStringList{"/feed"};
    QTest::newRow("only doubled entries go to the parent")
        << "/folder/f" << QStringList{"/folder/f", "/folder/f"} << true << "/library"
        << QStringList{"/folder/f", "/folder/f", "/library"};
    // The history is followed even from a page that no route knows.
    QTest::newRow("unknown location")
        << "/nowhere" << QStringList{"/feed", "/nowhere"} << true << "/feed" << QStringList{"/feed"};
  }
  void back() {
    QFETCH(QString, current);
    QFETCH(QStringList, history);
    QFETCH(bool, handled);
    QFETCH(QString, endsAt);
    QFETCH(QStringList, historyAfter);
    // Sign-in and registration can be reached just by a signed-out user; a learner would be moved
    // on to the feed before back is tried.
    App app(current == QLatin1String("/login") || current == QLatin1String("/register")
                ? AuthSnapshot{}
                : signedIn("learner"));
    // The page is opened first and the history set afterwards, because opening records the path.
    // The check between them makes sure that no redirect has moved the router elsewhere.
    app.router.go(current);
    QCOMPARE(app.router.currentPath(), current);
    NavigationHelper::resetForTesting(history);
    QCOMPARE(NavigationHelper::handleSystemBack(app.router), handled);
    QCOMPARE(app.router.currentPath(), endsAt);
    QCOMPARE(NavigationHelper::history(), historyAfter);
  }

  void backPopsAPushedPageFirst() {
    App app(signedIn("learner"));
    app.router.go(QStringLiteral("/library"));
    // Unlike go(), push() lays the page on top of the library, so there is a page below it to
    // return to.
    app.router.push(QStringLiteral("/video/1?t=4"));
    QCOMPARE(NavigationHelper::history(), (QStringList{"/library", "/video/1"}));
    QVERIFY(NavigationHelper::handleSystemBack(app.router));
    // The video was removed from the stack rather than replaced by a new navigation, and its
    // history entry went with it.
    QCOMPARE(app.router.stack().size(), 1);
    QCOMPARE(app.router.currentPath(), QStringLiteral("/library"));
    QCOMPARE(NavigationHelper::history(), QStringList{"/library"});
  }

  void repeatedBackWalksTheWayHome() {
    App app(signedIn("learner"));
    for (const char* location : {"/feed", "/library", "/folder/f", "/video/1"})
      app.router.go(QString::fromLatin1(location));
    QStringList visited;
    while (NavigationHelper::handleSystemBack(app.router)) {
      visited << app.router.currentPath();
      // If two pages ever led back to each other the loop would not end; this limit turns that
      // into a failure.
      QVERIFY(visited.size() < 10);
    }
    // The pages come in the reverse of the order they were opened in, each once. At /feed the
    // press is no longer handled, which ends the loop.
    QCOMPARE(visited, (QStringList{"/folder/f", "/library", "/feed"}));
  }

  void everyBackPressLeavesThePage() {
    // After a fall back to the parent, no press may stay on the same page.
    App app(signedIn("learner"));
    app.router.go(QStringLiteral("/folder/f"));
    // With the current page as the sole entry, the first press has to fall back to the parent.
    NavigationHelper::resetForTesting({QStringLiteral("/folder/f")});
    QString previous = app.router.currentPath();
    // The number of presses is fixed because falling back leaves /folder/f in the history, so a
    // later press may lead there again. What counts is that the path differs from the one before
    // the press.
    for (int press = 0; press < 6; ++press) {
      if (!NavigationHelper::handleSystemBack(app.router)) break;
      // The history is given as the message, since it explains why a press stayed on its page.
      QVERIFY2(app.router.currentPath() != previous, qPrintable(NavigationHelper::history().join(' ')));
      previous = app.router.currentPath();
    }
  }

  void smartBackFindsTheRouterOfItsView() {
    App app(signedIn("learner"));
    app.router.go(QStringLiteral("/library"));
    app.router.go(QStringLiteral("/folder/f"));
    QObject host;
    // Declared after its parent so that it is destroyed first and takes itself off the parent's
    // list; in the other order the parent would delete an object that lives on the stack.
    QObject button(&host);
    NavigationHelper::smartBack(&button);  // no router there yet: nothing happens
    QCOMPARE(app.router.currentPath(), QStringLiteral("/folder/f"));
    // The router is attached to the host and not to the button, so smartBack() has to look up
    // through the parents to find it.
    app.router.attachTo(&host);
    NavigationHelper::smartBack(&button);
    QCOMPARE(app.router.currentPath(), QStringLiteral("/library"));
  }
};

QTEST_GUILESS_MAIN(TestNavigation)
#include "tst_navigation.moc"
