// The deck editor's state without widgets: a new deck and an edit, chips in
// the labels' order (not the ids'), the chosen ids in the order chosen with
// the deck's own first, and the blank name kept from closing.
#include "ui/practice/deck_editor_model.h"

#include <QTest>

namespace {

Json labels() {
  Json out = Json::object();
  out["z"] = Json{{"header", "Idiom"}};
  out["a"] = Json{{"header", "Phrasal verb"}};
  out["m"] = Json::object();
  return out;
}

DeckDetail deckWithLabels() {
  DeckDetail deck;
  deck.id = QStringLiteral("d1");
  deck.name = QStringLiteral("Travel");
  deck.description = QStringLiteral("On the road");
  for (const char* id : {"a", "gone"}) {
    LabelHint hint;
    hint.id = QString::fromLatin1(id);
    deck.labels.append(hint);
  }
  return deck;
}

}  // namespace

class TestDeckEditorModel : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void aNewDeck() {
    DeckEditorModel model(std::nullopt, labels());
    QCOMPARE(model.title(), QStringLiteral("Create deck"));
    QCOMPARE(model.submitLabel(), QStringLiteral("Create"));
    QCOMPARE(model.chips(), (QList<DeckEditorModel::Chip>{
                                {"z", "Idiom", false}, {"a", "Phrasal verb", false}, {"m", "Unnamed label", false}}));
    // A blank name keeps the dialog open, spaces included.
    for (const QString& blank : {QString(), QStringLiteral("  \t ")}) {
      model.name = blank;
      QCOMPARE(DeckEditorModel::validateName(blank), std::optional<QString>(QStringLiteral("Enter a deck name")));
      QVERIFY(!model.submit());
    }
    model.name = QStringLiteral("  Verbs ");
    model.description = QStringLiteral("  ");
    model.toggleLabel(QStringLiteral("m"));
    model.toggleLabel(QStringLiteral("z"));
    QCOMPARE(model.submit(), std::optional<DeckEditorResult>(DeckEditorResult{"Verbs", "", {"m", "z"}}));
    QVERIFY(!DeckEditorModel(std::nullopt, Json::object()).hasLabels());
  }

  void anEditStartsFromTheDeck() {
    DeckEditorModel model(deckWithLabels(), labels());
    QCOMPARE(model.title(), QStringLiteral("Edit deck"));
    QCOMPARE(model.submitLabel(), QStringLiteral("Save"));
    QCOMPARE(model.name, QStringLiteral("Travel"));
    QCOMPARE(model.description, QStringLiteral("On the road"));
    QCOMPARE(model.chips()[1], (DeckEditorModel::Chip{"a", "Phrasal verb", true}));
    // The deck's own ids first, then those chosen, in the order chosen.
    model.toggleLabel(QStringLiteral("z"));
    model.toggleLabel(QStringLiteral("a"));
    model.toggleLabel(QStringLiteral("m"));
    QCOMPARE(model.submit()->labelIds, (QStringList{"gone", "z", "m"}));
  }
};

QTEST_GUILESS_MAIN(TestDeckEditorModel)
#include "tst_deck_editor_model.moc"
