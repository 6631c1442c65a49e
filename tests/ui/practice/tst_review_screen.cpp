// The practice page's widgets offscreen: the tab strip following the tab
// controller and its sizes, the badge and hover, the saving barrier, what
// the page hands its views, and the alert dialog.
#include "core/auth/auth_provider.h"
#include "core/review/review_repository.h"
#include "practice_scenarios.h"
#include "review_state.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/kit/alert_dialog.h"
#include "ui/kit/styled_button.h"
#include "ui/practice/manual_flashcards_section.h"
#include "ui/practice/review_decks_view.h"
#include "ui/practice/suggested_cards_view.h"
#include "ui/practice/review_today_view.h"
#include "ui/practice/review_screen.h"
#include "ui/practice/review_screen_view_model.h"
#include "ui/practice/saving_barrier.h"
#include "ui/practice/title_bar_tab.h"
#include "ui/shell/desktop_layout.h"

#include <QEnterEvent>
#include <QStackedWidget>
#include <QTest>

#include <memory>

namespace {

// The longer limit given to waits that depend on several service answers; waits without it use the
// default of spinUntil.
constexpr auto kWait = std::chrono::seconds(20);

// Counts presses arriving at the objects it is installed on. It returns false, so the event still
// goes on to its target and counting changes nothing. Releases are left out, so one click on one
// object adds one.
class EventCounter : public QObject {
 public:
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    const auto type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::KeyPress) ++count;
    return false;
  }
};

// A signed-in environment with the practice page in a shown window. The order of members matters:
// env is declared before window, so the service exists before any widget and outlives them all.
// The destructor body runs before either goes away, so the two singletons are reset while the
// service and the page still exist.
struct Fixture {
  explicit Fixture(QSize size = QSize(1280, 800), const std::string& scenario = std::string())
      : env(TestEnv::signedIn()), window(size) {
    ReviewCoordinator::resetForTesting();
    // The scenario goes in before the user is loaded and the screen is built, so nothing the page
    // loads can come from the state before it.
    if (!scenario.empty()) dev::applyPracticeScenario(env->service(), scenario);
    AuthProvider::resetForTesting();
    awaitTask(AuthProvider::instance().loadUser());
    screen = new ReviewScreen(&env->clock());
    // Records each operation as its name, a colon and its argument. An operation without an
    // argument keeps the colon, as in "_showDeckEditor:".
    screen->setOperationProbe([this](const QString& name, const QString& arg) { calls << name + ":" + arg; });
    window.setPage(screen);
    window.show();
  }
  ~Fixture() {
    AuthProvider::resetForTesting();
    ReviewCoordinator::resetForTesting();
  }
  ReviewScreenViewModel* vm() const { return screen->viewModel(); }
  // True once the three section flags are down, false if that takes longer than kWait. The pending
  // count of the badge has no flag here, so a test that needs it must wait for it separately.
  bool settled() {
    return spinUntil([&] { return !vm()->isCardsLoading() && !vm()->isDecksLoading() && !vm()->isInsightsLoading(); },
                     kWait);
  }
  QList<bool> selection() const {
    QList<bool> out;
    for (TitleBarTab* tab : screen->tabStrip()->tabs()) out << tab->isSelected();
    return out;
  }

  std::unique_ptr<TestEnv> env;
  KitWindow window;
  ReviewScreen* screen = nullptr;
  QStringList calls;
};

}  // namespace

class TestReviewScreen : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { applyKitTheme(); }

  // Changes the tab by mouse, by key and through the controller. After each change the strip must
  // mark exactly one tab, and the page behind it must exist or be the current one.
  void theStripFollowsTheTabShownWhateverChangedIt() {
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    QCOMPARE(f.selection(), (QList<bool>{true, false, false}));
    QVERIFY(f.screen->todayView());
    QVERIFY(!f.screen->decksView());  // built when first shown

    QTest::mouseClick(f.screen->tabStrip()->tab(1), Qt::LeftButton);
    QCOMPARE(f.vm()->_tabController()->index(), 1);
    QCOMPARE(f.selection(), (QList<bool>{false, true, false}));
    QVERIFY(f.screen->decksView());
    QCOMPARE(f.screen->pages()->currentIndex(), 1);

    TitleBarTab* flashcards = f.screen->tabStrip()->tab(2);
    flashcards->setFocus(Qt::TabFocusReason);
    QTest::keyClick(flashcards, Qt::Key_Space);
    QCOMPARE(f.selection(), (QList<bool>{false, false, true}));
    QVERIFY(f.screen->manualSection());

    f.vm()->_tabController()->animateTo(0);
    QCOMPARE(f.selection(), (QList<bool>{true, false, false}));
    QCOMPARE(f.screen->pages()->currentIndex(), 0);
    // A page once built is kept.
    QVERIFY(f.screen->decksView() && f.screen->manualSection());
  }

  void aHiddenTabCatchesUpWhenShownNotOnEveryChange() {
    Fixture f;
    QVERIFY(f.settled());
    // Visiting every tab builds all three pages. Ending on 0 leaves Today shown and the other two
    // hidden.
    for (int tab : {1, 2, 0}) f.vm()->_tabController()->animateTo(tab);
    ReviewCard card = f.screen->manualArgs().cards.first();
    const QString before = card.frontText;
    card.frontText = QStringLiteral("edited front");
    // The edited copy keeps its id, so it takes the place of the card already held instead of
    // adding one.
    f.vm()->_upsertCardInView(card, {});

    // Looks the card up by id, since its position may differ between views. A missing card gives
    // an empty string, which cannot equal the edited text.
    auto frontIn = [&](const QList<ReviewCard>& cards) {
      for (const ReviewCard& c : cards)
        if (c.id == card.id) return c.frontText;
      return QString();
    };
    QCOMPARE(frontIn(f.screen->todayView()->args().cards), card.frontText);
    QCOMPARE(frontIn(f.screen->manualSection()->args().cards), before);  // hidden: untouched

    // Showing the tab is what hands the section the current cards; until then its arguments still
    // held the old front.
    f.vm()->_tabController()->animateTo(2);
    QCOMPARE(frontIn(f.screen->manualSection()->args().cards), card.frontText);
    f.vm()->_tabController()->animateTo(1);
    QCOMPARE(f.screen->decksView()->args().decks.size(), f.vm()->decks().size());
  }

  // The two rows sit on either side of the limit: 800 is still compact, 801 is not.
  void theStripStretchesOnlyInACompactWindow_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("stretched");
    QTest::newRow("800") << 800 << true;
    QTest::newRow("801") << 801 << false;
  }
  void theStripStretchesOnlyInACompactWindow() {
    QFETCH(int, width);
    QFETCH(bool, stretched);
    Fixture f(QSize(width, 700));
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    PracticeTabStrip* strip = f.screen->tabStrip();
    QVERIFY(spinUntil([&] { return strip->width() > 0; }));
    const auto& tabs = strip->tabs();
    QCOMPARE(tabs[0]->width(), tabs[1]->width());
    // Sharing a width among three tabs can leave up to 2 pixels over, for example 800 = 3 * 266 +
    // 2, so the last tab may differ by that much.
    QVERIFY(std::abs(tabs[2]->width() - tabs[0]->width()) <= 2);
    // The margin of 50 separates real stretching from small layout differences: a strip that keeps
    // about its preferred width stays below it.
    QCOMPARE(strip->width() > strip->sizeHint().width() + 50, stretched);
    QCOMPARE(f.screen->frame()->titleBar()->isTwoRows(), stretched);
  }

  void theBadgeShowsOnlyAboveZeroAndHoverLights() {
    Fixture f;
    QVERIFY(f.settled());
    TitleBarTab* flashcards = f.screen->tabStrip()->tab(2);
    // settled() does not cover the pending count, so the badge is awaited on its own.
    QVERIFY(spinUntil([&] { return flashcards->badgeText() == QLatin1String("4"); }));
    const int withBadge = flashcards->sizeHint().width();
    // Calls the handler directly, so no service answer is needed. At zero the text must go and the
    // tab must also give back the room it took.
    f.vm()->_onAiPendingChanged(0);
    QVERIFY(flashcards->badgeText().isEmpty());
    QVERIFY(flashcards->sizeHint().width() < withBadge);
    QVERIFY(f.screen->tabStrip()->tab(0)->badgeText().isEmpty());

    TitleBarTab* decks = f.screen->tabStrip()->tab(1);
    // The enter and leave events are sent straight to the tab, so the result does not depend on
    // where the pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(decks, &enter);
    QVERIFY(decks->hovered());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(decks, &leave);
    QVERIFY(!decks->hovered());
    QCOMPARE(decks->cursor().shape(), Qt::PointingHandCursor);
  }

  void theBarrierEatsTheBodysInputWhileRefreshStillRuns() {
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    QVERIFY(f.settled());
    EventCounter counter;
    f.screen->pages()->installEventFilter(&counter);
    // Event filters are not inherited, so each widget inside the pages gets the counter as well.
    // Only widgets that exist now are covered, which is why the loads are awaited first.
    for (QWidget* child : f.screen->pages()->findChildren<QWidget*>()) child->installEventFilter(&counter);

    // Only the flag is set and no save runs, so the barrier stays up until the flag is cleared at
    // the end.
    f.vm()->setSaving(true);
    QWidget* bar = f.screen->findChild<QWidget*>(QStringLiteral("manual-card-saving"));
    QVERIFY(bar && bar->isVisible());
    QCOMPARE(bar->accessibleName(), QStringLiteral("Saving flashcard"));
    SavingBarrier* barrier = f.screen->savingBarrier();
    QVERIFY(barrier->isVisible());
    const QPoint centre = f.screen->pages()->mapTo(&f.window, f.screen->pages()->rect().center());
    // childAt gives the topmost visible widget at the point, the one a real click would reach.
    // Clicking the pages directly would bypass the barrier and prove nothing.
    QWidget* hit = f.window.childAt(centre);
    QCOMPARE(hit, static_cast<QWidget*>(barrier));
    QTest::mouseClick(hit, Qt::LeftButton, {}, hit->mapFrom(&f.window, centre));
    // Keys go to the focus widget, so covering the page is not enough: the barrier must also hold
    // the focus, or Space would press a control beneath it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(barrier));
    QCOMPARE(counter.count, 0);

    // The title bar stays usable: "Refresh practice" reloads.
    f.env->service().clearRequests();
    auto* refresh = f.screen->frame()->titleBar()->findChild<TitleBarButton*>(QStringLiteral("practice-refresh"));
    QVERIFY(refresh && refresh->tooltip() == QLatin1String("Refresh practice"));
    refresh->tap();
    QVERIFY(spinUntil([&] { return !f.env->service().requestsTo("GET", "/api/v1/reviews/all").empty(); }));

    f.vm()->setSaving(false);
    QVERIFY(!barrier->isVisible());
  }

  // Calls the callbacks as the views would and reads what arrives at the page from the probe.
  void theViewsCallbacksReachThePage() {
    Fixture f;
    QVERIFY(f.settled());
    ReviewTodayViewArgs today = f.screen->todayArgs();
    QCOMPARE(today.cards.size(), 12);
    const DeckDetail deck = today.decks.at(1);
    // Selecting a deck changes only the view model and is not among the recorded operations;
    // nullopt clears the selection.
    today.onDeckSelected(deck.id);
    QCOMPARE(f.vm()->selectedDeckId(), std::optional<QString>(deck.id));
    today.onDeckSelected(std::nullopt);
    QVERIFY(!f.vm()->selectedDeckId());
    today.onStartDeck(deck);
    today.onReviewCards(today.cards.mid(0, 2));
    today.onCreateFlashcard();
    ReviewDecksViewArgs decks = f.screen->decksArgs();
    decks.onOpenDeck(deck);
    decks.onEditDeck(deck);
    decks.onCreateDeck();
    decks.onDeleteDeck(deck);
    ManualFlashcardsSectionArgs manual = f.screen->manualArgs();
    QCOMPARE(manual.cards.size(), 2);
    manual.onEdit(manual.cards.first());
    manual.onDelete(manual.cards.first());
    // Nine records are due: three from Today, four from Decks and two from the manual section.
    // They are awaited because they need not all be there when the callbacks return.
    QVERIFY(spinUntil([&] { return f.calls.size() == 9; }));
    const QString card = manual.cards.first().id;
    // The order is compared too. The same editor serves both uses: an id as argument means
    // editing, an empty one means creating. For review cards the argument is their number, here 2.
    QCOMPARE(f.calls, (QStringList{"_startDeck:" + deck.id, "_showReviewCards:2", "_showManualCardEditor:",
                                   "_openDeck:" + deck.id, "_showDeckEditor:" + deck.id, "_showDeckEditor:",
                                   "_deleteDeck:" + deck.id, "_showManualCardEditor:" + card,
                                   "_deleteManualCard:" + card}));
    // Today's refresh completes once cards and insights have.
    QVERIFY(awaitTask(today.onRefresh()).ok());
  }

  // A double click on a deck of the Decks tab, its second click landing
  // while the deck is still fetched: one fetch and one deck dialog.
  void aDoubleClickOnADeckOpensOneDialog() {
    Fixture f;
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    QVERIFY(f.settled());
    f.vm()->_tabController()->animateTo(1);
    QVERIFY(!f.vm()->decks().isEmpty());
    const QString id = f.vm()->decks().first().id;
    auto* card = f.screen->decksView()->findChild<DeckSummaryCard*>(QStringLiteral("deck-") + id);
    QVERIFY(card);
    QVERIFY(QTest::qWaitForWindowExposed(card->window()));
    auto gate = std::make_shared<dev::FaultGate>();
    // Holds the first fetch of this deck only. A second fetch would pass the gate unheld and show
    // up in the request count below.
    dev::Fault held;
    held.method = "GET";
    held.pathRegex = "/api/v1/decks/" + id.toStdString();
    held.status = 0;
    held.times = 1;
    held.gate = gate;
    f.env->service().addFault(held);
    // The page has already fetched this deck while loading its list, so the log is emptied to
    // count only what the clicks cause.
    f.env->service().clearRequests();

    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(5, 5));
    // The second click must come while the first fetch is waiting; without this wait it could land
    // before the request was sent.
    QVERIFY(spinUntil([&] { return gate->held() == 1; }, kWait));
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(5, 5));
    gate->open();
    const auto shown = [&] { return f.window.findChildren<QWidget*>(QStringLiteral("deck-dialog-content")).size(); };
    QVERIFY(spinUntil([&] { return shown() > 0; }, kWait));
    // Overlays are left to come to rest before counting, so that a second dialog on its way would
    // be seen.
    QVERIFY(waitForOverlaysIdle(f.window.host()));
    QCOMPARE(f.env->service().requestsTo("GET", "/api/v1/decks/" + id.toStdString()).size(), std::size_t(1));
    QCOMPARE(shown(), 1);
  }

  void thePagerOffersOnlyThePagesThatExist() {
    Fixture f;
    {
      // 45 past grades: three pages of 20.
      auto guard = f.env->service().lock();
      auto& history = f.env->service().module<dev::ReviewState>().forUser(f.env->userId()).history;
      // 45 entries make pages of 20, 20 and 5. The enclosing block gives the lock back before the
      // next load asks for this history.
      for (int i = 0; i < 45; ++i) {
        history.push_back(dev::Json{{"id", "grade_" + std::to_string(i)},
                                    {"word_ref", "word"},
                                    {"result", "remembered"},
                                    {"before_box", 1},
                                    {"after_box", 2},
                                    {"reviewed_at", dev::DevService::nowIso()}});
      }
    }
    // The fixture's own load may have read the history before the grades were added, so page 1 is
    // loaded again and the wait below looks for the new total.
    f.vm()->launch(f.vm()->_loadInsights(1), QStringLiteral("first page"));
    QVERIFY(f.settled());
    QVERIFY(spinUntil([&] { return f.vm()->historyPage() && f.vm()->historyPage()->totalPages == 3; }, kWait));
    ReviewInsightsViewArgs first = f.screen->insightsArgs();
    QCOMPARE(first.historyPage->page, 1);
    const int last = first.historyPage->totalPages;
    // A page that does not exist is expressed by an empty callback: page 1 of 3 has only a next
    // one, page 3 of 3 only a previous one.
    QVERIFY(!first.onPreviousPage);
    QVERIFY(first.onNextPage);
    first.onNextPage();
    QVERIFY(spinUntil([&] { return f.vm()->shownHistoryPage() == 2 && !f.vm()->isInsightsLoading(); }, kWait));
    QVERIFY(awaitTask(f.vm()->_loadInsights(last)).ok());
    const ReviewInsightsViewArgs end = f.screen->insightsArgs();
    QVERIFY(end.onPreviousPage);
    QVERIFY(!end.onNextPage);
    // Going back from page 3 must show 2, so the callback counts from the page last loaded, not
    // from the one these arguments were first read for.
    end.onPreviousPage();
    QVERIFY(spinUntil([&] { return f.vm()->shownHistoryPage() == last - 1; }, kWait));
  }

  void withoutHistoryNeitherPageActionIsOffered() {
    Fixture f(QSize(1280, 800), "practice-empty");
    QVERIFY(f.settled());
    const ReviewInsightsViewArgs args = f.screen->insightsArgs();
    // The history page itself is present, with a total of 0, so both directions have to be ruled
    // out by that total.
    QCOMPARE(args.historyPage->totalPages, 0);
    QVERIFY(!args.onPreviousPage && !args.onNextPage);
    // An empty practice shows no spinner once the cards have loaded.
    QCOMPARE(f.screen->pages()->currentIndex(), 0);
    QVERIFY(f.screen->todayView()->isVisible());
  }

  void theAlertDialogClosesWithoutAValueOnTheBarrierAndEscape() {
    applyKitTheme();
    KitWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Both ways of dismissing run in the same window, so the second pass also needs the first to
    // have removed its route.
    for (const bool byEscape : {false, true}) {
      auto* dialog = new AlertDialog({.title = QStringLiteral("Delete deck?"),
                                      .content = new QWidget,
                                      .actions = {{.key = QStringLiteral("yes"), .label = QStringLiteral("Delete"),
                                                   .value = true, .isPrimary = true}}});
      auto shown = std::make_shared<Outcome<QVariant>>();
      // The lambda captures nothing and takes its state as parameters. A coroutine copies its
      // parameters into its frame, while captures would vanish with the temporary lambda at the
      // end of this statement, before the dialog closes.
      auto task = [](std::shared_ptr<Outcome<QVariant>> out, QWidget* context, AlertDialog* d) -> QCoro::Task<void> {
        auto showing = showAlertDialog(context, d);
        out->value = co_await showing;
        out->finished = true;
      }(shown, window.page() ? window.page() : &window, dialog);
      // Input is sent only after the opening has finished and the route is in place.
      QVERIFY(waitForOverlaysIdle(window.host()));
      ModalRoute* route = window.host()->topRoute();
      QVERIFY(route);
      if (byEscape)
        QTest::keyClick(route, Qt::Key_Escape);
      else
        QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 5));
      QVERIFY(spinUntil([&] { return shown->finished; }));
      // A dismissal still produces a result, but an invalid QVariant; the Delete action would have
      // given true.
      QVERIFY(!shown->value->isValid());
      QVERIFY(!window.host()->topRoute());
    }
  }
};

QTEST_MAIN(TestReviewScreen)
#include "tst_review_screen.moc"
