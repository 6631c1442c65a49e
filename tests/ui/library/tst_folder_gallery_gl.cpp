// Renders the folder screen's states into PNG files (see galleryDir()) so
// that the look can be checked by eye.

#include "core/auth/auth_provider.h"
#include "core/library/move_clipboard.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/network_image.h"
#include "ui/kit/window_capture.h"
#include "ui/library/card_grid.h"
#include "ui/library/folder_card.h"
#include "ui/library/folder_detail_content.h"
#include "ui/library/folder_detail_screen.h"
#include "ui/library/folder_detail_view_model.h"
#include "ui/library/move_clipboard_banner.h"
#include "ui/library/move_drop_cell.h"
#include "ui/library/video_card.h"

#include <QMenu>
#include <QTest>

#include <functional>

namespace {

using Prepare = std::function<bool(FolderDetailScreen*, KitWindow&)>;

bool loaded(FolderDetailScreen* screen) {
  return QTest::qWaitFor([screen] { return screen->bodyState() == QLatin1String("content"); });
}

bool dialogShown(KitWindow& window) {
  return waitForOverlaysIdle(window.host()) && window.host()->topRoute();
}

bool waitForPictures(QWidget* window) {
  const auto images = window->findChildren<NetworkImage*>();
  for (auto* image : images) {
    if (!QTest::qWaitFor([image] { return image->state() != NetworkImage::State::loading; })) return false;
  }
  return true;
}

}  // namespace

class FolderGallery : public QObject {
  Q_OBJECT

  // The folder screen of `folderId` in a window of `size`; `prepare` brings
  // it into the state to look at.
  bool render(const QString& name, const QString& folderId, const Prepare& prepare, bool signIn = true,
              const std::function<void(dev::DevService&)>& beforeLoad = {}, QSize size = QSize(1280, 800)) {
    auto env = signIn ? TestEnv::signedIn() : std::make_unique<TestEnv>();
    MoveClipboardController::resetForTesting();
    AuthProvider::resetForTesting();
    awaitTask(AuthProvider::instance().loadUser());
    if (beforeLoad) beforeLoad(env->service());
    KitWindow window(size);
    auto* screen = new FolderDetailScreen(folderId, std::nullopt);
    window.setPage(screen);
    if (!window.showAndWait()) return false;
    if (prepare && !prepare(screen, window)) return false;
    if (!waitForOverlaysIdle(window.host()) || !waitForPictures(&window)) return false;
    QTest::qWait(400);
    return saveScreenshot(&window, name);
  }

  // A card's menu is a window of its own, over the screen where it opens: the
  // window system's picture of that area shows both.
  bool renderMenu(const QString& name, int cell) {
    auto env = TestEnv::signedIn();
    MoveClipboardController::resetForTesting();
    AuthProvider::resetForTesting();
    awaitTask(AuthProvider::instance().loadUser());
    KitWindow window(QSize(1280, 800));
    auto* screen = new FolderDetailScreen(QStringLiteral("demo-f01"), std::nullopt);
    window.setPage(screen);
    if (!window.showAndWait() || !loaded(screen)) return false;
    auto* card = qobject_cast<MoveDropCell*>(screen->grid()->cellAt(cell))->card();
    QMenu* menu = nullptr;
    QWidget* button = nullptr;
    if (auto* folder = qobject_cast<FolderCard*>(card)) {
      menu = folder->buildMenu();
      button = folder->menuButton();
    } else if (auto* video = qobject_cast<VideoCard*>(card)) {
      menu = video->buildMenu();
      button = video->menuButton();
    }
    if (!menu) return false;
    const QPoint at = button->mapTo(&window, QPoint(0, button->height()));
    menu->popup(window.mapToGlobal(at));
    if (!QTest::qWaitForWindowExposed(menu) || !waitForPictures(&window)) return false;
    QTest::qWait(300);
    const bool saved = captureAsShown(&window).save(galleryDir() + QLatin1Char('/') + name);
    menu->close();
    delete menu;
    return saved;
  }

 private Q_SLOTS:
  void initTestCase() { applyKitTheme(); }

  void folderScreen() {
    const QString f01 = QStringLiteral("demo-f01");
    QVERIFY(render(QStringLiteral("folder-signed-out.png"), f01, {}, false));
    QVERIFY(render(
        QStringLiteral("folder-loading.png"), f01,
        [](FolderDetailScreen* screen, KitWindow&) {
          return screen->bodyState() == QLatin1String("loading");
        },
        true,
        [](dev::DevService& service) {
          service.addFault({.method = "GET", .pathRegex = "/api/v1/folders", .status = 0, .delayMs = 5000});
        }));
    QVERIFY(render(QStringLiteral("folder-panel-no-videos.png"), QStringLiteral("demo-f02"),
                   [](FolderDetailScreen* screen, KitWindow&) {
                     if (!loaded(screen)) return false;
                     screen->vocabularyToggle()->click();
                     return QTest::qWaitFor([screen] { return screen->content()->panelExtent() == 1.0; });
                   }));
    QVERIFY(render(QStringLiteral("folder-clip.png"), f01, [](FolderDetailScreen* screen, KitWindow&) {
      if (!loaded(screen)) return false;
      screen->viewModel()->openClip(screen->viewModel()->videos().value(0), 3.0, QStringLiteral("station"));
      return screen->content()->clipPlayer() != nullptr;
    }));
    QVERIFY(render(QStringLiteral("folder-cut-banner.png"), f01, [](FolderDetailScreen* screen, KitWindow&) {
      if (!loaded(screen)) return false;
      // A video of this folder cut: its card fades, the banner shows it.
      screen->viewModel()->_cutVideo(screen->viewModel()->videos().at(1));
      MoveClipboardBanner* banner = screen->banner();
      return QTest::qWaitFor([banner] { return banner->isShowingItem() && banner->appearProgress() == 1.0; });
    }));
    QVERIFY(render(QStringLiteral("folder-create-subfolder.png"), f01,
                   [](FolderDetailScreen* screen, KitWindow& window) {
                     if (!loaded(screen)) return false;
                     screen->newFolderButton()->click();
                     return dialogShown(window);
                   }));
    QVERIFY(render(QStringLiteral("folder-edit-video.png"), f01,
                   [](FolderDetailScreen* screen, KitWindow& window) {
                     if (!loaded(screen)) return false;
                     screen->onVideoMenu(screen->viewModel()->videos().at(0), QStringLiteral("edit"));
                     return dialogShown(window);
                   }));
    QVERIFY(render(QStringLiteral("folder-delete-video.png"), f01,
                   [](FolderDetailScreen* screen, KitWindow& window) {
                     if (!loaded(screen)) return false;
                     screen->onVideoMenu(screen->viewModel()->videos().last(), QStringLiteral("delete"));
                     return dialogShown(window);
                   }));
    QVERIFY(render(QStringLiteral("folder-breadcrumb-three-levels.png"), QStringLiteral("demo-f04"),
                   [](FolderDetailScreen* screen, KitWindow&) { return loaded(screen); }));
    QVERIFY(render(
        QStringLiteral("folder-narrow-panel.png"), f01,
        [](FolderDetailScreen* screen, KitWindow&) {
          if (!loaded(screen)) return false;
          screen->vocabularyToggle()->click();
          return QTest::qWaitFor([screen] { return screen->content()->panelExtent() == 1.0; });
        },
        true, {}, QSize(800, 800)));
  }

  void folderMenus() {
    QVERIFY(renderMenu(QStringLiteral("folder-subfolder-menu.png"), 0));
    QVERIFY(renderMenu(QStringLiteral("folder-video-menu.png"), 1));
  }
};

QTEST_MAIN(FolderGallery)
#include "tst_folder_gallery_gl.moc"
