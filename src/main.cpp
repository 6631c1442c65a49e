// Start order: toolkit, media engine, playback back end, window, root view.

#include "core/library/library_workspace.h"
#include "core/workspace/workspace_library_bridge.h"
#include "media/mpv_video_player.h"
#include "ui/app/dev_seams.h"
#include "ui/app/main_window.h"
#include "ui/app/my_app.h"
#include "ui/shell/window_control.h"
#include "ui/theme/app_theme.h"
#include "ui/updates/app_update_dialog.h"

#include <QApplication>
#include <QLocale>
#include <QTimer>

#include <memory>

int main(int argc, char** argv) {
  // Video outputs render in contexts of their own that share textures with
  // the video surfaces; Qt makes the share context only when asked first.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  DevSeams::startStartupProbeFromEnvironment();
  QApplication::setApplicationName(QStringLiteral("Quorvane"));
  QApplication::setApplicationDisplayName(QStringLiteral("Quorvane"));
  QApplication::setOrganizationName(QStringLiteral("Quorvane"));
  QApplication::setApplicationVersion(QStringLiteral(QUORVANE_VERSION));
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  AppTheme::apply(app);

  LibraryWorkspace::setInstance(std::make_unique<WorkspaceLibraryBridge>());

  MpvVideoPlayer::initializeEngine();
  MpvVideoPlayer::registerWith();

  int code = 0;
  {
    MainWindow window;
    WindowControl::setInstance(std::make_unique<FramelessWindowControl>(&window));
    applyStartupWindowOptions(WindowControl::instance());
    // Shown from the event loop: the root view starts without waiting for it.
    QTimer::singleShot(0, &window, [] { showAndFocusWindow(WindowControl::instance()); });

    DevSeams::installSessionFromEnvironment();
    auto* root = new MyApp(startupUpdateCheck());
    window.setContent(root);
    DevSeams::startScreenshotFromEnvironment(&window, root);

    code = app.exec();
    WindowControl::setInstance(nullptr);
  }
  // The screens and their controllers are gone; players still open end here,
  // before the process does.
  MpvVideoPlayer::shutdown();
  return code;
}
