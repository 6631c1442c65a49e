// The derivations of the practice tabs, without widgets: percentages and
// fractions, activity bars and their tooltips, the history's local dates,
// the Today scope and counts under a settable clock, the deck grid and the
// manual cards' filter.
#include "core/base/json.h"
#include "core/platform/clock.h"
#include "core/practice/practice_text.h"
#include "ui/practice/manual_flashcards_model.h"
#include "ui/practice/review_decks_model.h"
#include "ui/practice/review_insights_model.h"
#include "ui/practice/review_today_model.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// Due dates below are offsets from this instant and init() installs it as the clock, so what
// counts as due doesn't depend on the day the tests run.
const QDateTime kNow = QDateTime(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);

// A negative dueInSecs makes the card overdue, 0 makes it due exactly at kNow and a positive one
// puts it in the future. Leaving out the back text keeps it nullopt, which is not the same as an
// empty string.
ReviewCard card(const QString& id, int box, qint64 dueInSecs, QString front = QStringLiteral("front"),
                std::optional<QString> back = std::nullopt) {
  ReviewCard c;
  c.id = id;
  c.bucket = box;
  c.dueAt = kNow.addSecs(dueInSecs);
  c.frontText = std::move(front);
  c.backText = std::move(back);
  return c;
}

}  // namespace

class TstPracticeTabModels final : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Qt Test calls init() and cleanup() around each test function, and around each row of a
  // data-driven one, so every case starts with a fresh clock standing at kNow.
  void init() { Clock::setInstance(std::make_unique<SettableClock>(kNow)); }
  void cleanup() { Clock::setInstance(std::make_unique<SystemClock>()); }

  void percentTexts_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("formatted");
    QTest::addColumn<QString>("tile");
    QTest::newRow("whole") << 87.0 << "87" << "87%";
    QTest::newRow("a third") << 200.0 / 3 << "66.7" << "66.7%";
    QTest::newRow("zero") << 0.0 << "0" << "0%";
    QTest::newRow("hundred") << 100.0 << "100" << "100%";
    // Not whole, so one decimal place even where it rounds to a whole number.
    QTest::newRow("rounds to a whole number") << 99.95 << "100.0" << "100.0%";
    // The empty "formatted" cell is a marker: percentTexts() then leaves out the _formatPercent
    // check and compares only the tile's dash.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "" << "—";
  }
  void percentTexts() {
    QFETCH(double, value);
    QFETCH(QString, formatted);
    QFETCH(QString, tile);
    if (!formatted.isEmpty()) QCOMPARE(practice::_formatPercent(value), formatted);
    QCOMPARE(insights::percentText(value), tile);
  }

  void fractions_data() {
    QTest::addColumn<double>("count");
    QTest::addColumn<double>("total");
    QTest::addColumn<double>("fraction");
    QTest::addColumn<QString>("text");
    // With nothing to divide by, the fraction must be 0; a plain 3 / 0 in doubles would give
    // infinity.
    QTest::newRow("total 0") << 3.0 << 0.0 << 0.0 << "0%";
    QTest::newRow("half up") << 1.0 << 200.0 << 0.005 << "1%";
    // 5 / 200 is 2.5%, a tie. Rounding ties to the even neighbour would give 2%, so this row fixes
    // the direction, as 0.5% becoming 1% does in the row before.
    QTest::newRow("2.5 away from zero") << 5.0 << 200.0 << 0.025 << "3%";
    QTest::newRow("above 1 kept") << 3.0 << 2.0 << 1.5 << "150%";
    QTest::newRow("negative count") << -2.0 << 10.0 << 0.0 << "0%";
    QTest::newRow("infinite count") << std::numeric_limits<double>::infinity() << 10.0 << 0.0 << "0%";
  }
  void fractions() {
    QFETCH(double, count);
    QFETCH(double, total);
    QFETCH(double, fraction);
    QFETCH(QString, text);
    const double got = insights::boxFraction(count, total);
    // The tolerance is absolute because QCOMPARE compares doubles relative to their size, which is
    // no use near 0, and three rows expect 0. The text check then takes the computed fraction, so
    // both functions are tested as a chain.
    QVERIFY2(std::abs(got - fraction) < 1e-12, qPrintable(QString::number(got)));
    QCOMPARE(insights::fractionPercentText(got), text);
  }

  void distributionSegmentsSkipBoxesOutsideOneToFive() {
    // Boxes 0 and 6 are out of range and box 5 has a negative count, which leaves 1 and 3. The
    // shares are taken of what is left: 1/4 = 0.25 and 3/4 = 0.75. Counting the 7 or the 9 into
    // the total would shrink both.
    const auto segments = insights::distributionSegments({{0, 7}, {2, 1}, {4, 3}, {6, 9}, {5, -4}});
    QCOMPARE(segments.size(), 2);
    QCOMPARE(segments[0].box, 2);
    QCOMPARE(segments[0].share, 0.25);
    QCOMPARE(segments[1].box, 4);
    QCOMPARE(segments[1].share, 0.75);
    // Box 1 is valid but holds nothing and box 9 is out of range, so no total remains to take
    // shares of and the list is empty.
    QVERIFY(insights::distributionSegments({{1, 0}, {9, 5}}).isEmpty());
  }

  void activityBars_data() {
    QTest::addColumn<int>("reviewed");
    QTest::addColumn<int>("largest");
    QTest::addColumn<double>("height");
    // The rows fit a base of 12 plus 90 times reviewed / largest: 7 of 7 gives 102 and 5 of 10
    // gives 57. A largest of 0 must give the bare base, without a division.
    QTest::newRow("largest 0") << 0 << 0 << 12.0;
    QTest::newRow("only activity") << 7 << 7 << 102.0;
    QTest::newRow("half of the largest") << 5 << 10 << 57.0;
  }
  void activityBars() {
    QFETCH(int, reviewed);
    QFETCH(int, largest);
    QFETCH(double, height);
    QCOMPARE(insights::activityBarHeight(reviewed, largest), height);
  }

  void activityTooltips_data() {
    QTest::addColumn<QString>("date");
    QTest::addColumn<double>("accuracy");
    QTest::addColumn<QString>("tooltip");
    // In UTC this instant is already 04:30 on March 2. The tooltip keeps 3/1, so the date must not
    // be converted to another zone on its way from the JSON.
    QTest::newRow("offset date as written") << "2026-03-01T23:30:00-05:00" << 80.0 << "3/1: 4 reviewed, 80% accuracy";
    QTest::newRow("no date") << "" << 50.5 << "1/1: 4 reviewed, 50.5% accuracy";
    QTest::newRow("non-finite accuracy") << "2026-12-31T00:00:00Z" << std::numeric_limits<double>::infinity()
                                         << "12/31: 4 reviewed, — accuracy";
  }
  void activityTooltips() {
    QFETCH(QString, date);
    QFETCH(double, accuracy);
    QFETCH(QString, tooltip);
    Json json = {{"reviewed", 4}, {"accuracy", 0}};
    // An empty cell leaves the key out altogether, so the "no date" row tests a missing date and
    // not an empty string.
    if (!date.isEmpty()) json["date"] = date.toStdString();
    ReviewActivity activity = ReviewActivity::fromJson(json);
    // Set after parsing, so the infinite value reaches the tooltip without having to pass through
    // fromJson.
    activity.accuracy = accuracy;
    QCOMPARE(insights::activityTooltip(activity), tooltip);
  }

  // The learner's word goes into the text as written, whatever "%n" it holds.
  void problemWordTexts_data() {
    QTest::addColumn<QString>("word");
    QTest::newRow("a percent and a digit") << "50%2 off";
    QTest::newRow("a whole marker") << "%1";
    // With chained arg() calls, a "%3" brought in by the word would be taken for a marker by a
    // later call and replaced by a count.
    QTest::newRow("a later marker inside") << "a%3b";
  }
  void problemWordTexts() {
    QFETCH(QString, word);
    const ReviewProblemWord problem{word, 4, 6};
    QCOMPARE(insights::problemWordText(problem), word + QStringLiteral(" · 4/6 forgotten"));
  }

  void historyTextsUseLocalTime() {
    // New York is five hours behind UTC in January, so 03:00 UTC on January 2 is 22:00 on January
    // 1 there, hence the expected 1/1/2026. tzset() makes the C library read the changed TZ.
    qputenv("TZ", "America/New_York");
    tzset();
    ReviewHistoryEvent event;
    event.beforeBox = 2;
    event.afterBox = 3;
    event.reviewedAt = QDateTime(QDate(2026, 1, 2), QTime(3, 0), Qt::UTC);
    QCOMPARE(insights::eventSubtitle(event), QStringLiteral("Box 2 → 3 · 1/1/2026"));
    // The event was given no word, and the title then falls back to this fixed text.
    QCOMPARE(insights::eventTitle(event), QStringLiteral("Removed card"));
    qunsetenv("TZ");
    tzset();
    ReviewHistoryPage page;
    QCOMPARE(insights::pagerText(page), QStringLiteral("0 pages"));
    page.page = 2;
    page.totalPages = 3;
    QCOMPARE(insights::pagerText(page), QStringLiteral("2 / 3"));
  }

  void todayDerivations() {
    DeckDetail deck;
    deck.id = QStringLiteral("d1");
    deck.name = QStringLiteral("Verbs");
    deck.cards = {card("a", 3, -60)};
    // Cards a, b and e are due (-60, 0 and -1 seconds), c and d are not. By box that is e in 1, a
    // to c in 3 and d in 5.
    const QList<ReviewCard> cards = {card("a", 3, -60), card("b", 3, 0), card("c", 3, 60), card("d", 5, 3600),
                                     card("e", 1, -1)};
    const TodayModel all = TodayModel::derive(cards, {deck}, std::nullopt);
    QCOMPARE(all.dueCards.size(), 3);  // due at the clock's instant counts
    QCOMPARE(all.dueText(), QStringLiteral("3 cards due"));
    QCOMPARE(all.scopeLine(), QStringLiteral("All cards · 5 cards"));
    // The arrays are indexed by box minus one, so box 3 is at index 2, while dueCardsOfBox() takes
    // the box number itself.
    QCOMPARE(all.boxTotals, (std::array<int, 5>{1, 0, 3, 0, 1}));
    QCOMPARE(all.boxDues, (std::array<int, 5>{1, 0, 2, 0, 0}));
    QCOMPARE(all.dueCardsOfBox(3).size(), 2);
    QCOMPARE(all.dueCardsOfBox(3)[0].id, QStringLiteral("a"));
    QCOMPARE(all.allDue, 3);

    const TodayModel scoped = TodayModel::derive(cards, {deck}, QStringLiteral("d1"));
    QCOMPARE(scoped.dueText(), QStringLiteral("1 card due"));
    QCOMPARE(scoped.scopeLine(), QStringLiteral("Verbs · 1 cards"));
    // The scope narrows the due text to the deck's single card, but allDue keeps counting over the
    // whole collection.
    QCOMPARE(scoped.allDue, 3);

    // A deck that is gone falls back to every card.
    QCOMPARE(TodayModel::derive(cards, {deck}, QStringLiteral("gone")).scopeLabel(), QStringLiteral("All cards"));
    QCOMPARE(TodayModel::derive({}, {}, std::nullopt).dueText(), QStringLiteral("0 cards due"));

    QCOMPARE(today::failedNoticeTitle(1), QStringLiteral("1 practice update could not be applied."));
    QCOMPARE(today::failedNoticeTitle(2), QStringLiteral("2 practice updates could not be applied."));
    // The colours are ARGB. The light yellow background gets near-black text and the darker blue
    // one gets white.
    QCOMPARE(today::_onColor(0xFFFFC107), 0xFF15171Fu);
    QCOMPARE(today::_onColor(0xFF2196F3), 0xFFFFFFFFu);
  }

  void deckGrid_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::addColumn<double>("cardWidth");
    // Columns are 16 apart, so three of them lose 32: (980 - 32) / 3 = 316. Two lose 16: (620 -
    // 16) / 2 = 302. The pairs 980/979 and 620/619 pin each breakpoint from both sides.
    QTest::newRow("980") << 980 << 3 << (980 - 32) / 3.0;
    QTest::newRow("979") << 979 << 2 << (979 - 16) / 2.0;
    QTest::newRow("620") << 620 << 2 << 302.0;
    QTest::newRow("619") << 619 << 1 << 619.0;
  }
  void deckGrid() {
    QFETCH(int, width);
    QFETCH(int, columns);
    QFETCH(double, cardWidth);
    QCOMPARE(decks::deckColumns(width), columns);
    QCOMPARE(decks::deckCardWidth(width, columns), cardWidth);
    QCOMPARE(decks::headerInOneRow(width), width >= 620);
  }

  void visibleCards_data() {
    QTest::addColumn<QString>("query");
    QTest::addColumn<QStringList>("ids");
    // A query that is empty once trimmed filters nothing out, and the cards keep their order.
    QTest::newRow("spaces only") << "   " << QStringList{"1", "2", "3", "4"};
    QTest::newRow("trimmed, any case, back text") << " Verb " << QStringList{"2"};
    QTest::newRow("no back text: front only") << "apple" << QStringList{"1"};
    QTest::newRow("Unicode case") << "ÉTÉ" << QStringList{"3"};
    QTest::newRow("plain substring, no pattern") << "a.c" << QStringList{"4"};
    QTest::newRow("no match") << "zzz" << QStringList{};
  }
  void visibleCards() {
    QFETCH(QString, query);
    QFETCH(QStringList, ids);
    const QList<ReviewCard> cards = {card("1", 1, 0, QStringLiteral("Apple")),
                                     card("2", 1, 0, QStringLiteral("gehen"), QStringLiteral("to go (verb)")),
                                     card("3", 1, 0, QStringLiteral("l'été")),
                                     card("4", 1, 0, QStringLiteral("a.c"), QStringLiteral("abc"))};
    QStringList got;
    for (const ReviewCard& c : manual_cards::_visibleCards(cards, query)) got << c.id;
    QCOMPARE(got, ids);
  }

  void manualTexts() {
    QCOMPARE(manual_cards::noMatchText(QStringLiteral("  Verb ")), QStringLiteral("No flashcards match \"Verb\"."));
    ReviewCard c = card("1", 2, 60);
    // The card is due 60 seconds after kNow. At kNow it is still scheduled; at exactly its due
    // time it already reads "Due now". The time is an argument here, not the clock's.
    QCOMPARE(manual_cards::cardSubtitle(c, kNow), QStringLiteral("Scheduled"));
    c.labelHeader = QStringLiteral("Spanish");
    QCOMPARE(manual_cards::cardSubtitle(c, kNow.addSecs(60)), QStringLiteral("Spanish · Due now"));
  }
};

// The guiless main creates no GUI application, so what is tested here must work without widgets or
// windows.
QTEST_GUILESS_MAIN(TstPracticeTabModels)
#include "tst_practice_tab_models.moc"
