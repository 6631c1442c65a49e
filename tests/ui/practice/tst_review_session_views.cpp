// The views of review sessions offscreen: the deck dialog (texts, chips,
// rows, the actions menu by card kind, its choices, a deck of thousands),
// the summary dialog, the session modal with its card, and a
// whole session on the practice page against the development service.
#include "core/auth/auth_provider.h"
#include "core/base/async.h"
#include "core/review/review_repository.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/kit/alert_dialog.h"
#include "ui/kit/app_dialog.h"
#include "ui/kit/glass_notification.h"
#include "ui/kit/overlay_host.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/practice/deck_dialog.h"
#include "ui/practice/review_card_content.h"
#include "ui/practice/review_card_parts.h"
#include "ui/practice/review_card_slot.h"
#include "ui/practice/review_screen.h"
#include "ui/practice/review_screen_view_model.h"
#include "ui/practice/review_session_dialogs.h"

#include <QMenu>
#include <QTest>

#include <memory>

namespace {

// Drives the review session views through clicks and keys, and compares their texts, enabled
// states and closing values. The dialog slots show one dialog in a KitWindow, wait for the overlay
// host to settle and read the result from a shared Outcome once it has finished. For the deck
// dialog, deckDialogChoice turns that result into a choice, using the deck the dialog was built
// from. The last slot runs a whole ReviewScreen in a signed-in TestEnv and follows two cards to
// the summary and the recorded grade requests. State that outlives a slot is reset, so the slots
// do not depend on their order.
ReviewCard makeCard(const QString& id, const QString& front, int box, bool manual, bool due,
                    std::optional<QString> highlight = std::nullopt,
                    std::optional<QString> label = std::nullopt) {
  ReviewCard card;
  card.id = id;
  card.frontText = front;
  card.backText = QStringLiteral("back of ") + front;
  card.bucket = box;
  card.cardType = manual ? QStringLiteral("manual") : QStringLiteral("highlight");
  card.highlightId = std::move(highlight);
  card.labelHeader = std::move(label);
  // One hour overdue, or two days ahead, both far enough from now that a slow run does not change
  // the due state.
  card.dueAt = QDateTime::currentDateTimeUtc().addSecs(due ? -3600 : 3600 * 48);
  return card;
}

DeckDetail sampleDeck() {
  DeckDetail deck;
  deck.id = QStringLiteral("deck_1");
  deck.name = QStringLiteral("Everyday words");
  deck.description = QStringLiteral("Words met in the demo videos");
  LabelHint label;
  label.id = QStringLiteral("label_1");
  label.header = QStringLiteral("Idiom");
  deck.labels = {label};
  // The slots address these cards by row, so their order matters: c1 is a word card with a
  // highlight, c2 a manual card, and c3 a card of the highlight type that has no highlight id.
  deck.cards = {
      makeCard("c1", "serendipity", 1, false, true, QStringLiteral("hl_1"), QStringLiteral("Idiom")),
      makeCard("c2", "How do you say thanks?", 3, true, false), makeCard("c3", "wander", 2, false, false)};
  // Only c1 is connected directly; c2 and c3 count as included by a label, which changes their
  // menus.
  deck.directReviewIds = {QStringLiteral("c1")};
  // Totals and boxes are not derived from the cards, so a change to the cards above needs the same
  // change here.
  deck.total = 3;
  deck.due = 1;
  deck.boxDistribution = {{1, 1}, {2, 1}, {3, 1}};
  return deck;
}

// Collects the texts of the W widgets under root with this object name, at any depth. A null name
// matches every W, which theSummary uses to look for its heading.
template <typename W>
QStringList textsOf(const QWidget* root, const QString& name) {
  QStringList out;
  for (const W* view : root->findChildren<W*>(name)) out << view->text();
  return out;
}

// Shows a dialog and keeps what it closes with.
struct Shown {
  // Copies of Shown share one outcome, so the caller sees the result that the running dialog task
  // writes later.
  std::shared_ptr<Outcome<QVariant>> outcome = std::make_shared<Outcome<QVariant>>();
};
// Returns while the dialog is still open; the outcome is finished only after something closes it.
Shown showAlert(QWidget* context, AlertDialog* dialog) {
  Shown shown;
  test_detail::capture<QVariant>(shown.outcome, showAlertDialog(context, dialog));
  return shown;
}

// The deck dialog for `deck`, shown in `window` until it settles.
AlertDialog* showDeckDialog(KitWindow& window, const DeckDetail& deck, Shown* shown) {
  AlertDialog* dialog = buildDeckDialog(deck, QDateTime::currentDateTimeUtc());
  *shown = showAlert(&window, dialog);
  // QVERIFY returns from a void function and cannot be used here, so a failure to settle is passed
  // on as null for the caller to verify.
  return waitForOverlaysIdle(window.host()) ? dialog : nullptr;
}

}  // namespace

class TestReviewSessionViews : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { applyKitTheme(); }
  // Runs after each slot and each data row, also after a failed one, so that static state of
  // ReviewCardSlot does not reach the next test.
  void cleanup() { ReviewCardSlot::reset(); }

  void theDeckDialogShowsTheDeck() {
    KitWindow window;
    QVERIFY(window.showAndWait());
    // Kept for the whole slot, because the dialog's result is resolved against the same deck at
    // the end.
    const DeckDetail deck = sampleDeck();
    Shown shown;
    AlertDialog* dialog = showDeckDialog(window, deck, &shown);
    QVERIFY(dialog);
    QCOMPARE(textsOf<TextView>(dialog, "alert-dialog-title"), QStringList{"Everyday words"});
    QCOMPARE(textsOf<TextView>(dialog, "deck-dialog-description"),
             QStringList{"Words met in the demo videos"});
    QCOMPARE(textsOf<TextView>(dialog, "deck-dialog-panel"),
             QStringList{
                 "Cards can be added directly. Connected label hints also include matching cards. Removing a "
                 "direct connection does not delete a card or reset its progress."});
    // The label comes first, then the totals, then all five boxes. The deck's distribution stops
    // at box 3, so boxes 4 and 5 must be filled in with 0.
    QCOMPARE(textsOf<TextView>(dialog, "deck-dialog-chip-text"),
             (QStringList{"Idiom", "3 cards", "1 due", "Box 1: 1", "Box 2: 1", "Box 3: 1", "Box 4: 0",
                          "Box 5: 0"}));
    auto* list = dialog->findChild<DeckCardList*>();
    QVERIFY(list);
    QCOMPARE(list->model()->rowCount(), 3);
    // Reads from the model, not from painted rows, and turns every role into text so that the box
    // number compares like the rest.
    const auto row = [list](int r, int role) { return list->model()->index(r, 0).data(role).toString(); };
    QCOMPARE(row(0, Qt::DisplayRole), QStringLiteral("serendipity"));
    // The label and the due state are joined; a card without a label, as in the next row, shows
    // the state alone.
    QCOMPARE(row(0, DeckCardListModel::SubtitleRole), QStringLiteral("Idiom · Due now"));
    QCOMPARE(row(1, DeckCardListModel::SubtitleRole), QStringLiteral("Scheduled"));
    QCOMPARE(row(2, DeckCardListModel::BoxRole), QStringLiteral("2"));
    QStringList buttons;
    for (StyledButton* button : dialog->actionButtons()) buttons << button->text();
    // The number on the review button is the deck's due count, 1, not its 3 cards.
    QCOMPARE(buttons, (QStringList{"Create flashcard", "Manage cards", "Close", "Review 1"}));
    QVERIFY(dialog->actionButton("deck-dialog-review")->isEnabled());

    QTest::mouseClick(dialog->actionButton("create-manual-card-in-deck"), Qt::LeftButton);
    // The outcome's value is read only after it has finished, since closing takes a while after
    // the click.
    QVERIFY(spinUntil([&] { return shown.outcome->finished; }));
    const std::optional<DeckDialogChoice> choice = deckDialogChoice(*shown.outcome->value, deck);
    QVERIFY(choice && choice->kind == DeckDialogChoice::Kind::createFlashcard);
  }

  void anEmptyDeckCannotBeReviewed() {
    KitWindow window;
    QVERIFY(window.showAndWait());
    DeckDetail deck = sampleDeck();
    deck.cards.clear();
    deck.labels.clear();
    // An empty description must leave out its text widget altogether, so the check below expects
    // no match, not a blank text.
    deck.description = QString();
    deck.total = deck.due = 0;
    deck.boxDistribution.clear();
    Shown shown;
    AlertDialog* dialog = showDeckDialog(window, deck, &shown);
    QVERIFY(dialog);
    QCOMPARE(textsOf<TextView>(dialog, "deck-dialog-empty"), QStringList{"No cards in this deck yet."});
    QVERIFY(textsOf<TextView>(dialog, "deck-dialog-description").isEmpty());
    QCOMPARE(textsOf<TextView>(dialog, "deck-dialog-chip-text").first(), QStringLiteral("0 cards"));
    StyledButton* review = dialog->actionButton("deck-dialog-review");
    QCOMPARE(review->text(), QStringLiteral("Review 0"));
    QVERIFY(!review->isEnabled());
    // The key goes to the top route itself, so this does not depend on which widget has the focus.
    QTest::keyClick(window.host()->topRoute(), Qt::Key_Escape);
    QVERIFY(spinUntil([&] { return shown.outcome->finished; }));
    // Leaving with Escape still finishes with a value, but deckDialogChoice must read it as no
    // choice.
    QVERIFY(!deckDialogChoice(*shown.outcome->value, deck));
  }

  // The actions menu of a row, by the kind of card and how it is in the deck.
  void theCardMenu_data() {
    // The row is an index into sampleDeck; entries and enabled are parallel lists, one item for
    // each menu action in order.
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QList<bool>>("enabled");
    // c1 has a highlight id and a direct connection, so both actions can be used.
    QTest::newRow("a word card added directly")
        << 0 << QStringList{"Change label", "Remove direct connection"} << QList<bool>{true, true};
    // c2 has no highlight to relabel. As it comes from a label, a disabled note stands where the
    // direct card has its remove action.
    QTest::newRow("a manual card from a label")
        << 1 << QStringList{"Change label", "Edit flashcard", "Delete flashcard", "Included by label hint"}
        << QList<bool>{false, true, true, false};
    // c3 is neither manual nor tied to a highlight, so nothing in its menu can be chosen.
    QTest::newRow("a card without a highlight from a label")
        << 2 << QStringList{"Change label", "Included by label hint"} << QList<bool>{false, false};
  }
  void theCardMenu() {
    QFETCH(int, row);
    QFETCH(QStringList, entries);
    QFETCH(QList<bool>, enabled);
    KitWindow window;
    QVERIFY(window.showAndWait());
    const DeckDetail deck = sampleDeck();
    Shown shown;
    AlertDialog* dialog = showDeckDialog(window, deck, &shown);
    QVERIFY(dialog);
    auto* list = dialog->findChild<DeckCardList*>();
    QMenu* menu = list->openMenu(row);
    QVERIFY(menu);
    QStringList labels;
    QList<bool> states;
    for (QAction* action : menu->actions()) {
      labels << action->text();
      states << action->isEnabled();
    }
    QCOMPARE(labels, entries);
    QCOMPARE(states, enabled);
    // The actions are read again after this, so closing must not destroy the menu at once.
    menu->close();
    // A choice closes the dialog first, with the card.
    QAction* last = menu->actions().last();
    // Of the three rows only the directly connected card ends with an enabled action; for the
    // others the test stops here with the dialog open.
    if (last->isEnabled()) {
      last->trigger();
      QVERIFY(spinUntil([&] { return shown.outcome->finished; }));
      const std::optional<DeckDialogChoice> choice = deckDialogChoice(*shown.outcome->value, deck);
      QVERIFY(choice && choice->kind == DeckDialogChoice::Kind::cardAction);
      QCOMPARE(choice->action, QStringLiteral("remove"));
      // The choice must carry the card of the row whose menu was opened, not merely the kind of
      // action.
      QCOMPARE(choice->card->id, deck.cards.at(row).id);
    }
  }

  // Thousands of cards are rows of one list, not thousands of widgets.
  void aDeckOfTwoThousandCards() {
    KitWindow window;
    QVERIFY(window.showAndWait());
    DeckDetail deck = sampleDeck();
    deck.cards.clear();
    // Mixes the kinds: boxes run 1 to 5 and start again (card 4 is in box 5, card 5 in box 1),
    // every seventh card is manual and every third is due.
    for (int i = 0; i < 2000; ++i) {
      deck.cards << makeCard(QStringLiteral("c%1").arg(i), QStringLiteral("word %1").arg(i), 1 + i % 5,
                             i % 7 == 0, i % 3 == 0);
    }
    deck.total = 2000;
    Shown shown;
    AlertDialog* dialog = showDeckDialog(window, deck, &shown);
    QVERIFY(dialog);
    auto* list = dialog->findChild<DeckCardList*>();
    QCOMPARE(list->model()->rowCount(), 2000);
    // Counts widgets at every depth. One widget per row would give at least 2000, so the bound
    // fails as soon as rows become widgets.
    QVERIFY(dialog->findChildren<QWidget*>().size() < 200);
    // At most 0.68 of the window's height.
    QVERIFY(dialog->height() < window.height());
    // The last row lies far below the visible part, so the menu has to open by index for a row
    // that was not on screen.
    list->openMenu(1999);
    QVERIFY(list->shownMenu());
    list->shownMenu()->close();
  }

  void theSummary_data() {
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("correct");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QStringList>("progress");
    // The values follow the order of the stat labels: total, correct, incorrect, accuracy. Two of
    // three is 66.7 percent, rounded to 67%.
    QTest::newRow("three cards") << 3 << 2 << QStringList{"3 words", "2", "1", "67%"}
                                 << QStringList{"2 words → Level 2 (3 days)", "1 word → Level 1 (1 day)"};
    QTest::newRow("one card") << 1 << 0 << QStringList{"1 words", "0", "1", "0%"}
                              << QStringList{"1 word → Level 1 (1 day)"};
    // With no cards the accuracy must come out as 0% without a division by zero.
    QTest::newRow("nothing") << 0 << 0 << QStringList{"0 words", "0", "0", "0%"} << QStringList{};
  }
  void theSummary() {
    QFETCH(int, total);
    QFETCH(int, correct);
    QFETCH(QStringList, values);
    QFETCH(QStringList, progress);
    KitWindow window;
    QVERIFY(window.showAndWait());
    ReviewSummary summary;
    summary.total = total;
    summary.correct = correct;
    summary.incorrect = total - correct;
    // The box counts belong to the row's total: two words in box 2 and one in box 1 make three.
    // The row with no cards leaves them empty and so expects no progress lines.
    if (total == 3) summary.boxCounts = {{2, 2}, {1, 1}};
    if (total == 1) summary.boxCounts = {{1, 1}};
    AlertDialog* dialog = buildReviewSummaryDialog(summary);
    Shown shown = showAlert(&window, dialog);
    QVERIFY(waitForOverlaysIdle(window.host()));
    QCOMPARE(textsOf<TextView>(dialog, "alert-dialog-title"), QStringList{"Practice Session Complete!"});
    QCOMPARE(textsOf<TextView>(dialog, "stat-label"),
             (QStringList{"Total Practiced", "Correct", "Incorrect", "Accuracy"}));
    QCOMPARE(textsOf<TextView>(dialog, "stat-value"), values);
    QCOMPARE(textsOf<TextView>(dialog, "progress-text"), progress);
    // The heading is looked for among all texts of the dialog, and must be there exactly when
    // there are progress lines.
    const bool heading = !textsOf<TextView>(dialog, QString()).filter("Words Progress:").isEmpty();
    QCOMPARE(heading, !progress.isEmpty());
    QCOMPARE(dialog->actionButtons().size(), 1);
    QTest::mouseClick(dialog->actionButtons().first(), Qt::LeftButton);
    QVERIFY(spinUntil([&] { return shown.outcome->finished; }));
  }

  // The modal: its frame, the card's turn and grades, a click outside
  // that does nothing, and Escape that closes it.
  void theSessionModal() {
    KitWindow window;
    QVERIFY(window.showAndWait());
    int grades = 0;
    // Shared, because the grade's coroutine keeps reading the flag while the slot goes on and sets
    // it.
    auto release = std::make_shared<bool>(false);
    ReviewCardArgs args;
    args.frontText = QStringLiteral("serendipity");
    args.backText = QStringLiteral("happy chance");
    args.position = 3;
    args.total = 4;
    args.box = 2;
    // A grade that takes a while: the card takes no second one meanwhile.
    args.onGrade = [&grades, release](bool) -> QCoro::Task<void> {
      // Counted before any waiting, so the number is right as soon as the click returns.
      ++grades;
      // The flag is a parameter, not a capture: parameters are kept in the coroutine's frame,
      // while captures would die with this temporary lambda at the first suspension.
      return [](std::shared_ptr<bool> done) -> QCoro::Task<void> {
        while (!*done) co_await delay(std::chrono::milliseconds(10));
      }(release);
    };
    QPointer<QWidget> modal;
    auto shown = std::make_shared<Outcome<void>>();
    test_detail::capture<void>(shown, showReviewSessionModal(&window, args, &modal));
    QVERIFY(waitForOverlaysIdle(window.host()));
    // The cast gives null both for a modal that was never set and for one of another type, and the
    // check below catches either.
    auto* dialog = qobject_cast<AppDialog*>(modal.data());
    QVERIFY(dialog);
    QCOMPARE(dialog->params().title, QStringLiteral("Review session"));
    QCOMPARE(dialog->params().subtitle, QStringLiteral("Card 3 of 4"));
    QCOMPARE(dialog->params().width, 600.0);
    QVERIFY(dialog->closeButton() && dialog->params().actions.isEmpty() && !dialog->params().scrollable);
    QVERIFY(*dialog->params().maxHeight <= 0.92 * window.height());

    // Five pixels from the route's corner is on the backdrop, outside the dialog.
    QTest::mouseClick(window.host()->topRoute(), Qt::LeftButton, {}, QPoint(5, 5));
    // Closing takes time, so an unfinished outcome alone would not prove that the click did
    // nothing; the route must not have started to close either.
    QVERIFY(!ModalRoute::of(dialog)->isClosing());
    QVERIFY(!shown->finished);

    auto* card = dialog->findChild<ReviewCardContent*>();
    QVERIFY(card);
    auto* turn = card->findChild<StyledButton*>("review-show-answer");
    QCOMPARE(turn->text(), QStringLiteral("Show context"));  // a word card
    // The grade buttons stay hidden until the card has been turned.
    QVERIFY(!card->footer()->correctButton()->isVisible());
    QTest::mouseClick(turn, Qt::LeftButton);
    QVERIFY(card->backSide() && card->backSide()->isVisible());
    QCOMPARE(card->findChild<StyledButton*>("review-back-to-word")->text(), QStringLiteral("Back to word"));
    auto* right = card->footer()->correctButton();
    QTest::mouseClick(right, Qt::LeftButton);
    // The first grade is still waiting for the flag, so this click must be dropped.
    QTest::mouseClick(right, Qt::LeftButton);
    // Calls the view model directly, past the buttons, so the refusal of a second grade has to
    // hold there and not just in a disabled button.
    card->viewModel()->_grade(false);
    QCOMPARE(grades, 1);
    *release = true;
    // The waiting grade looks at the flag every 10 ms, so its end has to be awaited.
    QVERIFY(spinUntil([&] { return !card->viewModel()->isGrading(); }));
    // The flag stays set, so this grade ends without waiting. It shows that the card takes grades
    // again after the first one.
    QTest::mouseClick(right, Qt::LeftButton);
    QCOMPARE(grades, 2);

    // The focus stays in the card through the grades; Escape there closes.
    QWidget* focus = QApplication::focusWidget();
    // If a grade left the focus nowhere or outside the card, Escape from the keyboard would not
    // reach the modal.
    QVERIFY(focus && (focus == card || card->isAncestorOf(focus)));
    QTest::keyClick(focus, Qt::Key_Escape);
    QVERIFY(spinUntil([&] { return shown->finished; }));
  }

  void aManualCardShowsItsAnswer() {
    ReviewCardArgs args;
    args.frontText = QStringLiteral("How do you say thanks?");
    args.isManual = true;
    // Needs no window or overlay host: the button's text follows from the arguments alone.
    ReviewCardContent card(args);
    QCOMPARE(card.footer()->showAnswerButton()->text(), QStringLiteral("Show answer"));
  }

  // A session on the practice page from the Today tab's callback: the
  // modal, the toast of each grade and the summary, against the service.
  void aSessionOnThePage() {
    // The coordinator and the provider outlive a slot, so both are reset before use and again at
    // the end.
    ReviewCoordinator::resetForTesting();
    auto env = TestEnv::signedIn();
    // The screen reads its time from this clock, and the due cards below are picked with the same
    // one.
    env->clock().set(QDateTime::currentDateTimeUtc());
    AuthProvider::resetForTesting();
    // The user is loaded before the screen exists, so the page starts out signed in.
    awaitTask(AuthProvider::instance().loadUser());
    KitWindow window;
    // The screen holds a pointer to the environment's clock; env is declared before the window and
    // so outlives it.
    auto* screen = new ReviewScreen(&env->clock());
    window.setPage(screen);
    QVERIFY(window.showAndWait());
    // Cards and decks load separately, and the session may start only when both are there.
    QVERIFY(spinUntil(
        [&] { return !screen->viewModel()->isCardsLoading() && !screen->viewModel()->isDecksLoading(); }));
    QList<ReviewCard> due;
    for (const ReviewCard& card : screen->viewModel()->_allCards()) {
      // Takes the first two due cards, so the session has a known length however many the service
      // offers.
      if (card.isDueAt(env->clock().now()) && due.size() < 2) due << card;
    }
    QCOMPARE(due.size(), 2);
    // Starts the session through the callback given to the Today tab, without a click in the tab
    // itself.
    screen->todayArgs().onReviewCards(due);
    for (int i = 1; i <= 2; ++i) {
      // The modal appears some time after the callback or the previous grade, so both its presence
      // and its settling are awaited.
      QVERIFY(spinUntil([&] { return screen->sessionModal() && waitForOverlaysIdle(window.host()); }));
      auto* dialog = qobject_cast<AppDialog*>(screen->sessionModal());
      QCOMPARE(dialog->params().subtitle, QStringLiteral("Card %1 of 2").arg(i));
      QVERIFY(clickWhenShown(dialog, "review-show-answer"));
      QVERIFY(clickWhenShown(dialog, "review-grade-correct"));
      QVERIFY(spinUntil([&] { return GlassNotification::current() != nullptr; }));
      const QStringList toast = textsOf<TextView>(GlassNotification::current(), "glass-notification-message");
      // Only the start of the message is fixed, since the box a card moves to depends on the card.
      // The full text is printed on failure.
      QVERIFY2(!toast.isEmpty() && toast.first().startsWith("Great! Moved to"), qPrintable(toast.join('|')));
      // Each card has its own modal. Waiting until the old one is gone or replaced keeps the next
      // round from reading it again.
      QVERIFY(spinUntil([&] { return !screen->sessionModal() || screen->sessionModal() != dialog; }));
    }
    QVERIFY(spinUntil([&] {
      // There may be no route for a moment between the last modal and the summary, hence the null
      // checks.
      ModalRoute* top = window.host()->topRoute();
      return top && top->content() && top->content()->findChild<QWidget*>("review-summary");
    }));
    auto* summary = qobject_cast<AlertDialog*>(window.host()->topRoute()->content());
    QCOMPARE(textsOf<TextView>(summary, "stat-value").first(), QStringLiteral("2 words"));
    QTest::mouseClick(summary->actionButton("review-summary-done"), Qt::LeftButton);
    QVERIFY(spinUntil([&] { return !window.host()->topRoute(); }));
    // The requests are awaited, as the views may be done before the service has recorded them.
    // There must be exactly one grade per card.
    QVERIFY(
        spinUntil([&] { return env->service().requestsTo("POST", "/api/v1/reviews/.*/grade").size() == 2; }));
    AuthProvider::resetForTesting();
    ReviewCoordinator::resetForTesting();
  }
};

QTEST_MAIN(TestReviewSessionViews)
#include "tst_review_session_views.moc"
