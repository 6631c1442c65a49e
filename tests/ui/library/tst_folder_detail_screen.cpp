// The folder screen's widgets offscreen against the development service:
// the body's states, the title bar, the four arrangements of grid, panel and
// clip, the cards (duration badge, untitled video, menus), cut opacity, and
// the item dialogs.
#include "core/auth/auth_provider.h"
#include "core/library/move_clipboard.h"
#include "library_state.h"
#include "support/core/await.h"
#include "support/core/client_answers.h"
#include "support/core/test_env.h"
#include "support/ui/clip_host_rig.h"
#include "support/ui/fake_file_picker.h"
#include "support/ui/ui_harness.h"
#include "ui/app/app_vocabulary_views.h"
#include "ui/kit/app_dialog.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/form_fields.h"
#include "ui/kit/glass_notification.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/network_image.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_bar.h"
#include "ui/kit/text_view.h"
#include "ui/library/folder_card.h"
#include "ui/library/folder_detail_content.h"
#include "ui/library/folder_detail_screen.h"
#include "ui/library/folder_detail_view_model.h"
#include "ui/library/folder_item_dialogs.h"
#include "ui/library/library_embedded_views.h"
#include "ui/library/media_form_fields.h"
#include "ui/library/move_clipboard_banner.h"
#include "ui/library/move_drop_cell.h"
#include "ui/library/thumbnail_picker_box.h"
#include "ui/library/video_card.h"
#include "ui/shell/section_breadcrumb.h"
#include "ui/vocabulary/library_vocabulary_search_panel.h"

#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QWidgetAction>

#include <memory>

namespace {

// Limit for the waits made with spinUntil(). The QTRY_ macros below keep Qt Test's own limit.
constexpr auto kWait = std::chrono::milliseconds(8000);

// Takes the place of the application's vocabulary panel and clip player with plain widgets, and
// writes down what the screen asked for. The tests can then check layout and arguments without the
// real views.
class RecordingViews final : public LibraryEmbeddedViews {
 public:
  // Kept outside the views object because that object is handed over to
  // LibraryEmbeddedViews::install(). Sharing it lets the fixture read the record without owning
  // the views.
  struct Log {
    QList<VocabularyPanelArgs> panelArgs;
    QList<QPointer<QWidget>> players;
  };
  explicit RecordingViews(std::shared_ptr<Log> log) : m_log(std::move(log)) {}
  // Each call adds an entry, so the number of entries tells how often a panel was built. The
  // widget is made without a parent, and placing it is up to the caller.
  QWidget* createVocabularyPanel(const VocabularyPanelArgs& args) override {
    m_log->panelArgs << args;
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("fake-panel"));
    return panel;
  }
  void setPanelVideos(QWidget*, const QList<Video>&) override {}
  QWidget* createClipPlayer(const ClipPlayerArgs&) override {
    auto* player = new QWidget;
    m_log->players << player;
    return player;
  }

 private:
  std::shared_ptr<Log> m_log;
};

// Builds the whole setting for one test: service, reset singletons, recording views, loaded user,
// then the screen in a shown window. The order matters, because the screen starts its first load
// when it is created and must find the user and the views in place. The constructor does not wait
// for that load; tests call settled() when they need the content.
struct Fixture {
  explicit Fixture(const QString& folderId = QStringLiteral("demo-f01"), bool signIn = true,
                   QSize size = QSize(1280, 800))
      : env(signIn ? TestEnv::signedIn() : std::make_unique<TestEnv>()), window(size) {
    // The clipboard is one object for the whole process, so an item cut in an earlier test would
    // otherwise still be there.
    MoveClipboardController::resetForTesting();
    LibraryEmbeddedViews::install(std::make_unique<RecordingViews>(log));
    AuthProvider::resetForTesting();
    // Waiting for the user to load means that the screen knows from its first moment whether
    // someone is signed in, and its state can be checked right after construction.
    awaitTask(AuthProvider::instance().loadUser());
    screen = new FolderDetailScreen(folderId, QStringLiteral("Handed over"));
    window.setPage(screen);
    window.show();
  }
  // Takes the installed views out again so that they don't reach the next test. The members go
  // after this in reverse order: the window before the environment, so the service still exists
  // while the window is torn down.
  ~Fixture() { LibraryEmbeddedViews::resetForTesting(); }
  // Waits for the end of loading, whether it succeeded or not, so tests check bodyState()
  // afterwards. It also serves after a refresh, because the refresh raises the flag at once.
  bool settled() {
    return spinUntil([&] { return !screen->viewModel()->isLoading(); }, kWait);
  }
  FolderDetailContent* content() const { return screen->content(); }
  // Waits for the opening animation and then returns the topmost dialog. It gives null when
  // nothing is open or when the content is some other widget, so callers verify the pointer before
  // using it.
  AppDialog* dialog() {
    if (!waitForOverlaysIdle(window.host()) || !window.host()->topRoute()) return nullptr;
    return qobject_cast<AppDialog*>(window.host()->topRoute()->content());
  }
  // The route must be gone and the overlays at rest. After that the test can read the page or open
  // another dialog without meeting the closing one.
  bool dialogGone() {
    return spinUntil([&] { return !window.host()->topRoute(); }, kWait) && waitForOverlaysIdle(window.host());
  }
  // Joins the texts of the current notification with "|", or gives an empty string if there is
  // none. Since other texts may be part of it, callers test with contains() and not for equality.
  static QString toastText() {
    QWidget* toast = GlassNotification::current();
    if (!toast) return QString();
    QStringList texts;
    for (auto* text : toast->findChildren<TextView*>()) texts << text->text();
    return texts.join('|');
  }
  template <typename Card>
  Card* card(int index) {
    // Cells wrap their card in a MoveDropCell, so there are two casts. The result is null for a
    // cell that isn't built as well as for a card of another type, which lets a test check the
    // kind of card by asking for it.
    auto* cell = qobject_cast<MoveDropCell*>(screen->grid()->cellAt(index));
    return cell ? qobject_cast<Card*>(cell->card()) : nullptr;
  }
  // Counts the loads of demo-f01 so far. A test notes it before an action and compares afterwards
  // to show that the screen did not load again.
  int reads() { return int(env->service().requestsTo("GET", "/api/v1/folders/demo-f01").size()); }

  // Declared first so that it exists before the constructor's body passes it to the recording
  // views.
  std::shared_ptr<RecordingViews::Log> log = std::make_shared<RecordingViews::Log>();
  std::unique_ptr<TestEnv> env;
  KitWindow window;
  FolderDetailScreen* screen = nullptr;
};

// Collects the value behind each entry instead of its label. These are the strings, such as "cut",
// that the cards' choose() takes.
QStringList menuValues(QMenu* menu) {
  QStringList values;
  for (QAction* action : menu->actions()) values << action->data().toString();
  return values;
}

// Passing no title gives an untitled video, while leaving the argument out gives "Clip". The
// duration has no default because its absence is one of the cases tested.
Video videoWith(std::optional<double> duration, std::optional<QString> title = QStringLiteral("Clip")) {
  Video video;
  video.id = QStringLiteral("v1");
  video.duration = duration;
  video.title = std::move(title);
  return video;
}

}  // namespace

class TestFolderDetailScreen : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { applyKitTheme(); }
  // Runs after each test and data row, so that a cut item does not outlive the test that made it.
  void cleanup() { MoveClipboardController::resetForTesting(); }

  void signedOutShowsTheLoginPrompt() {
    Fixture f(QStringLiteral("demo-f01"), false);
    // Checked without waiting: the prompt must be there from the start, with no moment of loading
    // before it.
    QCOMPARE(f.screen->bodyState(), QStringLiteral("signed-out"));
    auto* text = f.screen->findChild<TextView*>(QStringLiteral("folder-signed-out-text"));
    QVERIFY(text);
    QTRY_VERIFY(text->isVisible());
    QCOMPARE(text->text(), QStringLiteral("Please login to view folder"));
    QVERIFY(!f.screen->findChild<QWidget*>(QStringLiteral("folder-spinner"))->isVisible());
    // Lets outstanding client work finish first. An empty list of requests means something only
    // when a request on its way would have arrived by now.
    QVERIFY(clientSettled());
    QVERIFY(f.env->service().requestsTo("GET", ".*").empty());
  }

  void loadingThenContent() {
    Fixture f;
    // Taken directly after construction, so this shows that loading has begun by the time the
    // constructor returns.
    QCOMPARE(f.screen->bodyState(), QStringLiteral("loading"));
    QCOMPARE(f.screen->title(), QStringLiteral("Folder"));
    QTRY_VERIFY(f.screen->findChild<QWidget*>(QStringLiteral("folder-spinner"))->isVisible());
    QVERIFY(f.settled());
    QCOMPARE(f.screen->bodyState(), QStringLiteral("content"));
    QCOMPARE(f.screen->title(), QStringLiteral("Everyday English"));
    // Subfolder cells first, then the videos.
    QCOMPARE(f.screen->grid()->count(), 4);
    // The grid knows its count before the cells exist. card() needs a built cell, so the test
    // waits until all four are there.
    QTRY_VERIFY(f.screen->grid()->builtCount() == 4);
    QVERIFY(f.card<FolderCard>(0));
    // demo-f01 holds one subfolder and three videos, so index 0 is the folder and 1 to 3 are the
    // videos. Later tests use the same numbers.
    QVERIFY(f.card<VideoCard>(1));
    QCOMPARE(f.card<FolderCard>(0)->videoCount(), 1);
    QCOMPARE(f.card<FolderCard>(0)->subfolderCount(), 1);
    QVERIFY(!f.screen->emptyView()->isVisible());
    QCOMPARE(f.screen->grid()->refreshIndicator()->strokeWidth(), 2.5);
  }

  void unknownFolderIsNotFound() {
    Fixture f(QStringLiteral("no-such-folder"));
    QVERIFY(f.settled());
    QCOMPARE(f.screen->bodyState(), QStringLiteral("not-found"));
    auto* text = f.screen->findChild<TextView*>(QStringLiteral("folder-not-found-text"));
    QTRY_VERIFY(text->isVisible());
    QCOMPARE(text->text(), QStringLiteral("Folder not found"));
    // The failure is told twice: the body shows its own short text, and a notification gives the
    // reason with the service's words.
    QTRY_COMPARE(Fixture::toastText().contains(QStringLiteral("Failed to load folder: Folder not found")),
                 true);
  }

  void titleBarAndBreadcrumb() {
    Fixture f(QStringLiteral("demo-f04"));
    // The order of this list is the order in which the tooltips are compared below.
    const QList<IconButton*> actions{f.screen->vocabularyToggle(), f.screen->newFolderButton(),
                                     f.screen->addVideoButton(), f.screen->refreshButton()};
    QStringList tooltips;
    for (IconButton* button : actions) {
      tooltips << button->tooltipText();
      QCOMPARE(button->iconPixelSize(), 20);
    }
    QCOMPARE(tooltips, (QStringList{"Show Vocabulary", "New Folder", "Add Video", "Refresh"}));
    // Before the first load: the handed-over title.
    QCOMPARE(f.screen->breadcrumb()->crumbItems().size(), 1);
    QCOMPARE(f.screen->breadcrumb()->crumbItems()[0]->accessibleName(), QStringLiteral("Handed over"));
    QVERIFY(f.settled());
    QStringList crumbs;
    for (QWidget* item : f.screen->breadcrumb()->crumbItems()) crumbs << item->accessibleName();
    // The folder lies two levels deep, so its whole path replaces the single handed-over crumb,
    // with the topmost folder first.
    QCOMPARE(crumbs, (QStringList{"Everyday English", "Grammar: Part 1?", "Phrasal verbs"}));
    QCOMPARE(f.screen->breadcrumb()->section().route, QStringLiteral("/library"));
    // Refresh loads again, with the spinner meanwhile.
    const int before = int(f.env->service().requestsTo("GET", "/api/v1/folders/demo-f04").size());
    // The state is compared right after the click without waiting, so the refresh must show the
    // spinner before the answer arrives. The count at the end proves that it sent exactly one
    // further request.
    f.screen->refreshButton()->click();
    QCOMPARE(f.screen->bodyState(), QStringLiteral("loading"));
    QVERIFY(f.settled());
    QCOMPARE(int(f.env->service().requestsTo("GET", "/api/v1/folders/demo-f04").size()), before + 1);
  }

  // Clip or not, wider than 800 or not.
  void arrangements_data() {
    QTest::addColumn<QSize>("window");
    QTest::addColumn<bool>("clip");
    QTest::newRow("no clip, wide") << QSize(1280, 800) << false;
    // 800 is the edge itself: a window counts as wide only above it, so this row must still be
    // arranged as narrow.
    QTest::newRow("no clip, narrow") << QSize(800, 800) << false;
    QTest::newRow("clip, wide") << QSize(1280, 800) << true;
    QTest::newRow("clip, narrow") << QSize(800, 800) << true;
  }
  void arrangements() {
    QFETCH(QSize, window);
    QFETCH(bool, clip);
    Fixture f(QStringLiteral("demo-f01"), true, window);
    QVERIFY(f.settled());
    FolderDetailContent* content = f.content();
    FolderDetailViewModel* vm = f.screen->viewModel();
    if (clip) {
      // Opening a clip brings the panel with it, although the vocabulary button was not pressed in
      // these rows.
      vm->openClip(vm->videos().at(0), 2.0, QStringLiteral("station"));
      // Beside the player the panel shows at once, whatever the flag.
      QCOMPARE(content->panelExtent(), 1.0);
    } else {
      f.screen->vocabularyToggle()->click();
      QCOMPARE(f.screen->vocabularyToggle()->tooltipText(), QStringLiteral("Hide Vocabulary"));
      // Opened with the button, the panel slides in and its extent grows to 1, so here the test
      // has to wait. Beside a clip the same value is expected at once.
      QVERIFY(spinUntil([&] { return content->panelExtent() == 1.0; }, kWait));
    }
    QWidget* host = content->panelHost();
    // The other half of the layout is the player when a clip is open and the grid otherwise. The
    // size rules below are the same for both.
    QWidget* main = clip ? content->clipPlayer() : content->gridArea();
    QVERIFY(main && main->isVisible());
    QCOMPARE(content->isWide(), window.width() > 800);
    if (content->isWide()) {
      // Side by side, the panel has a fixed width of 400 and the full height, and the rest of the
      // width goes to the grid or player.
      QCOMPARE(host->width(), 400);
      QCOMPARE(host->height(), content->height());
      QCOMPARE(main->width(), content->width() - 400);
    } else {
      // Stacked, the panel takes 45 percent of the height but at most 320. A content height of 700
      // gives 315, while 720 would give 324 and is held at 320.
      const int expected = std::min(320, int(std::round(content->height() * 0.45)));
      QCOMPARE(host->height(), expected);
      QCOMPARE(host->width(), content->width());
      QCOMPARE(main->height(), content->height() - expected);
    }
    // The panel is built once, also when a clip is opened, and is not made again for the new
    // arrangement.
    QCOMPARE(f.log->panelArgs.size(), 1);
    // The panel searches the folder's own videos only.
    QCOMPARE(f.log->panelArgs[0].videos.size(), vm->videos().size());
    QCOMPARE(vm->videos().size(), 3);
  }

  // The application's panel over the folder's own videos, the same object
  // beside a clip.
  void theApplicationsPanel() {
    Fixture f;
    // Replaces the recording views after the screen exists. That is early enough because the panel
    // is created when it is first opened, not with the screen.
    LibraryEmbeddedViews::install(std::make_unique<AppLibraryViews>());
    QVERIFY(f.settled());
    f.screen->vocabularyToggle()->click();
    QVERIFY(spinUntil([&] { return f.content()->panelExtent() == 1.0; }, kWait));
    // A guarded pointer turns null if the panel is destroyed. The comparison after the clip has
    // opened would then fail, instead of comparing with a dangling address.
    const QPointer<LibraryVocabularySearchPanel> panel =
        qobject_cast<LibraryVocabularySearchPanel*>(f.content()->panel());
    QVERIFY(panel);
    QCOMPARE(panel->model()->videos().size(), f.screen->viewModel()->videos().size());
    f.screen->viewModel()->openClip(f.screen->viewModel()->videos().at(0), 2.0, QStringLiteral("station"));
    QTRY_VERIFY(f.content()->clipPlayer());
    QCOMPARE(f.content()->panel(), panel.data());
  }

  // The application's clip player beside the folder's panel.
  void theApplicationsClipPlayer() {
    Fixture f;
    // Made after the fixture because it works in the environment's temporary folder, and therefore
    // destroyed before it.
    ClipHostRig rig(f.env->tempPath());
    LibraryEmbeddedViews::install(std::make_unique<AppLibraryViews>());
    QVERIFY(f.settled());
    const Video video = f.screen->viewModel()->videos().at(0);
    // The word must be on the service before the panel is used, since the rig goes on to pick it
    // there for this video.
    ClipHostRig::saveWordOn(f.env->service(), video.id.toStdString());
    f.screen->vocabularyToggle()->click();
    QVERIFY(spinUntil([&] { return f.content()->panelExtent() == 1.0; }, kWait));
    // The player is passed as a function because none exists yet at this point; asking anew each
    // time finds the one that is open at that moment.
    rig.pickTwiceAndClose(
        qobject_cast<LibraryVocabularySearchPanel*>(f.content()->panel()), video.id,
        [&f] { return f.content()->clipPlayer(); }, f.content()->gridArea());
  }

  void emptyFolder() {
    Fixture f(QStringLiteral("demo-f02"));
    QVERIFY(f.settled());
    QTRY_VERIFY(f.screen->emptyView()->isVisible());
    QVERIFY(!f.screen->grid()->isVisible());
    QCOMPARE(f.screen->findChild<TextView*>(QStringLiteral("folder-empty-text"))->text(),
             QStringLiteral("This folder is empty"));
    QCOMPARE(f.screen->findChild<StyledButton*>(QStringLiteral("folder-empty-create"))->text(),
             QStringLiteral("Create Subfolder"));
    QCOMPARE(f.screen->findChild<StyledButton*>(QStringLiteral("folder-empty-add-video"))->text(),
             QStringLiteral("Add Video"));
    // The panel of a folder without videos holds the message.
    f.screen->vocabularyToggle()->click();
    QVERIFY(spinUntil([&] { return f.content()->panelExtent() == 1.0; }, kWait));
    // With no videos there is nothing to search, so a message takes the panel's place. The empty
    // record below confirms that no panel was even requested.
    auto* message = qobject_cast<NoVideosMessage*>(f.content()->panelArea());
    QVERIFY(message);
    QCOMPARE(message->text(), QStringLiteral("No videos in this folder"));
    QVERIFY(f.log->panelArgs.isEmpty());
    // "Create Subfolder" opens the dialog for this folder.
    QTest::mouseClick(f.screen->findChild<StyledButton*>(QStringLiteral("folder-empty-create")),
                      Qt::LeftButton);
    AppDialog* dialog = f.dialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->params().title, QStringLiteral("Create New Subfolder"));
    QTest::mouseClick(dialog->actionButton(QStringLiteral("cancel")), Qt::LeftButton);
    QVERIFY(f.dialogGone());
    // Settles the client before looking, so that a folder created in spite of "Cancel" would be
    // seen.
    QVERIFY(clientSettled());
    QVERIFY(f.env->service().requestsTo("POST", ".*").empty());
  }

  void menusInOrder() {
    Fixture f;
    QVERIFY(f.settled());
    QTRY_VERIFY(f.screen->grid()->builtCount() == 4);
    // The test takes over the menu it gets from buildMenu() and deletes it. The menu is never
    // opened, which would block the test.
    std::unique_ptr<QMenu> folderMenu(f.card<FolderCard>(0)->buildMenu());
    QCOMPARE(menuValues(folderMenu.get()), (QStringList{"edit", "cut", "subfolder", "add_video", "delete"}));
    QStringList labels;
    for (QAction* action : folderMenu->actions()) labels << action->text();
    QCOMPARE(labels, (QStringList{"Edit", "Cut", "New Folder", "Add Video", "Delete"}));
    std::unique_ptr<QMenu> videoMenu(f.card<VideoCard>(1)->buildMenu());
    QCOMPARE(menuValues(videoMenu.get()), (QStringList{"edit", "cut", "delete"}));
    // An unknown value does nothing.
    f.card<VideoCard>(1)->choose(QStringLiteral("share"));
    f.card<FolderCard>(0)->choose(QStringLiteral("share"));
    // An ignored value leaves no trace in either place a menu choice could reach here: nothing was
    // cut and no dialog opened.
    QVERIFY(!MoveClipboardController::instance().item());
    QVERIFY(!f.window.host()->topRoute());
  }

  void durationBadge_data() {
    QTest::addColumn<double>("seconds");  // < 0: none
    QTest::addColumn<QString>("text");    // "": no badge
    QTest::newRow("absent") << -1.0 << "";
    QTest::newRow("zero") << 0.0 << "";
    // Fractions are cut off and not rounded, so 7.9 seconds reads 0:07. The rows with 59.9 and
    // 3599.99 check the same just below a full minute and a full hour, where rounding up would
    // change the minutes.
    QTest::newRow("7.9") << 7.9 << "0:07";
    QTest::newRow("59.9") << 59.9 << "0:59";
    QTest::newRow("750") << 750.0 << "12:30";
    QTest::newRow("3599.99") << 3599.99 << "59:59";
    // Minutes run on past 59: 4500 divided by 60 is 75, shown as 75:00 and not as 1:15:00.
    QTest::newRow("4500, no hours") << 4500.0 << "75:00";
    // The expected text comes to 4611686018427 seconds, far less than the 1e300 given. A duration
    // this large must end at a limit and still give a readable time instead of overflowing.
    QTest::newRow("beyond the player's clock") << 1e300 << "76861433640:27";
  }
  void durationBadge() {
    QFETCH(double, seconds);
    QFETCH(QString, text);
    // A negative number in the table stands for a video without a duration. The two empty
    // arguments are not needed for the badge.
    VideoCard card({videoWith(seconds < 0 ? std::nullopt : std::optional(seconds)), {}, {}});
    QCOMPARE(card.durationText(), text);
    // The badge must be missing altogether when there is no text, rather than being an empty box
    // on the thumbnail.
    QCOMPARE(card.durationBadge() != nullptr, !text.isEmpty());
    if (seconds > 0) QCOMPARE(VideoCard::_formatDuration(seconds), text);
  }

  void videoCardLayers() {
    // The title is left out, but a duration of 10 seconds is given, because the position of the
    // badge is checked below.
    VideoCard untitled({videoWith(10, std::nullopt), {}, {}});
    untitled.resize(300, 250);
    untitled.show();
    QCOMPARE(untitled.titleText(), QStringLiteral("Untitled"));
    QCOMPARE(untitled.titleView()->text(), QStringLiteral("Untitled"));
    QVERIFY(!untitled.thumbnailView());
    QVERIFY(untitled.findChild<VideoFallback*>());
    QCOMPARE(untitled.durationBadge()->pos(), QPoint(10, 10));
    // The title lies on top of the card, so it or its container has to let mouse events through
    // for a click there to reach the card.
    QVERIFY(untitled.titleView()->testAttribute(Qt::WA_TransparentForMouseEvents) ||
            untitled.titleView()->parentWidget()->testAttribute(Qt::WA_TransparentForMouseEvents));
    Video pictured = videoWith(10);
    // Names under .invalid are reserved and never resolve, so the picture can't load. The test
    // looks just at the address that was handed on.
    pictured.thumbnailUrl = QStringLiteral("https://example.invalid/t.png");
    VideoCard card({pictured, {}, {}});
    QVERIFY(card.thumbnailView());
    QCOMPARE(card.thumbnailView()->source(), QStringLiteral("https://example.invalid/t.png"));
  }

  // A cut item fades without rebuilding its cell or reloading.
  void cutFadesTheCell() {
    Fixture f;
    QVERIFY(f.settled());
    QTRY_VERIFY(f.screen->grid()->builtCount() == 4);
    auto* cell = qobject_cast<MoveDropCell*>(f.screen->grid()->cellAt(2));
    // The size of the pixmap is in device pixels and is divided by the screen's ratio first. The
    // copy is 260 by 217 with a margin of 8 on each side, hence 276 by 233.
    QCOMPARE(cell->dragFeedback().size() / cell->devicePixelRatioF(), QSize(260 + 16, 217 + 16));
    // The raised copy keeps the grab point: the cell's corner and centre map
    // to the copy's (inside its 8-pixel shadow margin).
    QCOMPARE(cell->dragHotSpot(QPoint(0, 0)), QPoint(8, 8));
    // The middle of the copy is 260 / 2 + 8 = 138 across and 217 / 2 + 8 = 116.5 down. One pixel
    // of tolerance covers the rounding, also of the cell's own half size.
    const QPoint centre = cell->dragHotSpot(QPoint(cell->width() / 2, cell->height() / 2));
    QVERIFY2(std::abs(centre.x() - 138) <= 1 && std::abs(centre.y() - 116) <= 1,
             qPrintable(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())));
    const int reads = f.reads();
    qobject_cast<VideoCard*>(cell->card())->choose(QStringLiteral("cut"));
    QCOMPARE(cell->drawnOpacity(), MoveDropCell::kCutOpacity);
    // The same cell object must still be at this index. A rebuilt one could show the right opacity
    // as well, so the opacity alone would not tell.
    QCOMPARE(f.screen->grid()->cellAt(2), cell);
    QCOMPARE(f.reads(), reads);
    QCOMPARE(MoveClipboardController::instance().item()->sourceFolderId(),
             std::optional<QString>(QStringLiteral("demo-f01")));
    // The banner offers the open folder as the target, which for an item just cut is also the
    // folder it came from.
    QCOMPARE(f.screen->banner()->targetFolderId(), std::optional<QString>(QStringLiteral("demo-f01")));
    MoveClipboardController::instance().clear();
    // The cell follows the clipboard by itself: emptying it from outside the screen restores the
    // opacity without a reload.
    QCOMPARE(cell->drawnOpacity(), 1.0);
  }

  // The untitled video's delete question, then the card goes without a reload.
  void deleteUntitledVideo() {
    Fixture f;
    QVERIFY(f.settled());
    QTRY_VERIFY(f.screen->grid()->builtCount() == 4);
    // The last of the three videos is the one without a title, at index 3 after the single
    // subfolder.
    auto* card = f.card<VideoCard>(3);
    QCOMPARE(card->titleText(), QStringLiteral("Untitled"));
    const int reads = f.reads();
    card->choose(QStringLiteral("delete"));
    AppDialog* dialog = f.dialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->params().title, QStringLiteral("Delete Video"));
    // The question says "this video" for a missing title, not the "Untitled" that the card shows.
    QCOMPARE(dialog->findChild<TextView*>(QStringLiteral("delete-item-message"))->text(),
             QStringLiteral("Are you sure you want to delete \"this video\"? This action cannot be undone."));
    QTest::mouseClick(dialog->actionButton(QStringLiteral("delete")), Qt::LeftButton);
    QVERIFY(f.dialogGone());
    // The dialog closes before the video is gone, so the test waits for the card count to fall
    // from 4 to 3.
    QVERIFY(spinUntil([&] { return f.screen->grid()->count() == 3; }, kWait));
    QTRY_COMPARE(Fixture::toastText().contains(QStringLiteral("Video deleted successfully")), true);
    // A reload would have gone out ahead of this.
    QVERIFY(clientSettled());
    QCOMPARE(f.reads(), reads);
  }

  // "Delete Subfolder" asks about the folder's title; "Cancel" sends nothing.
  void deleteSubfolderCancelled() {
    Fixture f;
    QVERIFY(f.settled());
    QTRY_VERIFY(f.screen->grid()->builtCount() == 4);
    f.card<FolderCard>(0)->choose(QStringLiteral("delete"));
    AppDialog* dialog = f.dialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->params().title, QStringLiteral("Delete Subfolder"));
    QCOMPARE(dialog->findChild<TextView*>(QStringLiteral("delete-item-message"))->text(),
             QStringLiteral(
                 "Are you sure you want to delete \"Grammar: Part 1?\"? This action cannot be undone."));
    QVERIFY(dialog->actionButton(QStringLiteral("delete")));
    QTest::mouseClick(dialog->actionButton(QStringLiteral("cancel")), Qt::LeftButton);
    QVERIFY(f.dialogGone());
    QVERIFY(clientSettled());
    // No DELETE of any kind may have been sent, and the grid below must still hold its four cells.
    QVERIFY(f.env->service().requestsTo("DELETE", ".*").empty());
    QCOMPARE(f.screen->grid()->count(), 4);
  }

  void createSubfolderDialog() {
    Fixture f;
    QVERIFY(f.settled());
    f.screen->newFolderButton()->click();
    AppDialog* dialog = f.dialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->params().title, QStringLiteral("Create New Subfolder"));
    QCOMPARE(dialog->params().icon, QStringLiteral("round/create_new_folder"));
    QCOMPARE(dialog->params().width, 560.0);
    QVERIFY(dialog->isDismissible());
    QVERIFY(!dialog->params().scrollable);
    auto* form = dialog->findChild<MediaFormFields*>();
    QVERIFY(form);
    QCOMPARE(form->titleBar()->maxLength(), 30);
    StyledButton* create = dialog->actionButton(QStringLiteral("confirm"));
    QCOMPARE(create->text(), QStringLiteral("Create"));
    // A picked file that does not exist changes nothing; a failed pick says so.
    FakeFilePicker& picker = FakeFilePicker::install();
    picker.file = PlatformFile::fromLocalPath(f.env->tempPath() + QStringLiteral("/missing.png"));
    QTest::mouseClick(form->thumbnailBox(), Qt::LeftButton);
    QTRY_COMPARE(picker.calls.size(), 1);
    QCOMPARE(picker.calls[0].type, FileType::image);
    QVERIFY(!dialog->findChild<ItemDialogBody*>()->pickedFile());
    // The path set above remains, but the failure is what the next pick reports. The thumbnail box
    // must then still be without a file.
    picker.failure = QStringLiteral("denied");
    QTest::mouseClick(form->thumbnailBox(), Qt::LeftButton);
    QTRY_COMPARE(Fixture::toastText().contains(QStringLiteral("Error selecting image: denied")), true);
    QVERIFY(!form->thumbnailBox()->params().thumbnailFile);
    form->titleBar()->field()->setText(QStringLiteral("   "));
    QTest::mouseClick(create, Qt::LeftButton);
    QTRY_COMPARE(Fixture::toastText().contains(QStringLiteral("Title is required")), true);
    // A blank title is refused while the dialog stays open. It must be the same dialog object, so
    // nothing that was entered is lost.
    QCOMPARE(f.window.host()->topRoute()->content(), dialog);
    form->titleBar()->field()->setText(QStringLiteral(" Verbs "));
    QTest::mouseClick(create, Qt::LeftButton);
    QVERIFY(f.dialogGone());
    // The dialog may be gone before its request has reached the service, so the test waits for the
    // POST before reading it.
    QVERIFY(
        spinUntil([&] { return !f.env->service().requestsTo("POST", "/api/v1/folders").empty(); }, kWait));
    const auto body = f.env->service().requestsTo("POST", "/api/v1/folders")[0].json();
    // Read with a default, so a missing key fails the comparison instead of throwing. The title
    // arrives trimmed, and the parent is the folder on screen.
    QCOMPARE(body.value("title", std::string()), std::string("Verbs"));
    QCOMPARE(body.value("parent_folder_id", std::string()), std::string("demo-f01"));
    QTRY_COMPARE(Fixture::toastText().contains(QStringLiteral("Subfolder created successfully")), true);
  }

  // A stored title longer than the field lets anyone type (a video takes
  // its file's name) opens whole; a small edit at its start sends the rest
  // of it whole, not the field's first 30 characters.
  void aStoredValueLongerThanItsFieldIsSentWhole_data() {
    QTest::addColumn<QString>("item");   // "video" or "subfolder"
    QTest::addColumn<QString>("field");  // "title" or "description"
    QTest::newRow("video title") << "video" << "title";
    QTest::newRow("video description") << "video" << "description";
    QTest::newRow("subfolder title") << "subfolder" << "title";
  }
  void aStoredValueLongerThanItsFieldIsSentWhole() {
    QFETCH(QString, item);
    QFETCH(QString, field);
    const bool title = field == QLatin1String("title");
    // Both texts begin with the six characters "Learn ", which are deleted below. The title has 57
    // characters and keeps 51 afterwards, still more than the field's 30; the description has 1106
    // and keeps 1100.
    const QString stored = title ? QStringLiteral("Learn Spanish - Lesson 12 - Ordering food at a restaurant")
                                 : QStringLiteral("Learn ") + QString(1100, QLatin1Char('d'));
    const std::string id = item == QLatin1String("video") ? "demo0001-video" : "demo-f03";
    Fixture f;
    {
      // The service's data is changed in place, so its lock is held meanwhile. The block ends
      // before the next wait, because the service needs the lock back to answer.
      auto lock = f.env->service().lock();
      auto& library = f.env->service().module<dev::LibraryState>();
      if (item == QLatin1String("video")) {
        for (Json& video : library.videos)
          if (video["id"] == id) video[field.toStdString()] = stored.toStdString();
      } else {
        library.find(id)->title = stored.toStdString();
      }
    }
    QVERIFY(f.settled());
    // The fixture began loading before the long text was stored, so the first answer may hold the
    // old value. The second load is sure to bring the new one.
    f.screen->viewModel()->loadFolderData();
    QVERIFY(spinUntil([&] { return !f.screen->viewModel()->isLoading(); }, kWait));
    const QString shownId = QString::fromStdString(id);
    if (item == QLatin1String("video")) {
      for (const Video& video : f.screen->viewModel()->videos())
        if (video.id == shownId) f.screen->onVideoMenu(video, QStringLiteral("edit"));
    } else {
      for (const TeacherFolder& folder : f.screen->viewModel()->subfolders())
        if (folder.id == shownId) f.screen->onSubfolderMenu(folder, QStringLiteral("edit"));
    }
    AppDialog* dialog = f.dialog();
    QVERIFY(dialog);
    auto* form = dialog->findChild<MediaFormFields*>();
    TextBar* bar = title ? form->titleBar() : form->descriptionBar();
    QVERIFY(stored.size() > bar->maxLength());
    QCOMPARE(bar->text(), stored);
    QWidget* editor = bar->editor();
    editor->setFocus();
    // In a single-line field Home goes to the start of the text. In a multi-line editor it would
    // stop at the start of the line, so Ctrl is added there.
    QTest::keyClick(editor, Qt::Key_Home, qobject_cast<QLineEdit*>(editor) ? Qt::NoModifier : Qt::ControlModifier);
    for (int i = 0; i < 6; ++i) QTest::keyClick(editor, Qt::Key_Delete);
    // Past its limit, the text may shorten but not grow.
    QTest::keyClicks(editor, QStringLiteral("xy"));
    // The six deletions have worked and the typed "xy" was refused. The rest must be whole, not
    // cut to the limit by the first edit.
    QCOMPARE(bar->text(), stored.mid(6));
    QTest::mouseClick(dialog->actionButton(QStringLiteral("confirm")), Qt::LeftButton);
    QVERIFY(f.dialogGone());
    const std::string path = (item == QLatin1String("video") ? "/api/v1/videos/" : "/api/v1/folders/") + id;
    // As with creating, the request may follow the closing of the dialog, so it is waited for
    // before the first one is read.
    QVERIFY(spinUntil([&] { return !f.env->service().requestsTo("PUT", path).empty(); }, kWait));
    const Json sent = f.env->service().requestsTo("PUT", path)[0].json();
    QCOMPARE(QString::fromStdString(sent.value(field.toStdString(), std::string())), stored.mid(6));
  }

  void editVideoDialog() {
    Fixture f;
    QVERIFY(f.settled());
    // A copy, because the model's entry changes with the update while the old title and id are
    // still needed for the checks.
    const Video video = f.screen->viewModel()->videos().at(0);
    f.screen->onVideoMenu(video, QStringLiteral("edit"));
    AppDialog* dialog = f.dialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->params().title, QStringLiteral("Edit Video"));
    QCOMPARE(dialog->params().icon, QStringLiteral("outlined/video_file"));
    auto* form = dialog->findChild<MediaFormFields*>();
    QCOMPARE(form->titleBar()->field()->text(), *video.title);
    QCOMPARE(dialog->actionButton(QStringLiteral("confirm"))->text(), QStringLiteral("Save"));
    form->titleBar()->field()->setText(QStringLiteral("Renamed"));
    QTest::mouseClick(dialog->actionButton(QStringLiteral("confirm")), Qt::LeftButton);
    QVERIFY(f.dialogGone());
    QTRY_COMPARE(Fixture::toastText().contains(QStringLiteral("Video updated successfully")), true);
    // The video keeps its place in the list and carries the new title once the success message is
    // shown.
    QCOMPARE(*f.screen->viewModel()->videos().at(0).title, QStringLiteral("Renamed"));
    // No picture was picked, so the key has to be absent; the update then says nothing about the
    // stored thumbnail.
    QVERIFY(
        !f.env->service().requestsTo("PUT", "/api/v1/videos/" + video.id.toStdString())[0].json().contains(
            "thumbnail_base64"));
  }
};

QTEST_MAIN(TestFolderDetailScreen)
#include "tst_folder_detail_screen.moc"
