/*
 * Connects the route table to concrete screens and builds the router on top of it. appScreens
 * returns a set of factories, so no screen is constructed until its factory is called;
 * createAppRouter passes them to AppRoutes together with currentAuthSnapshot, which gives the
 * signed-in state at the moment it is called. The factories deal in QObject pointers, so a screen
 * that is handed back in goes through qobject_cast first.
 */
#include "ui/app/app_screens.h"

#include "core/auth/auth_provider.h"
#include "ui/admin/admin_screen.h"
#include "ui/app/not_found_screen.h"
#include "ui/auth/login_screen.h"
#include "ui/community/feed_screen.h"
#include "ui/community/teacher_content_screen.h"
#include "ui/community/teacher_profile_screen.h"
#include "ui/community/teachers_screen.h"
#include "ui/library/folder_detail_screen.h"
#include "ui/library/my_library_screen.h"
#include "ui/player/video_player_screen.h"
#include "ui/practice/review_screen.h"
#include "ui/practice/suggested_cards_screen.h"
#include "ui/settings/label_settings_screen.h"
#include "ui/shell/main_navigation_shell.h"
#include "ui/studio/teacher_dashboard_screen.h"

AppScreens appScreens() {
  AppScreens s;
  s.login = [](bool isRegistration) -> QObject* { return new LoginScreen(isRegistration); };
  s.videoPlayer = [](const VideoPlayerArgs& args) -> QObject* {
    return new VideoPlayerScreen(args.videoId, args.startSeconds);
  };
  s.feed = []() -> QObject* { return new FeedScreen; };
  s.library = []() -> QObject* { return new MyLibraryScreen; };
  s.folderDetail = [](const FolderDetailArgs& args) -> QObject* {
    return new FolderDetailScreen(args.folderId, args.initialTitle);
  };
  s.teachers = []() -> QObject* { return new TeachersScreen; };
  s.teacherDashboard = []() -> QObject* { return new TeacherDashboardScreen; };
  s.teacherProfile = [](const QString& teacherId) -> QObject* { return new TeacherProfileScreen(teacherId); };
  s.teacherContent = [](const TeacherContentArgs& args) -> QObject* {
    return new TeacherContentScreen(args.teacherId, args.folderId);
  };
  s.review = []() -> QObject* { return new ReviewScreen; };
  s.suggestedCards = []() -> QObject* { return new SuggestedCardsScreen; };
  s.labelSettings = [](int initialTabIndex) -> QObject* { return new LabelSettingsScreen(initialTabIndex); };
  s.admin = []() -> QObject* { return new AdminScreen; };
  s.shell = [](QObject* child, const QString& location) -> QObject* {
    // qobject_cast gives null when the child is not a widget, and the shell is then built with a
    // null child.
    return new MainNavigationShell(qobject_cast<QWidget*>(child), location);
  };
  s.shellLocationChanged = [](QObject* shell, const QString& location) {
    // A location change updates the shell in place; an object of another class is left alone.
    if (auto* navigation = qobject_cast<MainNavigationShell*>(shell)) navigation->setLocation(location);
  };
  s.notFound = [](const RouteState& state) -> QObject* { return new NotFoundScreen(state.location); };
  return s;
}

AuthSnapshot currentAuthSnapshot() {
  const AuthProvider& auth = AuthProvider::instance();
  AuthSnapshot snapshot;
  snapshot.isLoading = auth.isLoading();
  snapshot.isAuthenticated = auth.isAuthenticated();
  // Without a user the role keeps the default of AuthSnapshot.
  if (auth.user()) snapshot.role = auth.user()->role;
  return snapshot;
}

std::unique_ptr<Router> createAppRouter() {
  auto router = std::make_unique<Router>(QString::fromLatin1(AppRoutes::kInitialLocation));
  // The function itself is passed, not its result, so a sign-in or sign-out after this point is
  // seen by the next call.
  AppRoutes::install(*router, appScreens(), &currentAuthSnapshot);
  return router;
}
