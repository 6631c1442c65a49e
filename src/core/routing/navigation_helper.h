#pragma once

// The process-wide back history and the back behaviour of the title bar and
// of the system back request.

#include <QString>
#include <QStringList>

#include <optional>

class QObject;
class Router;

class NavigationHelper {
 public:
  static constexpr int kMaxHistory = 20;

  // Records a location (path without query); a repeat of the last entry is
  // not recorded, and the oldest entry goes once there are more than 20.
  static void trackNavigation(const QString& location);
  // Where a screen at `location` came from, or none. Reads the history only.
  static std::optional<QString> routeBefore(const QString& location);
  // The back action of a view: runs the back algorithm on the view's router.
  static void smartBack(const QObject* context);
  // Runs the back algorithm; true when it handled the request.
  static bool handleSystemBack(Router& router);
  // The parent location of a location; never empty.
  static QString getPreviousRoute(const QString& location);

  static QStringList history();
  // Forgets every location: the next account must not go Back into the
  // previous account's folders and videos.
  static void clearHistory();
  static void resetForTesting(const QStringList& history = {});
};
