// Which labels a deck's checklist changes and the deck ids each is sent
// with; where labels stand, read from their own deck ids.
#include "core/settings/deck_label_changes.h"

#include <QTest>

// QTest keeps each table cell by its meta type, and declaring the element type also covers the
// QList<LabelHint> columns below. The macro specialises a Qt template, so it has to stand outside
// the unnamed namespace.
Q_DECLARE_METATYPE(LabelHint)

namespace {

// The header is the id in upper case, so it can never be taken for a lower-case id when results
// are compared. Fields not set here keep the defaults of LabelHint.
LabelHint label(const QString& id, const QStringList& deckIds, bool isSystem = false) {
  LabelHint l;
  l.id = id;
  l.header = id.toUpper();
  l.deckIds = deckIds;
  l.isSystem = isSystem;
  return l;
}

// "id=d1,d2" for each change, in order.
QStringList describe(const QList<DeckLabelChange>& changes) {
  QStringList out;
  // A change that leaves a label without decks would read "a=", which differs from no change at
  // all, an empty list.
  for (const auto& change : changes)
    out << change.labelId + QLatin1Char('=') + change.deckIds.join(QLatin1Char(','));
  return out;
}

}  // namespace

class TestDeckLabelChanges : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Every row edits deck "D". The expected changes list only the labels to be sent, each with its
  // full new list of deck ids rather than the difference.
  void changesOfOneDeck_data() {
    QTest::addColumn<QList<LabelHint>>("labels");
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QStringList>("changes");
    // Only "a" stands under D at first. "b" and "s" have no deck, "c" has another one, and "s" is
    // the system label.
    const QList<LabelHint> labels = {label("a", {"D", "E"}), label("b", {}), label("c", {"E"}),
                                     label("s", {}, true)};
    QTest::newRow("unchanged") << labels << QStringList{"a"} << QStringList{};
    // "a" is ticked before and after, so it is not sent. "c" held E and gets D behind it: E,D.
    QTest::newRow("ticked goes to the end") << labels << QStringList{"a", "c"} << QStringList{"c=E,D"};
    QTest::newRow("unticked is taken out") << labels << QStringList{} << QStringList{"a=E"};
    // Unticking "a" and ticking "c" and "b" gives three changes in the order of the labels,
    // although "c" was ticked before "b".
    QTest::newRow("list order, not tick order")
        << labels << QStringList{"c", "b"} << QStringList{"a=E", "b=D", "c=E,D"};
    QTest::newRow("system label ticked like any") << labels << QStringList{"a", "s"} << QStringList{"s=D"};
    // Adding D rewrites the whole list, so the second E goes too: E,E,F becomes E,F,D.
    QTest::newRow("repeats removed when ticked elsewhere")
        << QList<LabelHint>{label("r", {"E", "E", "F"})} << QStringList{"r"} << QStringList{"r=E,F,D"};
    // Taking out only the first D would leave E,D and the label would still stand under the deck.
    QTest::newRow("repeats of the deck all removed")
        << QList<LabelHint>{label("r", {"D", "E", "D"})} << QStringList{} << QStringList{"r=E"};
    // A stored repeat alone is no reason to send anything; the list is tidied only when the tick
    // changes.
    QTest::newRow("repeats of the deck kept ticked: no change")
        << QList<LabelHint>{label("r", {"D", "D"})} << QStringList{"r"} << QStringList{};
    QTest::newRow("unknown ids in the set change nothing")
        << labels << QStringList{"a", "zz"} << QStringList{};
  }
  // The lists as the dialog showed them and as the service holds them agree.
  void changesOfOneDeck() {
    QFETCH(QList<LabelHint>, labels);
    QFETCH(QStringList, chosen);
    QFETCH(QStringList, changes);
    // What the dialog showed is worked out from the same labels, so the only difference between
    // the two sides is the user's ticks.
    QStringList shown;
    for (const LabelHint& l : labelsUnderDeck(labels, QStringLiteral("D"))) shown << l.id;
    QCOMPARE(describe(deckLabelChanges(labels, QStringLiteral("D"), shown, chosen)), changes);
  }

  // Another device changed the labels after the dialog's lists were read:
  // only what the user ticked or unticked is sent, onto the labels as they
  // stand now.
  void changesOfOneDeckAfterAnotherDevice_data() {
    // Three inputs decide a change: shown against chosen tells what the user did, and current
    // gives the deck ids this is applied to.
    QTest::addColumn<QList<LabelHint>>("current");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QStringList>("changes");
    // "c" got D elsewhere and is in neither list. Comparing chosen with current alone would take
    // it for unticked and remove the link.
    QTest::newRow("linked elsewhere, untouched here: kept")
        << QList<LabelHint>{label("a", {"D"}), label("c", {"E", "D"})} << QStringList{"a"} << QStringList{"a"}
        << QStringList{};
    // "a" is in both lists, so the user did nothing to it, and D is not put back.
    QTest::newRow("unlinked elsewhere, left ticked here: stays unlinked")
        << QList<LabelHint>{label("a", {"E"})} << QStringList{"a"} << QStringList{"a"} << QStringList{};
    // D is added to the current E,F. A list remembered from the time of the dialog would drop F.
    QTest::newRow("ticked keeps the links made elsewhere")
        << QList<LabelHint>{label("c", {"E", "F"})} << QStringList{} << QStringList{"c"}
        << QStringList{"c=E,F,D"};
    QTest::newRow("unticked keeps the links made elsewhere")
        << QList<LabelHint>{label("a", {"D", "F"})} << QStringList{"a"} << QStringList{} << QStringList{"a=F"};
    QTest::newRow("ticked here and elsewhere: nothing to send")
        << QList<LabelHint>{label("c", {"E", "D"})} << QStringList{} << QStringList{"c"} << QStringList{};
    // "gone" is ticked but has no label in current, so there are no deck ids to build a change
    // from.
    QTest::newRow("deleted elsewhere: nothing to send")
        << QList<LabelHint>{label("a", {"D"})} << QStringList{"a"} << QStringList{"a", "gone"} << QStringList{};
  }
  void changesOfOneDeckAfterAnotherDevice() {
    QFETCH(QList<LabelHint>, current);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, chosen);
    QFETCH(QStringList, changes);
    QCOMPARE(describe(deckLabelChanges(current, QStringLiteral("D"), shown, chosen)), changes);
  }

  void whereLabelsStand() {
    // "c" repeats its deck, "x" names a deck that is not listed, and "b" alone has an empty list.
    const QList<LabelHint> labels = {label("a", {"D", "E"}), label("b", {}), label("c", {"E", "E"}),
                                     label("x", {"gone"}), label("d", {"D"})};
    auto ids = [](const QList<LabelHint>& list) {
      QStringList out;
      for (const auto& l : list) out << l.id;
      return out;
    };
    QCOMPARE(ids(labelsUnderDeck(labels, QStringLiteral("D"))), (QStringList{"a", "d"}));
    // A repeated deck id shows the label once under that deck.
    QCOMPARE(ids(labelsUnderDeck(labels, QStringLiteral("E"))), (QStringList{"a", "c"}));
    // A label naming only decks that are not listed stands nowhere.
    QCOMPARE(ids(labelsWithoutDeck(labels)), QStringList{"b"});
    // The first place of each id counts: in E,D,E,F,D the later E and D are dropped.
    QCOMPARE(uniqueIds({"E", "D", "E", "F", "D"}), (QStringList{"E", "D", "F"}));
  }
};

QTEST_APPLESS_MAIN(TestDeckLabelChanges)
#include "tst_deck_label_changes.moc"
