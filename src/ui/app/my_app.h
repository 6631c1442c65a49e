#pragma once

// The root view: restores the session through AuthProvider, shows the
// loading screen while it loads and the router otherwise, answers the system
// back request and starts the update check once per run.

#include "core/base/async.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class LoadingScreen;
class QStackedLayout;
class Router;
class RouterView;

class MyApp : public QWidget {
  Q_OBJECT
 public:
  // Runs the update check and, when an update is available, opens its dialog
  // over `root` — only if `root` still exists and is visible by then.
  using UpdateCheck = std::function<void(QPointer<QWidget> root)>;

  // Starts AuthProvider::loadUser at once.
  explicit MyApp(UpdateCheck updateCheck = {}, QWidget* parent = nullptr);
  ~MyApp() override;

  // The router, built the first time the routed pages show; nullptr before.
  Router* router() const { return m_router.get(); }
  RouterView* routerView() const { return m_routerView; }
  bool isShowingLoading() const;

  // The system back request (mouse back button, Alt+Left). An open dialog
  // that may be dismissed is closed first. True when it was handled.
  bool handleSystemBack();

 Q_SIGNALS:
  // Each time the routed pages come into view (after the loading screen).
  void routerShown();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void onAuthChanged();
  void showRouter();
  void scheduleUpdateCheck();

  UpdateCheck m_updateCheck;
  bool m_updateCheckScheduled = false;
  QStackedLayout* m_stack = nullptr;
  LoadingScreen* m_loading = nullptr;
  std::unique_ptr<Router> m_router;
  RouterView* m_routerView = nullptr;
  // The signed-in account as the last change left it.
  std::optional<QString> m_seenUserId;
  std::optional<QString> m_seenRole;
  TaskScope m_tasks{QStringLiteral("MyApp")};
};
