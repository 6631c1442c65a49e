// The library screen's widgets offscreen against the development service:
// what shows without a user, while loading and without folders, the layout
// rules, which drops a card takes, the panel and the clip player (through a
// recording factory in place of the word-lookup views), and the lazy grid.
#include "core/auth/auth_provider.h"
#include "core/library/move_clipboard.h"
#include "core/library/teacher_folder.h"
#include "core/net/api_client.h"
#include "core/routing/router.h"
#include "library_scenarios.h"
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
#include "ui/kit/progress_ring.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_bar.h"
#include "ui/kit/text_controller.h"
#include "ui/kit/text_view.h"
#include "ui/library/folder_card.h"
#include "ui/library/folder_dialogs.h"
#include "ui/library/library_content.h"
#include "ui/library/library_embedded_views.h"
#include "ui/library/library_layout.h"
#include "ui/library/media_form_fields.h"
#include "ui/library/move_drop.h"
#include "ui/library/move_drop_cell.h"
#include "ui/library/my_library_screen.h"
#include "ui/library/my_library_view_model.h"
#include "ui/library/thumbnail_picker_box.h"
#include "ui/vocabulary/library_vocabulary_search_panel.h"

#include <QMimeData>
#include <QPointer>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <memory>

namespace {

// The limit, eight seconds, for the waits made with spinUntil. It bounds a failing test and is no
// fixed delay.
constexpr auto kWait = std::chrono::milliseconds(8000);

// Records what the screen asks of the word-lookup views.
class RecordingViews final : public LibraryEmbeddedViews {
 public:
  // The widgets are kept as QPointers, which turn null when the widget is deleted. Tests use that
  // to see that an old panel or player is really gone.
  struct Log {
    QList<QPointer<QWidget>> panels;
    QList<VocabularyPanelArgs> panelArgs;
    QList<int> panelUpdates;  // video counts of setPanelVideos
    QList<QPointer<QWidget>> players;
    QList<ClipPlayerArgs> playerArgs;
  };
  // The factory is handed over to LibraryEmbeddedViews, so the log is shared: the fixture keeps
  // its own reference and can read it afterwards.
  explicit RecordingViews(std::shared_ptr<Log> log) : m_log(std::move(log)) {}
  // Returns an empty widget and stores the arguments with their callbacks. A test then calls
  // onNavigate from the log, playing the part of a user who picks a line in the panel.
  QWidget* createVocabularyPanel(const VocabularyPanelArgs& args) override {
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("fake-panel"));
    m_log->panels << panel;
    m_log->panelArgs << args;
    return panel;
  }
  void setPanelVideos(QWidget*, const QList<Video>& videos) override {
    m_log->panelUpdates << int(videos.size());
  }
  // Works like the panel: the stored arguments give the key and start time the screen chose, and
  // their onClose lets a test close the clip.
  QWidget* createClipPlayer(const ClipPlayerArgs& args) override {
    auto* player = new QWidget;
    player->setObjectName(QStringLiteral("fake-player"));
    m_log->players << player;
    m_log->playerArgs << args;
    return player;
  }

 private:
  std::shared_ptr<Log> m_log;
};

// Everything a screen test needs, from the service to the window. The members' order matters: the
// window, with the screen in it, is destroyed before the environment it talks to.
struct Fixture {
  explicit Fixture(bool signIn = true, const std::string& scenario = std::string(),
                   QSize size = QSize(1280, 800))
      : env(signIn ? TestEnv::signedIn() : std::make_unique<TestEnv>()), window(size) {
    // The clipboard belongs to the process, so an item cut by an earlier test would otherwise
    // still fade a card here.
    MoveClipboardController::resetForTesting();
    LibraryEmbeddedViews::install(std::make_unique<RecordingViews>(log));
    // The scenario changes what the service answers, so it is applied before the screen exists and
    // asks for its folders.
    if (!scenario.empty()) dev::applyLibraryScenario(env->service(), scenario);
    AuthProvider::resetForTesting();
    // The provider is new and has to learn who is signed in before the screen is built. Without a
    // sign-in it ends up with nobody, which is the signed-out case.
    awaitTask(AuthProvider::instance().loadUser());
    // Built last, when views, service data and user are in place, and then handed to the window as
    // its page.
    screen = new MyLibraryScreen;
    window.setPage(screen);
    window.show();
  }
  // Takes the recording factory out again, so that the next test does not meet it. This body runs
  // before the members are destroyed.
  ~Fixture() { LibraryEmbeddedViews::resetForTesting(); }
  // Waits for the "content" state, which an empty library reaches as well. False means the time
  // ran out.
  bool loaded() {
    return spinUntil([&] { return screen->bodyState() == QLatin1String("content"); }, kWait);
  }
  // Tests take this number before an action and compare it afterwards, since the first load has
  // already added to it.
  int folderReads() { return int(env->service().requestsTo("GET", "/api/v1/folders").size()); }
  LibraryContent* content() const { return screen->content(); }
  // Waits until the panel has grown in or shrunk out.
  // The dialog on top of the window once it has come in.
  AppDialog* dialog() {
    // The dialog is looked for only after the overlays have come to rest. The result is null when
    // no route is open or the top one is no AppDialog, so callers check it first.
    if (!waitForOverlaysIdle(window.host()) || !window.host()->topRoute()) return nullptr;
    return qobject_cast<AppDialog*>(window.host()->topRoute()->content());
  }
  // Waits first for the route to leave the stack and then for its closing animation, so that what
  // follows does not meet a half-closed dialog.
  bool dialogGone() {
    return spinUntil([&] { return !window.host()->topRoute(); }, kWait) && waitForOverlaysIdle(window.host());
  }
  // Joins the texts of the current notification with "|". Title and message may be separate views,
  // so tests search the result with contains and do not compare the whole.
  static QString toastText() {
    QWidget* toast = GlassNotification::current();
    if (!toast) return QString();
    QStringList texts;
    for (auto* text : toast->findChildren<TextView*>()) texts << text->text();
    return texts.join('|');
  }
  // The extent runs from 0.0 for a closed panel to 1.0 for an open one. The comparison is exact,
  // as the end values are what the tests pass.
  bool panelSettled(qreal extent) {
    return spinUntil([&] { return content()->panelExtent() == extent; }, kWait);
  }

  // Initialised here so that it exists when the constructor body passes it to the recording views.
  std::shared_ptr<RecordingViews::Log> log = std::make_shared<RecordingViews::Log>();
  std::unique_ptr<TestEnv> env;
  KitWindow window;
  MyLibraryScreen* screen = nullptr;
};

}  // namespace

// Each test that needs a screen builds its own Fixture, which resets the process-wide clipboard,
// views and user before the screen is made. The tests can therefore run in any order or alone.
class TestMyLibraryScreen : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { applyKitTheme(); }

  void signedOutShowsOnlyTheLoginPrompt() {
    Fixture f(false);
    QCOMPARE(f.screen->bodyState(), QStringLiteral("signed-out"));
    auto* spinner = f.screen->findChild<QWidget*>(QStringLiteral("library-spinner"));
    auto* prompt = f.screen->findChild<QWidget*>(QStringLiteral("library-login-text"));
    QVERIFY(prompt && spinner);
    QTRY_VERIFY(prompt->isVisible());
    QVERIFY(!spinner->isVisible());
    // The prompt is found by its object name as a plain QWidget, so its text is read through the
    // property system.
    QCOMPARE(f.screen->findChild<QWidget*>(QStringLiteral("library-login-text"))->property("text").toString(),
             QStringLiteral("Please login to view your library"));
    // Nothing is asked of the service for nobody.
    QVERIFY(clientSettled());
    // The request log is read after the client has settled; an empty log then means that nothing
    // was sent, not that a request was still on its way.
    QVERIFY(f.env->service().requestsTo("GET", "/api/v1/folders").empty());
  }

  void loadingShowsTheSpinnerThenTheGrid() {
    Fixture f;
    // The answer needs the event loop, which has not run since the screen was built, so the
    // loading state can still be seen here.
    QCOMPARE(f.screen->bodyState(), QStringLiteral("loading"));
    QVERIFY(f.loaded());
    // The service starts with three top-level folders. The later counts follow from this: four
    // after creating one, two after deleting one.
    QCOMPARE(f.screen->grid()->count(), 3);
    QVERIFY(f.screen->grid()->isVisible());
    QVERIFY(!f.screen->emptyView()->isVisible());
  }

  // The empty view, and the toggle still opens the panel (here the message,
  // since there are no videos either).
  void emptyLibraryKeepsTheToggle() {
    Fixture f(true, "library-empty");
    QVERIFY(f.loaded());
    QTRY_VERIFY(f.screen->emptyView()->isVisible());
    QVERIFY(!f.screen->grid()->isVisible());
    IconButton* toggle = f.screen->vocabularyToggle();
    QCOMPARE(toggle->tooltipText(), QStringLiteral("Show Vocabulary"));
    toggle->click();
    // The tooltip and icon change with the click itself; only the panel's growth takes time and is
    // awaited.
    QCOMPARE(toggle->tooltipText(), QStringLiteral("Hide Vocabulary"));
    QCOMPARE(toggle->iconName(), QStringLiteral("round/close"));
    QVERIFY(f.panelSettled(1.0));
    QVERIFY(qobject_cast<NoVideosMessage*>(f.screen->panelArea()));
    // With no videos the screen shows its own message and does not ask the factory for a panel.
    QVERIFY(f.log->panels.isEmpty());
  }

  // The height is 45 % of what is available, but at most 320: 1000 would give 450 and is cut to
  // 320, 500 gives 225, and 0 stays 0. The layout turns wide above 800, not at it.
  void layoutRules_data() {
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("available");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<int>("panelHeight");
    QTest::newRow("800 is narrow") << 800.0 << 1000.0 << false << 320;
    QTest::newRow("801 is wide") << 801.0 << 1000.0 << true << 320;
    QTest::newRow("45 % of 500") << 700.0 << 500.0 << false << 225;
    QTest::newRow("no height") << 700.0 << 0.0 << false << 0;
  }
  void layoutRules() {
    QFETCH(double, width);
    QFETCH(double, available);
    QFETCH(bool, wide);
    QFETCH(int, panelHeight);
    const LibraryLayout layout = libraryLayoutFor(width, available);
    QCOMPARE(layout.wide, wide);
    QCOMPARE(layout.panelHeight, panelHeight);
    // The width is 400 in narrow layouts too, although the panel there takes the whole width of
    // the content.
    QCOMPARE(layout.panelWidth, 400);
  }

  // The panel's place in the window: right and 400 wide above 800, below
  // and 45 % high (at most 320) at 800.
  void panelPlaces() {
    // 801 is the smallest wide width, so the resize by one pixel below crosses the border between
    // the two layouts.
    Fixture f(true, std::string(), QSize(801, 700));
    QVERIFY(f.loaded());
    f.screen->vocabularyToggle()->click();
    QVERIFY(f.panelSettled(1.0));
    QWidget* host = f.content()->panelHost();
    QCOMPARE(host->width(), 400);
    QCOMPARE(host->height(), f.content()->height());
    f.window.resize(800, 700);
    QTRY_COMPARE(host->width(), f.content()->width());
    // In a window 700 high, 45 % is at most 315, so here the share decides and not the cap of 320.
    // The layoutRules rows cover the cap.
    QCOMPARE(host->height(), std::min(320, int(std::round(f.content()->height() * 0.45))));
  }

  // The card under test is folder f1. Two things must hold, the drag comes from this application
  // and carries the private type; after that, only the card's own folder is turned away. Text such
  // as "hello" therefore passes this stage.
  void dropDecisions_data() {
    QTest::addColumn<bool>("fromApp");
    QTest::addColumn<bool>("privateType");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("own folder") << true << true << "folder:f1" << false;
    QTest::newRow("another folder") << true << true << "folder:f2" << true;
    QTest::newRow("a video") << true << true << "video:v1" << true;
    QTest::newRow("other text of this application") << true << true << "hello" << true;
    QTest::newRow("text dragged from another program") << false << true << "folder:f2" << false;
    QTest::newRow("plain text only") << true << false << "folder:f2" << false;
  }
  void dropDecisions() {
    QFETCH(bool, fromApp);
    QFETCH(bool, privateType);
    QFETCH(QString, payload);
    QFETCH(bool, accepted);
    QMimeData mime;
    mime.setText(payload);
    // The payload is also set under the private type. Leaving that out is what the "plain text
    // only" row tests, where the text alone must not be enough.
    if (privateType) mime.setData(QString::fromLatin1(kMoveDragMimeType), payload.toUtf8());
    QCOMPARE(acceptsMoveDrop(moveDropOfferOf(&mime, fromApp), QStringLiteral("f1")), accepted);
  }

  // A drop event from outside the application has no source: no border,
  // nothing moved.
  void foreignDropIsRefused() {
    Fixture f;
    QVERIFY(f.loaded());
    auto* cell = qobject_cast<MoveDropCell*>(f.screen->grid()->cellAt(1));
    QVERIFY(cell);
    // The data is a well-formed move drag for another folder, so the missing source is the one
    // reason left to refuse it.
    QMimeData* mime = moveDragMimeData(QStringLiteral("folder:demo-f05"));
    QDragEnterEvent enter(QPoint(10, 10), Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    // The event is sent straight to the cell without a running drag, so its source() is null, just
    // as for a drag from another program.
    QApplication::sendEvent(cell, &enter);
    QVERIFY(!enter.isAccepted());
    QVERIFY(!cell->isDropHovered());
    QDropEvent drop(QPointF(10, 10), Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(cell, &drop);
    QVERIFY(clientSettled());
    // The pattern matches every path, so no PUT of any kind may have gone out.
    QVERIFY(f.env->service().requestsTo("PUT", ".*").empty());
    // No QDrag took the data over and the events merely point to it, so the test deletes it, after
    // the last event has been handled.
    delete mime;
  }

  void cutFolderIsDrawnFaded() {
    Fixture f;
    QVERIFY(f.loaded());
    auto* cell = qobject_cast<MoveDropCell*>(f.screen->grid()->cellAt(0));
    auto* card = qobject_cast<FolderCard*>(cell->card());
    QCOMPARE(cell->drawnOpacity(), 1.0);
    // Chooses the menu entry directly, without opening the menu. The opacity is read right after,
    // so the cell must follow the clipboard within the same call.
    card->choose(QStringLiteral("cut"));
    QCOMPARE(cell->drawnOpacity(), MoveDropCell::kCutOpacity);
    QVERIFY(MoveClipboardController::instance().isCut(QStringLiteral("demo-f01")));
    MoveClipboardController::instance().clear();
    QCOMPARE(cell->drawnOpacity(), 1.0);
  }

  void cardShowsItsFolder() {
    Fixture f;
    QVERIFY(f.loaded());
    auto* card = qobject_cast<FolderCard*>(qobject_cast<MoveDropCell*>(f.screen->grid()->cellAt(0))->card());
    QCOMPARE(card->folder().title, QStringLiteral("Everyday English"));
    QCOMPARE(card->videoCount(), 3);
    QCOMPARE(card->subfolderCount(), 1);
    // The folder holds a path on the server, and the card must have turned it into a full address.
    QVERIFY(card->thumbnailUrl().startsWith(f.env->service().baseUrl().c_str()));
    QCOMPARE(card->menuButton()->tooltipText(), QStringLiteral("Folder options"));
    QStringList entries;
    for (const auto& [label, value] : FolderCard::menuEntries()) entries << label + '=' + value;
    // The labels are compared together with their values and in order, since the values are what
    // onCardMenu receives.
    QCOMPARE(entries, (QStringList{"Edit=edit", "Cut=cut", "New Folder=subfolder", "Add Video=add_video",
                                   "Delete=delete"}));
  }

  // Every navigation builds a new player, also for the same line; closing
  // brings the grid back with the panel still shown.
  void clipPlayersAndClosing() {
    Fixture f;
    QVERIFY(f.loaded());
    f.screen->vocabularyToggle()->click();
    QVERIFY(f.panelSettled(1.0));
    QCOMPARE(f.log->panels.size(), 1);
    const Video video = f.screen->viewModel()->videos().value(0);
    f.log->panelArgs[0].onNavigate(video, 4.5, QStringLiteral("station"));
    // The same line is picked a second time on purpose: it must start a new player and not be
    // ignored as already playing.
    f.log->panelArgs[0].onNavigate(video, 4.5, QStringLiteral("station"));
    QCOMPARE(f.log->players.size(), 2);
    // The first player is already deleted when the second navigation returns, so two clips cannot
    // play at once.
    QVERIFY(!f.log->players[0]);
    // The key ends in a counter that rises with each navigation, so two players for the same video
    // still have different keys, ending in _1 and _2.
    QCOMPARE(f.log->playerArgs[0].key, QStringLiteral("video_%1_1").arg(video.id));
    QCOMPARE(f.log->playerArgs[1].key, QStringLiteral("video_%1_2").arg(video.id));
    QCOMPARE(f.log->playerArgs[1].start, std::optional(4.5));
    QCOMPARE(f.screen->clipPlayer(), f.log->players[1].data());
    QVERIFY(!f.content()->gridArea()->isVisible());
    f.log->playerArgs[1].onClose();
    QVERIFY(!f.screen->clipPlayer());
    QVERIFY(f.content()->gridArea()->isVisible());
    QCOMPARE(f.content()->panelExtent(), 1.0);
    // Closing sets the counter back to zero.
    QCOMPARE(f.screen->viewModel()->clipCounter(), 0);
  }

  // The one panel object moves between the side, the bottom and the place
  // beside the player; once hidden it is dropped and the next one is new.
  void thePanelIsOneObject() {
    Fixture f;
    QVERIFY(f.loaded());
    f.screen->vocabularyToggle()->click();
    QVERIFY(f.panelSettled(1.0));
    // A QPointer, so the test can compare the object's identity now and see its deletion later.
    const QPointer<QWidget> panel = f.screen->vocabularyPanel();
    QVERIFY(panel);
    QCOMPARE(f.log->panelArgs[0].videos.size(), f.screen->viewModel()->videos().size());
    const Video video = f.screen->viewModel()->videos().value(0);
    f.log->panelArgs[0].onNavigate(video, 1, QStringLiteral("a"));
    // Opening a clip moves the existing panel beside the player; no second one is built.
    QCOMPARE(f.screen->vocabularyPanel(), panel.data());
    // 800 is the widest narrow layout, so the panel has to move from the side to the bottom while
    // the clip is open.
    f.window.resize(800, 800);
    QTRY_VERIFY(!f.content()->isWide());
    QCOMPARE(f.screen->vocabularyPanel(), panel.data());
    // Hidden by the toggle while the clip plays: it stays until the clip closes.
    f.screen->vocabularyToggle()->click();
    QCOMPARE(f.content()->panelExtent(), 1.0);
    QCOMPARE(f.screen->vocabularyPanel(), panel.data());
    f.log->playerArgs.last().onClose();
    // The hiding asked for earlier is carried out now that the clip is closed: first the panel
    // shrinks to nothing, then it is deleted.
    QVERIFY(f.panelSettled(0.0));
    QTRY_VERIFY(!panel);
    f.screen->vocabularyToggle()->click();
    QVERIFY(f.panelSettled(1.0));
    // The log counts both panels, the dropped one and the new one, which shows that the old object
    // was not brought back.
    QCOMPARE(f.log->panels.size(), 2);
  }

  // The application's panel: built once over the library's videos, it keeps
  // its search while it moves from the side to the bottom.
  void theApplicationsPanelMoves() {
    Fixture f;
    // Replaces the recording views installed by the fixture. This comes in time because the panel
    // is first built when the toggle is clicked.
    LibraryEmbeddedViews::install(std::make_unique<AppLibraryViews>());
    QVERIFY(f.loaded());
    f.screen->vocabularyToggle()->click();
    QVERIFY(f.panelSettled(1.0));
    const QPointer<LibraryVocabularySearchPanel> panel =
        qobject_cast<LibraryVocabularySearchPanel*>(f.screen->vocabularyPanel());
    QVERIFY(panel);
    QCOMPARE(panel->objectName(), QStringLiteral("library-vocabulary-panel"));
    QCOMPARE(panel->model()->videos().size(), f.screen->viewModel()->videos().size());
    // The typed search is state that lives in the panel. If the resize rebuilt the panel, the text
    // would be gone and the last check would fail.
    panel->model()->searchField()->setText(QStringLiteral("station"));
    f.window.resize(800, 800);
    QTRY_VERIFY(!f.content()->isWide());
    QCOMPARE(f.screen->vocabularyPanel(), panel.data());
    QCOMPARE(panel->model()->searchField()->text(), QStringLiteral("station"));
  }

  // The application's clip player beside the panel, from a saved entry.
  void theApplicationsClipPlayer() {
    Fixture f;
    // Created after the fixture, whose temporary path it uses, and so destroyed before it.
    ClipHostRig rig(f.env->tempPath());
    LibraryEmbeddedViews::install(std::make_unique<AppLibraryViews>());
    QVERIFY(f.loaded());
    const Video video = f.screen->viewModel()->videos().value(0);
    // The word is saved on the service before the panel is opened, so there is an entry to pick.
    ClipHostRig::saveWordOn(f.env->service(), video.id.toStdString());
    f.screen->vocabularyToggle()->click();
    QVERIFY(f.panelSettled(1.0));
    rig.pickTwiceAndClose(
        qobject_cast<LibraryVocabularySearchPanel*>(f.screen->vocabularyPanel()), video.id,
        [&f] { return f.screen->clipPlayer(); }, f.content()->gridArea());
  }

  void refreshByF5AndByPull() {
    Fixture f;
    QVERIFY(f.loaded());
    const int reads = f.folderReads();
    // The key press must reach the screen's own shortcut handling, so the screen takes the focus
    // first.
    f.screen->setFocus();
    QTest::keyClick(f.screen, Qt::Key_F5);
    QVERIFY(spinUntil([&] { return f.folderReads() == reads + 1; }, kWait));
    // The reload has to finish before the pull starts, or the pull would fall into a refresh that
    // is still running.
    QVERIFY(f.loaded());
    CardGrid* grid = f.screen->grid();
    QWidget* viewport = grid->viewport();
    // Turns the wheel upwards at the top of the list, up to three notches of 120 each, and stops
    // once a further read has begun. The number of notches is thus not fixed by the test, only its
    // upper bound.
    for (int i = 0; i < 3 && f.folderReads() == reads + 1; ++i) {
      QWheelEvent wheel(QPointF(50, 50), viewport->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120),
                        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(viewport, &wheel);
      // The indicator must show from the first notch, before the pull is long enough to refresh.
      if (i == 0) QVERIFY(grid->refreshIndicator()->isVisible());
    }
    QVERIFY(spinUntil([&] { return f.folderReads() == reads + 2; }, kWait));
  }

  // Cells are built as they come into view and never twice.
  void theGridBuildsOnlyWhatShows() {
    // This scenario has 2000 folders, so building a cell for each of them would show clearly in
    // the counts below.
    Fixture f(true, "library-many");
    QVERIFY(f.loaded());
    CardGrid* grid = f.screen->grid();
    QCOMPARE(grid->count(), 2000);
    QTRY_VERIFY(grid->builtCount() > 0);
    const int first = grid->builtCount();
    QVERIFY2(first < 100, qPrintable(QString::number(first)));
    QPointer<QWidget> top = grid->cellAt(0);
    // Jumps to the end in one step. The cells in between do not come into view and must not be
    // built, hence the limit of 200 after it.
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    QVERIFY(grid->cellAt(1999));
    const int afterBottom = grid->builtCount();
    QVERIFY(afterBottom < 200);
    grid->verticalScrollBar()->setValue(0);
    // Going back builds nothing: the cells at the top were kept, and cell 0 is the same object as
    // before.
    QCOMPARE(grid->builtCount(), afterBottom);
    QCOMPARE(grid->cellAt(0), top.data());
  }

  // "Create New Folder": its frame and form; a blank title keeps it open;
  // an image that is not there changes nothing; Create sends the form.
  void createFolderDialog() {
    Fixture f;
    QVERIFY(f.loaded());
    FakeFilePicker& picker = FakeFilePicker::install();
    // The picker returns a path at which no file exists, so picking succeeds but reading the image
    // cannot.
    picker.file = PlatformFile::fromLocalPath(f.env->tempPath() + QStringLiteral("/missing.png"));
    f.screen->newFolderButton()->click();
    AppDialog* dialog = f.dialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->params().title, QStringLiteral("Create New Folder"));
    QCOMPARE(dialog->params().icon, QStringLiteral("round/create_new_folder"));
    QCOMPARE(dialog->params().width, 560.0);
    QVERIFY(dialog->isDismissible());
    auto* form = dialog->findChild<MediaFormFields*>();
    QVERIFY(form);
    QCOMPARE(form->titleBar()->maxLength(), 30);
    StyledButton* create = dialog->actionButton(QStringLiteral("confirm"));
    QCOMPARE(create->text(), QStringLiteral("Create"));
    QCOMPARE(create->iconName(), QStringLiteral("check"));
    // The form is still blank, so the click must bring the notification and leave this same dialog
    // on top.
    QTest::mouseClick(create, Qt::LeftButton);
    QTRY_COMPARE(Fixture::toastText().contains(QStringLiteral("Title is required")), true);
    QCOMPARE(f.window.host()->topRoute()->content(), dialog);
    QTest::mouseClick(form->thumbnailBox(), Qt::LeftButton);
    QTRY_COMPARE(picker.calls.size(), 1);
    QCOMPARE(picker.calls[0].type, FileType::image);
    // The unreadable file is not taken as the thumbnail, so the form stays as it was and can still
    // be sent.
    QVERIFY(!form->thumbnailBox()->params().thumbnailFile);
    // The blanks around the title are there to be trimmed: the request below must carry "Holiday"
    // alone.
    form->titleBar()->field()->setText(QStringLiteral("  Holiday  "));
    QTest::mouseClick(create, Qt::LeftButton);
    QVERIFY(f.dialogGone());
    QVERIFY(
        spinUntil([&] { return !f.env->service().requestsTo("POST", "/api/v1/folders").empty(); }, kWait));
    QCOMPARE(f.env->service().requestsTo("POST", "/api/v1/folders")[0].json().value("title", std::string()),
             std::string("Holiday"));
    QTRY_COMPARE(Fixture::toastText().contains(QStringLiteral("Folder created successfully")), true);
    // The new folder appears without any action by the user: three folders before, four now.
    QVERIFY(spinUntil([&] { return f.screen->grid()->count() == 4; }, kWait));
  }

  void pickingFailureIsReported() {
    Fixture f;
    QVERIFY(f.loaded());
    // The picker now fails with this text, and the notification must pass it on after its own
    // words.
    FakeFilePicker::install().failure = QStringLiteral("denied");
    f.screen->newFolderButton()->click();
    AppDialog* dialog = f.dialog();
    QVERIFY(dialog);
    QTest::mouseClick(dialog->findChild<MediaFormFields*>()->thumbnailBox(), Qt::LeftButton);
    QTRY_COMPARE(Fixture::toastText().contains(QStringLiteral("Error selecting image: denied")), true);
    QTest::mouseClick(dialog->actionButton(QStringLiteral("cancel")), Qt::LeftButton);
    QVERIFY(f.dialogGone());
    QVERIFY(clientSettled());
    // Cancel closes the dialog without creating a folder. The client has settled first, so a late
    // request would be seen.
    QVERIFY(f.env->service().requestsTo("POST", "/api/v1/folders").empty());
  }

  // "Edit Folder" starts from the folder; a cleared description is sent as "".
  void editFolderDialog() {
    Fixture f;
    QVERIFY(f.loaded());
    // Taken as a copy, so the values the dialog is compared with do not change when the library is
    // loaded again.
    const TeacherFolder folder = f.screen->viewModel()->topLevelFolders().at(0);
    // Enters where the card's menu would, with the value of the chosen entry, so no menu has to be
    // opened.
    f.screen->onCardMenu(folder, QStringLiteral("edit"));
    AppDialog* dialog = f.dialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->params().title, QStringLiteral("Edit Folder"));
    QCOMPARE(dialog->params().icon, QStringLiteral("round/folder"));
    auto* form = dialog->findChild<MediaFormFields*>();
    QCOMPARE(form->titleBar()->field()->text(), folder.title);
    QCOMPARE(form->descriptionBar()->field()->text(), QStringLiteral("Short scenes from daily life"));
    QCOMPARE(form->thumbnailBox()->params().thumbnailUrl, folder.thumbnailUrl);
    QCOMPARE(dialog->actionButton(QStringLiteral("confirm"))->text(), QStringLiteral("Save"));
    form->descriptionBar()->field()->setText(QString());
    QTest::mouseClick(dialog->actionButton(QStringLiteral("confirm")), Qt::LeftButton);
    QVERIFY(f.dialogGone());
    QVERIFY(spinUntil([&] { return !f.env->service().requestsTo("PUT", "/api/v1/folders/demo-f01").empty(); },
                      kWait));
    const auto body = f.env->service().requestsTo("PUT", "/api/v1/folders/demo-f01")[0].json();
    // The default "absent" tells a missing field from an empty one: the service must be sent an
    // empty description, or it could not know that the text was cleared.
    QCOMPARE(body.value("description", std::string("absent")), std::string());
    // The thumbnail was not touched, so no image data is sent with the change.
    QVERIFY(!body.contains("thumbnail_base64"));
    QTRY_COMPARE(Fixture::toastText().contains(QStringLiteral("Folder updated successfully")), true);
  }

  // A tap goes (replacing) to the folder with its title; "Add Video" ends
  // in a load whatever came of it.
  void openingAndAddingVideos() {
    Fixture f;
    QVERIFY(f.loaded());
    // The screen navigates through the primary router, so a small one is set up with the two
    // addresses involved. Its pages are bare objects, as only the location and stack are looked
    // at.
    Router router(QStringLiteral("/library"));
    for (const char* pattern : {"/library", "/folder/:folderId"})
      router.addRoute(
          {.pattern = QString::fromLatin1(pattern), .build = [](const RouteState&) { return new QObject; }});
    Router::setPrimary(&router);
    auto* card = qobject_cast<FolderCard*>(qobject_cast<MoveDropCell*>(f.screen->grid()->cellAt(0))->card());
    QTest::mouseClick(card, Qt::LeftButton, Qt::NoModifier, QPoint(40, 40));
    QTRY_COMPARE(router.currentLocation(), QStringLiteral("/folder/demo-f01"));
    // One entry on the stack shows that the folder replaced the library; a push would have left
    // two.
    QCOMPARE(router.stack().size(), 1);
    QCOMPARE(router.stack().last().state.extra.toString(), QStringLiteral("Everyday English"));
    Router::setPrimary(nullptr);

    FakeFilePicker& picker = FakeFilePicker::install();  // picks nothing
    // Taken after the navigation and just before the action, so the check below counts only the
    // load that "Add Video" causes.
    const int reads = f.folderReads();
    f.screen->onCardMenu(card->folder(), QStringLiteral("add_video"));
    QVERIFY(spinUntil([&] { return f.folderReads() == reads + 1; }, kWait));
    QCOMPARE(picker.calls.size(), 1);
    QCOMPARE(picker.calls[0].op, QStringLiteral("pickFiles"));
  }

  void deleteFolderConfirmation() {
    Fixture f;
    QVERIFY(f.loaded());
    // The second top-level folder, demo-f02. It is copied before the deletion, which takes it out
    // of the list.
    const TeacherFolder folder = f.screen->viewModel()->topLevelFolders().at(1);
    f.screen->onCardMenu(folder, QStringLiteral("delete"));
    AppDialog* dialog = f.dialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->params().title, QStringLiteral("Delete Folder"));
    // The message names the folder by its title, so the user can see which one is about to go.
    QCOMPARE(
        dialog->findChild<TextView*>(QStringLiteral("delete-folder-message"))->text(),
        QStringLiteral("Are you sure you want to delete \"Empty folder\"? This action cannot be undone."));
    QVERIFY(dialog->actionButton(QStringLiteral("delete")));
    QTest::mouseClick(dialog->actionButton(QStringLiteral("delete")), Qt::LeftButton);
    QVERIFY(f.dialogGone());
    // Three folders less the deleted one.
    QVERIFY(spinUntil([&] { return f.screen->grid()->count() == 2; }, kWait));
    QTRY_COMPARE(Fixture::toastText().contains(QStringLiteral("Folder deleted successfully")), true);
    // Exactly one request, so one click on the button does not delete twice.
    QCOMPARE(f.env->service().requestsTo("DELETE", "/api/v1/folders/demo-f02").size(), size_t(1));
  }
};

// Supplies main() and runs the slots; the moc include after it belongs to the class declared in
// this .cpp file.
QTEST_MAIN(TestMyLibraryScreen)
#include "tst_my_library_screen.moc"
