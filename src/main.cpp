// Start order: toolkit, media engine, playback back end, platform pickers,
// window, root view (AppStartup).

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
  AppTheme::apply(app);
  DevSeams::traceStartup("theme");

  AppStartup startup(startupUpdateCheck());
  return app.exec();
}
