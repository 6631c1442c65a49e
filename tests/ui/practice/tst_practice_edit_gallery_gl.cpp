// Pictures of the practice page's deck and flashcard dialogs, opened from
// the page's own entries against the development service where the page
// offers them, for looking at them (build/gallery, or
// $QUORVANE_GALLERY_DIR), taken as the window system shows the window.
#include "core/auth/auth_provider.h"
#include "core/review/review_repository.h"
#include "dev_service.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/kit/app_dialog.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_bar.h"
#include "ui/practice/deck_editor_dialog.h"
#include "ui/practice/management_dialogs.h"
#include "ui/practice/management_widgets.h"
#include "ui/practice/manual_flashcard_dialog.h"
#include "ui/practice/review_screen.h"
#include "ui/practice/review_screen_view_model.h"

#include <QAbstractItemView>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

// Fixture holding one signed-in environment, one window and the screen in it. env is declared
// before window, so it is built first and destroyed last, and the clock whose address the screen
// receives is still there while the window goes down.
struct Page {
  // The order matters: both singletons are reset before the user is loaded, and the load is
  // awaited before the screen is built, so the screen never starts against state left by an
  // earlier Page.
  Page() : env(TestEnv::signedIn()) {
    ReviewCoordinator::resetForTesting();
    AuthProvider::resetForTesting();
    awaitTask(AuthProvider::instance().loadUser());
    screen = new ReviewScreen(&env->clock());
    window.setPage(screen);
    window.showAndWait();
  }
  // Dialogs are closed first, while the window and both singletons are still usable; the members
  // are destroyed only after this body has run.
  ~Page() {
    closeAll();
    AuthProvider::resetForTesting();
    ReviewCoordinator::resetForTesting();
  }
  ReviewScreenViewModel* vm() const { return screen->viewModel(); }
  // Succeeds once all three loading flags are down at the same moment. Lookups such as deck() and
  // card() rely on this having been checked first.
  bool settled() {
    return spinUntil([&] { return !vm()->isCardsLoading() && !vm()->isDecksLoading() && !vm()->isInsightsLoading(); });
  }
  void showTab(int index) {
    vm()->_tabController()->animateTo(index);
    QTest::qWait(400);
  }
  // If the overlays do not become idle, && stops there and the result is false. Otherwise the
  // comma expression waits another 250 ms and yields true.
  bool shown() { return waitForOverlaysIdle(window.host()) && (QTest::qWait(250), true); }
  bool picture(const char* name) { return saveScreenshot(&window, QString::fromLatin1(name)); }
  void closeTop() {
    if (ModalRoute* route = window.host()->topRoute()) closeAppDialog(route->content());
    waitForOverlaysIdle(window.host());
  }
  // The cap of five matters because closing one dialog can make another open; without it, a dialog
  // that kept coming back would hang the teardown.
  void closeAll() {
    for (int i = 0; i < 5 && window.host()->hasModal(); ++i) closeTop();
  }
  // The name must belong to a loaded deck, since the search result is dereferenced directly.
  DeckDetail deck(const QString& name) const {
    const QList<DeckDetail>& decks = vm()->decks();
    return *std::find_if(decks.begin(), decks.end(), [&](const DeckDetail& d) { return d.name == name; });
  }
  ReviewCard card(const QString& front) const {
    // Kept in a local so that begin() and end() come from the same list and it stays alive during
    // the search. As with deck(), the text must match a card.
    const QList<ReviewCard> cards = vm()->_allCards();
    return *std::find_if(cards.begin(), cards.end(), [&](const ReviewCard& c) { return c.frontText == front; });
  }
  // Finds the button by object name anywhere in the window; when none matches, nothing is clicked.
  void press(const char* key) {
    if (auto* button = window.findChild<StyledButton*>(QString::fromLatin1(key)))
      QTest::mouseClick(button, Qt::LeftButton);
  }

  std::unique_ptr<TestEnv> env;
  KitWindow window;
  ReviewScreen* screen = nullptr;
};

}  // namespace

class TestPracticeEditGallery : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { applyKitTheme(); }

  // Each section leaves the window without a modal, because closeTop() acts on the topmost route
  // and a leftover dialog would also show in the next picture.
  void deckDialogs() {
    Page p;
    QVERIFY(p.settled());
    p.showTab(1);
    p.screen->decksArgs().onCreateDeck();
    QVERIFY(p.shown());
    auto* editor = p.window.findChild<DeckEditorDialog*>();
    QVERIFY(editor);
    editor->nameField()->setText(QStringLiteral("Kitchen words"));
    editor->descriptionField()->setText(QStringLiteral("From the cooking videos"));
    const QList<LabelHintChip*> chips = editor->findChildren<LabelHintChip*>();
    QVERIFY(chips.size() >= 2);
    QTest::mouseClick(chips[1], Qt::LeftButton);
    QTest::mouseClick(chips[0], Qt::LeftButton);
    QVERIFY(p.shown());
    QVERIFY(p.picture("deck-editor-create.png"));
    // Two spaces rather than an empty string, so the picture shows what saving does with a name
    // that is only whitespace.
    editor->nameField()->setText(QStringLiteral("  "));
    p.press("save-deck");
    QVERIFY(p.shown());
    QVERIFY(p.picture("deck-editor-invalid.png"));
    p.closeTop();

    // Opened directly instead of through the page, so that the label data can be an empty object.
    // capture() takes the task and the test runs on; awaiting it here would block on a dialog that
    // is closed only further down.
    auto noLabels = std::make_shared<Outcome<std::optional<DeckEditorResult>>>();
    test_detail::capture<std::optional<DeckEditorResult>>(
        noLabels, showDeckEditorDialog(p.screen, std::nullopt, Json::object()));
    QVERIFY(p.shown());
    QVERIFY(p.picture("deck-editor-no-labels.png"));
    p.closeTop();

    // Only the question is pictured: closeTop() dismisses it without pressing a button in it.
    p.screen->decksArgs().onDeleteDeck(p.deck(QStringLiteral("Travel phrases")));
    QVERIFY(p.shown());
    QVERIFY(p.picture("deck-delete-confirm.png"));
    p.closeTop();

    // The task is handed to the view model to run, which leaves the test free to picture the
    // dialog while the task waits for an answer.
    p.screen->viewModel()->launch(
        p.screen->_relabelCard(p.card(QStringLiteral("serendipity")), p.deck(QStringLiteral("Everyday words"))),
        QStringLiteral("relabel"));
    QVERIFY(p.shown());
    QVERIFY(p.picture("relabel-choice.png"));
    // Dismissed: the deck dialog opens again; close it too.
    p.closeTop();
    // The second dialog appears some time after the first is dismissed. Calling closeAll() at once
    // could find no modal and return, leaving that dialog over the next section.
    QVERIFY(spinUntil([&] { return p.window.host()->hasModal(); }));
    p.closeAll();

    p.screen->viewModel()->launch(p.screen->_addCardsToDeck(p.deck(QStringLiteral("Idioms and phrasal verbs"))),
                                  QStringLiteral("add cards"));
    QVERIFY(p.shown());
    auto* list = p.window.findChild<QAbstractItemView*>(QStringLiteral("add-cards-list"));
    QVERIFY(list);
    // visualRect() is in viewport coordinates, so the viewport gets the click. Rows 0 and 2 are
    // chosen and row 1 is left alone, which needs at least three rows in the list.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(2, 0)).center());
    QVERIFY(p.shown());
    QVERIFY(p.picture("add-cards.png"));
    // Dismissed: the deck dialog opens again; close it too.
    p.closeTop();
    QVERIFY(spinUntil([&] { return p.window.host()->hasModal(); }));
    p.closeAll();

    auto none = std::make_shared<Outcome<std::optional<QStringList>>>();
    test_detail::capture<std::optional<QStringList>>(none, showAddCardsDialog(p.screen, {}));
    QVERIFY(p.shown());
    QVERIFY(p.picture("add-cards-none.png"));
    p.closeTop();
  }

  void flashcardDialogs() {
    Page p;
    QVERIFY(p.settled());
    p.showTab(1);
    p.screen->decksArgs().onCreateFlashcard();
    QVERIFY(p.shown());
    auto* dialog = p.window.findChild<ManualFlashcardDialog*>();
    QVERIFY(dialog);
    QVERIFY(p.picture("manual-dialog-create.png"));
    // Pressed with the fields untouched, to picture the dialog's response to an empty form.
    p.press("save-manual-card");
    QVERIFY(p.shown());
    QVERIFY(p.picture("manual-dialog-invalid.png"));
    p.closeTop();

    p.showTab(2);
    // Copied once and used for both the edit and the delete picture; the edit dialog is closed
    // without saving in between. The list must not be empty, as first() requires.
    const ReviewCard manual = p.vm()->manualCards().first();
    p.screen->manualArgs().onEdit(manual);
    QVERIFY(p.shown());
    QVERIFY(p.picture("manual-dialog-edit.png"));
    p.closeTop();

    // The deck list is passed empty while the labels still come from the view model, so only the
    // decks are lacking.
    auto noDecks = std::make_shared<Outcome<std::optional<practice::ManualFlashcardDraft>>>();
    test_detail::capture<std::optional<practice::ManualFlashcardDraft>>(
        noDecks, showManualFlashcardDialog(p.screen, std::nullopt, {}, p.vm()->labels(), std::nullopt));
    QVERIFY(p.shown());
    QVERIFY(p.picture("manual-dialog-no-decks.png"));
    p.closeTop();

    p.screen->manualArgs().onDelete(manual);
    QVERIFY(p.shown());
    QVERIFY(p.picture("manual-delete-confirm.png"));
    p.closeTop();

    // A slow save: the barrier over the tab's body, the title bar free.
    dev::Fault slow;
    slow.method = "POST";
    slow.pathRegex = "/api/v1/reviews/manual";
    slow.status = 0;
    // Has to outlast the wait for the saving state, the 300 ms pause and the screenshot; the pause
    // alone leaves about 2200 ms of it.
    slow.delayMs = 2500;
    p.env->service().addFault(slow);
    p.screen->manualArgs().onCreate();
    QVERIFY(p.shown());
    // Looked up again because the earlier pointer belonged to a dialog that has since been closed.
    dialog = p.window.findChild<ManualFlashcardDialog*>();
    QVERIFY(dialog);
    dialog->frontField()->setText(QStringLiteral("What does 'linger' mean?"));
    dialog->backField()->setText(QStringLiteral("To stay longer than needed"));
    p.press("save-manual-card");
    // Both conditions are needed: saving must have begun, and the dialog must be gone so that it
    // does not cover the tabs in the picture.
    QVERIFY(spinUntil([&] { return p.vm()->isSaving() && !p.window.host()->hasModal(); }));
    QTest::qWait(300);
    QVERIFY(p.picture("practice-saving-over-tabs.png"));
    // Waits out the delayed request, so that the save is not still running when Page resets the
    // singletons.
    QVERIFY(spinUntil([&] { return !p.vm()->isSaving(); }));
  }
};

QTEST_MAIN(TestPracticeEditGallery)
#include "tst_practice_edit_gallery_gl.moc"
