// The practice page's pure rules: the two box tables, the deck rebuilds,
// the cards by box, the deck label colour, the number texts, the page's
// list updates after a flashcard change and the flashcard draft's rules.
#include "core/base/decimal_text.h"
#include "core/labels/label_service.h"
#include "core/practice/leitner_boxes.h"
#include "core/practice/manual_flashcard_draft.h"
#include "core/practice/practice_card_updates.h"
#include "core/practice/practice_cards.h"
#include "core/practice/practice_text.h"

#include <QTest>
#include <QTimeZone>

#include <limits>

namespace {

// A fixed noon in UTC that stands in for the clock in each rule call here, so the due counts never
// depend on when or where the test runs.
const QDateTime kNow = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

// The front text starts out equal to the id, which lets a test give a card a different text and
// then tell the changed copy from the old one. The due time is counted from kNow: -1 gives 11:00,
// already due, and the default 1 gives 13:00, not yet due.
ReviewCard card(const QString& id, int box, qint64 version = 1, int dueInHours = 1) {
  ReviewCard c;
  c.id = id;
  c.frontText = id;
  c.bucket = box;
  c.stateVersion = version;
  c.dueAt = kNow.addSecs(3600LL * dueInHours);
  return c;
}

// Keeps the list's order, so comparing the result checks positions as well as membership.
QStringList ids(const QList<ReviewCard>& cards) {
  QStringList out;
  for (const ReviewCard& c : cards) out.append(c.id);
  return out;
}

// "<id>: <card ids> | direct <ids> | total <n> due <n>"
QString describe(const DeckDetail& deck) {
  // The direct ids sit in a std::set, so they come out sorted by id however they were added, and
  // the expected texts must list them that way.
  QStringList direct;
  for (const QString& id : deck.directReviewIds) direct.append(id);
  // The first arg call fills %1 to %3 in one pass, and the two after it fill %4 and %5. An empty
  // list leaves two spaces in a row, as in "d3:  | direct  |", which the expected rows have to
  // repeat.
  return QStringLiteral("%1: %2 | direct %3 | total %4 due %5")
      .arg(deck.id, ids(deck.cards).join(','), direct.join(','))
      .arg(deck.total)
      .arg(deck.due);
}

// Builds the deck through the rebuild rule itself, so its total, due count and box distribution
// agree with its cards before a test changes anything.
DeckDetail deckOf(const QString& id, const QList<ReviewCard>& cards, const std::set<QString>& direct) {
  DeckDetail deck;
  deck.id = id;
  deck.name = id;
  deck.directReviewIds = direct;
  return practice::_deckWithCards(deck, cards, kNow);
}

// Cards a (box 1, due), b and c (box 2); d1 holds a (direct) and b, d2
// holds c through a label only, d3 is empty.
practice::PracticeLists listsFixture() {
  // The one card of the fixture that is due at kNow. Any other due count expected in the rows
  // below comes from the card being changed or removed.
  const ReviewCard a = card("a", 1, 1, -1);
  const ReviewCard b = card("b", 2);
  const ReviewCard c = card("c", 2);
  return {{a, b, c},
          {deckOf("d1", {a, b}, {"a"}), deckOf("d2", {c}, {}), deckOf("d3", {}, {})}};
}

}  // namespace

class TestPracticeRules : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // The same box has one name and colour in the bucket table and another in the tab table. Box 1
  // is 0xFFFFA726 in the first and 0xFFFF9800 in the second, so merging the tables would fail
  // here.
  void boxTablesStayApart_data() {
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("bucketName");
    QTest::addColumn<quint32>("bucketColor");
    QTest::addColumn<QString>("tabName");
    QTest::addColumn<quint32>("tabColor");
    QTest::newRow("1") << 1 << "Level 1 (1 day)" << 0xFFFFA726u << "Box 1" << 0xFFFF9800u;
    QTest::newRow("2") << 2 << "Level 2 (3 days)" << 0xFFFDD835u << "Box 2" << 0xFFFFC107u;
    QTest::newRow("3") << 3 << "Level 3 (7 days)" << 0xFF9CCC65u << "Box 3" << 0xFF8BC34Au;
    QTest::newRow("4") << 4 << "Level 4 (14 days)" << 0xFF66BB6Au << "Box 4" << 0xFF4CAF50u;
    QTest::newRow("5") << 5 << "Mastered (30 days)" << 0xFF42A5F5u << "Mastered" << 0xFF2196F3u;
    // Outside 1 to 5 both tables turn grey, but only the bucket table drops the number: 0 reads
    // "Unknown" there and "Box 0" on the tab.
    QTest::newRow("0") << 0 << "Unknown" << 0xFF9E9E9Eu << "Box 0" << 0xFF9E9E9Eu;
    QTest::newRow("6") << 6 << "Unknown" << 0xFF9E9E9Eu << "Box 6" << 0xFF9E9E9Eu;
  }
  void boxTablesStayApart() {
    QFETCH(int, box);
    QFETCH(QString, bucketName);
    QFETCH(quint32, bucketColor);
    QFETCH(QString, tabName);
    QFETCH(quint32, tabColor);
    QCOMPARE(practice::_getBucketName(box), bucketName);
    QCOMPARE(practice::_getBucketColor(box), bucketColor);
    QCOMPARE(practice::practiceBoxName(box), tabName);
    QCOMPARE(practice::practiceBoxColor(box), tabColor);
    // A box drawn without cards is grey whatever its number.
    QCOMPARE(practice::practiceBoxColor(box, false), 0xFF9E9E9Eu);
  }

  void deckLabelColorReadsHexOrFallsBack_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<quint32>("argb");
    // The leading 80 is dropped and the colour made opaque. The strip's label colours keep their
    // alpha instead, so the two readings are not interchangeable.
    QTest::newRow("eight digits lose alpha") << "#80FF5722" << 0xFFFF5722u;
    QTest::newRow("six digits") << "#4CAF50" << 0xFF4CAF50u;
    // The digits are read as one number, 0xABC, and not widened pairwise to AABBCC as in CSS
    // shorthand.
    QTest::newRow("no hash, three digits") << "ABC" << 0xFF000ABCu;
    // Sixteen hex digits still fit in 64 bits. Only the low 24 bits are used, here 0000FF.
    QTest::newRow("sixteen digits") << "#00000000000000FF" << 0xFF0000FFu;
    QTest::newRow("lower case") << "#ff0000" << 0xFFFF0000u;
    QTest::newRow("name") << "teal" << 0xFF448AFFu;
    QTest::newRow("empty") << "" << 0xFF448AFFu;
    QTest::newRow("only hash") << "#" << 0xFF448AFFu;
    // Qt's own number parsing accepts a plus sign, and a 0x prefix in base 16, so this row and the
    // next need the text to be held to bare hex digits.
    QTest::newRow("sign") << "+FF" << 0xFF448AFFu;
    QTest::newRow("0x prefix") << "0x12" << 0xFF448AFFu;
    // At most one leading hash is taken off; the second one counts as a bad character.
    QTest::newRow("two hashes") << "##FF0000" << 0xFF448AFFu;
    // The limit is on the number of digits, not on the value: this is only 0xFFF, yet seventeen
    // digits give the fallback.
    QTest::newRow("seventeen digits") << "#00000000000000FFF" << 0xFF448AFFu;
    QTest::newRow("space") << "#FF 000" << 0xFF448AFFu;
  }
  void deckLabelColorReadsHexOrFallsBack() {
    QFETCH(QString, text);
    QFETCH(quint32, argb);
    QCOMPARE(deckLabelColor(text), argb);
  }

  // Percentages have one decimal unless the value is whole. Wholeness is judged before rounding,
  // so 99.95 becomes "100.0" while 87.0 is "87".
  void numberTexts() {
    QCOMPARE(practice::_formatPercent(87.0), QStringLiteral("87"));
    QCOMPARE(practice::_formatPercent(66.6666), QStringLiteral("66.7"));
    QCOMPARE(practice::_formatPercent(0.0), QStringLiteral("0"));
    QCOMPARE(practice::_formatPercent(99.95), QStringLiteral("100.0"));
    // NaN, which a division of zero by zero would give, is shown as a dash instead of "nan".
    QCOMPARE(practice::_formatPercent(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("–"));

    // Unlike the percentages, a whole number keeps ".0" here.
    QCOMPARE(decimalText(12), QStringLiteral("12.0"));
    QCOMPARE(decimalText(12.5), QStringLiteral("12.5"));
    QCOMPARE(decimalText(0.1), QStringLiteral("0.1"));
    QCOMPARE(decimalText(3600.25), QStringLiteral("3600.25"));
    QCOMPARE(decimalText(-0.5), QStringLiteral("-0.5"));
    // Very small and very large values are written out in full, without an exponent.
    QCOMPARE(decimalText(1e-7), QStringLiteral("0.0000001"));
    QCOMPARE(decimalText(1e21), QStringLiteral("1000000000000000000000.0"));
    // Every text reads back as the value it was made from.
    for (double v : {0.1 + 0.2, 1.0 / 3.0, 123456.789, 5e-324}) QCOMPARE(decimalText(v).toDouble(), v);
  }

  void setCardsGroupsByBoxInGivenOrder() {
    // Boxes 3 and 1 get two cards each, apart from one another in the list, so both the grouping
    // and the order inside a box are visible.
    const QList<ReviewCard> given = {card("a", 3), card("b", 1), card("c", 5), card("d", 3), card("e", 1)};
    practice::CardBoxes boxes;
    boxes._setCards(given);
    // Boxes are joined from 1 to 5, each in the order given: b and e from box 1, a and d from box
    // 3, then c from box 5.
    QCOMPARE(ids(boxes._allCards()), (QStringList{"b", "e", "a", "d", "c"}));
    QCOMPARE(boxes._getTotalReviews(), 5);
    QCOMPARE(ids(boxes.box(3)), (QStringList{"a", "d"}));
    QVERIFY(boxes.box(2).isEmpty());
    // Given in box order already (boxes outside 1 to 5 taking the nearest).
    practice::CardBoxes ordered;
    // Box 0 is placed in box 1 and box 9 in box 5, so a card with an odd box number stays in the
    // lists instead of vanishing.
    ordered._setCards({card("x", 0), card("y", 1), card("z", 4), card("w", 9)});
    QCOMPARE(ids(ordered._allCards()), (QStringList{"x", "y", "z", "w"}));
    QCOMPARE(ids(ordered.box(1)), (QStringList{"x", "y"}));
    QCOMPARE(ids(ordered.box(5)), (QStringList{"w"}));
    QVERIFY(ordered.box(3).isEmpty());

    // The records come back as given, field by field: the JSON round trip
    // the state used to make is lossless.
    QList<ReviewCard> sorted = given;
    // The sort has to be stable: a and d are both in box 3, and a plain sort could swap them and
    // fail the comparison without any fault in the boxes.
    std::stable_sort(sorted.begin(), sorted.end(), [](auto& x, auto& y) { return x.bucket < y.bucket; });
    QCOMPARE(boxes._allCards(), sorted);
    for (const ReviewCard& c : given) QCOMPARE(ReviewCard::fromJson(c.toJson()), c);

    // A new set replaces the earlier one. The five cards held until now must be gone, not added
    // to.
    boxes._setCards({});
    QCOMPARE(boxes._getTotalReviews(), 0);
  }

  // An expected box of 4 means the cached copy of "x" won, and 2 means the service's copy was
  // kept. Only a strictly higher cached version wins; a tie goes to the service.
  void mergeTakesOnlyNewerCachedCards_data() {
    QTest::addColumn<qint64>("serviceVersion");
    QTest::addColumn<qint64>("cachedVersion");
    QTest::addColumn<int>("expectedBox");
    QTest::newRow("cached v4 over v3") << qint64(3) << qint64(4) << 4;
    QTest::newRow("equal versions keep the service's") << qint64(3) << qint64(3) << 2;
    QTest::newRow("older cached ignored") << qint64(5) << qint64(4) << 2;
  }
  void mergeTakesOnlyNewerCachedCards() {
    QFETCH(qint64, serviceVersion);
    QFETCH(qint64, cachedVersion);
    QFETCH(int, expectedBox);
    DeckDetail deck;
    deck.id = QStringLiteral("d1");
    deck.name = QStringLiteral("System");
    deck.isSystem = true;
    deck.directReviewIds = {QStringLiteral("x")};
    deck.total = 99;  // the service's stale counts are recomputed
    deck.due = 99;
    // Here "x" is due in five hours and "y" an hour ago, so one card is due unless the cached "x"
    // takes over.
    deck.cards = {card("x", 2, serviceVersion, 5), card("y", 1, 1, -1)};
    // The cached copy of "x" moved to box 4 and is due now.
    const practice::CachedCardIndex cached({card("x", 4, cachedVersion, -2), card("z", 1, 9, -1)});
    // The index also holds "z", which the deck does not. A merge may replace cards in place but
    // must not bring in new ones, whatever their version.
    const DeckDetail merged = practice::_mergeDeckWithCachedCards(deck, cached, kNow);
    QCOMPARE(merged.cards[0].bucket, expectedBox);
    QCOMPARE(ids(merged.cards), (QStringList{"x", "y"}));
    QCOMPARE(merged.total, 2);
    // The due count follows the copy that won: the cached "x" was due two hours ago and makes it
    // 2, the service's leaves it at 1.
    QCOMPARE(merged.due, merged.cards[0].bucket == 4 ? 2 : 1);
    // Reading with at() makes a missing box an exception rather than a silent zero.
    QCOMPARE(merged.boxDistribution.at(1), 1);
    QCOMPARE(merged.boxDistribution.at(merged.cards[0].bucket), 1);
    // Whatever is not derived from the cards has to survive the rebuild: the system flag, the name
    // and the direct ids.
    QVERIFY(merged.isSystem);
    QCOMPARE(merged.name, deck.name);
    QCOMPARE(merged.directReviewIds, deck.directReviewIds);
  }

  void deckWithCardsKeepsOnlyDirectIdsOfGivenCards() {
    DeckDetail deck;
    deck.id = QStringLiteral("d1");
    deck.isSystem = true;
    deck.directReviewIds = {QStringLiteral("a"), QStringLiteral("gone")};
    // The last argument names a card to connect directly. So "b" joins the direct ids, "a" stays
    // because its card is given, and "gone" is dropped for having no card.
    const DeckDetail rebuilt =
        practice::_deckWithCards(deck, {card("a", 1, 1, -1), card("b", 5)}, kNow, QStringLiteral("b"));
    QCOMPARE(rebuilt.directReviewIds, (std::set<QString>{"a", "b"}));
    QCOMPARE(rebuilt.total, 2);
    QCOMPARE(rebuilt.due, 1);
    // Only boxes that hold cards get an entry, so a reader must expect boxes 2 to 4 to be absent
    // here.
    QCOMPARE(rebuilt.boxDistribution, (std::map<int, int>{{1, 1}, {5, 1}}));
    QVERIFY(rebuilt.isSystem);
    // With no cards there is nothing for a direct id to point at, so the set ends up empty.
    QCOMPARE(practice::_deckWithCards(deck, {}, kNow).directReviewIds, std::set<QString>{});
  }

  // The card goes through the rule and then into the boxes, as on the page.
  void upsertCardInLists_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<int>("box");
    QTest::addColumn<int>("dueInHours");
    // The decks the card is to be connected to directly. An empty list adds no connection, but
    // decks that already hold the card still get the new copy.
    QTest::addColumn<QStringList>("deckIds");
    QTest::addColumn<QStringList>("cards");
    QTest::addColumn<QStringList>("decks");
    // "b" is now due, so d1 goes from one due card to two. It was not direct in d1 and must not
    // become so through an edit.
    QTest::newRow("edit keeps its place, no deck connection added")
        << "b" << 2 << -1 << QStringList{} << QStringList{"a", "b", "c"}
        << QStringList{"d1: a,b | direct a | total 2 due 2", "d2: c | direct  | total 1 due 0",
                       "d3:  | direct  | total 0 due 0"};
    // "n" shares box 1 with "a" and follows it, ahead of the cards in box 2, although it was added
    // last.
    QTest::newRow("new card comes last in its box, only its deck changes")
        << "n" << 1 << 1 << QStringList{"d3"} << QStringList{"a", "n", "b", "c"}
        << QStringList{"d1: a,b | direct a | total 2 due 1", "d2: c | direct  | total 1 due 0",
                       "d3: n | direct n | total 1 due 0"};
    QTest::newRow("new card in two decks")
        << "n" << 2 << -1 << QStringList{"d1", "d2"} << QStringList{"a", "b", "c", "n"}
        << QStringList{"d1: a,b,n | direct a,n | total 3 due 2", "d2: c,n | direct n | total 2 due 1",
                       "d3:  | direct  | total 0 due 0"};
    // d2 already shows "c" through its label. The connection adds the direct id without listing
    // the card twice, so the total stays 1.
    QTest::newRow("card held by label becomes direct in place")
        << "c" << 2 << 1 << QStringList{"d2"} << QStringList{"a", "b", "c"}
        << QStringList{"d1: a,b | direct a | total 2 due 1", "d2: c | direct c | total 1 due 0",
                       "d3:  | direct  | total 0 due 0"};
    // The two orders part here: by box "a" goes last, after b and c in box 2, while inside d1 it
    // keeps first place. Its due time moves ahead too, so d1 has no due card left.
    QTest::newRow("a card that moved box leaves its old box")
        << "a" << 3 << 1 << QStringList{} << QStringList{"b", "c", "a"}
        << QStringList{"d1: a,b | direct a | total 2 due 0", "d2: c | direct  | total 1 due 0",
                       "d3:  | direct  | total 0 due 0"};
  }
  void upsertCardInLists() {
    QFETCH(QString, id);
    QFETCH(int, box);
    QFETCH(int, dueInHours);
    QFETCH(QStringList, deckIds);
    QFETCH(QStringList, cards);
    QFETCH(QStringList, decks);
    const practice::PracticeLists before = listsFixture();
    ReviewCard changed = card(id, box, 2, dueInHours);
    // A text unlike the id, so a stale copy left in any deck shows up in the check below.
    changed.frontText = QStringLiteral("changed");
    const practice::PracticeLists after =
        practice::upsertCardInLists(before, changed, QSet<QString>(deckIds.begin(), deckIds.end()), kNow);
    // The expected order is the one after grouping by box; the boxes are needed because the rule's
    // own list need not be in that order.
    practice::CardBoxes boxes;
    boxes._setCards(after.cards);
    QCOMPARE(ids(boxes._allCards()), cards);
    QStringList shown;
    for (const DeckDetail& deck : after.decks) shown.append(describe(deck));
    QCOMPARE(shown, decks);
    // Every copy of the card is the given one.
    for (const DeckDetail& deck : after.decks) {
      for (const ReviewCard& c : deck.cards) {
        if (c.id == id) QCOMPARE(c.frontText, QStringLiteral("changed"));
      }
    }
    // A deck the change does not touch is left as it was, counts and all.
    for (qsizetype i = 0; i < before.decks.size(); ++i) {
      // A deck counts as untouched only if the card is neither being connected to it nor already
      // among its cards. A deck holding it through a label is touched even with no deck ids given.
      if (!deckIds.contains(before.decks[i].id) && ids(before.decks[i].cards).indexOf(id) < 0) {
        QCOMPARE(after.decks[i].cards, before.decks[i].cards);
      }
    }
  }

  void removeCardFromLists_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QStringList>("cards");
    QTest::addColumn<QStringList>("decks");
    // "a" was d1's only due card and only direct id, so the due count falls to 0 and the direct
    // list empties along with the total.
    QTest::newRow("direct card leaves deck and connections")
        << "a" << QStringList{"b", "c"}
        << QStringList{"d1: b | direct  | total 1 due 0", "d2: c | direct  | total 1 due 0",
                       "d3:  | direct  | total 0 due 0"};
    // Removal does not depend on a direct id: the card leaves a deck that held it only through its
    // label.
    QTest::newRow("card held by label") << "c" << QStringList{"a", "b"}
                                        << QStringList{"d1: a,b | direct a | total 2 due 1",
                                                       "d2:  | direct  | total 0 due 0",
                                                       "d3:  | direct  | total 0 due 0"};
    QTest::newRow("unknown id changes nothing")
        << "zz" << QStringList{"a", "b", "c"}
        << QStringList{"d1: a,b | direct a | total 2 due 1", "d2: c | direct  | total 1 due 0",
                       "d3:  | direct  | total 0 due 0"};
  }
  void removeCardFromLists() {
    QFETCH(QString, id);
    QFETCH(QStringList, cards);
    QFETCH(QStringList, decks);
    // The cards are compared without going through the boxes: the fixture is already in box order,
    // and removal must leave the rest in place.
    const practice::PracticeLists after = practice::removeCardFromLists(listsFixture(), id, kNow);
    QCOMPARE(ids(after.cards), cards);
    QStringList shown;
    for (const DeckDetail& deck : after.decks) shown.append(describe(deck));
    QCOMPARE(shown, decks);
  }

  void manualFlashcardTextAndSelection() {
    using practice::validateManualFlashcardText;
    // A missing value, an empty one and one of whitespace alone, including the ideographic space
    // U+3000, all count as not filled in. Space or line breaks around real text are accepted.
    const struct {
      std::optional<QString> value;
      std::optional<QString> error;
    } cases[] = {
        {std::nullopt, QStringLiteral("Enter the prompt")},
        {QString(), QStringLiteral("Enter the prompt")},
        {QStringLiteral(" \t\n \u3000"), QStringLiteral("Enter the prompt")},
        {QStringLiteral("  x  "), std::nullopt},
        {QStringLiteral("\n\nline\n"), std::nullopt},
    };
    for (const auto& c : cases) QCOMPARE(validateManualFlashcardText(c.value, QStringLiteral("prompt")), c.error);
    // The field's name goes into the message, so one rule serves both sides of the card.
    QCOMPARE(validateManualFlashcardText(QStringLiteral(" "), QStringLiteral("answer")),
             std::optional<QString>(QStringLiteral("Enter the answer")));

    // Ticked B, then A, then B unticked: [A]; ticked again, B comes last.
    QStringList selection;
    // The list is changed in place. A value already there is taken out, any other goes at the end,
    // so the order is that of the latest ticks.
    practice::toggleInOrder(selection, QStringLiteral("B"));
    practice::toggleInOrder(selection, QStringLiteral("A"));
    QCOMPARE(selection, (QStringList{"B", "A"}));
    practice::toggleInOrder(selection, QStringLiteral("B"));
    QCOMPARE(selection, QStringList{"A"});
    practice::toggleInOrder(selection, QStringLiteral("B"));
    QCOMPARE(selection, (QStringList{"A", "B"}));
  }
};

// Runs under a QCoreApplication, so no display is needed. The moc include below is required
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestPracticeRules)
#include "tst_practice_rules.moc"
