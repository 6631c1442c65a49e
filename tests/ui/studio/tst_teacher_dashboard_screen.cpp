// Creator Studio's widgets offscreen against the development service: the
// body's four forms, the cut card and the banner, the card's menu, the
// title bar's actions and menu, and Back at the root and inside a collection.
#include "core/library/move_clipboard.h"
#include "core/net/api_client.h"
#include "core/routing/navigation_helper.h"
#include "core/routing/router.h"
#include "library_state.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/icon_button.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/library/move_clipboard_banner.h"
#include "ui/shell/section_breadcrumb.h"
#include "ui/studio/studio_collections_view.h"
#include "ui/studio/studio_folder_card.h"
#include "ui/studio/studio_slots.h"
#include "ui/studio/studio_widgets.h"
#include "ui/studio/teacher_dashboard_screen.h"
#include "ui/studio/teacher_dashboard_view_model.h"

#include <QMenu>
#include <QTest>

namespace {

constexpr int kWait = 8000;

// One signed-in teacher with a router and a window. The constructor leaves `screen` null; show()
// creates it and waits for the first load, so vm(), open() and rootCard() may be used only after
// that.
struct Shown {
  explicit Shown(const std::function<void(dev::DevService&)>& prepare = {})
      : env(TestEnv::signedIn()), router(QStringLiteral("/feed")) {
    // The teacher is signed in and `prepare` has run before a screen is built, so the first load
    // already sees the changed data and faults.
    env->signIn(dev::DevService::teacherEmail());
    if (prepare) prepare(env->service());
    // The routes build bare QObjects, because the tests look at the router's current path and
    // never at a page. "/feed" lies below the dashboard, so Back at the root has a place to return
    // to.
    for (const char* pattern : {"/feed", "/teacher/dashboard", "/video/:videoId"})
      router.addRoute(
          {.pattern = QString::fromLatin1(pattern), .build = [](const RouteState&) { return new QObject; }});
    Router::setPrimary(&router);
    router.start();
    router.push(QStringLiteral("/teacher/dashboard"));
    window = std::make_unique<KitWindow>(QSize(1280, 800));
  }
  // The router is a member, so the primary pointer has to be cleared here, before the members are
  // destroyed, or it would point to a router that is gone.
  ~Shown() { Router::setPrimary(nullptr); }
  bool show() {
    screen = new TeacherDashboardScreen;
    window->setPage(screen);
    return window->showAndWait() && settled();
  }
  TeacherDashboardViewModel* vm() const { return screen->viewModel(); }
  // Any form other than "loading" counts as settled, including the empty ones; the tests compare
  // the exact form themselves.
  bool settled() {
    return QTest::qWaitFor([this] { return screen->bodyState() != QLatin1String("loading"); }, kWait);
  }
  // Succeeds as soon as the view has subcollections or lessons. If both lists stay empty until
  // kWait ends, the body's form decides, so that a collection with nothing in it, such as
  // teacher-c03, is accepted too. An unknown id gives false at once.
  bool open(const QString& id) {
    for (const TeacherFolder& folder : vm()->allFolders()) {
      if (folder.id != id) continue;
      vm()->_openFolder(folder);
      return QTest::qWaitFor([this] { return !vm()->subfolders().isEmpty() || !vm()->videos().isEmpty(); },
                             kWait) ||
             screen->bodyState() == QLatin1String("collection-empty");
    }
    return false;
  }
  // Null while the root grid is not shown or the cell has not been built, which is why the tests
  // first wait for the card with QTRY_VERIFY.
  StudioFolderCard* rootCard(int index) const {
    CardGrid* grid = screen->collections()->rootGrid();
    return grid ? qobject_cast<StudioFolderCard*>(grid->cellAt(index)) : nullptr;
  }

  // Members are destroyed from the last to the first: the window goes before the router and the
  // service environment, both of which were set up before it.
  std::unique_ptr<TestEnv> env;
  Router router;
  std::unique_ptr<KitWindow> window;
  TeacherDashboardScreen* screen = nullptr;
};

// Removes the teacher's own collections in the service and leaves those of other owners. The lock
// is released on return, before the screen asks for its list.
void noCollections(dev::DevService& service) {
  auto lock = service.lock();
  std::erase_if(service.module<dev::LibraryState>().folders,
                [](const auto& folder) { return folder.ownerId == "user_teacher"; });
}

}  // namespace

class TestTeacherDashboardScreen : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { applyKitTheme(); }
  // Runs after each test function and each data row, also after a failed one. Resetting the slots
  // matters for memory too: two tests install functions that refer to their own local variables,
  // which are gone by now.
  void cleanup() {
    MoveClipboardController::resetForTesting();
    StudioSlots::reset();
    NavigationHelper::resetForTesting();
    ApiClient::resetForTesting();
  }

  // A collection whose counts are not known, its request failed or still on
  // its way, shows no number, never 0 (a teacher tidying empty collections
  // would delete one that holds lessons); every other card shows its own as
  // soon as its answer arrives, and the first shows its own once read.
  void aCountNotReadShowsNoNumber_data() {
    QTest::addColumn<QString>("first");  // what becomes of teacher-c01's count request
    QTest::newRow("its request failed") << "failed";
    QTest::newRow("a count request still on its way") << "held";
    QTest::newRow("the slowest answer arrives") << "arrives";
  }
  void aCountNotReadShowsNoNumber() {
    QFETCH(QString, first);
    const QString path = QStringLiteral("/folders/teacher-c01");
    // The test and the fault share the gate, so the test can see how many requests wait at it and
    // let them go later.
    auto gate = std::make_shared<dev::FaultGate>();
    dev::LibraryState::Counts stored;
    Shown shown([&](dev::DevService& service) {
      if (first == QLatin1String("failed")) {
        // The trailing 1 limits the failure to one request, so that _loadRootCounts() further down
        // gets a real answer.
        service.addFault({"GET", "/api/v1" + path.toStdString(), 500, R"({"detail":"boom"})", "application/json",
                          0, 1});
      } else {
        dev::Fault held{"GET", "/api/v1" + path.toStdString(), 0, "", "", 0, 1};
        held.gate = gate;
        service.addFault(held);
      }
      // The expected numbers are taken from the service itself, so the comparison with the cards
      // does not depend on counts written into the test.
      auto lock = service.lock();
      stored = service.module<dev::LibraryState>().counts();
    });
    // Puts the stored numbers in the form a card shows them, subcollections first and then
    // lessons: one subcollection and three lessons give "1 3".
    const auto storedText = [&stored](const QString& id) {
      const std::string key = id.toStdString();
      return QStringLiteral("%1 %2").arg(QString::number(stored.subfolders[key]), QString::number(stored.videos[key]));
    };
    QVERIFY(shown.show());
    QTRY_VERIFY(shown.rootCard(0));
    QCOMPARE(shown.rootCard(0)->folder().id, QStringLiteral("teacher-c01"));
    const int cards = shown.screen->collections()->rootGrid()->count();
    QVERIFY(cards > 2);
    // Starts at 1 because card 0 is the one whose request fails or is held. The others have to
    // show their numbers although that answer is missing.
    for (int i = 1; i < cards; ++i) {
      const StudioFolderCard* card = shown.rootCard(i);
      QVERIFY(card);
      QTRY_COMPARE_WITH_TIMEOUT(card->countsText(), storedText(card->folder().id), kWait);
    }
    // Guards the comparison above: if the stored counts were all zero, cards that show 0 for
    // everything would pass it as well.
    QVERIFY(shown.rootCard(1)->countsText() != QStringLiteral("0 0") ||
            shown.rootCard(2)->countsText() != QStringLiteral("0 0"));
    // Shows that the request was really sent and is waiting, so the dashes below stand for a
    // missing answer and not for a request that never went out.
    if (first != QLatin1String("failed")) QCOMPARE(gate->held(), 1);
    // U+2013 is the en dash. It stands once for each unknown number, so the card reads dash,
    // space, dash, and both optional counts are empty.
    const QString dash(QChar(0x2013));
    QTRY_COMPARE_WITH_TIMEOUT(shown.rootCard(0)->countsText(), dash + QLatin1Char(' ') + dash, kWait);
    QCOMPARE(shown.rootCard(0)->videoCount(), std::nullopt);
    QCOMPARE(shown.rootCard(0)->subfolderCount(), std::nullopt);
    // This row is about the waiting state alone, so the gate stays closed. The other two go on to
    // a real answer: the failed request is sent again, the slow one is let through.
    if (first == QLatin1String("held")) return;

    if (first == QLatin1String("failed")) {
      shown.vm()->_loadRootCounts();
    } else {
      gate->open();
    }
    QTRY_COMPARE_WITH_TIMEOUT(shown.rootCard(0)->countsText(), QStringLiteral("1 3"), kWait);
    QCOMPARE(shown.rootCard(0)->countsText(), storedText(QStringLiteral("teacher-c01")));
  }

  void theBodyTakesItsFourForms() {
    {
      // The enclosing braces end this Shown before the next one is built. Both register themselves
      // as the primary router, and the destructor sets it back to null.
      Shown empty(noCollections);
      // The screen is created here rather than through show(), because show() waits until loading
      // is over and the "loading" form could no longer be seen.
      empty.screen = new TeacherDashboardScreen;
      QCOMPARE(empty.screen->bodyState(), QStringLiteral("loading"));
      QVERIFY(!empty.screen->createPostButton()->isEnabled());
      empty.window->setPage(empty.screen);
      QVERIFY(empty.window->showAndWait() && empty.settled());
      QCOMPARE(empty.screen->bodyState(), QStringLiteral("root-empty"));
      QVERIFY(!empty.screen->createPostButton()->isEnabled());
      auto* state = qobject_cast<StudioEmptyState*>(empty.screen->collections()->formView());
      QVERIFY(state);
      QCOMPARE(state->findChild<TextView*>("studio-empty-title")->text(),
               QStringLiteral("No collections yet"));
      QCOMPARE(state->button()->text(), QStringLiteral("New Collection"));
    }
    Shown shown;
    QVERIFY(shown.show());
    QCOMPARE(shown.screen->bodyState(), QStringLiteral("root-grid"));
    QVERIFY(shown.screen->createPostButton()->isEnabled());
    QTRY_VERIFY(shown.rootCard(0));
    // Six of the teacher's eight collections are at the top level; the other two lie inside others
    // and have no card here.
    QCOMPARE(shown.screen->collections()->rootGrid()->count(), 6);
    // The counts arrive after the grid and reach the built cards.
    QTRY_COMPARE_WITH_TIMEOUT(shown.rootCard(0)->subfolderCount(), std::optional<int>(1), kWait);
    QCOMPARE(shown.rootCard(0)->videoCount(), std::optional<int>(3));

    QVERIFY(shown.open("teacher-c01"));
    QCOMPARE(shown.screen->bodyState(), QStringLiteral("collection"));
    StudioCollectionsView* view = shown.screen->collections();
    QVERIFY(view->formView()->findChild<StudioFolderHeader*>());
    QCOMPARE(view->formView()->findChild<StudioFolderHeader*>()->chipTexts(),
             (QStringList{"#beginner", "#speaking"}));
    QVERIFY(view->formView()->findChild<QWidget*>("studio-header-published"));
    QCOMPARE(view->subfolderSection()->count(), 1);
    QCOMPARE(view->lessonSection()->count(), 3);
    QTRY_VERIFY(view->lessonSection()->cellAt(0));
    QVERIFY(view->lessonSection()->cellAt(0)->findChild<StudioLessonStandIn*>());

    QVERIFY(shown.open("teacher-c03"));
    QTRY_COMPARE(shown.screen->bodyState(), QStringLiteral("collection-empty"));
    QVERIFY(shown.screen->collections()->formView()->findChild<QWidget*>("studio-header-unpublished"));
    auto* empty = shown.screen->collections()->formView()->findChild<StudioEmptyState*>();
    QVERIFY(empty);
    QCOMPARE(empty->button()->text(), QStringLiteral("Create Post"));
  }

  // The cut card dims, the banner shows, and nothing else is rebuilt.
  void theCutCardDimsAndTheBannerShows() {
    Shown shown;
    QVERIFY(shown.show());
    QTRY_VERIFY(shown.rootCard(1));
    // Kept as a pointer to compare later: if cutting rebuilt the grid, rootCard(0) would return
    // another object, even if it looked the same.
    StudioFolderCard* first = shown.rootCard(0);
    QWidget* grid = shown.screen->collections()->rootGrid();
    MoveClipboardBanner* banner = shown.screen->collections()->banner();
    QVERIFY(!banner->isShowingItem());
    first->choose(QStringLiteral("cut"));
    QVERIFY(first->isCut());
    QVERIFY(!shown.rootCard(1)->isCut());
    QCOMPARE(shown.rootCard(0), first);
    QCOMPARE(shown.screen->collections()->rootGrid(), grid);
    QTRY_VERIFY(banner->isShowingItem());
    // Cut at the root: not back to the root.
    QVERIFY(!banner->moveButton()->isEnabled());
    QCOMPARE(banner->targetTitle(), QStringLiteral("Studio collections root"));
    // Cleared through the controller, not through the banner or the card. The card has to follow
    // at once, since the next check does not wait.
    MoveClipboardController::instance().clear();
    QVERIFY(!first->isCut());
  }

  void theCardMenuNamesItsEntries() {
    Shown shown;
    QVERIFY(shown.show());
    QTRY_VERIFY(shown.rootCard(2));
    // Joins label and value as "label=value", so one comparison covers the wording, the values and
    // the order of the entries.
    const auto entries = [](StudioFolderCard* card) {
      QStringList out;
      for (const auto& [label, value] : card->menuEntries()) out << label + QLatin1Char('=') + value;
      return out;
    };
    // teacher-c01 is published, teacher-c03 a draft.
    QCOMPARE(entries(shown.rootCard(0)),
             (QStringList{"Edit=edit", "Cut=cut", "New Collection=subfolder", "Create Post=post",
                          "Unpublish=publish", "Delete=delete"}));
    // Entry 4 changes its label with the collection's state, while its value stays "publish" in
    // both cases. Code that handles the value must therefore look at the collection to know which
    // way to switch.
    QCOMPARE(entries(shown.rootCard(2))[4], QStringLiteral("Publish=publish"));
    QCOMPARE(shown.rootCard(0)->stateView()->text(), QStringLiteral("Published"));
    QCOMPARE(shown.rootCard(2)->stateView()->text(), QStringLiteral("Draft"));
    QMenu* menu = shown.rootCard(0)->buildMenu();
    QStringList values;
    // The built menu has to carry the same values as action data, in the same order as
    // menuEntries().
    for (QAction* action : menu->actions()) values << action->data().toString();
    QCOMPARE(values, (QStringList{"edit", "cut", "subfolder", "post", "publish", "delete"}));
    delete menu;
  }

  // A title of 20,000 characters: two lines ending in an ellipsis.
  void aLongTitleTakesTwoElidedLines() {
    Shown shown([](dev::DevService& service) {
      auto lock = service.lock();
      service.module<dev::LibraryState>().find("teacher-c01")->title = std::string(20000, 'w');
    });
    QVERIFY(shown.show());
    QTRY_VERIFY(shown.rootCard(0));
    TextView* title = shown.rootCard(0)->titleView();
    // U+2026 is the ellipsis. It is looked for in the displayed text, since the stored title has
    // none: it is 20,000 times the same letter.
    QVERIFY(title->displayedText().endsWith(QChar(0x2026)));
    // Two lines of text plus 8 pixels of tolerance; a third line would exceed this as long as a
    // line is taller than that.
    QVERIFY(title->height() <= 2 * title->fontMetrics().lineSpacing() + 8);
  }

  // The Studio menu's one entry calls the slot, with the pending count.
  void theStudioMenuCallsItsSlot() {
    Shown shown;
    QVERIFY(shown.show());
    TeacherDashboardViewModel* called = nullptr;
    // Replaces the slot with one that only notes the view model it was given. It writes to a local
    // variable, so it must not outlive the test; cleanup() resets the slots.
    StudioSlots::instance().showSubscribersDialog = [&called](QWidget*, TeacherDashboardViewModel* vm) {
      called = vm;
    };
    QCOMPARE(shown.screen->menuButton()->tooltipText(), QStringLiteral("Studio menu"));
    QMenu* menu = shown.screen->buildStudioMenu();
    QCOMPARE(menu->actions().size(), 1);
    QCOMPARE(menu->actions().first()->data().toString(), QStringLiteral("subscribers"));
    QCOMPARE(shown.vm()->pendingRequests().size(), 3);
    menu->actions().first()->trigger();
    QCOMPARE(called, shown.vm());
    delete menu;
  }

  // "Create Post" asks the posting slot with the open collection's id.
  void createPostGoesThroughItsSlot() {
    Shown shown;
    QVERIFY(shown.show());
    QStringList asked;
    StudioSlots::instance().showCreatePostDialog = [&asked](QWidget*, QList<TeacherFolder> folders,
                                                            std::optional<QString> id) -> QCoro::Task<bool> {
      asked << QStringLiteral("%1 %2").arg(folders.size()).arg(id.value_or("-"));
      // The result comes from an inner coroutine that captures nothing, so the slot function
      // itself is no coroutine and `asked` has been written before the task exists. False means
      // that nothing was posted.
      return []() -> QCoro::Task<bool> { co_return false; }();
    };
    QVERIFY(shown.open("teacher-c01"));
    QTest::mouseClick(shown.screen->createPostButton(), Qt::LeftButton);
    // The slot gets all eight collections, not just the six at the top level, along with the id of
    // the one that is open.
    QTRY_COMPARE(asked, QStringList{"8 teacher-c01"});
  }

  void backGoesUpInsideAndLeavesAtTheRoot() {
    Shown shown;
    QVERIFY(shown.show());
    QVERIFY(shown.open("teacher-c01"));
    QCOMPARE(shown.screen->breadcrumb()->crumbItems().size(), 1);
    // Inside a collection Back is handled by the screen, so the router's path stays the same. At
    // the root the second call leaves the page for "/feed".
    shown.screen->back();
    QVERIFY(!shown.vm()->currentFolder());
    QCOMPARE(shown.router.currentPath(), QStringLiteral("/teacher/dashboard"));
    QCOMPARE(shown.screen->breadcrumb()->crumbItems().size(), 0);
    shown.screen->back();
    QCOMPARE(shown.router.currentPath(), QStringLiteral("/feed"));
  }
};

// A QApplication is needed because the tests build real widgets and click on one.
QTEST_MAIN(TestTeacherDashboardScreen)
#include "tst_teacher_dashboard_screen.moc"
