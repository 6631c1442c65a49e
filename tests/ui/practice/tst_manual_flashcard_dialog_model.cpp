// The flashcard dialog's state without widgets: what it starts with for a
// new card and an edit, the deck ticks in their order, the label choice
// with a label that is gone, what Ask AI is given, and what a submit gives.
#include "ui/practice/manual_flashcard_dialog_model.h"

#include <QTest>

namespace {

// Checks the dialog model's state by plain calls, with no window or event loop. Each test builds a
// model from an optional card, the decks A and B, three labels and an optional deck to tick. It
// then writes the public text fields or calls the setters, and reads the outcome through getters
// or submit(). The helpers here give the fixed input, so the expected lists in the tests depend on
// their ids and on the order in which they are added.
DeckDetail deck(const QString& id) {
  DeckDetail d;
  d.id = id;
  d.name = id;
  return d;
}

// Out of the ids' sorted order on purpose: the map's order is kept.
Json labels() {
  // The three entries cover a header with text, no header and a null header; the last two must
  // read alike, as "Unnamed label".
  Json out = Json::object();
  out["l2"] = Json{{"header", "Phrasal verb"}};
  out["l1"] = Json::object();
  out["l3"] = Json{{"header", nullptr}};
  return out;
}

// The label id need not be one of labels(): the rows below also pass "gone" to get a card whose
// label no longer exists.
ReviewCard manualCard(std::optional<QString> labelId) {
  ReviewCard card;
  card.id = QStringLiteral("m1");
  card.cardType = QStringLiteral("manual");
  card.frontText = QStringLiteral("front");
  card.backText = QStringLiteral("back");
  card.labelId = std::move(labelId);
  return card;
}

const QList<DeckDetail> kDecks{deck("A"), deck("B")};

}  // namespace

class TestManualFlashcardDialogModel : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void startsFromTheCardOrEmpty_data() {
    QTest::addColumn<bool>("edit");
    // An empty text in this column or in deckToTick is turned into nullopt before the model sees
    // it.
    QTest::addColumn<QString>("labelId");  // of the card; empty for none
    QTest::addColumn<QString>("deckToTick");
    QTest::addColumn<QString>("selectedLabel");
    QTest::addColumn<QStringList>("ticked");
    const QString none = QString::fromLatin1(ManualFlashcardDialogModel::kNoLabel);
    QTest::newRow("new, listed deck ticked") << false << "" << "B" << none << QStringList{"B"};
    QTest::newRow("new, unlisted deck ticks nothing") << false << "" << "Z" << none << QStringList{};
    // Deck A is listed, yet nothing is ticked: an edit ignores the deck to tick.
    QTest::newRow("edit keeps a known label") << true << "l1" << "A" << "l1" << QStringList{};
    QTest::newRow("edit with a label that is gone") << true << "gone" << "" << none << QStringList{};
    QTest::newRow("edit without label") << true << "" << "" << none << QStringList{};
  }
  void startsFromTheCardOrEmpty() {
    QFETCH(bool, edit);
    QFETCH(QString, labelId);
    QFETCH(QString, deckToTick);
    QFETCH(QString, selectedLabel);
    QFETCH(QStringList, ticked);
    std::optional<ReviewCard> card;
    if (edit) card = manualCard(labelId.isEmpty() ? std::nullopt : std::optional<QString>(labelId));
    const ManualFlashcardDialogModel model(card, kDecks, labels(),
                                           deckToTick.isEmpty() ? std::nullopt : std::optional<QString>(deckToTick));
    QCOMPARE(model.selectedLabel(), selectedLabel);
    QCOMPARE(model.selectedDeckIds(), ticked);
    QCOMPARE(model.title(), edit ? QStringLiteral("Edit flashcard") : QStringLiteral("Create flashcard"));
    QCOMPARE(model.submitLabel(), edit ? QStringLiteral("Save") : QStringLiteral("Create"));
    QCOMPARE(model.showsDecks(), !edit);
    QCOMPARE(model.frontText, edit ? QStringLiteral("front") : QString());
    QCOMPARE(model.backText, edit ? QStringLiteral("back") : QString());
    // Unless a label is chosen, an edit of a card whose label is gone sends none.
    if (edit) {
      const auto submission = model.submit();
      // The card brings both texts, "front" and "back", so submit() has nothing to refuse and must
      // give a draft.
      QVERIFY(submission.draft);
      // For "gone" the selection falls back to kNoLabel, so the draft carries no label id; for
      // "l1" it carries one.
      QCOMPARE(submission.draft->labelId.has_value(), selectedLabel != ManualFlashcardDialogModel::kNoLabel);
      QVERIFY(submission.draft->deckIds.isEmpty());
    }
  }

  void labelsAndAskAi() {
    ManualFlashcardDialogModel model(std::nullopt, kDecks, labels(), std::nullopt);
    QCOMPARE(model.labelEntries(), (QList<ManualFlashcardDialogModel::LabelEntry>{
                                       {ManualFlashcardDialogModel::kNoLabel, "Select a label"},
                                       {"l2", "Phrasal verb"},
                                       {"l1", "Unnamed label"},
                                       {"l3", "Unnamed label"}}));
    QVERIFY(!model.canAskAi());
    QCOMPARE(model.askAiHeader(), std::nullopt);
    model.setSelectedLabel(QStringLiteral("l2"));
    QVERIFY(model.canAskAi());
    QCOMPARE(model.askAiHeader(), std::optional<QString>(QStringLiteral("Phrasal verb")));
    // Asking needs a known label, not a header: both labels allow it but hand over no header.
    for (const char* headerless : {"l1", "l3"}) {
      model.setSelectedLabel(QString::fromLatin1(headerless));
      QVERIFY(model.canAskAi());
      QCOMPARE(model.askAiHeader(), std::nullopt);
    }
    // An id outside the labels counts as no choice.
    model.setSelectedLabel(QStringLiteral("nope"));
    QVERIFY(!model.canAskAi());
  }

  void submitValidatesBothAndTrims() {
    ManualFlashcardDialogModel model(std::nullopt, kDecks, labels(), std::nullopt);
    // Both errors come from one call, so the first blank field does not hide the second.
    auto submission = model.submit();
    QVERIFY(!submission.draft);
    QCOMPARE(submission.frontError, std::optional<QString>(QStringLiteral("Enter the prompt")));
    QCOMPARE(submission.backError, std::optional<QString>(QStringLiteral("Enter the answer")));

    model.frontText = QStringLiteral("   ");
    model.backText = QStringLiteral("ok");
    submission = model.submit();
    QVERIFY(!submission.draft && submission.frontError && !submission.backError);

    // Only the outer white space goes; the blank line inside the answer has to survive.
    model.frontText = QStringLiteral("  \n What is it?\t");
    model.backText = QStringLiteral("\nline one\n\nline two  \n");
    // A toggle appends or removes: B gives [B], A gives [B, A], and the second B leaves [A].
    model.toggleDeck(QStringLiteral("B"));
    model.toggleDeck(QStringLiteral("A"));
    model.toggleDeck(QStringLiteral("B"));
    model.setSelectedLabel(QStringLiteral("l2"));
    submission = model.submit();
    QVERIFY(submission.draft);
    QCOMPARE(*submission.draft, (practice::ManualFlashcardDraft{"What is it?", "line one\n\nline two",
                                                                QStringLiteral("l2"), {"A"}}));
  }
};

QTEST_GUILESS_MAIN(TestManualFlashcardDialogModel)
#include "tst_manual_flashcard_dialog_model.moc"
