/*
 * Keeps a process-wide list of visited locations and uses it to decide where Back leads. A back
 * press first pops the router's own stack, then looks for an earlier, different page in the
 * history, and finally falls back to a fixed parent page. Going to a target runs the router's
 * redirect, which records it through trackNavigation, so the list is trimmed or extended before
 * router.go is called.
 */
#include "core/routing/navigation_helper.h"

#include "core/base/logger.h"
#include "core/routing/router.h"

namespace {
QStringList& historyList() {
  static QStringList list;
  return list;
}

// The back algorithm's own appends skip a repeat of the last entry: a doubled
// entry would later send Back to the page that is already shown.
void appendDirect(const QString& location) {
  QStringList& history = historyList();
  if (history.isEmpty() || history.last() != location) history.append(location);
}

bool isBackStop(const QString& location) {
  return location == QLatin1String("/feed") || location == QLatin1String("/login") ||
         location == QLatin1String("/register");
}
}  // namespace

void NavigationHelper::trackNavigation(const QString& location) {
  QStringList& history = historyList();
  if (!history.isEmpty() && history.last() == location) return;
  history.append(location);
  // One entry is added per call, so dropping the oldest one is enough to restore the limit.
  if (history.size() > kMaxHistory) history.removeFirst();
}

std::optional<QString> NavigationHelper::routeBefore(const QString& location) {
  const QStringList& history = historyList();
  if (history.isEmpty()) return std::nullopt;
  // When the newest entry is another page, the given location has not been recorded yet, and that
  // entry is the one before it.
  if (history.last() != location) return history.last();
  if (history.size() >= 2) return history[history.size() - 2];
  return std::nullopt;
}

void NavigationHelper::smartBack(const QObject* context) {
  Router* router = Router::of(context);
  if (!router) {
    AppLogger::warning(QStringLiteral("NavigationHelper: no router for back"));
    return;
  }
  handleSystemBack(*router);
}

bool NavigationHelper::handleSystemBack(Router& router) {
  QStringList& history = historyList();
  if (router.canPop()) {
    router.pop();
    // The popped page's entry goes too, so a later press does not lead back to it.
    if (!history.isEmpty()) history.removeLast();
    return true;
  }
  QString current = router.currentPath();
  if (current.isEmpty()) current = QStringLiteral("/feed");
  // False means nothing was done here, so the caller decides what Back does on these pages.
  if (isBackStop(current)) return false;

  if (history.size() >= 2) {
    const qsizetype index = history.lastIndexOf(current);
    if (index < 0) {
      // The current page was never recorded, so the newest entry is the page to return to.
      const QString target = history.last();
      appendDirect(current);
      router.go(target);
      return true;
    }
    // Entries equal to the current location right before it are skipped, so
    // that a press always leaves the page.
    qsizetype before = index - 1;
    while (before >= 0 && history[before] == current) --before;
    if (before >= 0) {
      const QString target = history[before];
      // The list is cut so that the target is last, and recording it again is skipped as a repeat.
      // With "/feed", "/library", "/folder/1" and the folder showing, "/library" is the target and
      // two entries remain.
      history.resize(before + 1);
      router.go(target);
      return true;
    }
  }

  // No earlier page is known, for example after opening a link directly, so a parent is derived
  // from the path: "/video/7" leads to "/library", most others to "/feed".
  QString parent = getPreviousRoute(current);
  if (parent == current) parent = QStringLiteral("/feed");
  appendDirect(current);
  router.go(parent);
  return true;
}

QString NavigationHelper::getPreviousRoute(const QString& location) {
  const QString path = Router::pathOf(location);
  const QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  if (segments.isEmpty()) return QStringLiteral("/feed");
  const QString& first = segments.first();
  if (first == QLatin1String("video") || first == QLatin1String("folder") ||
      first == QLatin1String("upload")) {
    return QStringLiteral("/library");
  }
  return QStringLiteral("/feed");
}

QStringList NavigationHelper::history() { return historyList(); }

void NavigationHelper::clearHistory() { historyList().clear(); }

void NavigationHelper::resetForTesting(const QStringList& history) { historyList() = history; }
