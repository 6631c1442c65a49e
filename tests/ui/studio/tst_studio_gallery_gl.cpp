// Renders Creator Studio's states into PNG files (see galleryDir()) so that
// the look can be checked by eye, on the demo teacher of the development
// service.

#include "core/library/move_clipboard.h"
#include "core/net/api_client.h"
#include "library_state.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/network_image.h"
#include "ui/kit/window_capture.h"
#include "ui/studio/studio_collections_view.h"
#include "ui/studio/studio_folder_card.h"
#include "ui/studio/teacher_dashboard_screen.h"
#include "ui/studio/teacher_dashboard_view_model.h"

#include <QMenu>
#include <QTest>

#include <functional>

namespace {

// Milliseconds allowed for the dashboard's first load.
constexpr int kWait = 8000;

// The list of pictures is taken once, so one created during the wait is not covered. Each has the
// default five seconds of qWaitFor to leave the loading state, and a window without pictures
// passes at once.
bool waitForPictures(QWidget* window) {
  const auto images = window->findChildren<NetworkImage*>();
  for (auto* image : images) {
    if (!QTest::qWaitFor([image] { return image->state() != NetworkImage::State::loading; })) return false;
  }
  return true;
}

// Works only after the first load, because the id is looked up among the folders the view model
// already holds. An unknown id gives false, which fails the picture instead of saving the root
// under a wrong name.
bool openCollection(TeacherDashboardScreen* screen, const QString& id) {
  TeacherDashboardViewModel* vm = screen->viewModel();
  for (const TeacherFolder& folder : vm->allFolders()) {
    if (folder.id != id) continue;
    vm->_openFolder(folder);
    // The collection's lists and then their counts.
    QTest::qWait(800);
    // Only the start of the form's name is compared, so a collection with lessons and an empty one
    // can both pass.
    return screen->collections()->form().startsWith(QLatin1String("collection"));
  }
  return false;
}

}  // namespace

class StudioGallery : public QObject {
  Q_OBJECT

  using Step = std::function<bool(TeacherDashboardScreen*, KitWindow&)>;

  // The screen in a window of `size`, after `prepare` changed the service
  // and `step` acted on the screen; `settled` false takes the picture while
  // the first load runs.
  bool render(const QString& name, QSize size, const std::function<void(dev::DevService&)>& prepare,
              const Step& step, bool settled = true) {
    auto env = TestEnv::signedIn();
    env->signIn(dev::DevService::teacherEmail());
    // The service is changed before the screen exists, so that its very first load already meets
    // the change.
    if (prepare) prepare(env->service());
    KitWindow window(size);
    auto* screen = new TeacherDashboardScreen;
    window.setPage(screen);
    if (!window.showAndWait()) return false;
    if (settled &&
        !QTest::qWaitFor([screen] { return screen->bodyState() != QLatin1String("loading"); }, kWait))
      return false;
    // Every count answered.
    QTest::qWait(settled ? 500 : 100);
    if (step && !step(screen, window)) return false;
    // Pictures are looked for after the step, since opening a collection may bring new ones.
    if (!waitForOverlaysIdle(window.host()) || !waitForPictures(&window)) return false;
    QTest::qWait(400);
    const bool saved = captureAsShown(&window).save(galleryDir() + QLatin1Char('/') + name);
    // All pictures are made within one slot, so per-test cleanup would come too late. Without this
    // reset the folder cut for the banner picture would still be on the clipboard in the next one.
    MoveClipboardController::resetForTesting();
    ApiClient::resetForTesting();
    return saved;
  }

  // Opens the menu with its top left corner at the button's lower left. popup() returns at once,
  // unlike exec(), so the picture can be taken while the menu is open; the menu deletes itself
  // when it closes.
  static bool popup(QMenu* menu, QWidget* button, KitWindow& window) {
    const QPoint at = button->mapTo(&window, QPoint(0, button->height()));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(window.mapToGlobal(at));
    return QTest::qWaitForWindowExposed(menu);
  }

  // Gives null when there is no root grid or the cell holds another kind of widget, so callers
  // check it before use.
  static StudioFolderCard* rootCard(TeacherDashboardScreen* screen, int index) {
    CardGrid* grid = screen->collections()->rootGrid();
    return grid ? qobject_cast<StudioFolderCard*>(grid->cellAt(index)) : nullptr;
  }

 private Q_SLOTS:
  void initTestCase() { applyKitTheme(); }

  void studio() {
    const QSize wide(1280, 800);
    QVERIFY(render("studio-root.png", wide, {}, {}));
    QVERIFY(render("studio-narrow.png", QSize(800, 800), {}, {}));
    QVERIFY(render("studio-empty.png", wide,
                   [](dev::DevService& service) {
                     // The lock is held until the lambda returns, which is before the window is
                     // built and starts asking the service for folders.
                     auto lock = service.lock();
                     // Only this teacher's folders go; those of other owners stay in the service.
                     std::erase_if(service.module<dev::LibraryState>().folders,
                                   [](const auto& folder) { return folder.ownerId == "user_teacher"; });
                   },
                   {}));
    QVERIFY(render(
        "studio-loading.png", wide,
        [](dev::DevService& service) {
          // The fields are given by position: status 0 leaves the answer as it is, and 3000 is the
          // delay in milliseconds.
          service.addFault(dev::Fault{"GET", "/api/v1/folders", 0, "", "application/json", 3000, 1});
        },
        {}, false));
    QVERIFY(render("studio-collection.png", wide, {}, [](TeacherDashboardScreen* screen, KitWindow&) {
      return openCollection(screen, "teacher-c01");
    }));
    QVERIFY(render("studio-collection-empty.png", wide, {}, [](TeacherDashboardScreen* screen, KitWindow&) {
      return openCollection(screen, "teacher-c03");
    }));
    QVERIFY(render("studio-card-menu.png", wide, {}, [](TeacherDashboardScreen* screen, KitWindow& window) {
      StudioFolderCard* card = rootCard(screen, 1);
      return card && popup(card->buildMenu(), card->menuButton(), window);
    }));
    QVERIFY(render("studio-menu.png", wide, {}, [](TeacherDashboardScreen* screen, KitWindow& window) {
      return popup(screen->buildStudioMenu(), screen->menuAnchor(), window);
    }));
    // The cut is made at the root and another collection is opened afterwards, so the picture
    // shows the banner carried along from one view to the next.
    QVERIFY(render("studio-cut-banner.png", wide, {}, [](TeacherDashboardScreen* screen, KitWindow&) {
      StudioFolderCard* card = rootCard(screen, 3);
      if (!card) return false;
      card->choose(QStringLiteral("cut"));
      return openCollection(screen, "teacher-c01");
    }));
    QVERIFY(render("studio-delete-confirm.png", wide, {}, [](TeacherDashboardScreen* screen, KitWindow&) {
      StudioFolderCard* card = rootCard(screen, 2);
      if (!card) return false;
      // Nothing answers the confirmation, so it stays open for the capture. The step need not wait
      // for it, as render() waits for the overlays next.
      card->choose(QStringLiteral("delete"));
      return true;
    }));
  }
};

QTEST_MAIN(StudioGallery)
#include "tst_studio_gallery_gl.moc"
