/*
 * Switches one stack between the loading screen and the routed pages as AuthProvider reports
 * changes. The constructor connects to the change signal, applies the present state once and then
 * launches the session restore. When loading ends, the router is built on first use and is started
 * or refreshed as it comes into view. Back requests from the shortcut and from the mouse meet in
 * handleSystemBack, where an open modal comes before the router.
 */
#include "ui/app/my_app.h"

#include "core/auth/auth_provider.h"
#include "core/net/session_store.h"
#include "core/review/review_repository.h"
#include "core/routing/navigation_helper.h"
#include "core/routing/router.h"
#include "ui/app/app_screens.h"
#include "ui/app/loading_screen.h"
#include "ui/kit/after_frame.h"
#include "ui/kit/overlay_host.h"
#include "ui/kit/styled_widgets.h"
#include "ui/shell/router_view.h"

#include <QApplication>
#include <QMouseEvent>
#include <QShortcut>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {
// Review grades and card lists travel only with their owner's token.
QCoro::Task<std::optional<SessionOwner>> signedInOwner() {
  const AuthProvider& auth = AuthProvider::instance();
  if (!auth.isAuthenticated() || !auth.user()) co_return std::nullopt;
  // Copied before the coroutine suspends, so that the check after the read compares against the
  // account the read began with.
  const QString userId = auth.user()->id;
  auto reading = SessionStore().getAccessToken();
  const std::optional<QString> token = co_await reading;
  // The account may have changed while the token was read.
  if (!token || !auth.isAuthenticated() || !auth.user() || auth.user()->id != userId) co_return std::nullopt;
  co_return SessionOwner{userId, *token};
}

// The search starts at the parent, so the widget itself does not count. Null when there is no
// widget or no host above it.
OverlayHost* enclosingOverlayHost(const QWidget* widget) {
  for (QWidget* node = widget ? widget->parentWidget() : nullptr; node; node = node->parentWidget()) {
    if (auto* host = qobject_cast<OverlayHost*>(node)) return host;
  }
  return nullptr;
}
}  // namespace

MyApp::MyApp(UpdateCheck updateCheck, QWidget* parent)
    : QWidget(parent), m_updateCheck(std::move(updateCheck)) {
  setObjectName(QStringLiteral("my-app"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* content = new QWidget;
  m_stack = new QStackedLayout(content);
  m_stack->setContentsMargins(0, 0, 0, 0);
  m_loading = new LoadingScreen;
  m_stack->addWidget(m_loading);
  outer->addWidget(new AppGradientContainer(content, this));

  auto* back = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), this);
  back->setContext(Qt::WindowShortcut);
  connect(back, &QShortcut::activated, this, [this] { handleSystemBack(); });
  // Installed on the application, because a press on a child widget is delivered to that child and
  // not to this one.
  qApp->installEventFilter(this);

  ReviewCoordinator::instance().setSessionOwnerSource(&signedInOwner);
  connect(&AuthProvider::instance(), &AuthProvider::changed, this, &MyApp::onAuthChanged);
  onAuthChanged();
  m_tasks.launch(AuthProvider::instance().loadUser(), QStringLiteral("Restoring the session"));
}

MyApp::~MyApp() {
  // Cleared only while it is still this router, so a primary set by someone else stays in place.
  if (Router::primary() == m_router.get()) Router::setPrimary(nullptr);
  // The view goes before the router it shows.
  delete m_routerView;
}

bool MyApp::isShowingLoading() const { return m_stack->currentWidget() == m_loading; }

void MyApp::onAuthChanged() {
  const AuthProvider& auth = AuthProvider::instance();
  if (auth.isLoading()) {
    // The routed pages stay alive underneath: a later session refresh must
    // not throw away the screen the user is on.
    m_stack->setCurrentWidget(m_loading);
    return;
  }
  // A refreshed account whose role changed (an administrator set a teacher
  // back to learner) meets the route guard again at once: an open Creator
  // Studio or admin console gives way. Other changes (an expired session)
  // wait for the next navigation.
  const std::optional<QString> userId = auth.user() ? std::optional(auth.user()->id) : std::nullopt;
  const std::optional<QString> role = auth.user() ? std::optional(auth.user()->role) : std::nullopt;
  // The same account with another role counts. A switch from one account to another, or a
  // sign-out, does not.
  const bool roleChanged = userId && userId == m_seenUserId && role != m_seenRole;
  // Stored only after the comparison. The loading branch returns before this point, so a role that
  // changes across a refresh is still noticed.
  m_seenUserId = userId;
  m_seenRole = role;
  if (roleChanged && m_router && m_router->isStarted() && m_stack->currentWidget() == m_routerView) {
    m_router->refresh();
    return;
  }
  showRouter();
}

void MyApp::showRouter() {
  scheduleUpdateCheck();
  if (!m_router) {
    m_router = createAppRouter();
    Router::setPrimary(m_router.get());
    m_routerView = new RouterView(*m_router);
    m_stack->addWidget(m_routerView);
  }
  // Already in view: the open page is left alone and routerShown is not emitted again.
  if (m_stack->currentWidget() == m_routerView) return;
  m_stack->setCurrentWidget(m_routerView);
  if (!m_router->isStarted()) {
    m_router->start();
  } else {
    m_router->refresh();
  }
  Q_EMIT routerShown();
}

void MyApp::scheduleUpdateCheck() {
  if (m_updateCheckScheduled) return;
  // Set when the check is queued, not when it runs, so auth changes before the next frame cannot
  // queue a second one.
  m_updateCheckScheduled = true;
  runAfterNextFrame(this, [this] {
    if (m_updateCheck) m_updateCheck(QPointer<QWidget>(this));
  });
}

bool MyApp::handleSystemBack() {
  // A modal uses up the request even when it may not be dismissed or is already closing, so the
  // page beneath never moves.
  if (OverlayHost* host = enclosingOverlayHost(this); host && host->hasModal()) {
    ModalRoute* top = host->topRoute();
    if (top && top->isDismissible() && !top->isClosing()) top->close();
    return true;
  }
  if (!m_router || isShowingLoading()) return false;
  return NavigationHelper::handleSystemBack(*m_router);
}

bool MyApp::eventFilter(QObject* watched, QEvent* event) {
  // Qt reports the second of two quick presses as a double click, so both types are needed for two
  // quick back steps.
  if (event->type() != QEvent::MouseButtonPress && event->type() != QEvent::MouseButtonDblClick) return false;
  if (static_cast<QMouseEvent*>(event)->button() != Qt::BackButton) return false;
  auto* target = qobject_cast<QWidget*>(watched);
  // The filter sees the events of the whole application, so presses in other top-level windows are
  // passed on.
  if (!target || target->window() != window()) return false;
  return handleSystemBack();
}
