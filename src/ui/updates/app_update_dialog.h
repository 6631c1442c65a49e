#pragma once

// The update offer: version summary, release notes, progress while the
// installer downloads, the failure of a try, and the buttons. A mandatory
// update has no close button, no Skip and no Later, and ignores clicks beside
// the dialog.

#include "core/base/async.h"
#include "core/updates/app_release.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class AppUpdateService;
class FlowLayout;
class StyledButton;
class TextView;
class UpdateProgressBar;

// Shows the dialog over `context`; completes when it is gone. `service`
// must outlive the dialog.
DialogTask<void> showAppUpdateDialog(QWidget* context, AppUpdateService* service, AppUpdateAvailable update);

// The start-up hook of the root view: checks once and, when an update is on
// offer and `root` is still shown, opens the dialog over it. The returned
// callable keeps the one update service of the run.
std::function<void(QPointer<QWidget>)> startupUpdateCheck();

class AppUpdateBody : public QWidget {
  Q_OBJECT

 public:
  AppUpdateBody(AppUpdateService* service, AppUpdateAvailable update, QWidget* parent = nullptr);

  bool isInstalling() const { return m_installing; }
  double progress() const { return m_progress; }
  QString status() const { return m_status; }
  std::optional<QString> error() const { return m_error; }

 private:
  void refresh();
  void startInstall();
  QCoro::Task<void> _install();
  void _skip();
  void later();

  AppUpdateService* m_service;
  AppUpdateAvailable m_update;
  bool m_installing = false;
  double m_progress = 0;
  QString m_status;
  std::optional<QString> m_error;

  QWidget* m_progressSection = nullptr;
  UpdateProgressBar* m_progressBar = nullptr;
  TextView* m_statusText = nullptr;
  QWidget* m_errorSection = nullptr;
  TextView* m_errorText = nullptr;
  StyledButton* m_skipButton = nullptr;
  StyledButton* m_laterButton = nullptr;
  StyledButton* m_installButton = nullptr;
  TaskScope m_tasks{QStringLiteral("AppUpdateBody")};
};
