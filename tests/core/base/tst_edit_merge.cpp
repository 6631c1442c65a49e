// Merging what the user edited in a form into the record as the service
// holds it just before the write.
#include "core/base/edit_merge.h"

#include <QTest>

#include <optional>

class TestEditMerge : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void fieldEdits() {
    const QString opened = QStringLiteral("Old"), current = QStringLiteral("Changed elsewhere");
    // Left as it opened: the value held now is sent.
    QCOMPARE(editedOr(opened, opened, current), current);
    // Edited: the user's value, even where it matches neither.
    QCOMPARE(editedOr(opened, QStringLiteral("Mine"), current), QStringLiteral("Mine"));
    // Cleared by the user is an edit too.
    const std::optional<QString> none;
    QCOMPARE(editedOr(std::optional<QString>(opened), none, std::optional<QString>(current)), none);
  }

  // A list edited as ticks (a label's decks), applied to the list as it stands now.
  void listEdits_data() {
    QTest::addColumn<QStringList>("current");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("unchanged") << QStringList{"D"} << QStringList{"D"} << QStringList{"D"} << QStringList{"D"};
    QTest::newRow("ticked goes to the end, in the order chosen")
        << QStringList{"D"} << QStringList{"D"} << QStringList{"T", "D", "U"} << QStringList{"D", "T", "U"};
    QTest::newRow("unticked is taken out")
        << QStringList{"D", "T"} << QStringList{"D", "T"} << QStringList{"T"} << QStringList{"T"};
    QTest::newRow("linked elsewhere is kept")
        << QStringList{"D", "X"} << QStringList{"D"} << QStringList{"D", "T"} << QStringList{"D", "X", "T"};
    QTest::newRow("unlinked elsewhere stays unlinked")
        << QStringList{"X"} << QStringList{"D"} << QStringList{"D"} << QStringList{"X"};
    QTest::newRow("ticked here and elsewhere once")
        << QStringList{"D", "T"} << QStringList{"D"} << QStringList{"D", "T"} << QStringList{"D", "T"};
    QTest::newRow("repeats removed")
        << QStringList{"D", "D", "X"} << QStringList{"D"} << QStringList{"D", "D"} << QStringList{"D", "X"};
  }
  void listEdits() {
    QFETCH(QStringList, current);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, chosen);
    QFETCH(QStringList, after);
    QCOMPARE(listAfterEdit(current, shown, chosen), after);
  }

};

QTEST_APPLESS_MAIN(TestEditMerge)
#include "tst_edit_merge.moc"
