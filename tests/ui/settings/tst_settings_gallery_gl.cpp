// Renders the settings screen's states into PNG files (see galleryDir()) so
// that the look can be checked by eye: loading, each page, the compact strip,
// a hovered entry, the storage levels and failure, the language states, both
// AI modes, a failed usage load and the teacher slot.
#include "core/auth/auth_provider.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "support/core/wire.h"
#include "support/ui/ui_harness.h"
#include "ui/kit/language_dropdown.h"
#include "ui/settings/label_settings_screen.h"
#include "ui/settings/label_settings_view_model.h"

#include <QCursor>
#include <QTest>

#include <functional>

namespace {

using Prepare = std::function<bool(LabelSettingsScreen*)>;
using Before = std::function<void(dev::DevService&)>;

// All four loading flags must be down in the same poll, so one wait serves whichever tab is open.
// A load that hangs gives false after ten seconds, and render() then saves no picture.
bool settled(LabelSettingsScreen* screen) {
  LabelSettingsViewModel* vm = screen->viewModel();
  return QTest::qWaitFor([vm] {
    return !vm->isDecksAndLabelsLoading() && !vm->isStorageLoading() && !vm->isUsageLoading() &&
           !vm->isWorkspaceLoading();
  }, 10000);
}

constexpr std::int64_t kMiB = 1024 * 1024;

// The four numbers go out as given and nothing here checks them against each other, so the caller
// keeps them consistent: 850 MiB used of 1024 MiB leaves 174 MiB and is 83.0 percent.
void quota(dev::DevService& service, std::int64_t used, std::int64_t total, std::int64_t remaining, double percent) {
  answerOnce(service, "/api/v1/videos/quota/me",
             dev::Json{{"used_bytes", used}, {"quota_bytes", total}, {"remaining_bytes", remaining},
                       {"percent_used", percent}}
                 .dump());
}

}  // namespace

// Tabs are passed to the screen by number: 0 is subtitles, 3 storage, 4 languages, 5 AI and 6 the
// teacher slot, which needs the teacher account.
class SettingsGallery : public QObject {
  Q_OBJECT

  bool render(const QString& name, int tab, const Prepare& prepare = {}, const Before& before = {},
              QSize size = QSize(1280, 800), bool waitForLoads = true) {
    TestEnv env;
    env.signIn(tab == 6 ? dev::DevService::teacherEmail() : dev::DevService::demoEmail());
    // Faults and prepared answers have to be in place before the screen is built, or its first
    // loads would get the service's ordinary answers.
    if (before) before(env.service());
    // The provider is one instance for the whole process, so without the reset and reload it could
    // still hold the account of the previous picture.
    AuthProvider::resetForTesting();
    awaitTask(AuthProvider::instance().loadUser());
    // The pointer rests off the page, so that no entry looks hovered.
    QCursor::setPos(QPoint(size.width() - 2, size.height() - 2));
    KitWindow window(size);
    auto* screen = new LabelSettingsScreen(tab);
    window.setPage(screen);
    if (!window.showAndWait()) return false;
    if (waitForLoads && !settled(screen)) return false;
    if (prepare && !prepare(screen)) return false;
    // prepare() may only have set things going; the pause runs the event loop so that they can
    // start before the overlays are checked for being idle.
    QTest::qWait(400);
    if (!waitForOverlaysIdle(window.host())) return false;
    return saveScreenshot(&window, name);
  }

 private Q_SLOTS:
  void initTestCase() { applyKitTheme(); }

  void frame() {
    // Status 0 keeps the service's real answer and the fault only delays it by 3000 ms. render()
    // is told not to wait for the loads, and its 400 ms pause ends well before that, so the page
    // is caught loading.
    QVERIFY(render(QStringLiteral("settings-loading.png"), 3, {},
                   [](dev::DevService& s) { s.addFault(dev::Fault{"GET", "/api/v1/videos/quota/me", 0, "", "", 3000, 1}); },
                   QSize(1280, 800), false));
    QVERIFY(render(QStringLiteral("settings-subtitles.png"), 0));
    QVERIFY(render(QStringLiteral("settings-subtitles-compact.png"), 0, {}, {}, QSize(760, 800)));
    QVERIFY(render(QStringLiteral("settings-nav-hover.png"), 0, [](LabelSettingsScreen* screen) {
      QWidget* item = screen->findChild<QWidget*>(QStringLiteral("settings-nav-3"));
      QTest::mouseMove(item);
      // The enter event is also sent by hand, so the hover look does not rest on the platform
      // delivering one for the simulated move. Entry 3 is hovered while page 0 is open, so it is
      // not the selected entry.
      QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), item->mapToGlobal(QPointF(10, 10)));
      QApplication::sendEvent(item, &enter);
      return true;
    }));
    QVERIFY(render(QStringLiteral("settings-teacher-slot.png"), 6));
  }

  void storage() {
    QVERIFY(render(QStringLiteral("settings-storage.png"), 3));
    QVERIFY(render(QStringLiteral("settings-storage-amber.png"), 3, {}, [](dev::DevService& s) {
      quota(s, 850 * kMiB, 1024 * kMiB, 174 * kMiB, 83.0);
    }));
    QVERIFY(render(QStringLiteral("settings-storage-full.png"), 3, {}, [](dev::DevService& s) { quota(s, 0, 0, 0, 0); }));
    QVERIFY(render(QStringLiteral("settings-storage-failed.png"), 3, {}, [](dev::DevService& s) {
      s.addFault(dev::Fault{"GET", "/api/v1/videos/quota/me", 500, R"({"detail":"Storage service unavailable"})",
                            "application/json", 0, 1});
    }));
  }

  void languages() {
    QVERIFY(render(QStringLiteral("settings-languages.png"), 4));
    QVERIFY(render(QStringLiteral("settings-languages-same.png"), 4, [](LabelSettingsScreen* screen) {
      screen->viewModel()->setStudyLanguage(screen->viewModel()->translationLanguage());
      return true;
    }));
    QVERIFY(render(QStringLiteral("settings-languages-saving.png"), 4,
                   [](LabelSettingsScreen* screen) {
                     screen->viewModel()->setStudyLanguage(QStringLiteral("de"));
                     screen->viewModel()->saveLanguagePreferences();
                     // The flag is read right after the call, before any answer can arrive; the
                     // 5000 ms delay below keeps the save pending until the picture is taken.
                     return screen->viewModel()->isSavingLanguages();
                   },
                   [](dev::DevService& s) {
                     s.addFault(dev::Fault{"PATCH", "/api/v1/auth/me/languages", 0, "", "", 5000, 1});
                   }));
  }

  void ai() {
    QVERIFY(render(QStringLiteral("settings-ai-external.png"), 5));
    QVERIFY(render(QStringLiteral("settings-ai-internal.png"), 5, [](LabelSettingsScreen* screen) {
      screen->viewModel()->setInternalAi(true);
      // The provider is polled, since the switch need not have taken effect when setInternalAi()
      // returns.
      return QTest::qWaitFor([screen] { return screen->viewModel()->askAiProvider() == AiChatProvider::quorvane; });
    }));
    QVERIFY(render(QStringLiteral("settings-ai-usage-failed.png"), 5, {}, [](dev::DevService& s) {
      s.addFault(dev::Fault{"GET", "/api/v1/ai/usage", 500, R"({"detail":"Usage is unavailable right now"})",
                            "application/json", 0, 1});
    }));
  }
};

QTEST_MAIN(SettingsGallery)
#include "tst_settings_gallery_gl.moc"
