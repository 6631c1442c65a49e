/*
 * Connects locations to screens. The location functions build paths with encoded ids, and the args
 * functions read the parameters back out of a matched route for the screen factories. install
 * fills the router with the table, the optional shell and error page, and a redirect that takes a
 * fresh session snapshot each time it runs. The redirect also feeds the navigation history that
 * the back handling uses, so visits are recorded there and not by the screens.
 */
#include "core/routing/app_routes.h"

#include "core/base/decimal_text.h"
#include "core/base/json.h"
#include "core/base/logger.h"
#include "core/routing/navigation_helper.h"

#include <QUrl>

#include <cmath>

namespace {
// The router decodes parameters, so an id with "/", "?" or "#" arrives whole.
QString locationSegment(const QString& id) { return QString::fromLatin1(QUrl::toPercentEncoding(id)); }

using Build = std::function<QObject*(const RouteState&)>;

RouteDefinition route(const char* pattern, bool inLayout, PageTransition transition, Build build) {
  RouteDefinition definition;
  definition.pattern = QString::fromLatin1(pattern);
  definition.inLayout = inLayout;
  definition.transition = transition;
  definition.build = std::move(build);
  return definition;
}

// Wraps a factory without arguments; an empty factory builds nothing.
Build plain(const std::function<QObject*()>& factory) {
  // The factory is captured by value, so the route keeps working after the AppScreens passed to
  // install is gone.
  return [factory](const RouteState&) -> QObject* { return factory ? factory() : nullptr; };
}

// Like plain, for a factory that takes arguments: the reader turns the route state into the
// argument struct each time the screen is built. An empty factory returns null before anything is
// read.
template <typename F, typename Args>
Build withArgs(const F& factory, Args (*read)(const RouteState&)) {
  return [factory, read](const RouteState& state) -> QObject* {
    return factory ? factory(read(state)) : nullptr;
  };
}

bool hasRole(const AuthSnapshot& auth, std::initializer_list<const char*> roles) {
  // A session without a role matches no list, so role-guarded pages stay closed to it.
  if (!auth.role) return false;
  for (const char* role : roles) {
    if (*auth.role == QLatin1String(role)) return true;
  }
  return false;
}
}  // namespace

namespace AppRoutes {

QString videoLocation(const QString& videoId, std::optional<double> start) {
  QString location = QStringLiteral("/video/") + locationSegment(videoId);
  // For example, the id "a/b" with a start gives "/video/a%2Fb?t=" and then the number; without a
  // start there is no query at all.
  if (start) location += QStringLiteral("?t=") + decimalText(*start);
  return location;
}

QString teacherLocation(const QString& teacherId) {
  return QStringLiteral("/teacher/") + locationSegment(teacherId);
}

QString teacherFoldersLocation(const QString& teacherId, std::optional<QString> folderId) {
  QString location = teacherLocation(teacherId) + QStringLiteral("/folders");
  if (folderId) location += QLatin1Char('/') + locationSegment(*folderId);
  return location;
}

std::optional<double> startSeconds(const RouteState& state) {
  const std::optional<QString> text = state.query(QStringLiteral("t"));
  if (!text) return std::nullopt;
  bool ok = false;
  // Spaces around the number are allowed: " 12.5 " gives 12.5. A negative number is passed on as
  // it is.
  const double value = text->trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(value)) return std::nullopt;
  return value;
}

VideoPlayerArgs videoPlayerArgs(const RouteState& state) {
  return {state.param(QStringLiteral("videoId")), startSeconds(state)};
}

FolderDetailArgs folderDetailArgs(const RouteState& state) {
  FolderDetailArgs args;
  args.folderId = state.param(QStringLiteral("folderId"));
  // The type is compared exactly, so an extra value of another type, such as a number, is not
  // converted into a title.
  if (state.extra.typeId() == QMetaType::QString) args.initialTitle = state.extra.toString();
  return args;
}

TeacherContentArgs teacherContentArgs(const RouteState& state) {
  TeacherContentArgs args;
  args.teacherId = state.param(QStringLiteral("teacherId"));
  // Both folder routes of a teacher use this reader. Only the pattern with ":folderId" supplies
  // the parameter, so its presence separates one collection from the whole list.
  if (state.pathParams.contains(QStringLiteral("folderId")))
    args.folderId = state.param(QStringLiteral("folderId"));
  return args;
}

std::optional<QString> redirect(const RouteState& state, const AuthSnapshot& auth) {
  // While the session is still loading, nobody is sent to the login page and nothing enters the
  // history.
  if (auth.isLoading) return std::nullopt;
  const QString& location = state.path;
  const bool isAuthPage = location == QLatin1String("/login") || location == QLatin1String("/register");
  // Recording comes before the checks below, so a location that is then redirected is in the
  // history as well.
  NavigationHelper::trackNavigation(location);
  if (!auth.isAuthenticated) {
    // The two auth pages must stay reachable when signed out; redirecting "/login" to itself would
    // never settle.
    if (!isAuthPage) return QStringLiteral("/login");
    return std::nullopt;
  }
  // Signed-in users without the needed role land on the feed, not on the login page, which would
  // only send them on to the feed.
  if (location == QLatin1String("/teacher/dashboard") && !hasRole(auth, {"teacher", "admin"})) {
    return QStringLiteral("/feed");
  }
  if (location == QLatin1String("/admin") && !hasRole(auth, {"admin"})) return QStringLiteral("/feed");
  if (isAuthPage) return QStringLiteral("/feed");
  return std::nullopt;
}

void install(Router& router, const AppScreens& s, std::function<AuthSnapshot()> auth) {
  constexpr auto kDefault = PageTransition::platformDefault;
  constexpr auto kNone = PageTransition::none;

  // Login and registration share one factory; the flag tells it which form to show.
  router.addRoute(route("/login", false, kDefault,
                        [f = s.login](const RouteState&) -> QObject* { return f ? f(false) : nullptr; }));
  router.addRoute(route("/register", false, kDefault,
                        [f = s.login](const RouteState&) -> QObject* { return f ? f(true) : nullptr; }));
  router.addRoute(route("/video/:videoId", false, kDefault, withArgs(s.videoPlayer, &videoPlayerArgs)));
  router.addRoute(route("/feed", true, kNone, plain(s.feed)));
  router.addRoute(route("/library", true, kNone, plain(s.library)));

  RouteDefinition folder =
      route("/folder/:folderId", true, kNone, [f = s.folderDetail](const RouteState& state) -> QObject* {
        const FolderDetailArgs args = folderDetailArgs(state);
        AppLogger::info(QStringLiteral("Loading folder detail"),
                        Json{{"folderId", args.folderId.toStdString()}});
        // An empty id is only logged; the factory is still called with it.
        if (args.folderId.isEmpty()) AppLogger::warning(QStringLiteral("Empty folderId in route parameters"));
        return f ? f(args) : nullptr;
      });
  // Moving from one folder to another builds a fresh screen.
  folder.key = [](const RouteState& state) -> QString {
    // The key follows the folder id: folder 7 gives "folder_7" and folder 8 gives "folder_8", so
    // the two are not taken for the same page.
    QString key = QStringLiteral("folder_");
    key.append(state.param(QStringLiteral("folderId")));
    return key;
  };
  router.addRoute(std::move(folder));

  router.addRoute(route("/teachers", true, kNone, plain(s.teachers)));
  // This must stay ahead of "/teacher/:teacherId", which would otherwise match first and read
  // "dashboard" as a teacher id.
  router.addRoute(route("/teacher/dashboard", true, kNone, plain(s.teacherDashboard)));
  router.addRoute(route("/teacher/:teacherId", true, kDefault,
                        [f = s.teacherProfile](const RouteState& state) -> QObject* {
                          return f ? f(state.param(QStringLiteral("teacherId"))) : nullptr;
                        }));
  router.addRoute(
      route("/teacher/:teacherId/folders", true, kDefault, withArgs(s.teacherContent, &teacherContentArgs)));
  router.addRoute(route("/teacher/:teacherId/folders/:folderId", true, kDefault,
                        withArgs(s.teacherContent, &teacherContentArgs)));
  router.addRoute(route("/review", true, kNone, plain(s.review)));
  router.addRoute(route("/review/suggested", true, kDefault, plain(s.suggestedCards)));
  // The 0 is the initial tab index, so this route opens the first tab.
  router.addRoute(route("/label-settings", false, kDefault,
                        [f = s.labelSettings](const RouteState&) -> QObject* { return f ? f(0) : nullptr; }));
  router.addRoute(route("/admin", false, kDefault, plain(s.admin)));

  // The wrapper calls the shell factory without a check of its own, so the layout is set only when
  // there is one. The location callback may be empty and is tested at each call.
  if (s.shell) {
    router.setLayout([f = s.shell](QObject* child, const RouteState& top) { return f(child, top.path); },
                     [f = s.shellLocationChanged](QObject* shell, const RouteState& top) {
                       if (f) f(shell, top.path);
                     });
  }
  if (s.notFound) router.setErrorBuilder(s.notFound);
  router.setRedirect([auth = std::move(auth)](const RouteState& state) {
    // The session is read at every redirect, so a sign-in or sign-out counts from the next
    // navigation. With no session function the default snapshot is signed out, which leads to
    // "/login".
    return redirect(state, auth ? auth() : AuthSnapshot{});
  });
}

}  // namespace AppRoutes
