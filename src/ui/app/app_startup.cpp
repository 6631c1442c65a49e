/*
 * Assembles the application in a fixed order: platform and view registrations first, then the
 * window and its control, then the root view placed inside the window. The registrations fill
 * shared instances and slots, so they are in place before MyApp is built and can ask for them. The
 * destructor takes down only the window part, control before window.
 */
#include "ui/app/app_startup.h"

#include "core/auth/auth_provider.h"
#include "core/config/app_config.h"
#include "core/library/library_workspace.h"
#include "core/workspace/workspace_library_bridge.h"
#include "media/audio_recorder_module.h"
#include "media/mpv_video_player.h"
#include "ui/app/app_player_views.h"
#include "ui/app/app_practice_views.h"
#include "ui/app/app_studio_content.h"
#include "ui/app/app_studio_posting.h"
#include "ui/app/app_vocabulary_views.h"
#include "ui/app/desktop_platform.h"
#include "ui/app/dev_seams.h"
#include "ui/app/main_window.h"
#include "ui/kit/after_frame.h"
#include "ui/kit/network_image.h"
#include "ui/pickers/file_picker.h"
#include "ui/shell/window_control.h"
#include "ui/theme/app_assets.h"

#include <QTimer>
#include <QUrl>

AppStartup::AppStartup(MyApp::UpdateCheck updateCheck) {
  // The user is looked up at each call of the lambda, so a change of account is followed; signed
  // out, the id is an empty string.
  LibraryWorkspace::setInstance(std::make_unique<WorkspaceLibraryBridge>([] {
    const std::optional<User>& user = AuthProvider::instance().user();
    return user ? user->id : QString();
  }));
  // Pictures travel no less safely than the service's own answers.
  NetworkImage::setHttpsOnly(QUrl(AppConfig::serverBaseUrl()).scheme() == QLatin1String("https"));
  PracticeEmbeddedViews::install(std::make_unique<AppPracticeViews>());
  installAppVocabularyViews();
  installAppPlayerViews();
  installAppStudioContent();
  installAppStudioPosting();
  UrlLauncher::setInstance(std::make_unique<DesktopUrlLauncher>());
  ClipboardAccess::setInstance(std::make_unique<DesktopClipboard>());
  AppLifecycle::setInstance(std::make_unique<DesktopAppLifecycle>());
  MpvVideoPlayer::initializeEngine();
  MpvVideoPlayer::registerWith();
  AudioRecorderModule::registerWith();
  DevSeams::traceStartup("media-engine");
  registerFilePickerPlatform();

  m_window = std::make_unique<MainWindow>();
  // The control gets a plain pointer to the window, so the window must exist first and outlive it.
  WindowControl::setInstance(std::make_unique<FramelessWindowControl>(m_window.get()));
  applyStartupWindowOptions(WindowControl::instance());
  // Shown from the event loop: the root view starts without waiting for it.
  QTimer::singleShot(0, m_window.get(), [] { showAndFocusWindow(WindowControl::instance()); });
  DevSeams::traceStartup("window");

  // Has to run before MyApp is built, so that the session is in the store when the root view reads
  // it.
  DevSeams::installSessionFromEnvironment();
  m_root = new MyApp(std::move(updateCheck));
  m_window->setContent(m_root);
  // The faces that start-up left out, once the first screen is on view.
  runAfterNextFrame(m_window.get(), [] { AppAssets::ensureLoaded(); });
  DevSeams::traceStartup("root-view");
  DevSeams::startScreenshotFromEnvironment(m_window.get(), m_root);
}

AppStartup::~AppStartup() {
  // The control points at the window: dropped first.
  WindowControl::setInstance(nullptr);
  m_window.reset();
}
