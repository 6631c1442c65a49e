// Pictures of a review session and the deck dialog over small fixtures, for
// looking at them (build/gallery, or $QUORVANE_GALLERY_DIR), taken as the
// window system shows the window: the session modal with the card, the
// three grading toasts, the summary, and the deck dialog full, with a card's
// menu open, and empty.
#include "core/base/async.h"
#include "support/core/await.h"
#include "support/ui/ui_harness.h"
#include "ui/kit/alert_dialog.h"
#include "ui/kit/app_dialog.h"
#include "ui/kit/glass_notification.h"
#include "ui/practice/deck_dialog.h"
#include "ui/practice/review_session_dialogs.h"

#include <QLabel>
#include <QMenu>
#include <QTest>

#include <memory>

namespace {

// Puts the review session modal, the practice toasts, the summary and the deck dialog on a shown
// KitWindow and saves a picture of each state. A slot opens an overlay, waits until the overlay
// host is idle, rests a little longer, then takes the screenshot. The overlays run as tasks whose
// results land in a shared Outcome, so the slot can go on while they are open. The checks cover
// showing, settling and saving, not what the pictures look like.
ReviewCard card(const QString& id, const QString& front, int box, bool manual, bool due, bool highlight,
                std::optional<QString> label = std::nullopt) {
  ReviewCard c;
  c.id = id;
  c.frontText = front;
  c.backText = QStringLiteral("a meaning");
  c.bucket = box;
  c.cardType = manual ? QStringLiteral("manual") : QStringLiteral("highlight");
  if (highlight) c.highlightId = QStringLiteral("hl_") + id;
  c.labelHeader = std::move(label);
  // Ten minutes in the past or one day ahead of the real clock, which is also the time the deck
  // dialog is given, so the due state cannot drift.
  c.dueAt = QDateTime::currentDateTimeUtc().addSecs(due ? -600 : 86400);
  return c;
}

DeckDetail deck(bool withCards) {
  DeckDetail d;
  d.id = QStringLiteral("deck_1");
  d.name = QStringLiteral("Everyday words");
  d.description = QStringLiteral("Words met in the demo videos");
  LabelHint idiom;
  idiom.header = QStringLiteral("Idiom");
  LabelHint verb;
  verb.header = QStringLiteral("Phrasal verb");
  d.labels = {idiom, verb};
  if (withCards) {
    d.cards = {card("a", "serendipity", 1, false, true, true, QStringLiteral("Idiom")),
               card("b", "take off", 2, false, true, true, QStringLiteral("Phrasal verb")),
               card("c", "How do you say 'thank you' in Persian?", 1, true, true, false),
               card("d", "thorough", 3, false, false, true),
               card("e", "meticulous", 4, false, false, true),
               card("f", "cosy", 5, false, false, false)};
    // The cards not listed here (b, e and f) are in the deck without a direct connection. The
    // numbers below are set by hand and must follow the cards: a, b and c are due, and a and c
    // share box 1.
    d.directReviewIds = {QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("d")};
    d.total = 6;
    d.due = 3;
    d.boxDistribution = {{1, 2}, {2, 1}, {3, 1}, {4, 1}, {5, 1}};
  } else {
    // Without labels the empty deck shows no label chips either; its name and description stay.
    d.labels.clear();
  }
  return d;
}

// A fixed wait on top of the idle check; qWait keeps the event loop running, so pending paints
// still happen.
void rest() { QTest::qWait(300); }

}  // namespace

class TestReviewSessionGallery : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { applyKitTheme(); }

  void sessionModal() {
    KitWindow window;
    QVERIFY(window.showAndWait());
    ReviewCardArgs args;
    args.frontText = QStringLiteral("serendipity");
    args.backText = QStringLiteral("happy chance");
    args.labelHeader = QStringLiteral("Idiom");
    args.sourceSentence = Json{{"text", "It was pure serendipity that we met at the station."}};
    args.position = 2;
    args.total = 5;
    args.box = 2;
    args.onGrade = [](bool) -> QCoro::Task<void> { return delay(std::chrono::milliseconds(1)); };
    QPointer<QWidget> modal;
    auto shown = std::make_shared<Outcome<void>>();
    test_detail::capture<void>(shown, showReviewSessionModal(&window, args, &modal));
    QVERIFY(waitForOverlaysIdle(window.host()));
    rest();
    QVERIFY(saveScreenshot(&window, QStringLiteral("review-session-modal.png")));

    // A step up from box 2 to 3, a fall from 3 to 1, and a right answer in box 5, where the card
    // stays.
    const std::pair<PracticeToast, const char*> toasts[] = {
        {bucketChangeFeedback(2, 3, true), "review-feedback-success.png"},
        {bucketChangeFeedback(3, 1, false), "review-feedback-warning.png"},
        {bucketChangeFeedback(5, 5, true), "review-feedback-mastered.png"},
    };
    // The toasts come up over the session modal, which stays open until the loop is done.
    for (const auto& [toast, name] : toasts) {
      showPracticeToast(&window, toast);
      QVERIFY(waitForOverlaysIdle(window.host()));
      rest();
      QVERIFY(saveScreenshot(&window, QString::fromLatin1(name)));
    }
    // The modal's task must end before the window goes out of scope, so the slot closes it and
    // waits for the outcome.
    closeAppDialog(modal);
    QVERIFY(spinUntil([&] { return shown->finished; }));
  }

  void summary() {
    KitWindow window;
    QVERIFY(window.showAndWait());
    ReviewSummary summary;
    summary.total = 3;
    summary.correct = 2;
    summary.incorrect = 1;
    summary.boxCounts = {{2, 2}, {1, 1}};
    auto shown = std::make_shared<Outcome<QVariant>>();
    test_detail::capture<QVariant>(shown, showAlertDialog(&window, buildReviewSummaryDialog(summary)));
    QVERIFY(waitForOverlaysIdle(window.host()));
    rest();
    QVERIFY(saveScreenshot(&window, QStringLiteral("review-summary.png")));
  }

  void deckDialog() {
    for (const bool withCards : {true, false}) {
      KitWindow window;
      QVERIFY(window.showAndWait());
      AlertDialog* dialog = buildDeckDialog(deck(withCards), QDateTime::currentDateTimeUtc());
      auto shown = std::make_shared<Outcome<QVariant>>();
      test_detail::capture<QVariant>(shown, showAlertDialog(&window, dialog));
      QVERIFY(waitForOverlaysIdle(window.host()));
      rest();
      QVERIFY(saveScreenshot(&window, withCards ? QStringLiteral("deck-dialog.png")
                                                : QStringLiteral("deck-dialog-empty.png")));
      // The empty deck has no row to open a menu on.
      if (!withCards) continue;
      // Row 2 is card c, a manual card with a direct connection.
      QMenu* menu = dialog->findChild<DeckCardList*>()->openMenu(2);
      // The menu is a window of its own, so the overlay host's idle state says nothing about it.
      QVERIFY(QTest::qWaitForWindowExposed(menu));
      rest();
      QVERIFY(saveScreenshot(&window, QStringLiteral("deck-dialog-menu.png")));
      menu->close();
    }
  }
};

QTEST_MAIN(TestReviewSessionGallery)
#include "tst_review_session_gallery_gl.moc"
