// A library change confirmed in a dialog is sent when the screen goes while
// the dialog fades out: the screen deleted at once after the click, or left
// by the second click of a double click that lands on a card beneath.
#include "core/auth/auth_provider.h"
#include "core/library/move_clipboard.h"
#include "core/routing/router.h"
#include "library_scenarios.h"
#include "library_state.h"
#include "support/core/await.h"
#include "support/core/client_answers.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/kit/app_dialog.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/overlay_host.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_bar.h"
#include "ui/library/folder_card.h"
#include "ui/library/folder_detail_screen.h"
#include "ui/library/folder_detail_view_model.h"
#include "ui/library/library_embedded_views.h"
#include "ui/library/media_form_fields.h"
#include "ui/library/move_drop_cell.h"
#include "ui/library/my_library_screen.h"
#include "ui/library/my_library_view_model.h"
#include "ui/shell/router_view.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Upper limit for each wait on a condition in these tests; a wait that runs past it fails the
// QVERIFY around it.
constexpr auto kWait = std::chrono::milliseconds(8000);

// Plain empty widgets stand in for the vocabulary panel and the clip player, so the library
// screens can be built without either. The panel's videos are dropped because a bare QWidget has
// nothing to show them in.
class NoViews final : public LibraryEmbeddedViews {
 public:
  QWidget* createVocabularyPanel(const VocabularyPanelArgs&) override { return new QWidget; }
  void setPanelVideos(QWidget*, const QList<Video>&) override {}
  QWidget* createClipPlayer(const ClipPlayerArgs&) override { return new QWidget; }
};

// The test service with a signed-in user, plus helpers to look at what reached it. The service is
// created first, in the initializer list, because loadUser() in the constructor body already needs
// it. The resets come before the user is loaded, so that no clipboard or sign-in state of an
// earlier test row is carried over.
struct Env {
  Env() : env(TestEnv::signedIn()) {
    MoveClipboardController::resetForTesting();
    LibraryEmbeddedViews::install(std::make_unique<NoViews>());
    AuthProvider::resetForTesting();
    awaitTask(AuthProvider::instance().loadUser());
  }
  // The body of the destructor runs before the members are destroyed, so the installed views are
  // taken down while the test environment still exists.
  ~Env() { LibraryEmbeddedViews::resetForTesting(); }

  // Counts the recorded requests with this method and path. Callers pass the path without its
  // "/api/v1" prefix, for example "/folders/demo-f01". The result is an int so that QCOMPARE can
  // hold it against a plain literal.
  int sent(const std::string& method, const std::string& path) {
    return int(env->service().requestsTo(method, "/api/v1" + path).size());
  }
  // Runs `look` with the service locked and returns its result by value. T must not be a pointer
  // or reference into the library state: the lock is released on return, and the service may then
  // change or drop what it pointed to.
  template <typename T>
  T read(const std::function<T(dev::LibraryState&)>& look) {
    auto guard = env->service().lock();
    return look(env->service().module<dev::LibraryState>());
  }
  // Finds a folder by title and parent, because the test does not know the id that a newly created
  // folder is given. An empty parent stands for the top level.
  bool folderTitled(const std::string& title, const std::string& parent) {
    return read<bool>([&](dev::LibraryState& library) {
      return std::any_of(
          library.folders.begin(), library.folders.end(),
          [&](const dev::LibraryState::Folder& f) { return f.title == title && f.parentId == parent; });
    });
  }
  // Gives nullopt once the folder is gone, which lets one comparison serve both edits and
  // deletions.
  std::optional<std::string> folderTitle(const std::string& id) {
    return read<std::optional<std::string>>([&](dev::LibraryState& library) {
      const auto* folder = library.find(id);
      return folder ? std::optional<std::string>(folder->title) : std::nullopt;
    });
  }
  // A video without a title gives an empty string, while a video that is gone gives nullopt, so
  // the two can't be confused. The lambda spells out its return type because its two return
  // statements have different types.
  std::optional<std::string> videoTitle(const std::string& id) {
    return read<std::optional<std::string>>([&](dev::LibraryState& library) -> std::optional<std::string> {
      for (const auto& video : library.videos) {
        if (video.value("id", std::string()) == id) return video.value("title", std::string());
      }
      return std::nullopt;
    });
  }

  std::unique_ptr<TestEnv> env;
};

// Waits for the opening animation to end and returns the dialog on top. The result is null if the
// overlays don't come to rest, no route is open or the content is not an AppDialog, so callers
// check it before use.
AppDialog* openedDialog(KitWindow& window) {
  if (!waitForOverlaysIdle(window.host()) || !window.host()->topRoute()) return nullptr;
  return qobject_cast<AppDialog*>(window.host()->topRoute()->content());
}

// Throws when the id is missing, so that a menu action is not run on an empty folder and a change
// in the demo data shows up by name.
TeacherFolder withId(const QList<TeacherFolder>& folders, const QString& id) {
  for (const TeacherFolder& folder : folders) {
    if (folder.id == id) return folder;
  }
  throw std::logic_error("no folder " + id.toStdString());
}

// The same lookup for videos, with the same exception for a missing id.
Video videoWithId(const QList<Video>& videos, const QString& id) {
  for (const Video& video : videos) {
    if (video.id == id) return video;
  }
  throw std::logic_error("no video " + id.toStdString());
}

}  // namespace

class TestLibraryDialogFade : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { applyKitTheme(); }

  // Each step of the library screens: the dialog confirmed, the screen
  // deleted before the dialog has faded out, the answer let through: the
  // request goes out once and the service holds the change.
  void aConfirmedChangeOutlivesItsScreen_data() {
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("title");  // typed into the form; empty for a deletion
    QTest::addColumn<QString>("request");
    for (const char* row : {"library: create", "library: edit", "library: delete", "folder: create subfolder",
                            "folder: edit subfolder", "folder: delete subfolder", "folder: edit video",
                            "folder: delete video"}) {
      // The row name is also the step that the test body takes apart by prefix, suffix and
      // contained words. Renaming a row can therefore send it into another branch.
      const QString step = QString::fromLatin1(row);
      const bool deletion = step.contains(QLatin1String("delete"));
      QString request;
      // The creating steps are matched first: "folder: create subfolder" also contains "subfolder"
      // and would otherwise expect a PUT on demo-f03.
      if (step == QLatin1String("library: create") || step == QLatin1String("folder: create subfolder"))
        request = QStringLiteral("POST /folders");
      else if (step == QLatin1String("library: edit"))
        request = QStringLiteral("PUT /folders/demo-f01");
      else if (step == QLatin1String("library: delete"))
        request = QStringLiteral("DELETE /folders/demo-f02");
      else if (step.contains(QLatin1String("subfolder")))
        request = (deletion ? QStringLiteral("DELETE") : QStringLiteral("PUT")) +
                  QStringLiteral(" /folders/demo-f03");
      else
        request = (deletion ? QStringLiteral("DELETE") : QStringLiteral("PUT")) +
                  QStringLiteral(" /videos/demo0001-video");
      QTest::newRow(row) << step << (deletion ? QString() : QStringLiteral("Renamed here")) << request;
    }
  }
  void aConfirmedChangeOutlivesItsScreen() {
    QFETCH(QString, step);
    QFETCH(QString, title);
    QFETCH(QString, request);
    Env env;
    KitWindow window;
    window.show();
    // Turns null when the screen is destroyed, which is how the test sees below that it is really
    // gone.
    QPointer<QWidget> screen;
    if (step.startsWith(QLatin1String("library"))) {
      auto* library = new MyLibraryScreen;
      screen = library;
      window.setPage(library);
      // The menu actions below take folders from the view model, so the list has to be loaded
      // first.
      QVERIFY(spinUntil([&] { return library->bodyState() == QLatin1String("content"); }, kWait));
      const QList<TeacherFolder>& folders = library->viewModel()->topLevelFolders();
      if (step.endsWith(QLatin1String("create")))
        library->newFolderButton()->click();
      else if (step.endsWith(QLatin1String("edit")))
        library->onCardMenu(withId(folders, QStringLiteral("demo-f01")), QStringLiteral("edit"));
      else
        library->onCardMenu(withId(folders, QStringLiteral("demo-f02")), QStringLiteral("delete"));
    } else {
      auto* folder = new FolderDetailScreen(QStringLiteral("demo-f01"), QStringLiteral("Everyday English"));
      screen = folder;
      window.setPage(folder);
      QVERIFY(spinUntil([&] { return !folder->viewModel()->isLoading(); }, kWait));
      const FolderDetailViewModel* vm = folder->viewModel();
      // "create subfolder" is tested before the plain "subfolder" ending, which it shares. What
      // falls through to the last branch are the two video steps.
      if (step.endsWith(QLatin1String("create subfolder")))
        folder->newFolderButton()->click();
      else if (step.endsWith(QLatin1String("subfolder")))
        folder->onSubfolderMenu(
            withId(vm->subfolders(), QStringLiteral("demo-f03")),
            step.contains(QLatin1String("edit")) ? QStringLiteral("edit") : QStringLiteral("delete"));
      else
        folder->onVideoMenu(
            videoWithId(vm->videos(), QStringLiteral("demo0001-video")),
            step.contains(QLatin1String("edit")) ? QStringLiteral("edit") : QStringLiteral("delete"));
    }
    AppDialog* dialog = openedDialog(window);
    QVERIFY(dialog);
    // The title decides which button confirms: an empty one means a deletion dialog with a
    // "delete" button, otherwise it is a form with "confirm".
    const QString key = title.isEmpty() ? QStringLiteral("delete") : QStringLiteral("confirm");
    if (!title.isEmpty()) dialog->findChild<MediaFormFields*>()->titleBar()->field()->setText(title);
    QTest::mouseClick(dialog->actionButton(key), Qt::LeftButton);
    // The dialog has begun to fade out and has not answered yet: the screen goes.
    QVERIFY(window.host()->topRoute());
    // Replacing the page deletes the old screen before the call returns, and the check that
    // follows proves it. Without that, the request could still have been sent by a living screen.
    window.setPage(new QWidget);
    QVERIFY(!screen);

    // For example, "PUT /folders/demo-f01" gives the method "PUT", the path "/folders/demo-f01"
    // and, from the text after the last slash, the id "demo-f01".
    const QStringList parts = request.split(' ');
    const std::string method = parts[0].toStdString();
    const std::string path = parts[1].toStdString();
    // The service records a request as it arrives: the change is waited for
    // itself, then a later request shows that no second one was sent.
    const std::string id = path.substr(path.rfind('/') + 1);
    // For a deletion the expected title is nullopt, the same value that the lookups give for an
    // entry that no longer exists.
    const std::optional<std::string> renamed =
        title.isEmpty() ? std::nullopt : std::optional<std::string>("Renamed here");
    // The creating steps return before `id` is used, since their path "/folders" names no entry.
    // The others compare the stored title with the expected one, so an edit waits for the new
    // title and a deletion for nullopt.
    const auto changed = [&] {
      if (step == QLatin1String("library: create")) return env.folderTitled("Renamed here", "");
      if (step == QLatin1String("folder: create subfolder"))
        return env.folderTitled("Renamed here", "demo-f01");
      if (step.contains(QLatin1String("video"))) return env.videoTitle(id) == renamed;
      return env.folderTitle(id) == renamed;
    };
    QVERIFY(spinUntil(changed, kWait));
    // The dialog still has to finish fading and leave the host, although the screen that opened it
    // is gone.
    QVERIFY(spinUntil([&] { return !window.host()->topRoute(); }, kWait));
    QVERIFY(clientSettled());
    // Counted last, after the client has settled, so that a second request sent late would be seen
    // too.
    QCOMPARE(env.sent(method, path), 1);
  }

  // A double click on "Delete" whose second click lands on a folder card
  // beneath the dialog as it fades: that card opens and the library screen
  // goes, and the deletion confirmed by the first click is still sent, once.
  void aDoubleClickOnDeleteOverTheGrid() {
    Env env;
    // Enough folders that the grid fills the page under the dialog.
    QVERIFY(dev::applyLibraryScenario(env.env->service(), "library-many"));
    Router router(QStringLiteral("/library"));
    router.addRoute({.pattern = QStringLiteral("/library"),
                     .build = [](const RouteState&) -> QObject* { return new MyLibraryScreen; }});
    // The folder page is a label showing its own location, so the end of the test can read from it
    // which folder was opened.
    router.addRoute(
        {.pattern = QStringLiteral("/folder/:folderId"), .build = [](const RouteState& s) -> QObject* {
           auto* page = new QLabel(s.location);
           page->setObjectName(QStringLiteral("opened-folder"));
           return page;
         }});
    Router::setPrimary(&router);
    KitWindow window;
    auto* view = new RouterView(router);
    // With transitions off, the library page is not kept on for a page animation after the route
    // changes.
    view->setTransitionsEnabled(false);
    window.setPage(view);
    router.go(QStringLiteral("/library"));
    QVERIFY(window.showAndWait());
    QPointer<MyLibraryScreen> library;
    // The router builds the page, so the pointer is looked up again on each try until the current
    // page is a library screen with loaded cards.
    QVERIFY(spinUntil(
        [&] {
          library = qobject_cast<MyLibraryScreen*>(view->currentPage());
          return library && library->bodyState() == QLatin1String("content") && library->grid()->count() > 0;
        },
        kWait));

    // The first folder is deleted; another one's card lies under "Delete".
    const TeacherFolder doomed = library->viewModel()->topLevelFolders().at(0);
    library->onCardMenu(doomed, QStringLiteral("delete"));
    AppDialog* dialog = openedDialog(window);
    QVERIFY(dialog);
    StyledButton* remove = dialog->actionButton(QStringLiteral("delete"));
    // Window coordinates are used for the button, the cards and the click alike, so that they can
    // be compared directly.
    const QPoint at = remove->mapTo(&window, remove->rect().center());
    QString under;
    // Looks for the visible folder card whose rectangle holds the button's centre. Cells that hold
    // something other than a folder card are skipped.
    for (int i = 0; i < library->grid()->count(); ++i) {
      auto* cell = qobject_cast<MoveDropCell*>(library->grid()->cellAt(i));
      auto* card = cell ? qobject_cast<FolderCard*>(cell->card()) : nullptr;
      if (card && card->isVisible() && QRect(card->mapTo(&window, QPoint(0, 0)), card->size()).contains(at))
        under = card->folder().id;
    }
    // The test depends on the layout: without another folder's card under the button, the second
    // click would have nothing to open. This check makes that visible instead of letting a later
    // wait run out.
    QVERIFY2(!under.isEmpty() && under != doomed.id, "no other folder's card lies under the Delete button");

    // Recorded at the moment the screen is destroyed, because by the time the test looks again the
    // dialog may have finished fading. It proves that the screen went first.
    bool dialogOpenWhenScreenWent = false;
    QObject::connect(library.data(), &QObject::destroyed,
                     [&] { dialogOpenWhenScreenWent = window.host()->topRoute() != nullptr; });
    // Sent to the window rather than to the button, so that Qt picks the receiver of each press by
    // what lies at that point at the time. Sent to the button, the second click could not reach
    // the card.
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, at);

    QVERIFY(spinUntil([&] { return router.currentLocation() == QStringLiteral("/folder/") + under; }, kWait));
    QVERIFY(spinUntil([&] { return !library; }, kWait));
    QVERIFY(dialogOpenWhenScreenWent);
    // This wait ends at the first request seen; the count after clientSettled() then rules out a
    // second one.
    QVERIFY(spinUntil([&] { return env.sent("DELETE", "/folders/" + doomed.id.toStdString()) == 1; }, kWait));
    QVERIFY(spinUntil([&] { return !env.folderTitle(doomed.id.toStdString()); }, kWait));
    QVERIFY(spinUntil([&] { return !window.host()->topRoute(); }, kWait));
    QVERIFY(clientSettled());
    QCOMPARE(env.sent("DELETE", "/folders/" + doomed.id.toStdString()), 1);
    QCOMPARE(qobject_cast<QLabel*>(view->currentPage())->text(), QStringLiteral("/folder/") + under);
    // The router is local to this test, so it stops being the primary one before it is destroyed.
    Router::setPrimary(nullptr);
  }
};

QTEST_MAIN(TestLibraryDialogFade)
#include "tst_library_dialog_fade.moc"
