// Renders the folder screen's states into PNG files (see galleryDir()) so
// that the look can be checked by eye; and drags a card, which needs the X
// server: there QDrag::exec runs an event loop of its own until the drag
// ends (the offscreen platform's drag returns at once).

#include "core/auth/auth_provider.h"
#include "core/library/move_clipboard.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/network_image.h"
#include "ui/kit/window_capture.h"
#include "ui/library/folder_card.h"
#include "ui/library/folder_detail_content.h"
#include "ui/library/folder_detail_screen.h"
#include "ui/library/folder_detail_view_model.h"
#include "ui/library/move_clipboard_banner.h"
#include "ui/library/move_drop_cell.h"
#include "ui/library/video_card.h"

#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace std::chrono_literals;

namespace {

using Prepare = std::function<bool(FolderDetailScreen*, KitWindow&)>;

// Runs the event loop until the body state is "content"; false on timeout, so callers can give up
// instead of going on with a half-loaded screen.
bool loaded(FolderDetailScreen* screen) {
  return QTest::qWaitFor([screen] { return screen->bodyState() == QLatin1String("content"); });
}

// Waiting for the overlays to settle is not enough: they may also be idle because the click opened
// nothing. The top route shows that something is really there.
bool dialogShown(KitWindow& window) {
  return waitForOverlaysIdle(window.host()) && window.host()->topRoute();
}

bool waitForPictures(QWidget* window) {
  // The list is taken once, so images created during the waits below are not covered. With no
  // images the result is true at once.
  const auto images = window->findChildren<NetworkImage*>();
  for (auto* image : images) {
    // Each image gets a timeout of its own. Any state other than loading ends its wait, so true
    // does not say that every picture arrived.
    if (!QTest::qWaitFor([image] { return image->state() != NetworkImage::State::loading; })) return false;
  }
  return true;
}

// The demo account's folder screen in a 1280 x 800 window.
struct ShownFolder {
  explicit ShownFolder(const QString& folderId) : env(TestEnv::signedIn()) {
    // Both controllers outlive a single test, so they are reset once the new environment exists.
    // The user is then loaded to the end before the screen is built.
    MoveClipboardController::resetForTesting();
    AuthProvider::resetForTesting();
    awaitTask(AuthProvider::instance().loadUser());
    screen = new FolderDetailScreen(folderId, std::nullopt);
    window.setPage(screen);
  }
  bool show() { return window.showAndWait() && loaded(screen); }

  // Declared before the window and therefore destroyed after it, so the environment still exists
  // while the window is torn down.
  std::unique_ptr<TestEnv> env;
  KitWindow window{QSize(1280, 800)};
  FolderDetailScreen* screen = nullptr;
};

}  // namespace

// Qt Test runs the private slots in the order they are declared. Each picture and the drag build a
// fresh environment, window and screen, so none depends on what an earlier one left behind.
class FolderGallery : public QObject {
  Q_OBJECT

  // The folder screen of `folderId` in a window of `size`; `prepare` brings
  // it into the state to look at.
  bool render(const QString& name, const QString& folderId, const Prepare& prepare, bool signIn = true,
              const std::function<void(dev::DevService&)>& beforeLoad = {}, QSize size = QSize(1280, 800)) {
    auto env = signIn ? TestEnv::signedIn() : std::make_unique<TestEnv>();
    // Without this reset a video cut for one picture could still be on the clipboard in the next.
    MoveClipboardController::resetForTesting();
    AuthProvider::resetForTesting();
    awaitTask(AuthProvider::instance().loadUser());
    // Runs after the user has loaded and before the screen exists, so that a fault added here is
    // in place for the screen's own requests.
    if (beforeLoad) beforeLoad(env->service());
    KitWindow window(size);
    auto* screen = new FolderDetailScreen(folderId, std::nullopt);
    window.setPage(screen);
    if (!window.showAndWait()) return false;
    // An empty prepare skips this step, and with it any wait for the folder's content.
    if (prepare && !prepare(screen, window)) return false;
    if (!waitForOverlaysIdle(window.host()) || !waitForPictures(&window)) return false;
    // The waits above look only at overlays and pictures; this keeps the event loop running a
    // little longer for anything else that is still changing.
    QTest::qWait(400);
    return saveScreenshot(&window, name);
  }

  // A card's menu is a window of its own, over the screen where it opens: the
  // window system's picture of that area shows both.
  bool renderMenu(const QString& name, int cell) {
    ShownFolder shown(QStringLiteral("demo-f01"));
    if (!shown.show()) return false;
    KitWindow& window = shown.window;
    auto* card = qobject_cast<MoveDropCell*>(shown.screen->grid()->cellAt(cell))->card();
    QMenu* menu = nullptr;
    QWidget* button = nullptr;
    // The menu is reached through the card's concrete type. Any other kind of card leaves the menu
    // null and the picture fails.
    if (auto* folder = qobject_cast<FolderCard*>(card)) {
      menu = folder->buildMenu();
      button = folder->menuButton();
    } else if (auto* video = qobject_cast<VideoCard*>(card)) {
      menu = video->buildMenu();
      button = video->menuButton();
    }
    if (!menu) return false;
    // The button's bottom left corner in window coordinates: a button 32 high at (500, 200) gives
    // (500, 232). popup needs global coordinates, hence the second mapping.
    const QPoint at = button->mapTo(&window, QPoint(0, button->height()));
    // popup returns at once, whereas exec would block until the menu closed and leave no chance to
    // take the picture.
    menu->popup(window.mapToGlobal(at));
    if (!QTest::qWaitForWindowExposed(menu) || !waitForPictures(&window)) return false;
    QTest::qWait(300);
    // The result is kept so that the menu is closed and deleted whether or not the file could be
    // written.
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
          // The delay has to outlast all that render does after the load starts: the state is
          // checked once the window is shown, and the picture follows at least 400 ms later.
          service.addFault({.method = "GET", .pathRegex = "/api/v1/folders", .status = 0, .delayMs = 5000});
        }));
    QVERIFY(render(QStringLiteral("folder-panel-no-videos.png"), QStringLiteral("demo-f02"),
                   [](FolderDetailScreen* screen, KitWindow&) {
                     if (!loaded(screen)) return false;
                     screen->vocabularyToggle()->click();
                     // The click only starts the change, so the picture waits until the extent has
                     // reached 1.0.
                     return QTest::qWaitFor([screen] { return screen->content()->panelExtent() == 1.0; });
                   }));
    QVERIFY(render(QStringLiteral("folder-clip.png"), f01, [](FolderDetailScreen* screen, KitWindow&) {
      if (!loaded(screen)) return false;
      screen->viewModel()->openClip(screen->viewModel()->videos().value(0), 3.0, QStringLiteral("station"));
      // Checked without a wait: the player has to exist as soon as openClip returns.
      return screen->content()->clipPlayer() != nullptr;
    }));
    QVERIFY(render(QStringLiteral("folder-cut-banner.png"), f01, [](FolderDetailScreen* screen, KitWindow&) {
      if (!loaded(screen)) return false;
      // A video of this folder cut: its card fades, the banner shows it.
      screen->viewModel()->_cutVideo(screen->viewModel()->videos().at(1));
      MoveClipboardBanner* banner = screen->banner();
      // Showing the item is not enough, as the banner may still be appearing; the progress must
      // have reached 1.0 too.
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
                     // Calls the handler with the action's name directly, so no menu window has to
                     // be opened first.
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
    // Relies on the order of the demo folder's grid, a subfolder in cell 0 and a video in cell 1;
    // renderMenu accepts either kind and would not notice a swap.
    QVERIFY(renderMenu(QStringLiteral("folder-subfolder-menu.png"), 0));
    QVERIFY(renderMenu(QStringLiteral("folder-video-menu.png"), 1));
  }

  // A reload that applies while a card is dragged replaces every cell of
  // the grid, the dragged one included.
  void reloadDuringDrag() {
    ShownFolder shown(QStringLiteral("demo-f01"));
    QVERIFY(shown.show());
    KitWindow& window = shown.window;
    FolderDetailScreen* screen = shown.screen;
    CardGrid* grid = screen->grid();
    int index = -1;
    // Stops at the first cell whose payload starts with "video:"; index stays -1 if there is none.
    for (int i = 0; i < grid->count() && index < 0; ++i) {
      auto* cell = qobject_cast<MoveDropCell*>(grid->cellAt(i));
      if (cell && cell->payload().startsWith(QLatin1String("video:"))) index = i;
    }
    QVERIFY(index >= 0);
    // A QPointer becomes null when its cell is destroyed, which lets the checks below tell a
    // deleted cell from one that is still alive.
    QPointer<MoveDropCell> dragged = qobject_cast<MoveDropCell*>(grid->cellAt(index));
    const QString payload = dragged->payload();
    const int loads = screen->viewModel()->loadCounter();

    // Inside the drag's loop: a reload applies, then Escape ends the drag.
    bool wasDragging = false;
    bool keptWhileDragging = false;
    bool replaced = false;
    // Has to be scheduled before the mouse moves, because the move does not return until the drag
    // ends. The outcome goes into flags: a QVERIFY in here would leave only the lambda, before
    // Escape is sent, and the drag would go on.
    QTimer::singleShot(200ms, this, [&] {
      wasDragging = dragged && dragged->isDragging();
      screen->viewModel()->loadFolderData();
      // Both conditions are needed: a higher counter may belong to a load still running, and not
      // loading may also hold before the reload has begun.
      replaced = spinUntil(
          [&] { return screen->viewModel()->loadCounter() > loads && !screen->viewModel()->isLoading(); },
          8s);
      // The old cell must be alive, dragging and hidden, while the grid already holds another cell
      // at its index. That last part proves the replacement took place.
      keptWhileDragging =
          dragged && dragged->isDragging() && !dragged->isVisible() && grid->cellAt(index) != dragged;
      // Sent even if the reload timed out, since the drag's loop, and with it the mouse move
      // below, waits for it.
      QTest::keyPress(&window, Qt::Key_Escape);
    });
    QWidget* card = dragged->card();
    const QPoint grab = card->rect().center();
    QTest::mousePress(card, Qt::LeftButton, {}, grab);
    // Goes past the distance at which a drag starts: with Qt's default of 10 the pointer moves 30
    // pixels to the right.
    QTest::mouseMove(card, grab + QPoint(QApplication::startDragDistance() + 20, 0));
    // Comes first because the other flags mean nothing if the timer did not fire during a drag.
    QVERIFY2(wasDragging, "the drag returned before the reload");
    QVERIFY(replaced);
    QVERIFY2(keptWhileDragging, "the dragged cell went while its drag ran");
    // Gone once its drag has ended; the new cell of the item is whole.
    QTRY_VERIFY(dragged.isNull());
    // Looked up again by index, as the old pointer is null by now; the payload comparison confirms
    // that the same item is still at this place.
    auto* now = qobject_cast<MoveDropCell*>(grid->cellAt(index));
    QVERIFY(now);
    QCOMPARE(now->payload(), payload);
    QVERIFY(now->isVisible());
    QVERIFY(!now->isDragging());
    QCOMPARE(now->drawnOpacity(), 1.0);
    // Pairs with the press above, so that the left button does not count as held afterwards. It
    // goes to the window because the pressed card belonged to the old cell.
    QTest::mouseRelease(&window, Qt::LeftButton);
  }
};

// The Q_OBJECT class is defined in a .cpp file, so its moc output is included below, after the
// definition it refers to.
QTEST_MAIN(FolderGallery)
#include "tst_folder_gallery_gl.moc"
