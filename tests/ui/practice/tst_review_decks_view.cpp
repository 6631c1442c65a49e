// The Decks tab as the user sees it: the spinner of a first load only, the
// empty state, a system deck's lock, the Review button by the due count, the
// menu's actions, the description line, the grid's columns and the header's
// two arrangements, and the error card's Retry.
#include "ui/kit/modern_tooltip.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/pull_to_refresh.h"
#include "ui/kit/text_view.h"
#include "ui/practice/column_grid.h"
#include "ui/practice/review_decks_view.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTest>

namespace {

DeckDetail deckOf(const QString& id, int due, bool system = false, std::optional<QString> description = std::nullopt) {
  DeckDetail deck;
  deck.id = id;
  deck.name = QStringLiteral("Deck ") + id;
  deck.due = due;
  deck.total = 10;
  deck.isSystem = system;
  deck.description = std::move(description);
  deck.boxDistribution = {{1, 4}, {3, 6}};
  return deck;
}

QCoro::Task<void> finished() { co_return; }

struct Calls {
  QStringList log;
  int refreshes = 0;
};

ReviewDecksViewArgs argsFor(Calls& calls, QList<DeckDetail> decks) {
  ReviewDecksViewArgs args;
  args.decks = std::move(decks);
  args.onOpenDeck = [&calls](DeckDetail d) { calls.log << QStringLiteral("open ") + d.id; };
  args.onStartDeck = [&calls](DeckDetail d) { calls.log << QStringLiteral("start ") + d.id; };
  args.onEditDeck = [&calls](DeckDetail d) { calls.log << QStringLiteral("edit ") + d.id; };
  args.onDeleteDeck = [&calls](DeckDetail d) { calls.log << QStringLiteral("delete ") + d.id; };
  args.onCreateDeck = [&calls] { calls.log << QStringLiteral("new deck"); };
  args.onCreateFlashcard = [&calls] { calls.log << QStringLiteral("new card"); };
  args.onRefresh = [&calls]() -> QCoro::Task<void> {
    ++calls.refreshes;
    return finished();
  };
  return args;
}

void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

}  // namespace

class TstReviewDecksView final : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void spinnerOnlyOnAFirstLoad() {
    Calls calls;
    ReviewDecksView view;
    view.resize(900, 800);
    view.show();
    ReviewDecksViewArgs args = argsFor(calls, {});
    args.isLoading = true;
    view.setArgs(args);
    QVERIFY(view.findChild<QWidget*>(QStringLiteral("review-decks-spinner"))->isVisible());
    QVERIFY(!view.findChild<QWidget*>(QStringLiteral("review-decks-view"))->isVisible());

    args.decks = {deckOf("a", 1)};
    view.setArgs(args);  // a reload with decks on show keeps them
    QVERIFY(!view.findChild<QWidget*>(QStringLiteral("review-decks-spinner"))->isVisible());
    QTRY_VERIFY(view.findChild<QWidget*>(QStringLiteral("deck-a"))->isVisible());

    args.decks.clear();
    args.isLoading = false;
    args.errorMessage = QStringLiteral("Could not load decks.");
    view.setArgs(args);
    settle();
    QCOMPARE(view.findChild<TextView*>(QStringLiteral("practice-empty-state-title"))->text(),
             QStringLiteral("No decks yet"));
    QVERIFY(!view.findChild<QWidget*>(QStringLiteral("deck-a")));
    view.findChild<QAbstractButton*>(QStringLiteral("practice-inline-error-retry"))->click();
    QCOMPARE(calls.refreshes, 1);
    view.findChild<QAbstractButton*>(QStringLiteral("create-deck"))->click();
    view.findChild<QAbstractButton*>(QStringLiteral("create-manual-card-decks"))->click();
    QCOMPARE(calls.log, (QStringList{"new deck", "new card"}));
  }

  void cardsOpenReviewAndOfferTheirMenu() {
    Calls calls;
    ReviewDecksView view;
    view.resize(1100, 900);
    view.show();
    view.setArgs(argsFor(calls, {deckOf("sys", 2, true), deckOf("zero", 0, false, QString()),
                                 deckOf("d", 0, false, QStringLiteral("<b>x</b>"))}));
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    // A system deck: the lock with its tooltip, no menu, opens, reviews.
    auto* lock = view.findChild<QWidget*>(QStringLiteral("deck-system-lock-sys"));
    QCOMPARE(ModernTooltip::of(lock)->message(), QStringLiteral("System deck: it cannot be edited or removed"));
    QVERIFY(!view.findChild<QWidget*>(QStringLiteral("deck-menu-sys")));
    QTest::mouseClick(view.findChild<QWidget*>(QStringLiteral("deck-sys")), Qt::LeftButton, {}, QPoint(5, 5));
    view.findChild<QAbstractButton*>(QStringLiteral("deck-review-sys"))->click();
    QCOMPARE(calls.log, (QStringList{"open sys", "start sys"}));

    // Nothing due: Review is disabled; an empty description adds no line,
    // one that looks like markup is shown as it is.
    QVERIFY(!view.findChild<QAbstractButton*>(QStringLiteral("deck-review-zero"))->isEnabled());
    QVERIFY(!view.findChild<QWidget*>(QStringLiteral("deck-description-zero")));
    QCOMPARE(view.findChild<TextView*>(QStringLiteral("deck-description-d"))->text(), QStringLiteral("<b>x</b>"));
    QCOMPARE(view.findChild<QWidget*>(QStringLiteral("deck-labels-d")), nullptr);

    // The menu acts on its deck and does not open the card.
    calls.log.clear();
    auto* card = view.findChild<DeckSummaryCard*>(QStringLiteral("deck-d"));
    QMenu* menu = card->buildMenu();
    QStringList entries;
    for (QAction* action : menu->actions()) entries << action->text();
    QCOMPARE(entries, (QStringList{"Edit", "Delete"}));
    menu->actions().at(0)->trigger();
    menu->actions().at(1)->trigger();
    QCOMPARE(calls.log, (QStringList{"edit d", "delete d"}));
  }

  // The page hands the decks in again on every change of its cards; a card
  // kept from before opens the deck as it is now.
  void aKeptCardActsOnTheCurrentDeck() {
    Calls calls;
    ReviewDecksView view;
    view.resize(1100, 900);
    DeckDetail deck = deckOf("d", 2, false);
    view.setArgs(argsFor(calls, {deck}));
    auto* card = view.findChild<DeckSummaryCard*>(QStringLiteral("deck-d"));
    ReviewCard added;
    added.id = QStringLiteral("new");
    deck.cards = {added};
    QList<DeckDetail> opened;
    ReviewDecksViewArgs args = argsFor(calls, {deck});
    args.onOpenDeck = [&opened](DeckDetail d) { opened << d; };
    view.setArgs(args);
    settle();
    QCOMPARE(view.findChild<DeckSummaryCard*>(QStringLiteral("deck-d")), card);
    QTest::mouseClick(card, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened[0].cards.size(), 1);

    // What a card shows changed: it is built again.
    deck.due = 0;
    view.setArgs(argsFor(calls, {deck}));
    settle();
    QVERIFY(!view.findChild<QAbstractButton*>(QStringLiteral("deck-review-d"))->isEnabled());
  }

  // Dragging the list's empty space down past the top refreshes once; the
  // indicator shows until the refresh is done.
  void aPullDragRefreshesOnce() {
    Calls calls;
    ReviewDecksView view;
    view.resize(900, 800);
    view.setArgs(argsFor(calls, {deckOf("a", 1)}));
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QWidget* viewport = view.findChild<QScrollArea*>(QStringLiteral("review-decks-view"))->viewport();
    const QPoint start(viewport->width() / 2, viewport->height() - 20);
    const auto drag = [&] {
      QTest::mousePress(viewport, Qt::LeftButton, {}, start);
      for (int step = 1; step <= 6; ++step) {
        QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(0, 20 * step)), viewport->mapToGlobal(start),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport, &move);
      }
      QTest::mouseRelease(viewport, Qt::LeftButton, {}, start + QPoint(0, 120));
    };
    drag();
    QCOMPARE(calls.refreshes, 1);
    QTRY_VERIFY(!view.refresher()->isRefreshing());
    QVERIFY(!view.refresher()->indicator()->isVisible());
    // A disabled gesture (the kit's grid turns it off while it loads) does nothing.
    view.refresher()->setEnabled(false);
    drag();
    QCOMPARE(calls.refreshes, 1);
    QVERIFY(!view.refresher()->indicator()->isVisible());
  }

  void gridAndHeaderFollowTheWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("buttonsBeside");
    QTest::newRow("980") << 980 << 3 << true;
    QTest::newRow("979") << 979 << 2 << true;
    QTest::newRow("620") << 620 << 2 << true;
    QTest::newRow("619") << 619 << 1 << false;
  }
  void gridAndHeaderFollowTheWidth() {
    QFETCH(int, width);
    QFETCH(int, columns);
    QFETCH(bool, buttonsBeside);
    Calls calls;
    ReviewDecksView view;
    auto* scroll = view.findChild<QScrollArea*>(QStringLiteral("review-decks-view"));
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setArgs(argsFor(calls, {deckOf("a", 1), deckOf("b", 1), deckOf("c", 1)}));
    view.resize(width + 32, 3000);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    auto* grid = view.findChild<ColumnGrid*>(QStringLiteral("review-decks-grid"));
    QTRY_COMPARE(grid->width(), width);
    QCOMPARE(grid->columns(), columns);
    QCOMPARE(view.findChild<QWidget*>(QStringLiteral("deck-a"))->width(), (width - (columns - 1) * 16) / columns);
    auto* newDeck = view.findChild<QWidget*>(QStringLiteral("create-deck"));
    QTRY_COMPARE(newDeck->mapTo(&view, QPoint()).x() > width / 2, buttonsBeside);
  }
};

QTEST_MAIN(TstReviewDecksView)
#include "tst_review_decks_view.moc"
