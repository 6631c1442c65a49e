#pragma once

// Every location of the application, the screen each one builds and the
// redirect rules that guard them. Screens are supplied by the UI layer as
// factories (app/app_screens.cpp), so the table itself needs no widgets.

#include "core/routing/router.h"

#include <QString>

#include <functional>
#include <optional>

struct VideoPlayerArgs {
  QString videoId;
  std::optional<double> startSeconds;  // the query parameter "t"
};

struct FolderDetailArgs {
  QString folderId;
  std::optional<QString> initialTitle;  // the navigation's extra value, when it is a text
};

struct TeacherContentArgs {
  QString teacherId;
  std::optional<QString> folderId;
};

// One factory per screen. A factory left empty builds nothing (the router
// shows its error page instead).
struct AppScreens {
  std::function<QObject*(bool isRegistration)> login;
  std::function<QObject*(const VideoPlayerArgs&)> videoPlayer;
  std::function<QObject*()> feed;
  std::function<QObject*()> library;
  std::function<QObject*(const FolderDetailArgs&)> folderDetail;
  std::function<QObject*()> teachers;
  std::function<QObject*()> teacherDashboard;
  std::function<QObject*(const QString& teacherId)> teacherProfile;
  std::function<QObject*(const TeacherContentArgs&)> teacherContent;
  std::function<QObject*()> review;
  std::function<QObject*()> suggestedCards;
  std::function<QObject*(int initialTabIndex)> labelSettings;
  std::function<QObject*()> admin;
  // The navigation shell around the layout group: built once per group with
  // the routed page area and the current path, then told each new path.
  std::function<QObject*(QObject* child, const QString& location)> shell;
  std::function<void(QObject* shell, const QString& location)> shellLocationChanged;
  std::function<QObject*(const RouteState&)> notFound;
};

// What the redirect reads of the session, taken at the moment it runs.
struct AuthSnapshot {
  bool isLoading = false;
  bool isAuthenticated = false;
  std::optional<QString> role;  // none when there is no user
};

namespace AppRoutes {

inline constexpr const char* kInitialLocation = "/login";

// Adds the route table, in match order, the layout and the redirect.
void install(Router& router, const AppScreens& screens, std::function<AuthSnapshot()> auth);

// The redirect rules, in their order; records the location in the history.
std::optional<QString> redirect(const RouteState& state, const AuthSnapshot& auth);

// The player's location for a video: "/video/" and the id as one encoded
// segment, then "?t=" and decimalText of the start when there is one.
QString videoLocation(const QString& videoId, std::optional<double> start = std::nullopt);
// A teacher's profile: "/teacher/" and the id as one encoded segment.
QString teacherLocation(const QString& teacherId);

// A teacher's collections, or one of them: "/teacher/<id>/folders" and
// "/<collection id>", each id as one encoded segment.
QString teacherFoldersLocation(const QString& teacherId, std::optional<QString> folderId = std::nullopt);

// The player's start time: "t" read as a real number; none when it is absent
// or is not a finite number.
std::optional<double> startSeconds(const RouteState& state);
VideoPlayerArgs videoPlayerArgs(const RouteState& state);
FolderDetailArgs folderDetailArgs(const RouteState& state);
TeacherContentArgs teacherContentArgs(const RouteState& state);

}  // namespace AppRoutes
