// Start order: toolkit, the one running application per user, media
// engine, playback back end, platform pickers, window, root view
// (AppStartup).

#include "media/gl_share_context.h"
#include "media/mpv_video_player.h"
#include "ui/app/app_startup.h"
#include "ui/app/dev_seams.h"
#include "ui/app/single_instance.h"
#include "ui/shell/window_control.h"
#include "ui/theme/app_theme.h"
#include "ui/updates/app_update_dialog.h"

#include <QApplication>
#include <QLocale>
#include <QStandardPaths>

int main(int argc, char** argv) {
  DevSeams::traceStartup("main");
  QApplication app(argc, argv);
  DevSeams::startStartupProbeFromEnvironment();
  DevSeams::traceStartup("application-object");
  QApplication::setApplicationName(QStringLiteral("Quorvane"));
  QApplication::setApplicationDisplayName(QStringLiteral("Quorvane"));
  QApplication::setOrganizationName(QStringLiteral("Quorvane"));
  QApplication::setApplicationVersion(QStringLiteral(QUORVANE_VERSION));
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  // Before anything else is loaded: a second start only brings the first forward.
  SingleInstance instance(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
  switch (instance.claim()) {
    case SingleInstance::Claim::handedOver:
      return 0;
    case SingleInstance::Claim::notAnswered:
      return 1;
    case SingleInstance::Claim::primary:
      break;
  }
  AppTheme::apply(app, AppTheme::Faces::textOnly);
  DevSeams::traceStartup("theme");

  int code = 0;
  {
    AppStartup startup(startupUpdateCheck());
    const QMetaObject::Connection forward =
        QObject::connect(&instance, &SingleInstance::activationRequested, &app,
                         [] { showAndFocusWindow(WindowControl::instance()); });
    code = app.exec();
    QObject::disconnect(forward);
  }
  // The screens and their controllers are gone; players still open end here,
  // before the process does.
  MpvVideoPlayer::shutdown();
  gl_share::release();
  return code;
}
