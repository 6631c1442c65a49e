#pragma once

// The frame of the main sections: the routed page fills it, a floating
// bottom navigation lies over its bottom, and the user menu slides in from
// the right edge when the bar's More tab is pressed. The Practice tab shows
// how many review cards are due now.

#include "core/base/async.h"

#include <QCoroTask>
#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QVariantAnimation;

inline constexpr int kMainNavBarHeight = 54;

// The signed-in user as the shell shows it.
struct ShellUser {
  QString id;
  QString role;
  QString username;
  QString email;
};

// Where the shell reads the user, the due count and signs out. Start-up
// gets the application's own; tests install their own.
struct NavigationShellSources {
  std::function<std::optional<ShellUser>()> currentUser;
  // Subscribes `receiver` to changes of the signed-in user.
  std::function<void(QObject* receiver, std::function<void()> onChange)> watchUser;
  std::function<QCoro::Task<int>(QString userId)> cachedDueCount;
  // Subscribes `receiver` to changes of the stored review state (optional).
  std::function<void(QObject* receiver, std::function<void()> onChange)> watchReviewState;
  std::function<QCoro::Task<void>()> logout;

  static NavigationShellSources& instance();
  static void setInstance(NavigationShellSources sources);
};

// One destination of the bar.
struct NavigationDestination {
  QString icon;
  QString selectedIcon;
  QString label;             // empty for More
  std::optional<int> width;  // More: 54
  QString route;             // empty for More
  QColor accentColor;
};

class MainBottomNavigation;

class MainNavigationShell : public QWidget {
  Q_OBJECT

 public:
  MainNavigationShell(QWidget* child, const QString& location, QWidget* parent = nullptr);

  QWidget* child() const { return m_child; }
  QString location() const { return m_location; }
  // The router tells the shell each new location of its group.
  void setLocation(const QString& location);
  // System bottom inset (0 on the desktop) + 4 + bar height + 20.
  int bottomInset() const { return m_bottomInset; }
  MainBottomNavigation* bottomNavigation() const { return m_bar; }
  // Opens the user menu at the right edge.
  void openUserMenu();

  static QString selectedRouteFor(const QString& location);

 Q_SIGNALS:
  void bottomInsetChanged(int inset);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeBar();

  QWidget* m_child;
  QWidget* m_content;
  QString m_location;
  MainBottomNavigation* m_bar;
  int m_bottomInset = 4 + kMainNavBarHeight + 20;
  TaskScope m_tasks{QStringLiteral("MainNavigationShell")};
};

class MainBottomNavigation : public QWidget {
  Q_OBJECT

 public:
  explicit MainBottomNavigation(const QString& selectedRoute, QWidget* parent = nullptr);

  QString selectedRoute() const { return m_selectedRoute; }
  void setSelectedRoute(const QString& route);
  int dueCount() const { return m_dueCount; }
  int selectedIndex() const;
  static QList<NavigationDestination> destinations();
  // The bar's outer width (margins included) in a window of the given width.
  static int outerWidthFor(int windowWidth);
  static int sideMarginFor(int windowWidth);
  static QString badgeText(int count);  // "" for none

  // Reads the due count again from the offline review state.
  void refreshDueCount();
  // What a tap on a tab does: More opens the user menu, the selected tab
  // stays, any other goes to its route.
  void selectDestination(const NavigationDestination& destination);

 Q_SIGNALS:
  void moreRequested();

 private:
  QCoro::Task<void> _loadReviewCount();
  void relayoutTabs();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QString m_selectedRoute;
  int m_dueCount = 0;
  QList<QWidget*> m_tabs;
  TaskScope m_tasks{QStringLiteral("MainBottomNavigation")};
};

// One entry of the user menu.
struct UserMenuEntry {
  QString value;
  QString icon;
  QString label;
  QColor color;
  bool destructive = false;
  bool adminOnly = false;
  bool teacherOrAdminOnly = false;
  bool dividerBefore = false;
  bool inBottomNavigation = false;

  static QList<UserMenuEntry> all();
  // The entries a user of `role` sees, in order.
  static QList<UserMenuEntry> visibleFor(const QString& role);
};

class UserMenuDrawer : public QWidget {
  Q_OBJECT

 public:
  explicit UserMenuDrawer(QWidget* parent = nullptr);
  QSize sizeHint() const override { return QSize(304, 600); }
  static QString initialOf(const QString& username);

 Q_SIGNALS:
  void selected(const QString& value);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void rebuild();
};

// The bottom inset of the shell around `context`, 0 outside it.
int mainNavigationBottomInsetOf(const QWidget* context);
// `insets` with that inset added to the bottom.
QMargins mainNavigationScrollPadding(const QWidget* context, QMargins insets);

// Carries out a menu choice: navigation, or sign-out that always ends at "/login".
QCoro::Task<void> handleUserMenuSelection(QWidget* context, QString value);
