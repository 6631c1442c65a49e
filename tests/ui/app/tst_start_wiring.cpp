// The application built the way main() builds it: what start-up installs
// must be in place before the first screen, or the first use fails in the
// user's hands (a pick that throws "has not been implemented").

#include "core/auth/auth_provider.h"
#include "core/net/api_client.h"
#include "core/net/session_store.h"
#include "core/routing/navigation_helper.h"
#include "media/mpv_library.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/app/app_startup.h"
#include "ui/app/main_window.h"
#include "ui/pickers/file_picker.h"
#include "ui/pickers/file_picker_qt.h"
#include "ui/shell/window_control.h"

#include <QFile>
#include <QTest>

#include <mpv/client.h>

class TestStartWiring : public QObject {
  Q_OBJECT
 private Q_SLOTS:
  void initTestCase() { applyKitTheme(); }
  void init() {
    AuthProvider::resetForTesting();
    ApiClient::resetForTesting();
    SessionStatus::instance().resetForTesting();
    NavigationHelper::resetForTesting();
    FilePickerPlatform::setInstance(nullptr);
  }
  void cleanup() { FilePickerQt::setDialogSeamForTesting({}); }

  // Each picker the screens use reaches a real dialog, with its filters,
  // and hands back what the dialog answered.
  void theStartedApplicationOpensEveryPicker() {
    TestEnv env;
    QList<FilePickerQt::DialogRequest> asked;
    FilePickerQt::setDialogSeamForTesting([&asked](const FilePickerQt::DialogRequest& request) {
      asked << request;
      if (request.directory) return QStringList{QStringLiteral("/home/me/workspace")};
      if (request.multiple) return QStringList{QStringLiteral("/v/a.mp4"), QStringLiteral("/v/b.mkv")};
      return QStringList{QStringLiteral("/p/thumb.png")};
    });
    AppStartup startup({});
    QTRY_VERIFY(startup.window().isVisible());
    QVERIFY(spinUntil([&startup] { return !startup.root()->isShowingLoading(); }));

    auto image = awaitTask(FilePicker::pickFile(FileType::image));
    QVERIFY2(image.ok(), qPrintable(image.errorText()));
    QVERIFY(image.get().has_value());
    QCOMPARE(image.get()->path(), std::optional<QString>(QStringLiteral("/p/thumb.png")));

    auto videos = awaitTask(FilePicker::pickFiles({"mp4", "mkv", "avi", "mov", "webm", "flv"}));
    QVERIFY2(videos.ok(), qPrintable(videos.errorText()));
    QCOMPARE(videos.get().size(), 2);

    auto folder = awaitTask(FilePicker::getDirectoryPath());
    QVERIFY2(folder.ok(), qPrintable(folder.errorText()));
    QCOMPARE(folder.get(), std::optional<QString>(QStringLiteral("/home/me/workspace")));

    // Nothing has played: libmpv and its libraries are not in the process;
    // nothing has recorded: neither is Qt Multimedia.
    QVERIFY(!MpvLibrary::isLoaded());
    QFile maps(QStringLiteral("/proc/self/maps"));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    QVERIFY(!maps.readAll().contains("libQt6Multimedia.so"));

    QCOMPARE(asked.size(), 3);
    QVERIFY(!asked[0].multiple && !asked[0].directory);
    QVERIFY(asked[0].nameFilters.join(u' ').contains(QStringLiteral("*.png")));
    QVERIFY(asked[1].multiple);
    QVERIFY(asked[1].nameFilters.join(u' ').contains(QStringLiteral("*.flv")));
    QVERIFY(asked[2].directory);
  }

  // The first call of any libmpv function opens the library.
  void theMediaEngineOpensOnFirstUse() {
    QCOMPARE(mpv_client_api_version(), static_cast<unsigned long>(MPV_CLIENT_API_VERSION));
    QVERIFY(MpvLibrary::isLoaded());
    mpv_handle* handle = mpv_create();
    QVERIFY(handle);
    QCOMPARE(mpv_set_option_string(handle, "config", "no"), 0);
    QCOMPARE(mpv_initialize(handle), 0);
    mpv_terminate_destroy(handle);
  }
};

QTEST_MAIN(TestStartWiring)
#include "tst_start_wiring.moc"
