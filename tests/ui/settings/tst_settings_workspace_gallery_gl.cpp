// Renders the workspace tab's states into PNG files (see galleryDir()) so
// that the look can be checked by eye: no folder, reading, a folder, saving,
// analysing, in sync, a plan with all four sections, syncing, a long path
// and the compact window.
#include "core/auth/auth_provider.h"
#include "core/workspace/workspace_location.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/settings/label_settings_screen.h"
#include "ui/settings/label_settings_view_model.h"
#include "ui/settings/workspace_page.h"

#include <QCursor>
#include <QDir>
#include <QScrollArea>
#include <QTest>

#include <functional>

namespace {

// Draws the workspace page in fixed states and saves each as a PNG. render() builds a new
// environment and window each time: it signs in, optionally stores a folder, waits for the
// view-model's loads, then may let an Adjust callback change a copy of the displayed state before
// the picture is taken. The plans are made up by fullPlan() and handed over by withPlan(), so
// these pictures run no real analysis or sync. Nothing compares the images, so a pass means only
// that they were drawn and saved.
const QString kRoot = QStringLiteral("C:/Users/learner/Videos/Quorvane");

// What the page shows instead of the view-model's state; none: as it is.
using Adjust = std::function<void(WorkspaceTabView&)>;

// The last three arguments have the same type, so a swapped pair still compiles; the order is
// folder title, current path, expected path.
WorkspaceSyncItem item(const QString& id, const QString& title, SyncAction action,
                       std::optional<QString> folder, std::optional<QString> current,
                       std::optional<QString> expected) {
  WorkspaceSyncItem out;
  out.videoId = id;
  out.title = title;
  out.folderTitle = std::move(folder);
  out.action = action;
  out.currentPath = std::move(current);
  out.expectedPath = std::move(expected);
  return out;
}

// Fills all four lists. Eleven copies are one more than the ten rows a section shows, so the "...
// and 1 more" line is in the picture too.
WorkspaceSyncResult fullPlan() {
  WorkspaceSyncResult plan;
  for (int i = 1; i <= 11; ++i) {
    plan.videosToCopy << item(
        QStringLiteral("c%1").arg(i), QStringLiteral("Lesson %1: ordering at a café").arg(i),
        SyncAction::copy, QStringLiteral("Spanish A2"), std::nullopt, kRoot + QStringLiteral("/Spanish A2"));
  }
  plan.videosToMove << item("m1", "Interview with a chef", SyncAction::move, QStringLiteral("Listening"),
                            kRoot + QStringLiteral("/Old folder"), kRoot + QStringLiteral("/Listening"));
  // No folder title and no current path, so the row has to do without the first and show "From:
  // Unknown" for the second.
  plan.videosToMove << item("m2", "Street sounds", SyncAction::move, std::nullopt, std::nullopt, kRoot);
  plan.videosToDelete << item("zzzzzzzz", "[zzzzzzzz]_clip", SyncAction::delete_, std::nullopt,
                              kRoot + QStringLiteral("/[zzzzzzzz]_clip.mp4"), std::nullopt);
  plan.foldersToDelete << WorkspaceSyncFolderItem{kRoot + QStringLiteral("/Old folder/Empty unit"),
                                                  QStringLiteral("Empty unit")};
  return plan;
}

}  // namespace

class SettingsWorkspaceGallery : public QObject {
  Q_OBJECT

  // `wholePage`: the page's whole scrolling content rather than the window,
  // for a plan taller than the screen (the page holds no video surface, so
  // painting it into an image shows what the screen would).
  bool render(const QString& name, const std::optional<QString>& stored, const Adjust& adjust = {},
              QSize size = QSize(1280, 800), bool wholePage = false) {
    // Declared before the window, so it is destroyed after it and the screen never outlives its
    // environment.
    TestEnv env;
    env.signIn();
    // The provider is a singleton that outlives env; without the reset a user from the previous
    // picture could carry over.
    AuthProvider::resetForTesting();
    awaitTask(AuthProvider::instance().loadUser());
    // The folder is stored under the user's id, so this comes after loadUser(), and before the
    // screen whose view-model reads it.
    if (stored) workspace_location::choose(AuthProvider::instance().user()->id, *stored);
    // Parks the pointer near the bottom right, (1278, 798) for the default size, where it is less
    // likely to give a button its hover look.
    QCursor::setPos(QPoint(size.width() - 2, size.height() - 2));
    KitWindow window(size);
    auto* screen = new LabelSettingsScreen(LabelSettingsViewModel::workspaceTab);
    window.setPage(screen);
    if (!window.showAndWait()) return false;
    LabelSettingsViewModel* vm = screen->viewModel();
    // Both loads must end first, or the view copied below would hold a half-loaded state. After
    // ten seconds the picture counts as failed.
    if (!QTest::qWaitFor([vm] { return !vm->isWorkspaceLoading() && !vm->isDecksAndLabelsLoading(); },
                         10000)) {
      return false;
    }
    if (adjust) {
      auto* page = screen->findChild<WorkspacePage*>();
      // Starts from the loaded state, so a callback that sets one flag keeps the stored folder
      // path. The view-model itself is not changed.
      WorkspaceTabView view = WorkspaceTabView::of(*vm);
      adjust(view);
      page->showView(view);
    }
    QTest::qWait(400);
    if (!waitForOverlaysIdle(window.host())) return false;
    if (wholePage) {
      QWidget* content = screen->findChild<WorkspacePage*>()->findChild<QScrollArea*>()->widget();
      // The result of save() is passed on, so a file that can't be written fails the test.
      return content->grab().save(QDir(galleryDir()).filePath(name));
    }
    return saveScreenshot(&window, name);
  }

  static void withPlan(WorkspaceTabView& view, WorkspaceSyncResult plan) {
    view.panelShown = true;
    // Read before the move below, which may leave the parameter empty and would then hide the
    // apply button.
    view.applyOffered = !plan.isEmpty();
    view.plan = std::move(plan);
    view.planVersion = 1;
  }

 private Q_SLOTS:
  void initTestCase() { applyKitTheme(); }

  void states() {
    QVERIFY(render(QStringLiteral("workspace-none.png"), std::nullopt));
    QVERIFY(render(QStringLiteral("workspace-loading.png"), std::nullopt,
                   [](WorkspaceTabView& v) { v.loading = true; }));
    QVERIFY(render(QStringLiteral("workspace-folder.png"), kRoot));
    QVERIFY(
        render(QStringLiteral("workspace-saving.png"), kRoot, [](WorkspaceTabView& v) { v.saving = true; }));
    QVERIFY(render(QStringLiteral("workspace-analyzing.png"), kRoot,
                   [](WorkspaceTabView& v) { v.analysing = true; }));
    // An empty plan with the panel shown is what brings up the in-sync message; without the panel
    // this would look like the plain folder picture.
    QVERIFY(render(QStringLiteral("workspace-in-sync.png"), kRoot,
                   [](WorkspaceTabView& v) { withPlan(v, WorkspaceSyncResult{}); }));
    QVERIFY(render(
        QStringLiteral("workspace-plan.png"), kRoot, [](WorkspaceTabView& v) { withPlan(v, fullPlan()); },
        QSize(1280, 800), true));
    QVERIFY(render(QStringLiteral("workspace-syncing.png"), kRoot, [](WorkspaceTabView& v) {
      withPlan(v, fullPlan());
      v.executing = true;
    }));
    const QString longPath = kRoot + QStringLiteral(
                                         "/Languages/Spanish/Level A2/Term 3/Week 11/Listening practice "
                                         "with native speakers/Recorded sessions/Extra material");
    QVERIFY(render(QStringLiteral("workspace-long-path.png"), longPath));
    QVERIFY(render(
        QStringLiteral("workspace-compact.png"), kRoot, [](WorkspaceTabView& v) { withPlan(v, fullPlan()); },
        QSize(760, 800)));
  }
};

QTEST_MAIN(SettingsWorkspaceGallery)
#include "tst_settings_workspace_gallery_gl.moc"
