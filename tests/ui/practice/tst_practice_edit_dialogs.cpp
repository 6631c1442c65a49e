// The dialogs of the practice page's deck and flashcard changes, as a
// learner uses them: the flashcard dialog (its messages, the draft it
// gives, decks in the order ticked, labels that are gone, Ask AI, the
// three ways to close it, the limit at an emoji), the deck editor, the
// label choice, "Add practice cards" and the confirmation.
#include "support/core/await.h"
#include "support/ui/ui_harness.h"
#include "ui/kit/alert_dialog.h"
#include "ui/kit/app_dialog.h"
#include "ui/kit/language_dropdown.h"
#include "ui/kit/overlay_host.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_bar.h"
#include "ui/kit/text_view.h"
#include "ui/practice/deck_editor_dialog.h"
#include "ui/practice/management_dialogs.h"
#include "ui/practice/management_widgets.h"
#include "ui/practice/manual_flashcard_dialog.h"
#include "ui/practice/practice_embedded_views.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QTest>

#include <memory>

namespace {

// Opens each dialog in a real window, works it with mouse and keyboard, and checks what its task
// returns. FlashcardFixture does this for the flashcard dialog; the other tests open theirs
// themselves in the same way. The task is started with capture(), which files its result in a
// shared outcome, so the test goes on while the dialog is open. Before a dialog is looked up,
// waitForOverlaysIdle() lets its opening finish; after the closing click the test spins until the
// outcome is finished, and only then reads it. Calls to Ask AI are recorded in place of a real
// view.
struct AskAiCall {
  std::optional<QString> header;
  QString text;
};

// The list belongs to the fixture and is only pointed to, so the views must be taken out before it
// is destroyed.
class RecordingViews final : public StandInPracticeViews {
 public:
  explicit RecordingViews(QList<AskAiCall>* calls) : m_calls(calls) {}
  DialogTask<void> showAskAi(QWidget*, std::optional<QString> labelHeader, QString text) override {
    // Records the request and returns at once, so the flashcard dialog is usable again without
    // anything to close.
    m_calls->append({std::move(labelHeader), std::move(text)});
    co_return;
  }

 private:
  QList<AskAiCall>* m_calls;
};

DeckDetail deck(const char* id, const char* name) {
  DeckDetail d;
  d.id = QString::fromLatin1(id);
  d.name = QString::fromLatin1(name);
  return d;
}

// Two labels in an order that is not the ids' sorted order; one without
// a header.
Json labels() {
  Json out = Json::object();
  out["label_b"] = Json{{"header", "Idiom"}};
  // Has a color but no header, so it appears as "Unnamed label" and gives Ask AI no header.
  out["label_a"] = Json{{"color", "#FF0000"}};
  return out;
}

// Gives an edit both texts, so that saving it unchanged is accepted.
ReviewCard manualCard(std::optional<QString> labelId) {
  ReviewCard card;
  card.id = QStringLiteral("card_1");
  card.cardType = QStringLiteral("manual");
  card.frontText = QStringLiteral("Thank you, in Persian?");
  card.backText = QStringLiteral("merci");
  card.labelId = std::move(labelId);
  return card;
}

using Draft = std::optional<practice::ManualFlashcardDraft>;

// Holds one open flashcard dialog for the length of a test. The QtTest macros cannot stop a test
// from inside a constructor, so problems on opening are kept in ok and dialog, and each test
// checks both first.
struct FlashcardFixture {
  explicit FlashcardFixture(std::optional<ReviewCard> card = std::nullopt,
                            QList<DeckDetail> decks = {deck("deck_a", "A"), deck("deck_b", "B")},
                            std::optional<QString> deckToTick = std::nullopt) {
    // Installed before the dialog opens, so that even the first Ask AI click reaches the recording
    // views.
    PracticeEmbeddedViews::install(std::make_unique<RecordingViews>(&askAi));
    ok = window.showAndWait();
    // Returns with the dialog open; the draft arrives in outcome once it closes.
    test_detail::capture<Draft>(outcome, showManualFlashcardDialog(window.page(), std::move(card), std::move(decks),
                                                                   labels(), std::move(deckToTick)));
    ok = ok && waitForOverlaysIdle(window.host());
    dialog = window.findChild<ManualFlashcardDialog*>();
  }
  ~FlashcardFixture() {
    // A test that fails half-way leaves its dialog open. It is closed here, and its task is waited
    // for, so that it does not run on into members already destroyed. The outcome is asked first,
    // since a dialog that has answered may already be deleted.
    if (!outcome->finished && dialog) closeAppDialog(dialog);
    spinUntil([&] { return outcome->finished; });
    PracticeEmbeddedViews::resetForTesting();
  }
  void type(TextBar* field, const QString& text) {
    // The keys go to the editor inside the bar, which is the widget that takes text.
    field->editor()->setFocus();
    QTest::keyClicks(field->editor(), text);
  }
  void save() { QTest::mouseClick(dialog->actionButton(QStringLiteral("save-manual-card")), Qt::LeftButton); }
  Draft result() {
    // Throws so that a dialog which wrongly stayed open stops the test here, before an outcome
    // without a value is read.
    if (!spinUntil([&] { return outcome->finished; })) throw std::runtime_error("the dialog is still open");
    return outcome->get();
  }
  // Gives null when there is no such tick; the edit test relies on that.
  QAbstractButton* tick(const char* deckId) {
    return dialog->findChild<QAbstractButton*>(QStringLiteral("manual-card-deck-") + QLatin1String(deckId));
  }

  // Members are destroyed in reverse order, so the window goes last, after askAi. That is why the
  // destructor takes the recording views out itself and does not leave it to the members.
  KitWindow window;
  bool ok = false;
  QList<AskAiCall> askAi;
  std::shared_ptr<Outcome<Draft>> outcome = std::make_shared<Outcome<Draft>>();
  ManualFlashcardDialog* dialog = nullptr;
};

// Takes the middle between the route's top left corner and that of the content: with the content
// at (120, 80) this gives (60, 40). The point lies outside the dialog as long as the content does
// not touch that corner.
QPoint outsideDialog(ModalRoute* route) {
  const QRect content = route->content()->geometry();
  return QPoint(content.left() / 2, content.top() / 2);
}

}  // namespace

class TestPracticeEditDialogs : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Runs before each test, so every window is built with the theme in place.
  void init() { applyKitTheme(); }

  // Both blank fields report at once and the dialog stays; spaces are
  // blank; the draft drops outer white space and keeps inner line breaks.
  void aFlashcardIsWrittenOnlyWithBothTexts() {
    FlashcardFixture f;
    QVERIFY(f.ok && f.dialog);
    QCOMPARE(f.dialog->params().title, QStringLiteral("Create flashcard"));
    QCOMPARE(f.dialog->actionButton(QStringLiteral("save-manual-card"))->text(), QStringLiteral("Create"));
    // Nothing has been clicked yet: the dialog puts the focus on the front field by itself,
    // perhaps only after some events.
    QVERIFY(spinUntil([&] { return f.dialog->frontField()->field()->hasInputFocus(); }));
    f.save();
    QCOMPARE(f.dialog->frontField()->field()->shownError(), QStringLiteral("Enter the prompt"));
    QCOMPARE(f.dialog->backField()->field()->shownError(), QStringLiteral("Enter the answer"));
    f.type(f.dialog->frontField(), QStringLiteral("   "));
    // With text in the back field, the next save must clear that field's message while the front
    // field still reports one.
    f.type(f.dialog->backField(), QStringLiteral("stay"));
    f.save();
    QCOMPARE(f.dialog->frontField()->field()->shownError(), QStringLiteral("Enter the prompt"));
    QVERIFY(f.dialog->backField()->field()->shownError().isEmpty());
    // Checked besides the outcome: a dialog that is already closing may not have given its result
    // yet.
    QVERIFY(!ModalRoute::of(f.dialog)->isClosing());
    QVERIFY(!f.outcome->finished);

    f.dialog->frontField()->setText(QStringLiteral("  What does\n'linger' mean? \n"));
    f.dialog->backField()->setText(QStringLiteral("\n stay longer\n\nthan needed  "));
    f.save();
    const Draft draft = f.result();
    QVERIFY(draft);
    QCOMPARE(draft->frontText, QStringLiteral("What does\n'linger' mean?"));
    QCOMPARE(draft->backText, QStringLiteral("stay longer\n\nthan needed"));
    QVERIFY(!draft->labelId);
    QVERIFY(draft->deckIds.isEmpty());
  }

  // Decks come back in the order ticked; the deck to tick is ticked only
  // when it is listed.
  void decksInTheOrderTicked_data() {
    QTest::addColumn<QString>("deckToTick");
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QStringList>("expected");
    // The ticks go [b], [b, a], [a]: unticking removes the deck and leaves the others in their
    // order.
    QTest::newRow("B, A, B unticked") << QString() << QStringList{"deck_b", "deck_a", "deck_b"}
                                      << QStringList{"deck_a"};
    // A deck ticked from the start counts as the first one ticked, so it stays ahead of later
    // clicks.
    QTest::newRow("from B's dialog, then A") << "deck_b" << QStringList{"deck_a"} << QStringList{"deck_b", "deck_a"};
    QTest::newRow("a deck that is not listed") << "deck_gone" << QStringList{} << QStringList{};
  }
  void decksInTheOrderTicked() {
    QFETCH(QString, deckToTick);
    QFETCH(QStringList, clicks);
    QFETCH(QStringList, expected);
    FlashcardFixture f(std::nullopt, {deck("deck_a", "A"), deck("deck_b", "B")},
                       deckToTick.isEmpty() ? std::nullopt : std::optional<QString>(deckToTick));
    QVERIFY(f.ok && f.dialog);
    QCOMPARE(f.tick("deck_b")->isChecked(), deckToTick == QLatin1String("deck_b"));
    QVERIFY(!f.tick("deck_a")->isChecked());
    // The temporary bytes of the id live until the whole statement ends, so the pointer is valid
    // during the lookup.
    for (const QString& id : clicks) QTest::mouseClick(f.tick(id.toLatin1().constData()), Qt::LeftButton);
    f.dialog->frontField()->setText(QStringLiteral("front"));
    f.dialog->backField()->setText(QStringLiteral("back"));
    f.save();
    const Draft draft = f.result();
    QVERIFY(draft);
    QCOMPARE(draft->deckIds, expected);
  }

  void noDecksAvailable() {
    FlashcardFixture f(std::nullopt, {});
    QVERIFY(f.ok && f.dialog);
    auto* none = f.dialog->findChild<QWidget*>(QStringLiteral("manual-card-no-decks"));
    QVERIFY(none && none->isVisible());
    // Comparing the full list also shows that the message is the only text in that part.
    QCOMPARE(textsOf(none), QStringList{"No decks available"});
  }

  // An edit shows no deck section and gives no deck ids; its label, gone
  // from the labels, shows as "Select a label" and is not sent.
  void anEditWhoseLabelIsGone() {
    // Deck A is listed and also given as the deck to tick, so its absence below comes from this
    // being an edit.
    FlashcardFixture f(manualCard(QStringLiteral("label_deleted")), {deck("deck_a", "A")},
                       QStringLiteral("deck_a"));
    QVERIFY(f.ok && f.dialog);
    QCOMPARE(f.dialog->params().title, QStringLiteral("Edit flashcard"));
    QCOMPARE(f.dialog->actionButton(QStringLiteral("save-manual-card"))->text(), QStringLiteral("Save"));
    QVERIFY(!f.dialog->findChild<QWidget*>(QStringLiteral("manual-card-decks")));
    QVERIFY(!f.tick("deck_a"));
    QCOMPARE(f.dialog->labelChoice()->field()->text(), QStringLiteral("Select a label"));
    // The label that is gone counts as no choice, and without a label there is nothing to ask
    // about.
    QVERIFY(!f.dialog->askAiButton()->isEnabled());
    QCOMPARE(f.dialog->frontField()->text(), QStringLiteral("Thank you, in Persian?"));
    f.save();
    const Draft draft = f.result();
    QVERIFY(draft);
    QCOMPARE(*draft, (practice::ManualFlashcardDraft{"Thank you, in Persian?", "merci", std::nullopt, {}}));
  }

  // The labels in their map's order; Ask AI only with a label, given its
  // header (none without one) and the front as typed.
  void askingTheAi() {
    FlashcardFixture f(manualCard(QStringLiteral("label_b")));
    QVERIFY(f.ok && f.dialog);
    LanguageDropdown* choice = f.dialog->labelChoice();
    QStringList shown;
    for (const DropdownEntry& entry : choice->entries()) shown << entry.name;
    QCOMPARE(shown, (QStringList{"Select a label", "Idiom", "Unnamed label"}));
    QCOMPARE(choice->field()->text(), QStringLiteral("Idiom"));
    StyledButton* ask = f.dialog->askAiButton();
    QCOMPARE(ask->objectName(), QStringLiteral("ask-ai"));

    // This id stands for no choice: Ask AI goes off with it and comes back with a real label.
    choice->choose(QStringLiteral("__no_manual_card_label__"));
    QVERIFY(!ask->isEnabled());
    choice->choose(QStringLiteral("label_b"));
    QVERIFY(ask->isEnabled());
    f.dialog->frontField()->setText(QStringLiteral(" linger "));
    QTest::mouseClick(ask, Qt::LeftButton);
    QVERIFY(spinUntil([&] { return f.askAi.size() == 1; }));
    QCOMPARE(f.askAi[0].header, std::optional<QString>(QStringLiteral("Idiom")));
    // The text arrives with its spaces, unlike the draft, which is trimmed on saving.
    QCOMPARE(f.askAi[0].text, QStringLiteral(" linger "));
    choice->choose(QStringLiteral("label_a"));
    QTest::mouseClick(ask, Qt::LeftButton);
    QVERIFY(spinUntil([&] { return f.askAi.size() == 2; }));
    // A label without a header still lets the learner ask; only the header is left out.
    QVERIFY(!f.askAi[1].header);
    // The dialog stays, unchanged.
    QVERIFY(!f.outcome->finished);
    QCOMPARE(f.dialog->frontField()->text(), QStringLiteral(" linger "));
    f.dialog->backField()->setText(QStringLiteral("stay"));
    f.save();
    const Draft draft = f.result();
    QVERIFY(draft);
    QCOMPARE(draft->labelId, std::optional<QString>(QStringLiteral("label_a")));
  }

  // Cancel, the close button and a click outside give none.
  void closingWithoutSaving_data() {
    QTest::addColumn<int>("how");
    QTest::newRow("Cancel") << 0;
    QTest::newRow("close button") << 1;
    QTest::newRow("outside") << 2;
  }
  void closingWithoutSaving() {
    QFETCH(int, how);
    FlashcardFixture f;
    QVERIFY(f.ok && f.dialog);
    // Both fields hold valid text, so an empty result can only come from the way the dialog was
    // closed.
    f.dialog->frontField()->setText(QStringLiteral("front"));
    f.dialog->backField()->setText(QStringLiteral("back"));
    if (how == 0) QTest::mouseClick(f.dialog->actionButton(QStringLiteral("cancel-manual-card")), Qt::LeftButton);
    if (how == 1) QTest::mouseClick(f.dialog->closeButton(), Qt::LeftButton);
    if (how == 2) {
      ModalRoute* route = f.window.host()->topRoute();
      QTest::mouseClick(route, Qt::LeftButton, {}, outsideDialog(route));
    }
    // result() first waits for the dialog to close, so this also fails if the click did not close
    // it.
    QVERIFY(!f.result());
  }

  // A card's stored text longer than its field lets anyone type (an accepted
  // AI suggestion may hold one) opens whole; a small edit at its start
  // keeps the rest of it whole in what is saved.
  void aStoredTextLongerThanItsFieldIsKeptWhole_data() {
    QTest::addColumn<bool>("answer");
    QTest::newRow("answer") << true;
    QTest::newRow("prompt") << false;
  }
  void aStoredTextLongerThanItsFieldIsKeptWhole() {
    QFETCH(bool, answer);
    ReviewCard card = manualCard(std::nullopt);
    // Six characters come before the filler, giving 4106 for the answer and 1106 for the prompt,
    // against limits of 4000 and 1000.
    const QString stored = QStringLiteral("Learn ") + QString(answer ? 4100 : 1100, QLatin1Char('w'));
    if (answer) {
      card.backText = stored;
    } else {
      card.frontText = stored;
    }
    FlashcardFixture f(card);
    QVERIFY(f.ok && f.dialog);
    TextBar* bar = answer ? f.dialog->backField() : f.dialog->frontField();
    // Makes sure the case is a real one: if a limit were raised above the stored length, the test
    // would prove nothing.
    QVERIFY(stored.size() > bar->maxLength());
    QCOMPARE(bar->text(), stored);
    auto* editor = qobject_cast<QPlainTextEdit*>(bar->editor());
    QVERIFY(editor);
    editor->setFocus();
    editor->moveCursor(QTextCursor::Start);
    // Six deletions remove "Learn " with its space. What is left, 4100 or 1100 characters, is
    // still over the limit, so the edit must not cut it down.
    for (int i = 0; i < 6; ++i) QTest::keyClick(editor, Qt::Key_Delete);
    f.save();
    const Draft draft = f.result();
    QVERIFY(draft);
    QCOMPARE(answer ? draft->backText : draft->frontText, stored.mid(6));
  }

  // An emoji typed or pasted across the 1000th unit is left out whole: no
  // half of it reaches the draft.
  void theLimitKeepsWholeCharacters_data() {
    QTest::addColumn<bool>("pasted");
    QTest::newRow("typed") << false;
    QTest::newRow("pasted") << true;
  }
  void theLimitKeepsWholeCharacters() {
    QFETCH(bool, pasted);
    FlashcardFixture f;
    QVERIFY(f.ok && f.dialog);
    TextBar* front = f.dialog->frontField();
    QCOMPARE(front->maxLength(), 1000);
    QCOMPARE(f.dialog->backField()->maxLength(), 4000);
    // One place is left, and the emoji needs two UTF-16 units: 999 + 2 = 1001 would pass the
    // limit, and cutting at 1000 would leave half a character.
    front->setText(QString(999, QLatin1Char('a')));
    auto* editor = qobject_cast<QPlainTextEdit*>(front->editor());
    QVERIFY(editor);
    editor->setFocus();
    editor->moveCursor(QTextCursor::End);
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    if (pasted) {
      // The letter after the emoji makes the paste longer still. The checks leave open whether it
      // gets in, as 999 and 1000 units both pass.
      editor->insertPlainText(emoji + QStringLiteral("b"));
    } else {
      // Typed as one key with the character's text (keyClicks knows ASCII only).
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, emoji);
      QApplication::sendEvent(editor, &press);
      // Shows that the editor took the key, so the emoji is missing because of the limit and not
      // because the event was ignored.
      QVERIFY(press.isAccepted());
    }
    QVERIFY(front->text().size() <= 1000);
    // A text cut in the middle of the emoji would end in its high surrogate.
    QVERIFY(!front->text().back().isHighSurrogate());
    f.dialog->backField()->setText(QStringLiteral("back"));
    f.save();
    const Draft draft = f.result();
    QVERIFY(draft);
    QVERIFY(draft->frontText.startsWith(QString(999, QLatin1Char('a'))));
    // Looks for the emoji's first half anywhere in the draft, not only at its end.
    QVERIFY(!draft->frontText.contains(QChar::fromUcs2(emoji.at(0).unicode())));
  }

  // The deck editor: a blank name keeps it open with its message; chips in
  // the labels' order, tapped into the order chosen after the deck's own;
  // no labels: the text; the result trimmed.
  void theDeckEditor() {
    KitWindow window;
    QVERIFY(window.showAndWait());
    DeckDetail travel = deck("deck_t", "Travel phrases");
    // The deck already has label_a, the second chip, so the order of the result can be told from
    // the order of the chips.
    LabelHint own;
    own.id = QStringLiteral("label_a");
    travel.labels = {own};
    auto outcome = std::make_shared<Outcome<std::optional<DeckEditorResult>>>();
    test_detail::capture<std::optional<DeckEditorResult>>(outcome, showDeckEditorDialog(window.page(), travel, labels()));
    QVERIFY(waitForOverlaysIdle(window.host()));
    auto* dialog = window.findChild<DeckEditorDialog*>();
    QVERIFY(dialog);
    QCOMPARE(dialog->params().title, QStringLiteral("Edit deck"));
    QCOMPARE(dialog->params().width, 460.0);
    QStringList chipNames;
    // Each chip is noted as its key and its text, so one comparison covers order, ids and names.
    for (auto* chip : dialog->findChildren<LabelHintChip*>()) chipNames << chip->objectName() + "=" + chip->text();
    QCOMPARE(chipNames, (QStringList{"deck-label-label_b=Idiom", "deck-label-label_a=Unnamed label"}));
    QVERIFY(dialog->findChild<LabelHintChip*>("deck-label-label_a")->isChecked());

    dialog->nameField()->setText(QStringLiteral("   "));
    QTest::mouseClick(dialog->actionButton(QStringLiteral("save-deck")), Qt::LeftButton);
    QCOMPARE(dialog->nameField()->field()->shownError(), QStringLiteral("Enter a deck name"));
    QVERIFY(!ModalRoute::of(dialog)->isClosing());
    QVERIFY(!outcome->finished);

    // label_b is chosen after the deck's own label_a, so the result is label_a, label_b although
    // the chips stand the other way round.
    QTest::mouseClick(dialog->findChild<LabelHintChip*>("deck-label-label_b"), Qt::LeftButton);
    QVERIFY(dialog->findChild<LabelHintChip*>("deck-label-label_b")->isChecked());
    dialog->nameField()->setText(QStringLiteral("  Trips "));
    dialog->descriptionField()->setText(QStringLiteral(" By train \n"));
    QTest::mouseClick(dialog->actionButton(QStringLiteral("save-deck")), Qt::LeftButton);
    QVERIFY(spinUntil([&] { return outcome->finished; }));
    QCOMPARE(outcome->get(), std::optional<DeckEditorResult>(
                                 DeckEditorResult{"Trips", "By train", {"label_a", "label_b"}}));

    auto none = std::make_shared<Outcome<std::optional<DeckEditorResult>>>();
    test_detail::capture<std::optional<DeckEditorResult>>(none,
                                                          showDeckEditorDialog(window.page(), std::nullopt, Json::object()));
    // The second dialog opens in the same window; once the overlays are at rest, the lookup below
    // finds the new dialog and not the one before it.
    QVERIFY(waitForOverlaysIdle(window.host()));
    dialog = window.findChild<DeckEditorDialog*>();
    QCOMPARE(dialog->params().title, QStringLiteral("Create deck"));
    auto* noLabels = dialog->findChild<TextView*>(QStringLiteral("deck-editor-no-labels"));
    QVERIFY(noLabels && noLabels->isVisible());
    QCOMPARE(noLabels->text(), QStringLiteral("No labels are available yet."));
    ModalRoute* route = window.host()->topRoute();
    QTest::mouseClick(route, Qt::LeftButton, {}, outsideDialog(route));
    QVERIFY(spinUntil([&] { return none->finished; }));
    // An empty optional means closed without saving, which differs from a result with empty
    // fields.
    QVERIFY(!none->get());
  }

  // "Add practice cards": "Add <n>" follows the ticks and is off at 0;
  // the ids come back in the order ticked; with no candidate, the message.
  void addingCards() {
    KitWindow window;
    QVERIFY(window.showAndWait());
    const QList<AddCardCandidate> candidates{{"c1", "serendipity", "Included by label hint · Box 1"},
                                             {"c2", "wander", "Box 2"},
                                             {"c3", "thorough", "Box 3"}};
    auto outcome = std::make_shared<Outcome<std::optional<QStringList>>>();
    test_detail::capture<std::optional<QStringList>>(outcome, showAddCardsDialog(window.page(), candidates));
    QVERIFY(waitForOverlaysIdle(window.host()));
    auto* dialog = window.findChild<AlertDialog*>(QStringLiteral("add-cards-dialog"));
    QVERIFY(dialog);
    StyledButton* add = dialog->actionButton(QString::fromLatin1(kAddCardsKey));
    QCOMPARE(add->text(), QStringLiteral("Add 0"));
    QVERIFY(!add->isEnabled());
    auto* list = dialog->findChild<QListView*>(QStringLiteral("add-cards-list"));
    QVERIFY(list);
    // Gives the centre of a row in the viewport's coordinates. The clicks go to the viewport as
    // well, because that is where an item view receives the mouse.
    auto rowCentre = [&](int row) { return list->visualRect(list->model()->index(row, 0)).center(); };
    // The clicks on rows 2, 0, 1 and 0 give [c3], [c3, c1], [c3, c1, c2] and finally [c3, c2]; the
    // second click on c1 unticks it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCentre(2));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCentre(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCentre(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCentre(0));
    QCOMPARE(add->text(), QStringLiteral("Add 2"));
    QVERIFY(add->isEnabled());
    QCOMPARE(list->model()->index(0, 0).data(AddCardsListModel::kSubtitleRole).toString(),
             QStringLiteral("Included by label hint · Box 1"));
    QTest::mouseClick(add, Qt::LeftButton);
    QVERIFY(spinUntil([&] { return outcome->finished; }));
    QCOMPARE(outcome->get(), std::optional<QStringList>(QStringList{"c3", "c2"}));

    auto none = std::make_shared<Outcome<std::optional<QStringList>>>();
    // With no candidate the dialog still opens, but it can only be cancelled: the add button stays
    // at 0 and disabled.
    test_detail::capture<std::optional<QStringList>>(none, showAddCardsDialog(window.page(), {}));
    QVERIFY(waitForOverlaysIdle(window.host()));
    dialog = window.findChild<AlertDialog*>(QStringLiteral("add-cards-dialog"));
    QCOMPARE(dialog->findChild<TextView*>(QStringLiteral("add-cards-none"))->text(),
             QStringLiteral("Every practice card already has a direct connection."));
    add = dialog->actionButton(QString::fromLatin1(kAddCardsKey));
    QCOMPARE(add->text(), QStringLiteral("Add 0"));
    QVERIFY(!add->isEnabled());
    QTest::mouseClick(dialog->actionButton(QStringLiteral("add-cards-cancel")), Qt::LeftButton);
    QVERIFY(spinUntil([&] { return none->finished; }));
    QVERIFY(!none->get());
  }

  // The label choice answers the option tapped, none from outside; the
  // confirmation's yes carries its key and the red fill.
  void choiceAndConfirmation() {
    KitWindow window;
    QVERIFY(window.showAndWait());
    ReviewCard card = manualCard(QStringLiteral("label_b"));
    const PracticeChoice choice = practice_management::relabelChoice(card, labels());
    auto picked = std::make_shared<Outcome<std::optional<QString>>>();
    test_detail::capture<std::optional<QString>>(picked, showChoiceDialog(window.page(), choice));
    QVERIFY(waitForOverlaysIdle(window.host()));
    // An option is found by "choice-" followed by its label id. label_a is not the card's present
    // label, so the answer cannot be mistaken for the old value.
    QVERIFY(clickWhenShown(window.host(), QStringLiteral("choice-label_a")));
    QVERIFY(spinUntil([&] { return picked->finished; }));
    QCOMPARE(picked->get(), std::optional<QString>(QStringLiteral("label_a")));

    auto confirmed = std::make_shared<Outcome<bool>>();
    // The fourth text becomes the object name of the yes button, by which it is found below.
    test_detail::capture<bool>(confirmed, showConfirmDialog(window.page(), {"Delete flashcard?", "text", "Delete",
                                                                            "confirm-delete-manual-card", true}));
    QVERIFY(waitForOverlaysIdle(window.host()));
    auto* yes = window.findChild<StyledButton*>(QStringLiteral("confirm-delete-manual-card"));
    QVERIFY(yes);
    QCOMPARE(yes->buttonStyle().background, QColor(0xEF, 0x44, 0x44));
    ModalRoute* route = window.host()->topRoute();
    QTest::mouseClick(route, Qt::LeftButton, {}, outsideDialog(route));
    QVERIFY(spinUntil([&] { return confirmed->finished; }));
    // A confirmation gives a plain bool, so a click outside has to count as no.
    QVERIFY(!confirmed->get());
  }

 private:
  // Collects the text views at any depth below root, but not root itself.
  static QStringList textsOf(const QWidget* root) {
    QStringList out;
    for (const TextView* view : root->findChildren<TextView*>()) out << view->text();
    return out;
  }
};

QTEST_MAIN(TestPracticeEditDialogs)
#include "tst_practice_edit_dialogs.moc"
