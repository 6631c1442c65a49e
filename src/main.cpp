// Start order: toolkit, media engine, playback back end, platform pickers,
// window, root view (AppStartup).

#include "media/gl_share_context.h"
#include "media/mpv_video_player.h"
#include "ui/app/app_startup.h"
#include "ui/app/dev_seams.h"
#include "ui/theme/app_theme.h"
#include "ui/updates/app_update_dialog.h"

#include <QApplication>
#include <QLocale>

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
  AppTheme::apply(app, AppTheme::Faces::textOnly);
  DevSeams::traceStartup("theme");

  int code = 0;
  {
    AppStartup startup(startupUpdateCheck());
    code = app.exec();
  }
  // The screens and their controllers are gone; players still open end here,
  // before the process does.
  MpvVideoPlayer::shutdown();
  gl_share::release();
  return code;
}
