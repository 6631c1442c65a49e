/*
 * Frames a signed-in page with a floating bar of tabs and a user menu that slides in from the end.
 * A location is mapped to a tab route and handed to the bar; a tapped tab asks the router to go
 * there, while More opens the drawer, whose chosen row closes it and then navigates or signs out.
 * User, due count and sign-out are reached through one process-wide NavigationShellSources set.
 * The bar and the drawer subscribe through that set in their constructors, so a replacement has to
 * be installed before they are built. The due-count badge is read again after each review change
 * and each move to a new location.
 */
#include "ui/shell/main_navigation_shell.h"

#include "core/auth/auth_provider.h"
#include "core/base/dialog_task.h"
#include "core/base/logger.h"
#include "core/base/process_wide.h"
#include "core/review/review_repository.h"
#include "core/review/review_state_events.h"
#include "core/routing/router.h"
#include "ui/kit/app_dialog.h"
#include "ui/kit/decorated_box.h"
#include "ui/kit/hover_click_widget.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/overlay_host.h"
#include "ui/kit/text_view.h"
#include "ui/kit/window_metrics.h"
#include "ui/theme/app_assets.h"
#include "ui/theme/app_theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// Set once while the program loads. destinations() and UserMenuEntry::all() use them, so calling
// either from another static initialiser could read colours that are not set yet.
const QColor kIndigo = AppColors::primary();
const QColor kViolet = AppColors::accent();
const QColor kMutedGrey = AppColors::secondaryText();
const QColor kHintGrey = AppColors::mutedText();
const QColor kSuccessGreen = AppColors::success();
const QColor kLogoutRed = AppColors::error();

// Copies the four fields out of the provider's user, so callers hold a snapshot that does not
// follow later changes. No signed-in user gives nullopt.
std::optional<ShellUser> authUser() {
  const auto& user = AuthProvider::instance().user();
  if (!user) return std::nullopt;
  return ShellUser{user->id, user->role, user->username, user->email};
}

QCoro::Task<void> authLogout() {
  QCoro::Task<void> done = AuthProvider::instance().logout();
  co_await done;
}

// The id is taken by value and the repository is a local, so both live in the coroutine's frame
// until the count arrives. A reference parameter could dangle once the caller has returned.
QCoro::Task<int> repositoryDueCount(QString userId) {
  ReviewRepository repository;
  QCoro::Task<int> count = repository.getCachedDueCount(userId);
  co_return co_await count;
}

NavigationShellSources defaultSources() {
  NavigationShellSources s;
  s.currentUser = &authUser;
  // The receiver is the connection's context object: when it is destroyed Qt drops the connection,
  // so onChange may capture the receiver's this pointer.
  s.watchUser = [](QObject* receiver, std::function<void()> onChange) {
    QObject::connect(&AuthProvider::instance(), &AuthProvider::changed, receiver, [onChange] { onChange(); });
  };
  s.cachedDueCount = &repositoryDueCount;
  s.watchReviewState = [](QObject* receiver, std::function<void()> onChange) {
    // Queued: the change is reported from inside the repository's write, and
    // the count is read once that work is done.
    QObject::connect(
        &ReviewStateEvents::instance(), &ReviewStateEvents::changed, receiver, [onChange] { onChange(); },
        Qt::QueuedConnection);
  };
  s.logout = &authLogout;
  return s;
}

ProcessWide<NavigationShellSources> navigationShellSourcesInstance{
    [] { return std::make_unique<NavigationShellSources>(defaultSources()); }};

// ---------------------------------------------------------------- tab button

class NavigationTabButton : public HoverClickWidget {
 public:
  // One tab of the bar. It keeps its own copy of the destination and hands that back to the bar on
  // a click; the bar decides whether to navigate or open the menu.
  NavigationTabButton(NavigationDestination destination, MainBottomNavigation* bar)
      : HoverClickWidget(bar, QAccessible::PageTab),
        m_destination(std::move(destination)),
        m_bar(bar),
        m_animation(new QVariantAnimation(this)) {
    const QString name = m_destination.label.isEmpty() ? QStringLiteral("More") : m_destination.label;
    setObjectName(QStringLiteral("navigation-tab-") + name);
    setAccessibleName(name);
    setCursor(Qt::PointingHandCursor);
    // More opens the menu: it is a button, never the selected tab.
    if (m_destination.route.isEmpty()) {
      setAccessibleRole(QAccessible::Button);
    } else {
      setSelectable(true);
    }
    setFocusRingRadius(-1);
    m_animation->setDuration(150);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      m_selection = v.toReal();
      update();
    });
    connect(this, &HoverClickWidget::clicked, this, [this] { m_bar->selectDestination(m_destination); });
  }

  const NavigationDestination& destination() const { return m_destination; }
  // Moves the tab to the selected or unselected look, at once or over 150 ms.
  void setSelected(bool selected, bool animate) {
    // The very first call must pass even for an unselected tab: m_selected already starts as
    // false, and without m_initialised setSelectedItem would not be told the starting state.
    if (selected == m_selected && m_initialised) return;
    m_selected = selected;
    m_initialised = true;
    setSelectedItem(selected);
    const qreal target = selected ? 1.0 : 0.0;
    // Stopped before either path, so a running animation cannot overwrite the value set directly
    // below.
    m_animation->stop();
    if (!animate) {
      m_selection = target;
      update();
      return;
    }
    // Starts from the value now on screen, not from 0 or 1. A tab deselected when its fade-in has
    // reached 0.4 runs from 0.4 back to 0 without a jump.
    m_animation->setStartValue(m_selection);
    m_animation->setEndValue(target);
    m_animation->start();
  }
  bool isSelected() const { return m_selected; }
  void setBadge(int count) {
    m_badge = count;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF pill = QRectF(rect()).adjusted(4, 5, -4, -5);
    const QColor accent = m_destination.accentColor;
    // The hover fill shows only when the selection has faded out completely; during a fade the
    // selection pill takes precedence, so the two are not stacked.
    if (m_selection > 0) {
      painter.save();
      // The opacity covers the shadow, fill and outline together. The save and restore around it
      // keep the icon and label fully opaque.
      painter.setOpacity(m_selection);
      paintBoxShadow(painter, pill, 32, {AppColors::withOpacity(accent, 0.28), {0, 0}, 12, 0});
      QLinearGradient fill(pill.topLeft(), pill.bottomRight());
      fill.setColorAt(0, AppColors::withOpacity(accent, 0.24));
      fill.setColorAt(1, AppColors::withOpacity(kIndigo, 0.10));
      painter.setPen(QPen(AppColors::withOpacity(accent, 0.40), 1));
      painter.setBrush(fill);
      painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
      painter.restore();
    } else if (isHovered()) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(AppColors::withOpacity(accent, 0.16));
      painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    }

    // Content, scaled to 1.12 when selected.
    const qreal scale = 1.0 + 0.12 * m_selection;
    // With the origin at the widget's centre the scaling grows the content evenly in all
    // directions. The rectangles below are therefore in centred coordinates, with negative values
    // to the left and above.
    painter.translate(width() / 2.0, height() / 2.0);
    painter.scale(scale, scale);
    const bool hasLabel = !m_destination.label.isEmpty();
    TextStyle labelStyle;
    labelStyle.size = 11;
    labelStyle.weight = m_selected ? 700 : 500;
    const qreal labelHeight = hasLabel ? QFontMetricsF(labelStyle.font()).height() : 0;
    // The icon is 23 high, with a gap of 3 before the label. With a label 13 high the content is
    // 39 and starts at -19.5; More, without a label, starts at -11.5, which centres its icon.
    const qreal contentHeight = 23 + (hasLabel ? 3 + labelHeight : 0);
    const qreal top = -contentHeight / 2;
    // Colour, icon and font weight follow m_selected and switch at once; the pill and the scale
    // follow m_selection and move gradually.
    const QColor colour = m_selected ? AppColors::white() : kMutedGrey;
    const QRectF iconRect(-11.5, top, 23, 23);
    AppAssets::paintIcon(painter, m_selected ? m_destination.selectedIcon : m_destination.icon, colour,
                         iconRect, 23);
    if (hasLabel) {
      painter.setFont(labelStyle.font());
      painter.setPen(colour);
      const QRectF labelRect(-width() / 2.0 + 4, top + 23 + 3, width() - 8, labelHeight);
      painter.drawText(labelRect, Qt::AlignHCenter | Qt::AlignTop,
                       QFontMetricsF(labelStyle.font())
                           .elidedText(m_destination.label, Qt::ElideRight, labelRect.width()));
    }
    const QString badge = MainBottomNavigation::badgeText(m_badge);
    if (!badge.isEmpty()) {
      TextStyle badgeStyle;
      badgeStyle.size = 9;
      badgeStyle.weight = 800;
      const QFontMetricsF fm(badgeStyle.font());
      // At least 17 wide, equal to the height, so one digit sits in a circle; longer text such as
      // 99+ stretches it into a pill.
      const qreal w = std::max<qreal>(17, fm.horizontalAdvance(badge) + 8);
      // The right edge is fixed at 21.5, 10 past the icon's edge at 11.5, and extra width grows to
      // the left. A badge 17 wide starts at 4.5, one 25 wide at -3.5.
      const QRectF circle(iconRect.right() + 10 - w, iconRect.top() - 4, w, 17);
      painter.setPen(Qt::NoPen);
      painter.setBrush(kLogoutRed);
      painter.drawRoundedRect(circle, 8.5, 8.5);
      painter.setFont(badgeStyle.font());
      painter.setPen(AppColors::white());
      painter.drawText(circle, Qt::AlignCenter, badge);
    }
  }

 private:
  NavigationDestination m_destination;
  MainBottomNavigation* m_bar;
  QVariantAnimation* m_animation;
  // Progress of the selection look, from 0 for unselected to 1 for selected. The animation writes
  // it on each step, and paintEvent derives the pill's opacity and the content scale from it.
  qreal m_selection = 0;
  bool m_selected = false;
  bool m_initialised = false;
  int m_badge = 0;
};

// ------------------------------------------------------------- user menu

class UserAvatar : public QWidget {
 public:
  // A round badge with the user's initial. The size is the circle's diameter; the widget is 12
  // larger, so 44 gives a 56-pixel widget.
  UserAvatar(QString initial, int size) : m_initial(std::move(initial)), m_size(size) {
    setFixedSize(size + 12, size + 12);  // room for the glow
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The offset of 6 is half of the 12 pixels added in the constructor and centres the circle;
    // change the two together.
    const QRectF circle(6, 6, m_size, m_size);
    paintBoxShadow(painter, circle, m_size / 2.0, {AppColors::withOpacity(kIndigo, 0.35), {0, 0}, 10, 0});
    QLinearGradient fill(circle.topLeft(), circle.topRight());
    fill.setColorAt(0, kIndigo);
    fill.setColorAt(1, kViolet);
    painter.setBrush(fill);
    painter.setPen(QPen(AppColors::withOpacity(AppColors::white(), 0.20), 1));
    painter.drawEllipse(circle);
    TextStyle style;
    style.size = m_size * 0.42;
    style.weight = 700;
    QFont font = style.font();
    // QFont takes whole pixels only, so the size is rounded here: 44 * 0.42 = 18.48 becomes 18.
    font.setPixelSize(qRound(m_size * 0.42));
    painter.setFont(font);
    painter.setPen(AppColors::white());
    painter.drawText(circle, Qt::AlignCenter, m_initial);
  }

 private:
  QString m_initial;
  int m_size;
};

// One row of the drawer. It performs no action itself: a click makes the drawer emit selected with
// the entry's value. It is created without a parent and becomes the drawer's child when added to
// its layout, so the plain drawer pointer stays valid for the row's life.
class MenuRow : public HoverClickWidget {
 public:
  MenuRow(const UserMenuEntry& entry, UserMenuDrawer* drawer)
      : HoverClickWidget(nullptr, QAccessible::MenuItem), m_value(entry.value), m_drawer(drawer) {
    setObjectName(QStringLiteral("user-menu-") + entry.value);
    setAccessibleName(entry.label);
    setFocusRingRadius(0);
    setCursor(Qt::PointingHandCursor);
    connect(this, &HoverClickWidget::clicked, this, [this] { Q_EMIT m_drawer->selected(m_value); });
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(0);
    BoxDecoration tileDecoration;
    tileDecoration.radius = 8;
    tileDecoration.color = AppColors::withOpacity(entry.color, 0.12);
    auto* tile = new DecoratedBox(tileDecoration);
    tile->setFixedSize(32, 32);
    auto* tileLayout = new QVBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    tileLayout->addWidget(new IconView(entry.icon, entry.color, 18), 0, Qt::AlignCenter);
    row->addWidget(tile);
    row->addSpacing(16);
    TextStyle label;
    label.size = 14;
    label.weight = 500;
    // A destructive entry gets a red label and, further down, no chevron, since it acts at once
    // and does not lead to another page.
    label.color = entry.destructive ? kLogoutRed : AppColors::white();
    auto* text = new TextView(entry.label, label);
    text->setWordWrap(false);
    row->addWidget(text, 1, Qt::AlignVCenter);
    if (!entry.destructive) {
      row->addSpacing(8);
      auto* chevron = new IconView(QStringLiteral("chevron_right"), kHintGrey, 18);
      chevron->setObjectName(QStringLiteral("menu-chevron"));
      row->addWidget(chevron);
    }
  }

 protected:
  // Only the hover tint is painted here; the tile, label and chevron are child widgets that draw
  // on top of it.
  void paintEvent(QPaintEvent*) override {
    if (!isHovered()) return;
    QPainter(this).fillRect(rect(), AppColors::withOpacity(AppColors::white(), 0.04));
  }

 private:
  QString m_value;
  UserMenuDrawer* m_drawer;
};

// A one-pixel line across the drawer, white at alpha 26 of 255, about a tenth opaque.
class Divider : public QWidget {
 public:
  Divider() { setFixedHeight(1); }

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(255, 255, 255, 26)); }
};

// The caller does not await this task, so an exception that escaped would reach nobody; every one
// is caught and logged here instead.
QCoro::Task<void> runMenuSelection(QPointer<QWidget> context, QString value) {
  try {
    QCoro::Task<void> selection = handleUserMenuSelection(context, value);
    co_await selection;
  } catch (const std::exception& e) {
    AppLogger::error(QStringLiteral("User menu action failed"), e);
  } catch (...) {
    AppLogger::error(QStringLiteral("User menu action failed"));
  }
}

// Shows the drawer and finishes when showEndDrawer's task does. The shell is held through a
// QPointer, since it may be destroyed while the drawer is open.
DialogTask<void> openUserMenuDrawer(QPointer<MainNavigationShell> shell) {
  auto* drawer = new UserMenuDrawer();
  QObject::connect(drawer, &UserMenuDrawer::selected, drawer, [drawer, shell](QString value) {
    // The drawer closes itself before the chosen action runs.
    closeAppDialog(drawer);
    // The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
    // handle, so the action does not depend on the drawer, which is closing.
    runMenuSelection(QPointer<QWidget>(shell.data()), value);
  });
  // The choice travels through the selected signal, so the dialog's own QVariant result is not
  // used.
  DialogTask<QVariant> shown = showEndDrawer(shell, drawer);
  co_await shown;
}

}  // namespace

// ------------------------------------------------------------ sources

NavigationShellSources& NavigationShellSources::instance() { return navigationShellSourcesInstance.get(); }

// Swaps the whole set. Bars and drawers already built keep the subscriptions they made through the
// earlier set, though their next read of the user goes to the new one. watchUser, cachedDueCount
// and logout are called without a test for empty, so a set passed in here must fill them.
void NavigationShellSources::setInstance(NavigationShellSources sources) {
  navigationShellSourcesInstance.install(std::make_unique<NavigationShellSources>(std::move(sources)));
}

// ------------------------------------------------------------ shell

MainNavigationShell::MainNavigationShell(QWidget* child, const QString& location, QWidget* parent)
    : QWidget(parent), m_child(child), m_location(location) {
  setObjectName(QStringLiteral("main-navigation-shell"));
  // The page fills the whole frame; the bar floats over it.
  m_content = new QWidget(this);
  m_content->setObjectName(QStringLiteral("main-navigation-content"));
  auto* contentLayout = new QVBoxLayout(m_content);
  contentLayout->setContentsMargins(0, 0, 0, 0);
  // A null child is allowed and leaves the page area empty.
  if (child) contentLayout->addWidget(child);
  m_bar = new MainBottomNavigation(selectedRouteFor(location), this);
  m_bar->setObjectName(QStringLiteral("main-bottom-navigation"));
  connect(m_bar, &MainBottomNavigation::moreRequested, this, &MainNavigationShell::openUserMenu);
  placeBar();
}

// Maps a location to the route of the tab that stands for it: /teacher/42 gives /teachers and
// /folder/7 gives /library. The dashboard test must come before the /teacher/ prefix test, which
// would otherwise claim it for Discover. Other locations pass through unchanged and may match no
// tab.
QString MainNavigationShell::selectedRouteFor(const QString& location) {
  if (location == u"/teacher/dashboard") return location;
  if (location == u"/teachers") return location;
  if (location.startsWith(u"/teacher/")) return QStringLiteral("/teachers");
  if (location.startsWith(u"/folder/")) return QStringLiteral("/library");
  if (location.startsWith(u"/review/")) return QStringLiteral("/review");
  return location;
}

// Moves the highlight and reloads the badge for a new location; the same location again does
// neither. The page widget itself is not exchanged here.
void MainNavigationShell::setLocation(const QString& location) {
  if (location == m_location) return;
  m_location = location;
  m_bar->setSelectedRoute(selectedRouteFor(location));
  // The count is read again on every move inside the shell, so that grades
  // given on the practice page show once the user leaves it.
  m_bar->refreshDueCount();
}

void MainNavigationShell::openUserMenu() {
  m_tasks.launch(openUserMenuDrawer(QPointer<MainNavigationShell>(this)),
                 QStringLiteral("Showing the user menu"));
}

void MainNavigationShell::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeBar();
}

// Gives the page the full area and centres the bar near the bottom edge. In a 1000-wide shell the
// bar widget is 470 wide and starts at x = 265.
void MainNavigationShell::placeBar() {
  m_content->setGeometry(rect());
  const int outer = MainBottomNavigation::outerWidthFor(width());
  // The 10 pixels above and below the visible bar leave room for its shadow. relayoutTabs and
  // paintEvent both start the bar at y = 10, so the three must agree. With the 4 below, the
  // visible bar ends 14 pixels above the shell's edge.
  const int h = 10 + kMainNavBarHeight + 10;
  m_bar->setGeometry((width() - outer) / 2, height() - 4 - h, outer, h);
  m_bar->raise();
}

// Walks from the widget itself up through its parents and asks the nearest shell. A null context,
// or a widget outside any shell, gives 0, so pages can call this wherever they are shown.
int mainNavigationBottomInsetOf(const QWidget* context) {
  for (const QWidget* w = context; w; w = w->parentWidget()) {
    if (auto* shell = qobject_cast<const MainNavigationShell*>(w)) return shell->bottomInset();
  }
  return 0;
}

// Adds the bar's inset to the bottom margin alone, so the last items of a scrolled page can move
// clear of the floating bar. Outside a shell the margins come back unchanged.
QMargins mainNavigationScrollPadding(const QWidget* context, QMargins insets) {
  insets.setBottom(insets.bottom() + mainNavigationBottomInsetOf(context));
  return insets;
}

// ------------------------------------------------------------ bottom bar

QList<NavigationDestination> MainBottomNavigation::destinations() {
  // The order matters: index 0 is the fallback selection, and the bar pairs its tabs with this
  // list by index. An empty route marks the menu button. Four entries have no width of their own,
  // and relayoutTabs divides by that number, so a new tab needs a change there too.
  return {
      {QStringLiteral("outlined/home"), QStringLiteral("round/home"), QStringLiteral("Home"), std::nullopt,
       QStringLiteral("/feed"), AppColors::rgb(0xFF2196F3)},
      {QStringLiteral("outlined/video_library"), QStringLiteral("round/video_library"),
       QStringLiteral("Library"), std::nullopt, QStringLiteral("/library"), kIndigo},
      {QStringLiteral("outlined/school"), QStringLiteral("round/school"), QStringLiteral("Discover"),
       std::nullopt, QStringLiteral("/teachers"), AppColors::rgb(0xFF9C27B0)},
      {QStringLiteral("outlined/quiz"), QStringLiteral("round/quiz"), QStringLiteral("Practice"),
       std::nullopt, QStringLiteral("/review"), kSuccessGreen},
      {QStringLiteral("more_vert"), QStringLiteral("more_vert"), QString(), 54, QString(), kMutedGrey},
  };
}

int MainBottomNavigation::sideMarginFor(int windowWidth) { return windowWidth >= 600 ? 24 : 12; }

// Below 600 the bar widget takes the full window width. From 600 on it is as wide as its tabs plus
// margins: 4 * 92 + 54 = 422, plus 2 * 24, gives 470.
int MainBottomNavigation::outerWidthFor(int windowWidth) {
  if (windowWidth < 600) return std::max(0, windowWidth);
  int tabs = 0;
  for (const auto& d : destinations()) tabs += d.width.value_or(92);
  return std::min(windowWidth, tabs + 2 * sideMarginFor(windowWidth));
}

// Zero and negative counts give an empty string, which draws no badge; 99 stays 99, and 100 or
// more becomes 99+.
QString MainBottomNavigation::badgeText(int count) {
  if (count < 1) return QString();
  if (count >= 100) return QStringLiteral("99+");
  return QString::number(count);
}

MainBottomNavigation::MainBottomNavigation(const QString& selectedRoute, QWidget* parent)
    : QWidget(parent), m_selectedRoute(selectedRoute) {
  for (const auto& destination : destinations()) {
    m_tabs << new NavigationTabButton(destination, this);
  }
  // Needs the tabs created above. The member already holds this same route, so the call counts as
  // initial and the tabs take their state without animation.
  setSelectedRoute(selectedRoute);
  // Grades given anywhere (the practice page, the word panel) show at once.
  const auto& sources = NavigationShellSources::instance();
  if (sources.watchReviewState) sources.watchReviewState(this, [this] { refreshDueCount(); });
  refreshDueCount();
}

int MainBottomNavigation::selectedIndex() const {
  const auto list = destinations();
  for (int i = 0; i < list.size(); ++i) {
    // The empty-route test keeps More from matching when the selected route is itself empty.
    if (!list[i].route.isEmpty() && list[i].route == m_selectedRoute) return i;
  }
  return 0;  // Home shows as selected when no tab matches
}

void MainBottomNavigation::setSelectedRoute(const QString& route) {
  // Animates only on a real change from one route to another, such as /feed to /library, where
  // Home fades out as Library fades in.
  const bool initial = m_selectedRoute.isEmpty() || route == m_selectedRoute;
  m_selectedRoute = route;
  const int selected = selectedIndex();
  for (int i = 0; i < m_tabs.size(); ++i) {
    // The cast is valid because the constructor puts nothing but NavigationTabButton objects into
    // m_tabs.
    static_cast<NavigationTabButton*>(m_tabs[i])->setSelected(i == selected, !initial);
  }
}

void MainBottomNavigation::selectDestination(const NavigationDestination& destination) {
  if (destination.route.isEmpty()) {
    Q_EMIT moreRequested();
    return;
  }
  // Compares with the route, not the highlighted index. On /teacher/dashboard Home is highlighted
  // only as the fallback, and tapping it still goes to /feed.
  if (destination.route == m_selectedRoute) return;
  // The highlight is not moved here; it changes when the shell passes the new location to
  // setSelectedRoute.
  if (Router* router = Router::of(this)) router->go(destination.route);
}

void MainBottomNavigation::refreshDueCount() {
  m_tasks.launch(_loadReviewCount(), QStringLiteral("Loading the due count"));
}

// On failure the badge keeps the count it had.
QCoro::Task<void> MainBottomNavigation::_loadReviewCount() {
  // Refreshes can overlap, as a graded review and a change of location each start one. The mark is
  // taken before anything is awaited and ties the count below to this particular load.
  const TaskScope::Load load = m_tasks.startLoad();
  const auto& sources = NavigationShellSources::instance();
  const std::optional<ShellUser> user = sources.currentUser ? sources.currentUser() : std::nullopt;
  if (!user || user->id.isEmpty()) co_return;
  QCoro::Task<int> counting = TaskScope::latest(load, sources.cachedDueCount(user->id));
  const int count = co_await counting;
  m_dueCount = count;
  for (QWidget* tab : m_tabs) {
    auto* button = static_cast<NavigationTabButton*>(tab);
    // Found by its route, so the Practice tab can change position without touching this code.
    if (button->destination().route == u"/review") button->setBadge(count);
  }
}

void MainBottomNavigation::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  relayoutTabs();
}

void MainBottomNavigation::relayoutTabs() {
  // Uses the window's width, not the bar's own: on wide windows the bar is only 470 wide and would
  // wrongly fall under the 600 limit.
  const int windowWidth = window()->width();
  const int margin = sideMarginFor(windowWidth);
  const QRect bar(margin, 10, std::max(0, width() - 2 * margin), kMainNavBarHeight);
  const auto list = destinations();
  const bool wide = windowWidth >= 600;
  // Must equal the width given to More in destinations(), or the four shared tabs will not fit the
  // space left over.
  const int moreWidth = 54;
  // In a 360-wide window the bar is 336, so each shared tab gets (336 - 54) / 4 = 70 after integer
  // division, and 2 pixels stay free at the right. On wide windows four tabs of 92 and More fill
  // the 422 exactly.
  const int shared = wide ? 92 : std::max(0, (bar.width() - moreWidth) / 4);
  int x = bar.left();
  for (int i = 0; i < m_tabs.size(); ++i) {
    const int w = list[i].width.value_or(shared);
    m_tabs[i]->setGeometry(x, bar.top(), w, bar.height());
    x += w;
  }
}

void MainBottomNavigation::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const int margin = sideMarginFor(window()->width());
  // The same rectangle as in relayoutTabs; a change to one without the other would shift the tabs
  // off the painted surface.
  const QRectF bar(margin, 10, std::max(0, width() - 2 * margin), kMainNavBarHeight);
  paintBoxShadow(painter, bar, 32, {AppColors::withOpacity(AppColors::black(), 0.35), {0, 6}, 18, 0});
  QPainterPath shape;
  shape.addRoundedRect(bar, 32, 32);
  painter.fillPath(shape, AppColors::withOpacity(AppColors::surface(), 0.90));
  // Faint indigo and violet glows inside the surface.
  painter.save();
  // The glows are filled as plain rectangles, so without the clip they would show in the corners
  // outside the rounded shape. The clip is removed again before the outline is drawn.
  painter.setClipPath(shape);
  QRadialGradient left(bar.left() + bar.width() * 0.2, bar.top(), bar.width() * 0.45);
  left.setColorAt(0, AppColors::withOpacity(kIndigo, 0.16));
  left.setColorAt(1, AppColors::withOpacity(kIndigo, 0.0));
  painter.fillRect(bar, left);
  QRadialGradient right(bar.right() - bar.width() * 0.2, bar.bottom(), bar.width() * 0.45);
  right.setColorAt(0, AppColors::withOpacity(kViolet, 0.14));
  right.setColorAt(1, AppColors::withOpacity(kViolet, 0.0));
  painter.fillRect(bar, right);
  painter.restore();
  painter.setPen(QPen(AppColors::withOpacity(AppColors::white(), 0.10), 1));
  painter.setBrush(Qt::NoBrush);
  // Inset by half a pixel so that the one-pixel line falls wholly inside the bar; the radius
  // shrinks with it from 32 to 31.5.
  painter.drawRoundedRect(bar.adjusted(0.5, 0.5, -0.5, -0.5), 31.5, 31.5);
}

// ------------------------------------------------------------ user menu

QList<UserMenuEntry> UserMenuEntry::all() {
  using AppColors::rgb;
  // The first string of each entry is the value a row emits and the key handleUserMenuSelection
  // looks up, so the two must stay in step.
  return {
      {QStringLiteral("feed"), QStringLiteral("outlined/home"), QStringLiteral("Home"), rgb(0xFF3B82F6),
       false, false, false, false, true},
      {QStringLiteral("library"), QStringLiteral("outlined/video_library"), QStringLiteral("Library"),
       kViolet, false, false, false, false, true},
      {QStringLiteral("review"), QStringLiteral("outlined/rate_review"), QStringLiteral("Practice"),
       kSuccessGreen, false, false, false, false, true},
      {QStringLiteral("discover"), QStringLiteral("outlined/explore"), QStringLiteral("Discover"),
       rgb(0xFF3B82F6), false, false, false, false, true},
      {QStringLiteral("creator-studio"), QStringLiteral("outlined/video_settings"),
       QStringLiteral("Creator Studio"), kViolet, false, false, true, false, false},
      {QStringLiteral("admin"), QStringLiteral("outlined/admin_panel_settings"), QStringLiteral("Admin"),
       rgb(0xFFF59E0B), false, true, false, false, false},
      {QStringLiteral("label-settings"), QStringLiteral("outlined/settings"), QStringLiteral("Settings"),
       AppColors::white(), false, false, false, true, false},
      {QStringLiteral("logout"), QStringLiteral("logout"), QStringLiteral("Logout"), kLogoutRed, true, false,
       false, true, false},
  };
}

// Keeps the entries the role may see, minus those the bottom bar already offers. An admin gets
// Creator Studio, Admin, Settings and Logout; a teacher gets the same without Admin; any other
// role, including an empty one, gets Settings and Logout. The role is compared exactly, case
// included.
QList<UserMenuEntry> UserMenuEntry::visibleFor(const QString& role) {
  QList<UserMenuEntry> visible;
  const bool admin = role == u"admin";
  const bool teacherOrAdmin = admin || role == u"teacher";
  for (const auto& entry : all()) {
    if (entry.adminOnly && !admin) continue;
    if (entry.teacherOrAdminOnly && !teacherOrAdmin) continue;
    if (entry.inBottomNavigation) continue;
    visible << entry;
  }
  return visible;
}

// The avatar's letter: anna gives A, and an empty name gives U.
QString UserMenuDrawer::initialOf(const QString& username) {
  if (username.isEmpty()) return QStringLiteral("U");
  return username.left(1).toUpper();
}

UserMenuDrawer::UserMenuDrawer(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("user-menu-drawer"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Each reported user change rebuilds the whole drawer, so name, email and role-dependent rows
  // follow the account while it is open. The layout must exist by now, because rebuild() fetches
  // it through layout().
  NavigationShellSources::instance().watchUser(this, [this] { rebuild(); });
  rebuild();
}

void UserMenuDrawer::rebuild() {
  auto* column = static_cast<QVBoxLayout*>(layout());
  // takeAt hands over the layout item but not its widget, so each is disposed of separately.
  // Widgets go through deleteLater because a rebuild may be triggered while one of them is still
  // handling an event.
  while (QLayoutItem* item = column->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  const auto& sources = NavigationShellSources::instance();
  const std::optional<ShellUser> user = sources.currentUser ? sources.currentUser() : std::nullopt;
  if (!user) return;  // nothing to show without a signed-in user

  // Header card.
  BoxDecoration card;
  card.radius = 12;
  card.gradient = LinearGradientSpec{
      {-1, -1},
      {1, 1},
      {{0.0, AppColors::withOpacity(kIndigo, 0.16)}, {1.0, AppColors::withOpacity(kViolet, 0.10)}}};
  card.border = {AppColors::withOpacity(AppColors::white(), 0.08), 1};
  auto* header = new DecoratedBox(card);
  header->setObjectName(QStringLiteral("user-menu-header"));
  auto* headerRow = new QHBoxLayout(header);
  // The left margin is 10, not 16, because the avatar widget has a 6-pixel glow edge: the visible
  // circle starts 16 pixels in, matching the right margin.
  headerRow->setContentsMargins(10, 10, 16, 10);
  headerRow->setSpacing(0);
  headerRow->addWidget(new UserAvatar(initialOf(user->username), 44));
  headerRow->addSpacing(10);
  auto* texts = new QVBoxLayout();
  texts->setSpacing(0);
  TextStyle name;
  name.size = 14;
  name.weight = 600;
  name.color = AppColors::white();
  auto* nameView = new TextView(user->username, name);
  nameView->setWordWrap(false);
  nameView->setMaxLines(1);
  texts->addWidget(nameView);
  texts->addSpacing(2);
  TextStyle email;
  email.size = 12;
  email.color = kHintGrey;
  auto* emailView = new TextView(user->email, email);
  emailView->setWordWrap(false);
  emailView->setMaxLines(1);
  texts->addWidget(emailView);
  texts->addSpacing(8);
  auto* status = new QHBoxLayout();
  status->setSpacing(6);
  BoxDecoration dot;
  dot.radius = 4;
  dot.color = kSuccessGreen;
  auto* dotView = new DecoratedBox(dot);
  dotView->setFixedSize(8, 8);
  status->addWidget(dotView, 0, Qt::AlignVCenter);
  TextStyle signedIn;
  signedIn.size = 11;
  signedIn.weight = 500;
  signedIn.color = kSuccessGreen;
  status->addWidget(new TextView(QStringLiteral("Signed in"), signedIn), 1);
  texts->addLayout(status);
  headerRow->addLayout(texts, 1);
  // The column has no margins so that the rows and their hover tint reach both edges; this wrapper
  // gives the card alone its 16 pixels of space. It also lets rebuild() remove the whole header as
  // one widget.
  auto* headerWrap = new QWidget();
  auto* wrap = new QVBoxLayout(headerWrap);
  wrap->setContentsMargins(16, 16, 16, 16);
  wrap->addWidget(header);
  column->addWidget(headerWrap);

  for (const auto& entry : UserMenuEntry::visibleFor(user->role)) {
    if (entry.dividerBefore) column->addWidget(new Divider());
    column->addWidget(new MenuRow(entry, this));
  }
  column->addStretch();
}

void UserMenuDrawer::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  const QRectF r = QRectF(rect());
  // Rounded on the left side only.
  shape.addRoundedRect(r, 16, 16);
  // Covers the right half with a plain rectangle, which squares off the two right corners; in a
  // drawer 300 wide it spans x from 150 to 300.
  shape.addRect(r.adjusted(r.width() / 2, 0, 0, 0));
  // Needed because the two shapes overlap: the default odd-even rule would leave the shared right
  // half unfilled.
  shape.setFillRule(Qt::WindingFill);
  painter.fillPath(shape.simplified(), AppColors::surface());
}

// ------------------------------------------------------------ menu choices

QCoro::Task<void> handleUserMenuSelection(QWidget* context, QString value) {
  // The router is taken first: after sign-out the view may be gone.
  QPointer<Router> router(Router::of(context));
  if (value == u"logout") {
    // Kept apart from the user check below, because after a failed sign-out the sources may still
    // report the old user, and that must not hold the app on the current page.
    bool failed = false;
    try {
      QCoro::Task<void> loggingOut = NavigationShellSources::instance().logout();
      co_await loggingOut;
    } catch (const std::exception& e) {
      failed = true;
      AppLogger::error(QStringLiteral("Logout failed"), e);
    } catch (...) {
      failed = true;
      AppLogger::error(QStringLiteral("Logout failed"));
    }
    // Sign-out ends on the sign-in page, whatever failed on the way; but a
    // sign-out that answers after another sign-in (the request may wait
    // for its whole time-out) leaves that account where it is.
    const bool someoneSignedIn = NavigationShellSources::instance().currentUser().has_value();
    // A failure goes to the sign-in page even if a user is still reported. A success goes there
    // only when no user is left. The QPointer is tested since the router may have been destroyed
    // during the wait.
    if (router && (failed || !someoneSignedIn)) router->go(QStringLiteral("/login"));
    co_return;
  }
  // Built once, on the first choice other than logout. A value without an entry here does nothing.
  static const QHash<QString, QString> targets = {
      {QStringLiteral("feed"), QStringLiteral("/feed")},
      {QStringLiteral("library"), QStringLiteral("/library")},
      {QStringLiteral("review"), QStringLiteral("/review")},
      {QStringLiteral("discover"), QStringLiteral("/teachers")},
      {QStringLiteral("creator-studio"), QStringLiteral("/teacher/dashboard")},
      {QStringLiteral("admin"), QStringLiteral("/admin")},
      {QStringLiteral("label-settings"), QStringLiteral("/label-settings")},
  };
  const auto target = targets.constFind(value);
  if (target != targets.constEnd() && router) router->go(*target);
  co_return;
}
