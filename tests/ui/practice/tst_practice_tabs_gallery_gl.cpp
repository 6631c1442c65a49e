// Pictures of the practice tabs' views over small fixtures, for looking at
// them (build/gallery, or $QUORVANE_GALLERY_DIR), taken as the window system
// shows the window.
#include "core/platform/clock.h"
#include "support/core/await.h"
#include "support/ui/ui_harness.h"
#include "ui/kit/expandable_search_field.h"
#include "ui/kit/modern_tooltip.h"
#include "ui/kit/pull_to_refresh.h"
#include "ui/practice/manual_flashcards_section.h"
#include "ui/practice/review_decks_view.h"
#include "ui/practice/review_today_view.h"
#include "ui/practice/review_today_widgets.h"

#include <QCoroTimer>
#include <QHelpEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>


#include <memory>

namespace {

// The fixtures are dated from this instant and initTestCase() makes it the clock's time, so the
// pictures show the same due counts and dates on each run.
const QDateTime kNow = QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);

// Twelve cards, with 3, 2, 4, 1 and 2 of them in boxes 1 to 5, the same numbers todayArgs() puts
// in the stats. The even ones fell due a minute ago and the odd ones come due in an hour, so six
// are due.
QList<ReviewCard> cards() {
  QList<ReviewCard> out;
  const int boxes[] = {1, 1, 1, 2, 2, 3, 3, 3, 3, 4, 5, 5};
  for (int i = 0; i < 12; ++i) {
    ReviewCard c;
    c.id = QString::number(i);
    c.cardType = QStringLiteral("manual");
    c.bucket = boxes[i];
    c.frontText = QStringLiteral("word %1").arg(i);
    c.backText = QStringLiteral("meaning %1").arg(i);
    if (i % 3 == 0) c.labelHeader = QStringLiteral("Spanish");
    c.dueAt = kNow.addSecs(i % 2 == 0 ? -60 : 3600);
    out << c;
  }
  return out;
}

// The index picks the variant: deck 0 is the system deck, deck 1 has nothing due, no description
// and no labels, and deck 2 has an overlong name. A caller gets these cases by asking for enough
// decks.
QList<DeckDetail> decks(int count) {
  QList<DeckDetail> out;
  for (int i = 0; i < count; ++i) {
    DeckDetail d;
    d.id = QStringLiteral("d%1").arg(i);
    // The number is filled in before repeated(), and the trailing space keeps the 40 copies apart,
    // so the long name can wrap or be cut between words.
    d.name = i == 0 ? QStringLiteral("Everything") : QStringLiteral("Deck number %1 ").arg(i).repeated(i == 2 ? 40 : 1);
    d.isSystem = i == 0;
    d.total = 40 + i;
    d.due = i == 1 ? 0 : 5 + i;
    d.description = i == 1 ? std::optional<QString>() : QStringLiteral("Words from the cooking videos. ").repeated(i + 1);
    // The boxes add up to 40 + i, the deck's total. Change one and the other must follow, or the
    // card's bar and its count disagree.
    d.boxDistribution = {{1, 10}, {2, 8}, {3, 6}, {4, 4}, {5, 12 + i}};
    LabelHint a;
    a.header = QStringLiteral("Spanish");
    // Qt reads eight hex digits as alpha first, so this is a half-transparent orange. The other
    // label uses a colour name, and its header holds markup to show how such text is drawn.
    a.color = QStringLiteral("#80FF5722");
    LabelHint b;
    b.header = QStringLiteral("<b>x</b>");
    b.color = QStringLiteral("teal");
    if (i != 1) d.labels = {a, b};
    out << d;
  }
  return out;
}

ReviewTodayViewArgs todayArgs() {
  ReviewTodayViewArgs args;
  args.cards = cards();
  args.decks = decks(3);
  // This coroutine finishes at once, so a refresh in most pictures has nothing to wait for;
  // todayStates() swaps in a slow one where the indicator matters.
  args.onRefresh = []() -> QCoro::Task<void> { co_return; };
  ReviewStats stats;
  stats.total = 12;
  stats.reviewedToday = 14;
  stats.accuracy = 200.0 / 3;
  stats.dailyStreak = 1;
  stats.rememberedCount = 50;
  stats.forgotCount = 9;
  stats.masteredCount = 2;
  stats.boxDistribution = {{1, 3}, {2, 2}, {3, 4}, {4, 1}, {5, 2}};
  // Fourteen days from February 25 to March 10, the clock's own day. day * 3 % 17 gives uneven
  // bars, 3, 6, 9, 12, 15, 1 and so on, none of them 0. The largest is day 11: 33 % 17 = 16.
  for (int day = 1; day <= 14; ++day)
    stats.recentActivity << ReviewActivity{QDateTime(QDate(2026, 2, 24).addDays(day), QTime(0, 0), Qt::UTC), day * 3 % 17, 80};
  stats.problemWords = {{QStringLiteral("gehen"), 3, 5}, {QStringLiteral("Haus"), 2, 9}};
  args.insights.stats = stats;
  ReviewHistoryEvent event;
  event.wordRef = QStringLiteral("gehen");
  event.result = QStringLiteral("remembered");
  event.beforeBox = 2;
  event.afterBox = 3;
  event.reviewedAt = kNow;
  ReviewHistoryEvent forgot = event;
  // The second event has no word, so the history also shows a row with the fallback title. It
  // drops from box 2 to box 1, where the first one rises to 3.
  forgot.wordRef.reset();
  forgot.result = QStringLiteral("forgot");
  forgot.afterBox = 1;
  // Page 1 of 3, so there is a next page to offer and only that callback is set.
  args.insights.historyPage = ReviewHistoryPage{{event, forgot}, 1, 3};
  args.insights.onNextPage = [] {};
  return args;
}

ReviewDecksViewArgs decksArgs(int count) {
  ReviewDecksViewArgs args;
  args.decks = decks(count);
  args.onRefresh = []() -> QCoro::Task<void> { co_return; };
  return args;
}

// A page of its own with the tab's background.
template <typename View>
View* placed(KitWindow& window) {
  // View must be default-constructible. Adding it to the layout makes the page its parent, so the
  // returned pointer is borrowed and callers must not delete it.
  auto* page = new QWidget;
  auto* column = new QVBoxLayout(page);
  column->setContentsMargins(0, 0, 0, 0);
  auto* view = new View;
  column->addWidget(view);
  window.setPage(page);
  return view;
}

QWidget* manualPage(KitWindow& window, ManualFlashcardsSection** section) {
  auto* page = new QScrollArea;
  // Lets the content follow the width of the viewport; without it the scroll area would keep the
  // content at its own size.
  page->setWidgetResizable(true);
  page->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(16, 16, 16, 16);
  *section = new ManualFlashcardsSection;
  column->addWidget(*section);
  // The stretch takes the spare height, so a short list stays at the top instead of being spread
  // down the page.
  column->addStretch(1);
  page->setWidget(content);
  window.setPage(page);
  return page;
}

// Keeps the event loop running for a quarter of a second, so that pending layouts, paints and
// short animations can finish before a picture is taken.
void rest() { QTest::qWait(250); }

// Call this only once the window is shown: the scroll bar's maximum comes from the layout, and
// before that there may be nothing to scroll. The last rest() lets the new position be painted.
void scrollToEnd(QWidget* view) {
  auto* list = view->findChild<QScrollArea*>(QStringLiteral("review-today-view"));
  list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
  rest();
}

// The Today tab alone in a window, as the page shows it.
struct TodayShot {
  // The arguments are set before the window is shown, so the first frame already has its content.
  // The view belongs to the page in the window, so use it only while the shot is alive.
  explicit TodayShot(const ReviewTodayViewArgs& args, QSize size = QSize(1280, 800)) : window(size) {
    view = placed<ReviewTodayView>(window);
    view->setArgs(args);
  }
  // Returns the result instead of checking it, because a QVERIFY in here would only leave this
  // helper and the test would go on.
  bool show() {
    const bool shown = window.showAndWait();
    rest();
    return shown;
  }
  KitWindow window;
  ReviewTodayView* view = nullptr;
};

}  // namespace

class TstPracticeTabsGallery final : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // The theme and the clock must be in place before a window is built. Once for the whole run is
  // enough, as no test here changes either.
  void initTestCase() {
    applyKitTheme();
    Clock::setInstance(std::make_unique<SettableClock>(kNow));
  }
  void cleanupTestCase() { Clock::setInstance(std::make_unique<SystemClock>()); }

  void today() {
    {
      KitWindow window;
      auto* view = placed<ReviewTodayView>(window);
      view->setArgs(todayArgs());
      QVERIFY(window.showAndWait());
      rest();
      QVERIFY(saveScreenshot(&window, QStringLiteral("today-wide.png")));
      auto* list = view->findChild<QScrollArea*>(QStringLiteral("review-today-view"));
      list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
      rest();
      QVERIFY(saveScreenshot(&window, QStringLiteral("insights-wide.png")));
    }
    {
      KitWindow window(QSize(560, 800));
      auto* view = placed<ReviewTodayView>(window);
      ReviewTodayViewArgs args = todayArgs();
      // One picture covers the error message and the notice about failed updates together, in a
      // window of 560.
      args.errorMessage = QStringLiteral("Could not refresh practice items.");
      args.failedEventCount = 2;
      view->setArgs(args);
      QVERIFY(window.showAndWait());
      rest();
      QVERIFY(saveScreenshot(&window, QStringLiteral("today-compact.png")));
    }
    {
      KitWindow window;
      auto* view = placed<ReviewTodayView>(window);
      ReviewTodayViewArgs args;
      args.insights.isLoading = true;
      view->setArgs(args);
      QVERIFY(window.showAndWait());
      rest();
      QVERIFY(saveScreenshot(&window, QStringLiteral("today-empty.png")));
    }
  }

  void todayStates() {
    {
      ReviewTodayViewArgs args = todayArgs();
      args.selectedDeckId = QStringLiteral("d1");
      TodayShot shot(args);
      QVERIFY(shot.show());
      QVERIFY(saveScreenshot(&shot.window, QStringLiteral("today-deck-selected.png")));
    }
    {
      ReviewTodayViewArgs args = todayArgs();
      args.failedEventCount = 1;
      TodayShot shot(args);
      QVERIFY(shot.show());
      QVERIFY(saveScreenshot(&shot.window, QStringLiteral("today-failed-notice.png")));
    }
    {
      // Nothing cached and the service unreachable.
      ReviewTodayViewArgs args;
      args.errorMessage = QStringLiteral("Could not refresh practice items.");
      args.insights.errorMessage = QStringLiteral("Could not load insights.");
      TodayShot shot(args);
      QVERIFY(shot.show());
      QVERIFY(saveScreenshot(&shot.window, QStringLiteral("today-error.png")));
    }
    {
      TodayShot shot(todayArgs());
      QVERIFY(shot.show());
      // The real hover path is used: move the pointer, wait until the tile reports it, then give
      // the hover effect a further 400 ms to finish before the picture.
      BoxTile* tile = shot.view->boxTile(3);
      QTest::mouseMove(tile, tile->rect().center());
      QVERIFY(spinUntil([tile] { return tile->hovered(); }));
      QTest::qWait(400);
      QVERIFY(saveScreenshot(&shot.window, QStringLiteral("today-box-hover.png")));
    }
    {
      // The refresh indicator stays until the page's reload completes.
      ReviewTodayViewArgs args = todayArgs();
      // Shared by the test and the coroutine, so the flag stays valid whichever of them ends
      // first.
      auto finished = std::make_shared<bool>(false);
      // The outer lambda is no coroutine; it passes the flag on as a parameter. Parameters are
      // copied into the coroutine's frame, while captures stay in the closure, which may be gone
      // by the time the coroutine resumes.
      args.onRefresh = [finished]() -> QCoro::Task<void> {
        return [](std::shared_ptr<bool> done) -> QCoro::Task<void> {
          QTimer wait;
          wait.setSingleShot(true);
          // Longer than the 250 ms of rest(), so the refresh is still running when isRefreshing()
          // is checked and the picture is taken.
          wait.start(1500);
          co_await &wait;
          *done = true;
        }(finished);
      };
      TodayShot shot(args);
      QVERIFY(shot.show());
      shot.view->refresher()->trigger();
      rest();
      QVERIFY(shot.view->refresher()->isRefreshing());
      QVERIFY(saveScreenshot(&shot.window, QStringLiteral("tab-refreshing.png")));
      // Waits for the reload to end before the shot goes out of scope; otherwise the view would be
      // destroyed with the coroutine still suspended.
      QVERIFY(spinUntil([finished] { return *finished; }));
    }
  }

  void insightsStates() {
    {
      ReviewTodayViewArgs args = todayArgs();
      // Clears the stats, the history and the callbacks from todayArgs() but keeps the cards, so
      // only the insights part is in its loading state.
      args.insights = {};
      args.insights.isLoading = true;
      TodayShot shot(args);
      QVERIFY(shot.show());
      scrollToEnd(shot.view);
      QVERIFY(saveScreenshot(&shot.window, QStringLiteral("insights-loading.png")));
    }
    {
      ReviewTodayViewArgs args = todayArgs();
      args.insights = {};
      // No stats, no loading and no error message: only the retry callback is left, which gives
      // the "unavailable" state.
      args.insights.onRetry = [] {};
      TodayShot shot(args);
      QVERIFY(shot.show());
      scrollToEnd(shot.view);
      QVERIFY(saveScreenshot(&shot.window, QStringLiteral("insights-unavailable.png")));
    }
    {
      TodayShot shot(todayArgs(), QSize(560, 800));
      QVERIFY(shot.show());
      scrollToEnd(shot.view);
      QVERIFY(saveScreenshot(&shot.window, QStringLiteral("insights-narrow.png")));
    }
    {
      TodayShot shot(todayArgs());
      QVERIFY(shot.show());
      scrollToEnd(shot.view);
      auto* chart = shot.view->findChild<QWidget*>(QStringLiteral("insights-activity-chart"));
      QVERIFY(chart);
      // The tallest bar of the fortnight, the eleventh day.
      const QPoint at(chart->width() * 21 / 28, chart->height() - 10);
      QHelpEvent help(QEvent::ToolTip, at, chart->mapToGlobal(at));
      // The event goes straight to the chart, so neither a real pointer nor the tooltip delay is
      // needed. With fourteen equal columns the centre of the eleventh is (2 * 11 - 1) / 28 =
      // 21/28 of the width. sendEvent() delivers before it returns, so the event can live on the
      // stack.
      QCoreApplication::sendEvent(chart, &help);
      rest();
      QVERIFY(saveScreenshot(&shot.window, QStringLiteral("insights-activity-tooltip.png")));
    }
  }

  void decksTab() {
    // The two widths lie on either side of the breakpoints of decks::deckColumns(): 600 is below
    // 620 and leaves one column.
    const QList<std::pair<QSize, QString>> shots = {{QSize(1280, 800), QStringLiteral("decks-three.png")},
                                                    {QSize(600, 800), QStringLiteral("decks-one.png")}};
    for (const auto& [size, name] : shots) {
      KitWindow window(size);
      auto* view = placed<ReviewDecksView>(window);
      view->setArgs(decksArgs(4));
      QVERIFY(window.showAndWait());
      rest();
      QVERIFY(saveScreenshot(&window, name));
    }
    KitWindow window;
    auto* view = placed<ReviewDecksView>(window);
    ReviewDecksViewArgs args = decksArgs(0);
    args.errorMessage = QStringLiteral("Could not load decks.");
    view->setArgs(args);
    QVERIFY(window.showAndWait());
    rest();
    QVERIFY(saveScreenshot(&window, QStringLiteral("decks-empty.png")));
  }

  void decksStates() {
    {
      KitWindow window;
      auto* view = placed<ReviewDecksView>(window);
      ReviewDecksViewArgs args = decksArgs(0);
      args.isLoading = true;
      view->setArgs(args);
      QVERIFY(window.showAndWait());
      rest();
      QVERIFY(saveScreenshot(&window, QStringLiteral("decks-loading.png")));
    }
    KitWindow window(QSize(600, 520));
    auto* view = placed<ReviewDecksView>(window);
    // One deck means just deck 0, the system deck. The lock is looked up by that deck's id, so the
    // name below depends on decks() numbering from d0.
    view->setArgs(decksArgs(1));
    QVERIFY(window.showAndWait());
    rest();
    auto* lock = view->findChild<QWidget*>(QStringLiteral("deck-system-lock-d0"));
    QVERIFY(lock);
    ModernTooltip::of(lock)->showNow();
    rest();
    QVERIFY(saveScreenshot(&window, QStringLiteral("deck-card-system.png")));
  }

  void manualSection() {
    KitWindow window(QSize(900, 800));
    ManualFlashcardsSection* section = nullptr;
    manualPage(window, &section);
    ManualFlashcardsSectionArgs args;
    args.cards = cards();
    section->setArgs(args);
    QVERIFY(window.showAndWait());
    rest();
    QVERIFY(saveScreenshot(&window, QStringLiteral("manual-list.png")));
    auto* search = section->findChild<ExpandableSearchField*>(QStringLiteral("manual-cards-search-field"));
    // The fixtures' texts are "word N" and "meaning N", so nothing matches. The spaces around the
    // query show that it is trimmed for the message.
    QTest::keyClicks(search->lineEdit(), QStringLiteral(" Nothing "));
    rest();
    QVERIFY(saveScreenshot(&window, QStringLiteral("manual-no-match.png")));
    // Replaces the arguments of the live section, with the query above not cleared first, so the
    // picture shows the change from a filtered list to no cards at all.
    section->setArgs({});
    rest();
    QVERIFY(saveScreenshot(&window, QStringLiteral("manual-empty.png")));
  }
};

// Widgets need a full QApplication, which this main creates, unlike the guiless one of the model
// tests.
QTEST_MAIN(TstPracticeTabsGallery)
#include "tst_practice_tabs_gallery_gl.moc"
