// The Today tab and its insights as the user sees them: the empty texts,
// the hero and the chips, a box's tap with and without a deck, the tiles'
// widths, the insights' states and pager, and the refresh gesture.
#include "core/platform/clock.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/pull_to_refresh.h"
#include "ui/kit/text_view.h"
#include "ui/practice/practice_states.h"
#include "ui/practice/review_today_view.h"
#include "ui/practice/review_today_widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoroSignal>
#include <QCoroTask>
#include <QScrollArea>
#include <QTest>

#include <memory>

namespace {

// Due times in these tests are offsets from this instant, and init() gives the app the same
// instant as its clock, so whether a card counts as due does not depend on when the test runs.
const QDateTime kNow = QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);

// A negative offset makes a card that is already due: -10 gives 11:59:50, while 600 gives 12:10,
// which is still to come.
ReviewCard card(const QString& id, int box, qint64 dueInSecs) {
  ReviewCard c;
  c.id = id;
  c.bucket = box;
  c.dueAt = kNow.addSecs(dueInSecs);
  c.frontText = id;
  return c;
}

// A missing view gives a text with its name in it instead of a null access, so the comparison that
// follows fails and says which object name was not found.
QString textOf(QWidget* root, const char* name) {
  auto* view = root->findChild<TextView*>(QLatin1String(name));
  return view ? view->text() : QStringLiteral("<missing %1>").arg(QLatin1String(name));
}

QCoro::Task<void> finished() { co_return; }

// A widget given to deleteLater() can still be found by name until its deferred delete is
// delivered. This delivers those deletes at once, so that later lookups do not hit a widget that
// has been replaced.
void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace

// Holds a refresh open until the test opens it.
class Gate final : public QObject {
  Q_OBJECT

 Q_SIGNALS:
  void opened();
};

namespace {
// The pointer is a parameter, so it is copied into the coroutine's frame and stays valid while
// suspended. An emission before the wait has begun is lost, so a test must start the refresh first
// and emit afterwards.
QCoro::Task<void> waitFor(Gate* gate) { co_await qCoro(gate, &Gate::opened); }
}  // namespace

class TstReviewTodayView final : public QObject {
  Q_OBJECT

 private:
  // What the view's callbacks reported, in order. The callbacks hold a reference to this object,
  // so each test declares it before the view and it outlives the view.
  struct Calls {
    QList<QList<ReviewCard>> reviewed;
    QList<DeckDetail> started;
    // An empty optional is what the chip for all cards reports; a deck's chip stands for an id.
    QList<std::optional<QString>> selected;
    int refreshes = 0;
    int retries = 0;
  };

  // Without a gate a refresh completes at once; with one it stays running until the test emits
  // opened(). The gate, like the calls, has to outlive the view.
  static ReviewTodayViewArgs argsFor(Calls& calls, Gate* gate = nullptr) {
    ReviewTodayViewArgs args;
    args.onReviewCards = [&calls](QList<ReviewCard> cards) { calls.reviewed << cards; };
    args.onStartDeck = [&calls](DeckDetail deck) { calls.started << deck; };
    args.onDeckSelected = [&calls](std::optional<QString> id) { calls.selected << id; };
    // The lambda is not a coroutine itself: it counts and then returns the task of a free
    // function. Its captures are therefore not needed after a suspension, and the count is already
    // up while the refresh still waits.
    args.onRefresh = [&calls, gate]() -> QCoro::Task<void> {
      ++calls.refreshes;
      return gate ? waitFor(gate) : finished();
    };
    args.insights.onRetry = [&calls] { ++calls.retries; };
    return args;
  }

  // The id ends up in the chip's object name, today-deck-chip-d1. The due count is fixed at 1
  // whatever cards are passed, so callers pass exactly one due card.
  static DeckDetail verbs(QList<ReviewCard> cards) {
    DeckDetail deck;
    deck.id = QStringLiteral("d1");
    deck.name = QStringLiteral("Verbs");
    deck.due = 1;
    deck.cards = std::move(cards);
    return deck;
  }

 private Q_SLOTS:
  // Qt Test runs init() and cleanup() around every test function and every data row, also after a
  // failure, so the fixed clock does not leak into the next one.
  void init() { Clock::setInstance(std::make_unique<SettableClock>(kNow)); }
  void cleanup() { Clock::setInstance(std::make_unique<SystemClock>()); }

  void noCardsAndNoDecks() {
    Calls calls;
    ReviewTodayView view;
    view.resize(900, 900);
    view.setArgs(argsFor(calls));
    QCOMPARE(textOf(&view, "today-due-count"), QStringLiteral("0 cards due"));
    QCOMPARE(textOf(&view, "today-scope"), QStringLiteral("All cards · 0 cards"));
    QCOMPARE(textOf(&view, "today-no-decks"),
             QStringLiteral("No decks yet — create one from the Decks tab to focus your review."));
    QCOMPARE(textOf(&view, "practice-empty-state-title"), QStringLiteral("No practice cards here"));
    // With nothing due there is nothing to start, but creating a card must stay possible from an
    // empty page.
    QVERIFY(!view.findChild<QAbstractButton*>(QStringLiteral("start-today-review"))->isEnabled());
    QVERIFY(view.findChild<QAbstractButton*>(QStringLiteral("create-manual-card-today"))->isEnabled());
    // No stats and no message: the insights say they are unavailable, with Retry.
    QCOMPARE(textOf(&view, "practice-inline-error-message"), QStringLiteral("Insights are unavailable."));
    view.findChild<QAbstractButton*>(QStringLiteral("practice-inline-error-retry"))->click();
    QCOMPARE(calls.retries, 1);
  }

  void boxTapsWithoutAndWithADeck() {
    Calls calls;
    ReviewTodayView view;
    view.resize(900, 900);
    // Three of the four are due: a and c in box 3, b in box 2. Card d in box 4 comes due ten
    // minutes after the fixed instant.
    const QList<ReviewCard> cards = {card("a", 3, -10), card("b", 2, -10), card("c", 3, -5), card("d", 4, 600)};
    ReviewTodayViewArgs args = argsFor(calls);
    args.cards = cards;
    // The deck holds a, which is due, and d, which is not; its scope text further down counts
    // both, "2 cards".
    args.decks = {verbs({cards[0], cards[3]})};
    view.setArgs(args);
    QCOMPARE(textOf(&view, "today-due-count"), QStringLiteral("3 cards due"));
    // With no deck selected, a tap hands over the due cards of that box in the order they were
    // given: a, then c.
    QTest::mouseClick(view.boxTile(3), Qt::LeftButton);
    QCOMPARE(calls.reviewed.size(), 1);
    QCOMPARE(calls.reviewed[0].size(), 2);
    QCOMPARE(calls.reviewed[0][0].id, QStringLiteral("a"));
    QCOMPARE(calls.reviewed[0][1].id, QStringLiteral("c"));

    // Only later cards: no tap, a check instead of the bolt.
    QVERIFY(!view.boxTile(4)->hasTap());
    QCOMPARE(view.boxTile(4)->bottomIcon(), QStringLiteral("round/check_circle"));
    // The click is sent even though the tile has no tap, and the count must stay at 1.
    QTest::mouseClick(view.boxTile(4), Qt::LeftButton);
    QCOMPARE(calls.reviewed.size(), 1);
    // The amber box's number is dark, the others white.
    QCOMPARE(view.boxTile(2)->numberColor(), QColor(0x15, 0x17, 0x1F));
    QCOMPARE(view.boxTile(3)->numberColor(), QColor(Qt::white));

    args.selectedDeckId = QStringLiteral("d1");
    view.setArgs(args);
    settle();
    QCOMPARE(textOf(&view, "today-scope"), QStringLiteral("Verbs · 2 cards"));
    QVERIFY(view.findChild<DeckChip*>(QStringLiteral("today-deck-chip-d1"))->isSelected());
    QVERIFY(!view.findChild<DeckChip*>(QStringLiteral("today-deck-chip-all"))->isSelected());
    // The same box now starts the selected deck as a whole instead of handing over the box's
    // cards.
    QTest::mouseClick(view.boxTile(3), Qt::LeftButton);
    QCOMPARE(calls.started.size(), 1);
    QCOMPARE(calls.started[0].id, QStringLiteral("d1"));
    QTest::mouseClick(view.findChild<DeckChip*>(QStringLiteral("today-deck-chip-all")), Qt::LeftButton);
    QCOMPARE(calls.selected, (QList<std::optional<QString>>{std::nullopt}));
  }

  // A grade changes only counts: the widgets stay, show the new counts, and
  // their actions hand over the cards as they are now.
  void anUpdateOfCountsKeepsTheWidgetsCurrent() {
    Calls calls;
    ReviewTodayView view;
    view.resize(900, 900);
    QList<ReviewCard> cards = {card("a", 1, -10), card("b", 2, -10)};
    ReviewTodayViewArgs args = argsFor(calls);
    args.cards = cards;
    args.decks = {verbs({cards[0]})};
    view.setArgs(args);
    // The addresses are kept so that the check after the update can tell a widget that stayed from
    // a new one with the same name.
    auto* hero = view.findChild<QWidget*>(QStringLiteral("today-hero"));
    auto* all = view.findChild<DeckChip*>(QStringLiteral("today-deck-chip-all"));

    // Card a moves to box 2 and comes due in three days, which leaves b as the one due card.
    args.cards[0].bucket = 2;
    args.cards[0].dueAt = kNow.addDays(3);
    // Both callbacks append to the same list, so the list alone could not show which one ran. The
    // flag proves that the button uses the callback from the latest setArgs().
    bool recorded = false;
    args.onReviewCards = [&calls, &recorded](QList<ReviewCard> due) {
      recorded = true;
      calls.reviewed << due;
    };
    view.setArgs(args);
    settle();
    QCOMPARE(view.findChild<QWidget*>(QStringLiteral("today-hero")), hero);
    QCOMPARE(view.findChild<DeckChip*>(QStringLiteral("today-deck-chip-all")), all);
    QCOMPARE(textOf(&view, "today-due-count"), QStringLiteral("1 card due"));
    view.findChild<QAbstractButton*>(QStringLiteral("start-today-review"))->click();
    QVERIFY(recorded);
    QCOMPARE(calls.reviewed.size(), 1);
    QCOMPARE(calls.reviewed[0].size(), 1);
    QCOMPARE(calls.reviewed[0][0].id, QStringLiteral("b"));

    // The last due card graded: nothing left to start.
    args.cards[1].dueAt = kNow.addDays(1);
    view.setArgs(args);
    QCOMPARE(textOf(&view, "today-due-count"), QStringLiteral("0 cards due"));
    QVERIFY(!view.findChild<QAbstractButton*>(QStringLiteral("start-today-review"))->isEnabled());
  }

  // The hero keeps its buttons in its row from 780 wide; below, they wrap
  // beneath the texts.
  void heroButtonsWrapBelow780() {
    Calls calls;
    ReviewTodayView view;
    view.setArgs(argsFor(calls));
    view.resize(900, 900);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto* hero = view.findChild<QWidget*>(QStringLiteral("today-hero"));
    auto* start = view.findChild<QWidget*>(QStringLiteral("start-today-review"));
    auto* scope = view.findChild<QWidget*>(QStringLiteral("today-scope"));
    // The hero is narrower than the view by a margin that is measured, not assumed. If the hero
    // were 868 wide in a view of 900, a hero of 780 would need a view of 900 + 780 - 868 = 812.
    const auto heroAt = [&](int width) {
      // The view's width for a hero of `width` (the list's margins and scroll bar).
      view.resize(view.width() + width - hero->width(), 900);
      QTRY_COMPARE(hero->width(), width);
    };
    // Pending layout requests are delivered first, since the positions would otherwise be those of
    // the old width. Both points are mapped into the hero, because the button and the text may
    // have different parents.
    const auto buttonsBelow = [&] {
      QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
      return start->mapTo(hero, QPoint()).y() > scope->mapTo(hero, QPoint(0, scope->height())).y();
    };
    heroAt(780);
    QVERIFY(!buttonsBelow());
    heroAt(779);
    QVERIFY(buttonsBelow());
  }

  void tileWidths_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("tileWidth");
    // The first row expects (600 - 48) / 5 = 110 in whole numbers; one pixel less and the tiles
    // take the fixed 118. The 32 added to each width is what the view has beyond the row of boxes.
    QTest::newRow("600 shares the row") << 600 + 32 << (600 - 48) / 5;
    QTest::newRow("599 scrolls sideways") << 599 + 32 << 118;
  }
  void tileWidths() {
    QFETCH(int, width);
    QFETCH(int, tileWidth);
    Calls calls;
    ReviewTodayView view;
    ReviewTodayViewArgs args = argsFor(calls);
    args.cards = {card("a", 1, -1)};
    view.setArgs(args);
    view.resize(width, 900);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Three levels above the tile is the widget whose width decides the arrangement. A wrapper
    // added or removed in between changes what this reaches.
    auto* boxes = view.boxTile(1)->parentWidget()->parentWidget()->parentWidget();
    // The expected width comes from the measured width of the row. The next check ties that back
    // to the data: 110 differs from 118, so that row must really have reached 600.
    QTRY_COMPARE(view.boxTile(1)->width(), boxes->width() >= 600 ? (boxes->width() - 48) / 5 : 118);
    QCOMPARE(boxes->width() >= 600, tileWidth != 118);
  }

  void insightsKeepSectionsUnderAnError() {
    Calls calls;
    ReviewTodayView view;
    view.resize(900, 900);
    ReviewTodayViewArgs args = argsFor(calls);
    args.insights.isLoading = true;
    view.setArgs(args);
    QVERIFY(view.findChild<QWidget*>(QStringLiteral("insights-spinner")));
    // isLoading stays true here on purpose of the check: once there are stats, the sections and
    // the message show and the spinner goes, even while loading.
    args.insights.stats = ReviewStats{};
    args.insights.errorMessage = QStringLiteral("Could not load insights.");
    view.setArgs(args);
    settle();
    QVERIFY(!view.findChild<QWidget*>(QStringLiteral("insights-spinner")));
    QCOMPARE(textOf(&view, "practice-inline-error-message"), QStringLiteral("Could not load insights."));
    QVERIFY(view.findChild<QWidget*>(QStringLiteral("insights-metrics-summary")));
    QVERIFY(view.findChild<QWidget*>(QStringLiteral("insights-history-progress")));
  }

  void pager_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("text");
    QTest::newRow("1 of 3") << 1 << 3 << "1 / 3";
    QTest::newRow("2 of 3") << 2 << 3 << "2 / 3";
    QTest::newRow("3 of 3") << 3 << 3 << "3 / 3";
    // Page 1 of 0 allows no move: 1 > 1 and 1 < 0 are both false, so neither callback is set and
    // both buttons are disabled.
    QTest::newRow("none") << 1 << 0 << "0 pages";
  }
  void pager() {
    QFETCH(int, page);
    QFETCH(int, pages);
    QFETCH(QString, text);
    Calls calls;
    int previous = 0;
    int next = 0;
    ReviewTodayView view;
    ReviewTodayViewArgs args = argsFor(calls);
    args.insights.stats = ReviewStats{};
    args.insights.historyPage = ReviewHistoryPage{{}, page, pages};
    // The page passes a callback only where a move is possible.
    if (page > 1) args.insights.onPreviousPage = [&previous] { ++previous; };
    if (page < pages) args.insights.onNextPage = [&next] { ++next; };
    view.setArgs(args);
    QCOMPARE(textOf(&view, "insights-history-pager"), text);
    auto* prev = view.findChild<QAbstractButton*>(QStringLiteral("insights-history-previous"));
    auto* nextButton = view.findChild<QAbstractButton*>(QStringLiteral("insights-history-next"));
    QCOMPARE(prev->isEnabled(), page > 1);
    QCOMPARE(nextButton->isEnabled(), page < pages);
    // click() does nothing on a disabled button, so both can be clicked in every row. For "1 of 3"
    // that leaves previous at 0 and next at 1.
    prev->click();
    nextButton->click();
    QCOMPARE(previous, page > 1 ? 1 : 0);
    QCOMPARE(next, page < pages ? 1 : 0);
  }

  void f5RefreshesOnceAndShowsTheIndicatorUntilDone() {
    Calls calls;
    Gate gate;
    ReviewTodayView view;
    view.resize(900, 700);
    view.setArgs(argsFor(calls, &gate));
    view.show();
    // The key goes to the focused list, and focus needs an active window, so the test waits for
    // activation before it sets the focus.
    QApplication::setActiveWindow(&view);
    QVERIFY(QTest::qWaitForWindowActive(&view));
    auto* list = view.findChild<QScrollArea*>(QStringLiteral("review-today-view"));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_F5);
    QCOMPARE(calls.refreshes, 1);
    QVERIFY(view.refresher()->indicator()->isVisible());
    QTest::keyClick(list, Qt::Key_F5);  // one runs: nothing new starts
    QCOMPARE(calls.refreshes, 1);
    // This resumes the waiting refresh. Its end is awaited with a retry, as the refresher may
    // finish on a later turn of the event loop.
    Q_EMIT gate.opened();
    QTRY_VERIFY(!view.refresher()->isRefreshing());
    QVERIFY(!view.refresher()->indicator()->isVisible());
    // A second run after the first has ended shows that the block on parallel refreshes is lifted.
    // The gate is opened again so that no refresh is left waiting when the view goes.
    view.refresher()->trigger();
    QCOMPARE(calls.refreshes, 2);
    Q_EMIT gate.opened();
    QTRY_VERIFY(!view.refresher()->isRefreshing());
  }
};

QTEST_MAIN(TstReviewTodayView)
#include "tst_review_today_view.moc"
