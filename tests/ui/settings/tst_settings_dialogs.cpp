// The dialogs of the decks and labels tab, offscreen: the checks only after
// save and the dialog kept open until they pass, trimmed results, the
// swatches marked by value, the "Unknown deck" entry, the typed-name
// confirmation (letter case, blanks, Cancel, Escape, a click outside) and the
// two connection checklists.
#include "core/settings/label_color_text.h"
#include "support/core/await.h"
#include "support/ui/ui_harness.h"
#include "ui/kit/alert_dialog.h"
#include "ui/kit/app_dialog.h"
#include "ui/kit/form_fields.h"
#include "ui/kit/language_dropdown.h"
#include "ui/kit/overlay_host.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_bar.h"
#include "ui/kit/text_view.h"
#include "ui/settings/settings_dialogs.h"

#include <QLineEdit>
#include <QTest>

#include <memory>

// Opens the deck, label and confirmation dialogs and the two checklists in a shown window, drives
// them with simulated keys and clicks, and checks the value each one gives back. Each dialog test
// builds a Window, starts a dialog task inside Running, waits for the overlays to settle, acts on
// widgets found by object name, then waits for the task before reading its outcome. Window has to
// be declared before Running: locals are destroyed in reverse order, so the task goes before the
// window it was opened on. The declaration below lets an optional label be a column of the
// data-driven label test.
Q_DECLARE_METATYPE(std::optional<LabelHint>)

namespace {

// Holds a dialog task while the test goes on clicking. The outcome is shared with the driver
// coroutine, so a test can look at finished while the dialog is still open and read the result
// once it has closed.
template <typename T>
struct Running {
  explicit Running(DialogTask<T> task)
      : out(std::make_shared<Outcome<T>>()), driver(test_detail::capture(out, std::move(task))) {}
  // Waits for the dialog's answer and reports whether it came, so callers wrap it in QVERIFY
  // before they call out->get().
  bool done() const {
    return spinUntil([this] { return out->finished; });
  }
  // Must stay declared before driver. Members are initialised in declaration order and driver's
  // initialiser passes out to capture(); with the two swapped, capture() would be given a pointer
  // that is not constructed yet.
  std::shared_ptr<Outcome<T>> out;
  QCoro::Task<void> driver;
};

Deck deck(const QString& id, const QString& name, std::optional<QString> description = std::nullopt) {
  Deck d;
  d.id = id;
  d.name = name;
  d.description = std::move(description);
  return d;
}

// The order of deckIds matters to the label dialog tests: the dialog is expected to preselect the
// first id, whatever the order of the decks offered.
LabelHint label(const QString& id, const QString& header, const QString& color, const QStringList& deckIds,
                bool isSystem = false) {
  LabelHint l;
  l.id = id;
  l.header = header;
  l.color = color;
  l.deckIds = deckIds;
  l.isSystem = isSystem;
  return l;
}

struct Window {
  // The result is kept in a field and checked by each test, because a failing QVERIFY only returns
  // from the function it stands in. Inside this constructor it would leave the constructor and let
  // the test run on.
  Window() { shown = window.showAndWait(); }
  // Dialogs are opened from the page when the window has one, otherwise from the window itself.
  QWidget* context() { return window.page() ? window.page() : &window; }
  template <typename T = QWidget>
  T* find(const QString& name) {
    // Searches the whole window by object name and type, and gives null when nothing matches both.
    return window.findChild<T*>(name);
  }
  bool idle() { return waitForOverlaysIdle(window.host()); }
  // Sends the keys to the inner editor, not to the named widget, since both kinds of text field
  // wrap one. Keys add to the text already there, which deckDialogCreates relies on; setText is
  // used where text has to be replaced.
  void type(const QString& name, const QString& text) {
    QWidget* root = find(name);
    QWidget* editor = nullptr;
    if (auto* bar = qobject_cast<TextBar*>(root)) editor = bar->editor();
    if (auto* field = qobject_cast<AppTextField*>(root)) editor = field->editor();
    QTest::keyClicks(editor, text);
  }
  void clear(const QString& name) {
    if (auto* bar = qobject_cast<TextBar*>(find(name))) bar->setText(QString());
  }
  void click(const QString& name) { QTest::mouseClick(find(name), Qt::LeftButton); }
  QString errorOf(const QString& name) {
    QWidget* root = find(name);
    if (auto* bar = qobject_cast<TextBar*>(root)) return bar->field()->shownError();
    if (auto* choice = qobject_cast<LanguageDropdown*>(root)) return choice->field()->shownError();
    // A name that is neither a text bar nor a dropdown gives "?", which matches neither an
    // expected message nor the empty string that stands for no error. A mistyped name therefore
    // fails the comparison instead of passing as "no error".
    return QStringLiteral("?");
  }
  // Collects the names of all marked swatches, so comparing with a one-element list proves both
  // that this swatch is marked and that no other one is.
  QStringList marked() {
    QStringList out;
    for (auto* swatch : window.findChildren<ColorSwatch*>())
      if (swatch->isMarked()) out << swatch->objectName();
    return out;
  }

  KitWindow window;
  bool shown = false;
};

// The label tests count on this order: "Travel" (d1) is the first dropdown entry unless the dialog
// puts an unknown deck before it.
const QList<Deck> kDecks = {deck("d1", "Travel"), deck("d2", "Work")};

}  // namespace

class TestSettingsDialogs : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Qt Test runs this once before the first test, so the theme is in place before any window is
  // built.
  void initTestCase() { applyKitTheme(); }

  void deckDialogCreates() {
    Window w;
    QVERIFY(w.shown);
    Running<std::optional<DeckDialogResult>> shown(
        SettingsDialogs::_showDeckDialog(w.context(), std::nullopt));
    QVERIFY(w.idle());
    auto* dialog = w.find<AppDialog>(QStringLiteral("deck-dialog"));
    QCOMPARE(dialog->params().title, QStringLiteral("Create deck"));
    QCOMPARE(dialog->actionButton(QStringLiteral("save-deck"))->text(), QStringLiteral("Create"));
    // Focus may arrive only after further events, so this polls instead of checking once.
    QTRY_VERIFY(w.find<TextBar>(QStringLiteral("deck-name-input"))->editor()->hasFocus());
    // Typing checks nothing; pressing save does, and the dialog stays.
    w.type(QStringLiteral("deck-name-input"), QStringLiteral("   "));
    QCOMPARE(w.errorOf(QStringLiteral("deck-name-input")), QString());
    w.click(QStringLiteral("save-deck"));
    QCOMPARE(w.errorOf(QStringLiteral("deck-name-input")), QStringLiteral("Enter a deck name"));
    // Checks the route as well as the task: a dialog could already be closing while its task has
    // not finished yet.
    QVERIFY(!ModalRoute::of(w.find<QWidget>(QStringLiteral("deck-name-input")))->isClosing());
    QVERIFY(!shown.out->finished);
    // Nothing here clears the three blanks typed earlier, so the field holds blanks on both sides
    // of the name, and "Travel" has to come out trimmed at both ends.
    w.type(QStringLiteral("deck-name-input"), QStringLiteral("Travel  "));
    w.type(QStringLiteral("deck-description-input"), QStringLiteral("    "));
    w.click(QStringLiteral("save-deck"));
    QVERIFY(shown.done());
    const std::optional<DeckDialogResult> result = shown.out->get();
    QCOMPARE(result->name, QStringLiteral("Travel"));
    // A description of blanks only comes back as no description at all, not as an empty string.
    QVERIFY(!result->description);
  }

  void deckDialogEditsAndCancels() {
    Window w;
    QVERIFY(w.shown);
    Running<std::optional<DeckDialogResult>> shown(
        SettingsDialogs::_showDeckDialog(w.context(), deck("d", "Trips", QStringLiteral("Abroad"))));
    QVERIFY(w.idle());
    QCOMPARE(w.find<AppDialog>(QStringLiteral("deck-dialog"))->params().title, QStringLiteral("Edit deck"));
    QCOMPARE(w.find<TextBar>(QStringLiteral("deck-name-input"))->text(), QStringLiteral("Trips"));
    QCOMPARE(w.find<TextBar>(QStringLiteral("deck-description-input"))->text(), QStringLiteral("Abroad"));
    QCOMPARE(w.find<TextBar>(QStringLiteral("deck-name-input"))->maxLength(), 100);
    QCOMPARE(w.find<TextBar>(QStringLiteral("deck-description-input"))->maxLength(), 2000);
    // setText replaces "Abroad", where typing would add to it. The value also ends in a line
    // break, so the result shows that trimming covers more than spaces.
    w.find<TextBar>(QStringLiteral("deck-description-input"))->setText(QStringLiteral("  Abroad and home \n"));
    w.click(QStringLiteral("save-deck"));
    QVERIFY(shown.done());
    QCOMPARE(shown.out->get()->description, std::optional<QString>(QStringLiteral("Abroad and home")));

    // A second dialog in the same window, with the same object names as the first. The first task
    // has to be done before this starts, or the lookups could reach the wrong dialog.
    Running<std::optional<DeckDialogResult>> cancelled(
        SettingsDialogs::_showDeckDialog(w.context(), std::nullopt));
    QVERIFY(w.idle());
    w.type(QStringLiteral("deck-name-input"), QStringLiteral("Kept nowhere"));
    w.click(QStringLiteral("cancel"));
    QVERIFY(cancelled.done());
    // Cancel finishes the task with an empty optional, so the typed name is dropped.
    QVERIFY(!cancelled.out->get());
  }

  // The start values of the label dialog and what saving without another
  // choice gives.
  void labelDialogStartsFromTheLabel_data() {
    QTest::addColumn<std::optional<LabelHint>>("label");
    QTest::addColumn<QString>("preset");
    QTest::addColumn<QStringList>("marked");
    QTest::addColumn<QString>("firstEntry");
    QTest::addColumn<QString>("deckId");
    QTest::addColumn<quint32>("color");
    // A swatch is named after its colour value, with the alpha byte in front, written in decimal.
    // For example 0xFFFFAB40 is 4294945600, which gives the "label-color-4294945600" expected in
    // the second row.
    const QString blue = LabelColorText::swatchName(0xFF448AFF);
    QTest::newRow("new, preset deck") << std::optional<LabelHint>() << "d2" << QStringList{blue} << "Travel"
                                      << "d2" << 0xFF448AFFu;
    // The label lists d2 before d1, so d2 is preselected even though the dropdown still starts
    // with d1, "Travel".
    QTest::newRow("palette colour, first deck of two")
        << std::optional<LabelHint>(label("l", "Airport", "#FFAB40", {"d2", "d1"})) << ""
        << QStringList{"label-color-4294945600"} << "Travel"
        << "d2" << 0xFFFFAB40u;
    // No swatch is marked, yet saving has to give 0xFF123456 back. The chosen colour is thus held
    // apart from the swatches, and an edit does not quietly change it to a palette colour.
    QTest::newRow("colour outside the palette stays")
        << std::optional<LabelHint>(label("l", "Airport", "#123456", {"d1"})) << "" << QStringList{}
        << "Travel"
        << "d1" << 0xFF123456u;
    QTest::newRow("unreadable colour marks blue")
        << std::optional<LabelHint>(label("l", "Airport", "zz", {"d1"})) << "" << QStringList{blue}
        << "Travel"
        << "d1" << 0xFF448AFFu;
    // The label's first deck, "gone", is not in kDecks. The dialog adds "Unknown deck" at the top
    // and keeps "gone" selected instead of moving on to d1, so saving untouched does not reconnect
    // the label.
    QTest::newRow("deck not listed keeps its id")
        << std::optional<LabelHint>(label("l", "Airport", "#448AFF", {"gone", "d1"})) << ""
        << QStringList{blue} << "Unknown deck"
        << "gone" << 0xFF448AFFu;
  }
  void labelDialogStartsFromTheLabel() {
    QFETCH(std::optional<LabelHint>, label);
    QFETCH(QString, preset);
    QFETCH(QStringList, marked);
    QFETCH(QString, firstEntry);
    QFETCH(QString, deckId);
    QFETCH(quint32, color);
    Window w;
    QVERIFY(w.shown);
    // An empty preset column is passed on as std::nullopt, meaning that no deck was preset.
    Running<std::optional<LabelDialogResult>> shown(SettingsDialogs::_showLabelDialog(
        w.context(), label, preset.isEmpty() ? std::nullopt : std::optional<QString>(preset), kDecks,
        LabelColorText::palette()));
    QVERIFY(w.idle());
    auto* dialog = w.find<AppDialog>(QStringLiteral("label-dialog"));
    QCOMPARE(dialog->params().title, label ? QStringLiteral("Edit label") : QStringLiteral("Create label"));
    QCOMPARE(dialog->params().subtitle, QStringLiteral("Choose the deck this label belongs to."));
    QCOMPARE(w.window.findChildren<ColorSwatch*>().size(), 12);
    QCOMPARE(w.marked(), marked);
    auto* choice = w.find<LanguageDropdown>(QStringLiteral("label-deck-select"));
    QCOMPARE(choice->entries().first().name, firstEntry);
    QCOMPARE(choice->value(), deckId);
    // Only a new label needs a name typed. An edited one starts with its header, so every row ends
    // in "Airport", and the blanks typed here also check the trimming.
    if (!label) w.type(QStringLiteral("label-name-input"), QStringLiteral(" Airport "));
    w.click(QStringLiteral("save-label"));
    QVERIFY(shown.done());
    const LabelDialogResult result = *shown.out->get();
    QCOMPARE(result.header, QStringLiteral("Airport"));
    QCOMPARE(result.deckId, deckId);
    QCOMPARE(result.color, color);
    // The expected text goes through the same parsing as the dialog instead of being the label's
    // raw text. For "zz" the raw text could never match, as the fallback blue is saved as
    // "#448AFF".
    QCOMPARE(LabelColorText::_colorToHex(result.color),
             label ? LabelColorText::_colorToHex(LabelColorText::_colorFromHex(label->color))
                   : QStringLiteral("#448AFF"));
  }

  void labelDialogChecksAndSwatches() {
    Window w;
    QVERIFY(w.shown);
    Running<std::optional<LabelDialogResult>> shown(SettingsDialogs::_showLabelDialog(
        w.context(), std::nullopt, std::nullopt, kDecks + QList<Deck>{deck("d3", "Rock & Roll")},
        LabelColorText::palette()));
    QVERIFY(w.idle());
    QCOMPARE(w.errorOf(QStringLiteral("label-deck-select")), QString());
    // With no name and no preset deck, one press has to show both errors; the check does not stop
    // at the first.
    w.click(QStringLiteral("save-label"));
    QCOMPARE(w.errorOf(QStringLiteral("label-name-input")), QStringLiteral("Enter a label name"));
    QCOMPARE(w.errorOf(QStringLiteral("label-deck-select")), QStringLiteral("Select a deck"));
    w.type(QStringLiteral("label-name-input"), QStringLiteral("Airport"));
    // The name is valid now but the deck is still missing, and that alone must keep the dialog
    // open.
    w.click(QStringLiteral("save-label"));
    QVERIFY(!ModalRoute::of(w.find<QWidget>(QStringLiteral("label-name-input")))->isClosing());
    QVERIFY(!shown.out->finished);
    // A name is shown as it is, "&" included.
    auto* choice = w.find<LanguageDropdown>(QStringLiteral("label-deck-select"));
    choice->choose(QStringLiteral("d3"));
    QCOMPARE(choice->field()->text(), QStringLiteral("Rock & Roll"));
    // Choosing again replaces d3, so the saved result further down has to be d2.
    choice->choose(QStringLiteral("d2"));
    // A tap marks that swatch alone.
    const QString orange = LabelColorText::swatchName(0xFFFFAB40);
    auto* swatch = w.find<ColorSwatch>(orange);
    QCOMPARE(swatch->size(), QSize(40, 40));
    w.click(orange);
    // The blue swatch that a new label starts with must have lost its mark, or the list would hold
    // two names.
    QCOMPARE(w.marked(), QStringList{orange});
    w.click(QStringLiteral("save-label"));
    QVERIFY(shown.done());
    QCOMPARE(shown.out->get()->deckId, QStringLiteral("d2"));
    QCOMPARE(shown.out->get()->color, 0xFFFFAB40u);
  }

  void confirmationEnablesDeleteOnTheExactName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("other letter case") << "Travel"
                                       << "travel" << false;
    QTest::newRow("exact") << "Travel"
                           << "Travel" << true;
    QTest::newRow("blanks typed around") << "Travel"
                                         << "  Travel " << true;
    QTest::newRow("more after it") << "Travel"
                                   << "Travels" << false;
    // Blanks are trimmed from the deck's name as well as from the typed text. Otherwise a name
    // stored with blanks around it could not be confirmed by typing what the user sees.
    QTest::newRow("name with blanks around") << " Travel "
                                             << "Travel" << true;
  }
  void confirmationEnablesDeleteOnTheExactName() {
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(bool, enabled);
    Window w;
    QVERIFY(w.shown);
    Running<std::optional<bool>> shown(
        SettingsDialogs::_confirmDestructive(w.context(), QStringLiteral("Deleting this deck removes it."),
                                             QStringLiteral("Delete \"%1\"?").arg(name), name));
    QVERIFY(w.idle());
    auto* field = w.find<AppTextField>(QStringLiteral("destructive-type-field"));
    QCOMPARE(field->label(), QStringLiteral("Type \"%1\" to confirm").arg(name));
    QTRY_VERIFY(field->hasInputFocus());
    QCOMPARE(w.find<TextView>(QStringLiteral("alert-dialog-title"))->text(),
             QStringLiteral("Delete \"%1\"?").arg(name));
    auto* remove = w.find<StyledButton>(QStringLiteral("confirm-destructive"));
    QVERIFY(!remove->isEnabled());
    // Enabled on each keystroke exactly while the text matches.
    for (int i = 1; i <= typed.size(); ++i) {
      // Replaces the text with a prefix one character longer each time, so the button is checked
      // after every step and not just at the end.
      field->setText(typed.left(i));
      // The last step uses the row's own column; earlier prefixes are compared after trimming.
      // "Travels" shows why each step counts: at six characters it reads "Travel" and the button
      // is enabled, at seven it must be disabled again.
      QCOMPARE(remove->isEnabled(), i == typed.size() ? enabled : typed.left(i).trimmed() == name.trimmed());
    }
    if (enabled) {
      w.click(QStringLiteral("confirm-destructive"));
      QVERIFY(shown.done());
      QCOMPARE(shown.out->get(), std::optional<bool>(true));
    } else {
      w.click(QStringLiteral("cancel"));
      QVERIFY(shown.done());
      // Cancel answers false, while Escape or a click outside gives an empty optional, as
      // confirmationDismissedGivesNone checks. Callers can tell the two apart.
      QCOMPARE(shown.out->get(), std::optional<bool>(false));
    }
  }

  void confirmationDismissedGivesNone_data() {
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("Escape") << true;
    QTest::newRow("click outside") << false;
  }
  void confirmationDismissedGivesNone() {
    QFETCH(bool, byEscape);
    Window w;
    QVERIFY(w.shown);
    Running<std::optional<bool>> shown(SettingsDialogs::_confirmDestructive(
        w.context(), QStringLiteral("m"), QStringLiteral("t"), QStringLiteral("n")));
    QVERIFY(w.idle());
    // The key or click goes straight to the topmost route, not to a widget inside the dialog. The
    // point (5, 5) lies near the route's top left corner, away from the dialog's content.
    ModalRoute* route = w.window.host()->topRoute();
    QVERIFY(route);
    if (byEscape)
      QTest::keyClick(route, Qt::Key_Escape);
    else
      QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(shown.done());
    QVERIFY(!shown.out->get());
  }

  void deckChecklist() {
    Window w;
    QVERIFY(w.shown);
    const QList<LabelHint> labels = {label("a", "Vocabulary", "#448AFF", {"d"}, true),
                                     label("b", "Idiom", "#448AFF", {}),
                                     label("c", "Slang", "#448AFF", {"d"})};
    // The last argument holds the ids ticked at the start, and its order carries over into the
    // result.
    Running<std::optional<QStringList>> shown(
        SettingsDialogs::chooseDeckLabels(w.context(), deck("d", "Travel"), labels, {"a", "c"}));
    QVERIFY(w.idle());
    QCOMPARE(w.find<TextView>(QStringLiteral("alert-dialog-title"))->text(),
             QStringLiteral("Labels for Travel"));
    auto* system = w.find<CheckRow>(QStringLiteral("deck-d-label-a"));
    QVERIFY(system->isChecked());
    QVERIFY(!w.find<CheckRow>(QStringLiteral("deck-d-label-b"))->isChecked());
    // A system label is ticked like any other.
    w.click(QStringLiteral("deck-d-label-a"));
    w.click(QStringLiteral("deck-d-label-b"));
    QVERIFY(!system->isChecked());
    QCOMPARE(w.find<StyledButton>(QStringLiteral("save-deck-labels"))->text(),
             QStringLiteral("Save connections"));
    w.click(QStringLiteral("save-deck-labels"));
    QVERIFY(shown.done());
    // Starting from a, c: unticking a leaves c, then ticking b appends it, giving c, b. The result
    // follows the order of ticking, not the order of the labels offered.
    QCOMPARE(*shown.out->get(), (QStringList{"c", "b"}));

    Running<std::optional<QStringList>> none(
        SettingsDialogs::chooseDeckLabels(w.context(), deck("d", "Travel"), {}, {}));
    QVERIFY(w.idle());
    // The hint is looked for by its wording among all text views in the window, since the test has
    // no object name for it.
    bool said = false;
    for (auto* text : w.window.findChildren<TextView*>())
      said = said || text->text() == QLatin1String("Create a label before connecting it.");
    QVERIFY(said);
    w.click(QStringLiteral("cancel"));
    QVERIFY(none.done());
    QVERIFY(!none.out->get());
  }

  void labelChecklist() {
    Window w;
    QVERIFY(w.shown);
    Running<std::optional<QStringList>> shown(
        SettingsDialogs::chooseLabelDecks(w.context(), label("l", "Airport", "#448AFF", {"d2"}),
                                          {deck("d1", "A"), deck("d2", "B"), deck("d3", "C")}, {"d2"}));
    QVERIFY(w.idle());
    QCOMPARE(w.find<TextView>(QStringLiteral("alert-dialog-title"))->text(),
             QStringLiteral("Connect Airport"));
    // d3 is clicked before d1 on purpose. Starting from d2 the result must be d2, d3, d1, which
    // differs from the listed order and so would reveal any sorting.
    w.click(QStringLiteral("label-l-deck-d3"));
    w.click(QStringLiteral("label-l-deck-d1"));
    w.click(QStringLiteral("save-label-connections"));
    QVERIFY(shown.done());
    // A tick goes to the end.
    QCOMPARE(*shown.out->get(), (QStringList{"d2", "d3", "d1"}));

    Running<std::optional<QStringList>> none(
        SettingsDialogs::chooseLabelDecks(w.context(), label("l", "Airport", "#448AFF", {}), {}, {}));
    QVERIFY(w.idle());
    bool said = false;
    for (auto* text : w.window.findChildren<TextView*>())
      said = said || text->text() == QLatin1String("Create a deck before connecting labels.");
    QVERIFY(said);
    // Saving with nothing to tick is allowed and gives an empty list. That differs from the empty
    // optional Cancel gives in deckChecklist: one means "no connections", the other "no answer".
    w.click(QStringLiteral("save-label-connections"));
    QVERIFY(none.done());
    QCOMPARE(*none.out->get(), QStringList{});
  }
};

// Supplies main() with the application object that widgets need. The include after it brings in
// the meta-object code for the test class, which is needed because a Q_OBJECT class is defined in
// a .cpp file.
QTEST_MAIN(TestSettingsDialogs)
#include "tst_settings_dialogs.moc"
