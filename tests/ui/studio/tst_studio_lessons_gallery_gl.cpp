// Renders Creator Studio's lessons and membership requests into PNG files
// (see galleryDir()) so that the look can be checked by eye, on the demo
// teacher of the development service with the application's views in the
// Studio's slots.

#include "community_state.h"
#include "core/library/move_clipboard.h"
#include "core/net/api_client.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/app/app_studio_content.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/network_image.h"
#include "ui/kit/overlay_host.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_bar.h"
#include "ui/kit/window_capture.h"
#include "ui/studio/edit_video_dialog.h"
#include "ui/studio/edit_video_dialog_model.h"
#include "ui/studio/studio_collections_view.h"
#include "ui/studio/studio_slots.h"
#include "ui/studio/studio_video_card.h"
#include "ui/studio/studio_widgets.h"
#include "ui/studio/subscribers_tab.h"
#include "ui/studio/teacher_dashboard_screen.h"
#include "ui/studio/teacher_dashboard_view_model.h"

#include <QMenu>
#include <QTest>

#include <functional>

namespace {

// Upper bound in milliseconds for the waits that depend on the service's answers.
// QTest::qWaitFor() returns as soon as its condition holds, so the full time is spent only when
// the condition stays false.
constexpr int kWait = 8000;

// Waits for the pictures one after the other, and only for those that exist when it is called: one
// created later is not in the list. A picture counts as done once its state is no longer loading,
// so one that failed to load does not hold up the capture.
bool waitForPictures(QWidget* window) {
  const auto images = window->findChildren<NetworkImage*>();
  for (auto* image : images) {
    if (!QTest::qWaitFor([image] { return image->state() != NetworkImage::State::loading; })) return false;
  }
  return true;
}

// False when the id is not among the view model's collections, and also when no lesson arrives
// within kWait. A collection that holds nothing but subcollections therefore cannot be opened
// through this helper.
bool openCollection(TeacherDashboardScreen* screen, const QString& id) {
  TeacherDashboardViewModel* vm = screen->viewModel();
  for (const TeacherFolder& folder : vm->allFolders()) {
    if (folder.id != id) continue;
    vm->_openFolder(folder);
    if (!QTest::qWaitFor([vm] { return !vm->videos().isEmpty(); }, kWait)) return false;
    // The lessons are in the view model by now; the extra 300 ms keep the event loop running, so
    // that the widgets built from them can catch up before a step looks for cards.
    QTest::qWait(300);
    return true;
  }
  return false;
}

// Null in three cases: the lesson section is not there, it has no cell at this index yet, or the
// cell holds no StudioVideoCard. Callers either poll until it is set or give up on null.
StudioVideoCard* lessonCard(TeacherDashboardScreen* screen, int index) {
  StudioGridSection* section = screen->collections()->lessonSection();
  QWidget* cell = section ? section->cellAt(index) : nullptr;
  return cell ? cell->findChild<StudioVideoCard*>() : nullptr;
}

// The dialog on top of the window's overlay host, once it has settled.
template <typename T>
T* topDialog(KitWindow& window) {
  // The overlays must be idle first, or the route on top could still be on its way in or out. The
  // result is also null when the top route's content is of another type than T, because
  // qobject_cast checks it.
  if (!waitForOverlaysIdle(window.host()) || !window.host()->topRoute()) return nullptr;
  return qobject_cast<T*>(window.host()->topRoute()->content());
}

}  // namespace

// Each picture is one call of render() with its own environment, window and screen, so the
// pictures do not depend on each other's order. A step returns false when it could not reach the
// state to be shown, and the QVERIFY around render() then fails.
class StudioLessonsGallery : public QObject {
  Q_OBJECT

  using Step = std::function<bool(TeacherDashboardScreen*, KitWindow&)>;

  // The screen in a window of `size`, after `prepare` changed the service
  // and `step` acted on the screen.
  bool render(const QString& name, const std::function<void(dev::DevService&)>& prepare, const Step& step) {
    // Declared before the window, so it is destroyed after it: the service is still there while
    // the screen goes away.
    auto env = TestEnv::signedIn();
    env->signIn(dev::DevService::teacherEmail());
    // Runs before the screen exists, so that its first load already meets the changed data and the
    // added faults. An empty function, passed as {}, leaves the service as it is.
    if (prepare) prepare(env->service());
    // Has to come before the screen is built and used, since the cards and dialogs looked up by
    // the steps are the application's own. StudioSlots::reset() below takes them out again.
    installAppStudioContent();
    KitWindow window(QSize(1280, 800));
    auto* screen = new TeacherDashboardScreen;
    window.setPage(screen);
    if (!window.showAndWait()) return false;
    if (!QTest::qWaitFor([screen] { return screen->bodyState() != QLatin1String("loading"); }, kWait))
      return false;
    QTest::qWait(300);
    if (step && !step(screen, window)) return false;
    // Waited for after the step, because the step may have opened a dialog or brought new pictures
    // into the window.
    if (!waitForOverlaysIdle(window.host()) || !waitForPictures(&window)) return false;
    QTest::qWait(400);
    // The result is kept rather than returned at once, because process-wide state has to be reset
    // first. The cut picture, for example, leaves a lesson in the move clipboard, and the next
    // picture opens the same collection, where that lesson would still look cut.
    const bool saved = captureAsShown(&window).save(galleryDir() + QLatin1Char('/') + name);
    // Dialogs still shown go with the window; their tasks end with it.
    MoveClipboardController::resetForTesting();
    StudioSlots::reset();
    ApiClient::resetForTesting();
    return saved;
  }

  // Places the menu's top left corner at the button's bottom left corner. QMenu::popup() returns
  // at once, unlike exec(), so the step can go on to the capture while the menu stays open.
  static bool popup(QMenu* menu, QWidget* button, KitWindow& window) {
    const QPoint at = button->mapTo(&window, QPoint(0, button->height()));
    // The menu deletes itself when it closes, so callers hand over a freshly built one and must
    // not delete it.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(window.mapToGlobal(at));
    return QTest::qWaitForWindowExposed(menu);
  }

  // Goes the way a teacher would, through the card's "edit" choice, and succeeds only when an
  // EditVideoDialog has settled on top. The wait for the card is needed because openCollection()
  // watches the view model's list, not the cells.
  static bool editLesson(TeacherDashboardScreen* screen, KitWindow& window, int index) {
    if (!openCollection(screen, "teacher-c06")) return false;
    if (!QTest::qWaitFor([&] { return lessonCard(screen, index) != nullptr; })) return false;
    lessonCard(screen, index)->choose(QStringLiteral("edit"));
    return topDialog<EditVideoDialog>(window) != nullptr;
  }

 private Q_SLOTS:
  void initTestCase() { applyKitTheme(); }

  void lessons() {
    QVERIFY(render("studio-lessons.png", {}, [](TeacherDashboardScreen* screen, KitWindow&) {
      return openCollection(screen, "teacher-c06");
    }));
    QVERIFY(render("studio-lesson-menu.png", {}, [](TeacherDashboardScreen* screen, KitWindow& window) {
      if (!openCollection(screen, "teacher-c06")) return false;
      StudioVideoCard* card = lessonCard(screen, 1);
      // The card is checked first because lessonCard() may return null; both the menu and its
      // anchor come from the card.
      return card && popup(card->buildMenu(), card->menuButton(), window);
    }));
    QVERIFY(render("studio-lesson-cut.png", {}, [](TeacherDashboardScreen* screen, KitWindow&) {
      if (!openCollection(screen, "teacher-c06")) return false;
      StudioVideoCard* card = lessonCard(screen, 2);
      if (!card) return false;
      card->choose(QStringLiteral("cut"));
      return true;
    }));
    QVERIFY(render("studio-edit-lesson.png", {}, [](TeacherDashboardScreen* screen, KitWindow& window) {
      return editLesson(screen, window, 0);
    }));
    QVERIFY(render(
        "studio-edit-lesson-error.png",
        [](dev::DevService& service) {
          service.addFault(
              {"PUT", "/api/v1/videos/teach007-lesson", 500, R"({"detail":"Database is busy"})"});
        },
        [](TeacherDashboardScreen* screen, KitWindow& window) {
          // Index 1 has to be teach007-lesson, since the fault above matches that lesson's path.
          // With another lesson the save would not fail, and the wait for an error text would run
          // out.
          if (!editLesson(screen, window, 1)) return false;
          auto* dialog = topDialog<EditVideoDialog>(window);
          dialog->model()->save();
          return QTest::qWaitFor([dialog] { return dialog->model()->errorText().has_value(); }, kWait);
        }));
    QVERIFY(render(
        "studio-edit-lesson-saving.png",
        [](dev::DevService& service) {
          service.addFault({"PUT", "/api/v1/videos/teach007-lesson", 0, "", "", 3000, 1});
        },
        [](TeacherDashboardScreen* screen, KitWindow& window) {
          if (!editLesson(screen, window, 1)) return false;
          auto* dialog = topDialog<EditVideoDialog>(window);
          dialog->descriptionBar()->setText(QString());
          dialog->model()->save();
          // The picture needs the PUT still unanswered when it is taken, and render() goes on
          // waiting for at least 400 ms after this step. The fault on the PUT must outlast that
          // time, or the dialog would no longer be saving.
          return QTest::qWaitFor([dialog] { return dialog->model()->isSaving(); }, kWait);
        }));
    QVERIFY(render("studio-delete-lesson.png", {}, [](TeacherDashboardScreen* screen, KitWindow&) {
      if (!openCollection(screen, "teacher-c06")) return false;
      StudioVideoCard* card = lessonCard(screen, 2);
      if (!card) return false;
      // The step ends without waiting for the question, because render() waits for the overlays to
      // become idle before it captures.
      card->choose(QStringLiteral("delete"));
      return true;
    }));
  }

  void subscribers() {
    const auto openDialog = [](TeacherDashboardScreen* screen, KitWindow& window) -> SubscribersDialog* {
      // This menu is never shown, so nothing closes it and it is deleted by hand, after its first
      // entry has been triggered. In popup() the menu deletes itself instead.
      QMenu* menu = screen->buildStudioMenu();
      menu->actions().first()->trigger();
      delete menu;
      return topDialog<SubscribersDialog>(window);
    };
    QVERIFY(render("studio-menu-count.png", {}, [](TeacherDashboardScreen* screen, KitWindow& window) {
      return popup(screen->buildStudioMenu(), screen->menuAnchor(), window);
    }));
    QVERIFY(
        render("studio-subscribers.png", {}, [openDialog](TeacherDashboardScreen* screen, KitWindow& window) {
          return openDialog(screen, window) != nullptr;
        }));
    QVERIFY(render(
        "studio-subscribers-deciding.png",
        [](dev::DevService& service) {
          service.addFault({"PUT", "/api/v1/subscriptions/sub-pending-learner3/approve", 0, "", "", 3000, 1});
        },
        [openDialog](TeacherDashboardScreen* screen, KitWindow& window) {
          SubscribersDialog* dialog = openDialog(screen, window);
          if (!dialog || !QTest::qWaitFor([dialog] { return dialog->tab()->cardAt(1) != nullptr; }))
            return false;
          // Index 1 is the request of learner3, the one whose approval is delayed above. The
          // button is checked straight after the click, without a wait, so it has to be disabled
          // synchronously.
          dialog->tab()->cardAt(1)->approveButton()->click();
          return !dialog->tab()->cardAt(1)->approveButton()->isEnabled();
        }));
    QVERIFY(render(
        "studio-subscribers-empty.png",
        [](dev::DevService& service) {
          // Held while the list is changed and released when this function returns, before the
          // screen sends its first request.
          auto lock = service.lock();
          service.module<dev::CommunityState>().memberships.clear();
        },
        [openDialog](TeacherDashboardScreen* screen, KitWindow& window) {
          SubscribersDialog* dialog = openDialog(screen, window);
          return dialog && dialog->tab()->showsEmptyForm();
        }));
  }
};

// Creates a QApplication, which the widgets need. The .moc file is included below because a class
// with Q_OBJECT is defined in this source file.
QTEST_MAIN(StudioLessonsGallery)
#include "tst_studio_lessons_gallery_gl.moc"
