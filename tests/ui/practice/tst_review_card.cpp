// The review card in the session modal, offscreen: its keys wherever the
// focus is inside it, held keys, the drag of compact windows, the two
// sides and the footer's arrangements, the manual answer box, and the
// order in which it lets its clip go.
#include "core/base/async.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/app/app_practice_views.h"
#include "ui/kit/app_dialog.h"
#include "ui/kit/markdown_text.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/practice/manual_review_answer.h"
#include "ui/practice/practice_embedded_views.h"
#include "ui/practice/review_card_clip.h"
#include "ui/practice/review_card_content.h"
#include "ui/practice/review_card_parts.h"
#include "ui/practice/review_session_dialogs.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTest>
#include <QTextDocument>

#include <memory>

namespace {

// Counts the grades; each one stays open until released.
struct GradeLog {
  // One entry per call of the callback. Comparing the whole list shows both the answer given and
  // that a dropped key added nothing.
  QList<bool> answers;
  // Shared with the waiting coroutines, so one that still polls after the log is gone reads a live
  // flag. While it stays false the grade stays open.
  std::shared_ptr<bool> release = std::make_shared<bool>(false);

  // The returned function is no coroutine itself: it notes the answer at the call and hands back
  // the task of the inner one. It keeps `this`, so the log must outlive every call.
  std::function<QCoro::Task<void>(bool)> callback() {
    return [this](bool answer) -> QCoro::Task<void> {
      answers << answer;
      // The flag goes in as a parameter because parameters are copied into the coroutine's frame.
      // A capture would live in this temporary lambda, which is gone by the first resume.
      return [](std::shared_ptr<bool> done) -> QCoro::Task<void> {
        while (!*done) co_await delay(std::chrono::milliseconds(5));
      }(release);
    };
  }
};

// A null log leaves `onGrade` unset, for tests that only turn the card. theSides checks figures
// drawn from these values: 2 of 5 gives a progress of 0.4, and box 2 reads "Level 2 (3 days)".
ReviewCardArgs manualCard(GradeLog* log) {
  ReviewCardArgs args;
  args.frontText = QStringLiteral("How do you say 'thank you' in Persian?");
  args.backText = QStringLiteral("## Answer\n\n**merci** or *mamnoon*");
  args.isManual = true;
  args.position = 2;
  args.total = 5;
  args.box = 2;
  if (log) args.onGrade = log->callback();
  return args;
}

// The word card: a source sentence and two languages in place of a back text. `isManual`, the
// position and the total keep their defaults.
ReviewCardArgs takeOffCard(GradeLog* log) {
  ReviewCardArgs args;
  args.frontText = QStringLiteral("take off");
  args.sourceSentence = Json{{"id", "ctx_demo_3"}, {"text", "The plane will take off in ten minutes."}};
  args.studyLanguage = QStringLiteral("en");
  args.translationLanguage = QStringLiteral("fa");
  args.box = 2;
  if (log) args.onGrade = log->callback();
  return args;
}

// The session modal around a card, shown until it settles.
struct ShownCard {
  std::shared_ptr<Outcome<void>> closed = std::make_shared<Outcome<void>>();
  // Filled in by showReviewSessionModal. A QPointer turns null when the widget is destroyed, so
  // showCard can tell that the modal has gone.
  QPointer<QWidget> modal;
  // Not owned: the card is a descendant of the modal and dies with it, so it must not be used once
  // the modal is destroyed.
  ReviewCardContent* card = nullptr;
};

// Returns false when the overlays do not settle, the modal is gone, no card is in it or the card
// never gets the focus. Tests wrap it in QVERIFY, so they send no key before the card is ready.
bool showCard(KitWindow& window, const ReviewCardArgs& args, ShownCard* shown) {
  test_detail::capture<void>(shown->closed, showReviewSessionModal(&window, args, &shown->modal));
  if (!waitForOverlaysIdle(window.host()) || !shown->modal) return false;
  shown->card = shown->modal->findChild<ReviewCardContent*>();
  return shown->card && spinUntil([&] { return shown->card->hasFocus(); });
}

// Builds the events by hand because QTest::keyClick has no way to mark a key as auto-repeated. The
// ShortcutOverride goes before the press, the order Qt uses for a real key. A repeated key also
// gets its own release here, flagged as a repeat.
void sendKey(QWidget* target, int key, bool autoRepeat = false) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), autoRepeat);
  QKeyEvent override(QEvent::ShortcutOverride, key, Qt::NoModifier, QString(), autoRepeat);
  QApplication::sendEvent(target, &override);
  QApplication::sendEvent(target, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(), autoRepeat);
  QApplication::sendEvent(target, &release);
}

// A left-button drag of `dx` in steps of at most 30 over `target`.
void drag(QWidget* target, int dx) {
  const QPoint start = target->rect().center();
  // `button` is the one that caused the event, so a move has none. `buttons` is what is held after
  // it: left during the press and the moves, nothing at the release.
  auto send = [target](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at, target->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
  };
  send(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
  int moved = 0;
  // The clamp makes the last step the exact remainder: -121 goes as four steps of -30 and one of
  // -1. With a `dx` of 0 the loop is skipped, and the press and release at one point make a click.
  while (moved != dx) {
    const int step = std::clamp(dx - moved, -30, 30);
    moved += step;
    send(QEvent::MouseMove, start + QPoint(moved, 0), Qt::NoButton, Qt::LeftButton);
  }
  send(QEvent::MouseButtonRelease, start + QPoint(dx, 0), Qt::LeftButton, Qt::NoButton);
}

// Records the clip's entry points and whether the card's sides were gone
// when the clip was let go.
class WatchingClip final : public ReviewCardClip {
 public:
  // Both arguments are shared with the test: the call list must outlive the clip, and `front` is
  // filled in only after the card, and with it the clip, has been made.
  WatchingClip(std::shared_ptr<QStringList> calls, std::shared_ptr<QPointer<QWidget>> front)
      : m_calls(std::move(calls)), m_front(std::move(front)) {}
  void _initializeVideoData() override { *m_calls << "read"; }
  bool hasVideo() const override { return true; }
  // True from the first _loadVideo on. A second load would still be written to the list, so the
  // test notices it.
  bool isLoadedOrLoading() const override { return m_loaded; }
  void _loadVideo() override {
    m_loaded = true;
    *m_calls << "load";
  }
  void stop() override { *m_calls << "stop"; }
  // The QPointer is null once the front side has been destroyed, which is how the two orders are
  // told apart. It is null before it is set too, so the test has to fill it before deleting the
  // card.
  void release() override { *m_calls << (m_front->isNull() ? "release" : "release before the sides"); }
  // The object name is what theClipSeam searches for on the back. The widget is returned without a
  // parent.
  QWidget* _buildVideoSection() override {
    auto* section = new QWidget;
    section->setObjectName("watched-clip");
    section->setFixedHeight(40);
    return section;
  }

 private:
  std::shared_ptr<QStringList> m_calls;
  std::shared_ptr<QPointer<QWidget>> m_front;
  bool m_loaded = false;
};

}  // namespace

// Qt Test runs the slots in the order they are declared; a slot ending in `_data` fills the table
// for its namesake, which then runs once per row.
class TestReviewCard : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // With all durations at zero a turn or a closing needs no waiting. The two tests that need real
  // times set them themselves and put zero back at their end.
  void initTestCase() {
    applyKitTheme();
    ReviewCardContent::setFadeDurationForTesting(0);
    ModalRoute::setTransitionTimesForTesting(0, 0);
  }
  // Runs after each test and each data row, a failed one included, so views or a clip factory
  // installed by one test do not reach the next.
  void cleanup() {
    PracticeEmbeddedViews::resetForTesting();
    ReviewCardClipSlot::reset();
  }

  void keysOnTheFrontAndTheBack() {
    KitWindow window;
    QVERIFY(window.showAndWait());
    GradeLog log;
    ShownCard shown;
    QVERIFY(showCard(window, manualCard(&log), &shown));
    ReviewCardViewModel* model = shown.card->viewModel();
    // On the front neither arrow may grade, and neither may turn the card.
    QTest::keyClick(shown.card, Qt::Key_Left);
    QTest::keyClick(shown.card, Qt::Key_Right);
    QVERIFY(log.answers.isEmpty() && !model->isFlipped());
    QTest::keyClick(shown.card, Qt::Key_Space);
    QVERIFY(model->isFlipped());
    QTest::keyClick(shown.card, Qt::Key_Right);
    // The first grade is still open, since nothing sets `release` in this test. The second press
    // must therefore be dropped, which leaves one entry.
    QTest::keyClick(shown.card, Qt::Key_Right);
    QCOMPARE(log.answers, QList<bool>{true});
    QVERIFY(!shown.card->footer()->correctButton()->isEnabled());
    // The grade never finishes here, so the modal has to close without waiting for it.
    QTest::keyClick(shown.card, Qt::Key_Escape);  // during the grade
    QVERIFY(spinUntil([&] { return shown.closed->finished; }));
  }

  // Wherever the focus is inside the card, the keys are the card's.
  void keysWithTheFocusOn_data() {
    // `target` is an object name looked up inside the card. `manual` picks the card that has such
    // a widget: the tab bar and the scroll area are looked for on a word card.
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("manual");
    QTest::newRow("I know it") << "review-grade-correct" << true;
    QTest::newRow("Need practice") << "review-grade-incorrect" << true;
    QTest::newRow("Back to word") << "review-back-to-word" << true;
    QTest::newRow("selectable answer") << "manual-review-answer-text" << true;
    QTest::newRow("details tab bar") << "ai_details_tab_1" << false;
    QTest::newRow("back scroll area") << "review-card-back-scroll" << false;
  }
  void keysWithTheFocusOn() {
    QFETCH(QString, target);
    QFETCH(bool, manual);
    auto env = TestEnv::signedIn();
    PracticeEmbeddedViews::install(std::make_unique<AppPracticeViews>());
    KitWindow window;
    QVERIFY(window.showAndWait());
    GradeLog log;
    ShownCard shown;
    QVERIFY(showCard(window, manual ? manualCard(&log) : takeOffCard(&log), &shown));
    ReviewCardViewModel* model = shown.card->viewModel();
    model->_flipCard();
    QWidget* focus = nullptr;
    // The search is repeated because a widget of the details may be built only some time after the
    // turn. It must be visible too, as a hidden widget cannot hold the focus.
    QVERIFY(spinUntil([&] {
      focus = shown.card->findChild<QWidget*>(target);
      return focus && focus->isVisible();
    }));
    focus->setFocusPolicy(Qt::StrongFocus);
    focus->setFocus();
    QVERIFY(focus->hasFocus());
    QTest::keyClick(focus, Qt::Key_Left);
    QTest::keyClick(focus, Qt::Key_Right);
    // Left comes first, so the one entry is false. Right arrives while that grade is open and is
    // dropped.
    QCOMPARE(log.answers, QList<bool>{false});
    QTest::keyClick(focus, Qt::Key_Space);  // turns during the grade
    QVERIFY(!model->isFlipped());
    // The turn hid the back, and the focus leaves a hidden widget, so the next key goes to
    // whichever widget holds it now.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(model->isFlipped());
    *log.release = true;
    QVERIFY(spinUntil([&] { return !model->isGrading(); }));
    // Compared again after the grade has ended, to show that the dropped Right was not kept and
    // played later.
    QCOMPARE(log.answers, QList<bool>{false});
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(spinUntil([&] { return shown.closed->finished; }));
  }

  // The focused eye button takes no Space of its own: the card turns once.
  void spaceOnTheShowAnswerButtonTurnsOnce() {
    KitWindow window;
    QVERIFY(window.showAndWait());
    ShownCard shown;
    QVERIFY(showCard(window, manualCard(nullptr), &shown));
    StyledButton* show = shown.card->footer()->showAnswerButton();
    show->setFocus();
    // If the button acted on Space as well as the card, two turns would end on the front and the
    // next check would fail.
    QTest::keyClick(show, Qt::Key_Space);
    QVERIFY(shown.card->viewModel()->isFlipped());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(spinUntil([&] { return shown.closed->finished; }));
  }

  void aHeldSpaceTurnsOnce() {
    KitWindow window;
    QVERIFY(window.showAndWait());
    ShownCard shown;
    QVERIFY(showCard(window, manualCard(nullptr), &shown));
    sendKey(shown.card, Qt::Key_Space);
    // The number of repeats has to be odd: if they counted, one press and five repeats would make
    // six turns and end on the front, where the check fails. With four, five turns would end on
    // the back and hide the mistake.
    for (int i = 0; i < 5; ++i) sendKey(shown.card, Qt::Key_Space, true);
    QVERIFY(shown.card->viewModel()->isFlipped());
    QTest::keyClick(shown.card, Qt::Key_Escape);
    QVERIFY(spinUntil([&] { return shown.closed->finished; }));
  }

  // Keys while the modal opens and closes change nothing they should not.
  void keysDuringTheTransitions() {
    ModalRoute::setTransitionTimesForTesting(200, 200);
    KitWindow window;
    QVERIFY(window.showAndWait());
    GradeLog log;
    ShownCard shown;
    // showCard is not used because it waits until the overlays are idle, and these keys have to
    // arrive while the modal is still opening.
    test_detail::capture<void>(shown.closed, showReviewSessionModal(&window, manualCard(&log), &shown.modal));
    QVERIFY(shown.modal);
    auto* card = shown.modal->findChild<ReviewCardContent*>();
    QTest::keyClick(card, Qt::Key_Space);
    QTest::keyClick(card, Qt::Key_Right);
    QTest::keyClick(card, Qt::Key_Escape);
    QTest::keyClick(card, Qt::Key_Escape);
    QVERIFY(spinUntil([&] { return shown.closed->finished; }));
    // Space and Right did count during the opening, once each. The second Escape, sent while the
    // modal closes, must do no harm.
    QCOMPARE(log.answers, QList<bool>{true});
    *log.release = true;
    ModalRoute::setTransitionTimesForTesting(0, 0);
  }

  void theDrag_data() {
    // The rows sit on both sides of each limit: 121 turns and 120 does not, in either direction
    // for the longer one, and a window of 800 still takes the drag while 801 does not.
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("dx");
    QTest::addColumn<bool>("turns");
    QTest::newRow("800, 121 left") << 800 << -121 << true;
    QTest::newRow("800, 120 left") << 800 << -120 << false;
    QTest::newRow("800, 121 right") << 800 << 121 << true;
    QTest::newRow("801, 121 left") << 801 << -121 << false;
  }
  void theDrag() {
    QFETCH(int, windowWidth);
    QFETCH(int, dx);
    QFETCH(bool, turns);
    KitWindow window(QSize(windowWidth, 760));
    QVERIFY(window.showAndWait());
    ShownCard shown;
    QVERIFY(showCard(window, manualCard(nullptr), &shown));
    QWidget* front = shown.card->frontSide()->widget();
    drag(front, dx);
    QCOMPARE(shown.card->viewModel()->isFlipped(), turns);
    // A click on the front turns it in any window.
    if (!turns) {
      // A drag of 0 is a click. It is tried only in the rows where the card did not turn, since in
      // the others the front is no longer the side shown.
      drag(front, 0);
      QVERIFY(shown.card->viewModel()->isFlipped());
    }
    closeAppDialog(shown.card);
    QVERIFY(spinUntil([&] { return shown.closed->finished; }));
  }

  void theSides() {
    auto env = TestEnv::signedIn();
    GradeLog log;
    ReviewCardArgs manual = manualCard(&log);
    // The tags are part of the label and must come back unchanged in the chip's text below.
    manual.labelHeader = QStringLiteral("<b>Idioms</b>");
    manual.isRetry = true;
    // A card on its own, without window or modal. It still has to be shown, because isVisible is
    // false for every child of a hidden widget.
    ReviewCardContent manualView(manual);
    manualView.resize(552, 600);
    manualView.show();
    QCOMPARE(manualView.findChild<TextView*>("review-card-recall")->text(), QStringLiteral("RECALL THE MEANING"));
    QCOMPARE(manualView.findChild<TextView*>("review-card-front")->style().size, 44.0);
    QCOMPARE(manualView.findChild<TextView*>("review-card-label-chip-text")->text(), QStringLiteral("<b>Idioms</b>"));
    QCOMPARE(manualView.findChild<TextView*>("review-card-retry-chip-text")->text(), QStringLiteral("Same-session retry"));
    QCOMPARE(manualView.findChild<TextView*>("review-card-box-pill-text")->text(), QStringLiteral("Level 2 (3 days)"));
    QCOMPARE(manualView.findChild<ReviewProgressBar*>()->value(), 0.4);
    manualView.viewModel()->_flipCard();
    ReviewCardBack* back = manualView.backSide();
    QVERIFY(back && back->isVisible() && !manualView.frontSide()->isVisible());
    QCOMPARE(back->findChild<TextView*>("review-card-heading")->text(), manual.frontText);
    QVERIFY(back->findChild<ManualReviewAnswer*>());
    QVERIFY(!back->findChild<QWidget*>("review-card-context") && !back->detailsView());

    // A word card's back: the banner, then the details view as they arrive.
    ReviewCardContent word(takeOffCard(&log));
    word.resize(552, 600);
    word.show();
    QCOMPARE(word.footer()->showAnswerButton()->text(), QStringLiteral("Show context"));
    word.viewModel()->_flipCard();
    QVERIFY(word.backSide()->findChild<QWidget*>("review-card-context"));
    // The details view and its texts come in after the turn, so each poll starts from the back
    // side again and accepts that there is no view yet.
    QVERIFY(spinUntil([&] {
      auto* view = word.backSide()->detailsView();
      auto* text = view ? view->findChild<TextView*>() : nullptr;
      return text && text->text().contains("AI details: given") && text->text().contains("Dictionary: given");
    }));
    ReviewCardArgs bare = takeOffCard(nullptr);
    bare.sourceSentence.reset();
    ReviewCardContent noSentence(bare);
    noSentence.viewModel()->_flipCard();
    QVERIFY(!noSentence.backSide()->findChild<QWidget*>("review-card-context"));
  }

  // The turn fades over 150 ms on an ease-out cubic; the side that fades
  // in takes keys and clicks from the start.
  void theCrossFade() {
    // An empty value lifts the override of initTestCase, so the card uses its own duration,
    // checked below as 150.
    ReviewCardContent::setFadeDurationForTesting(std::nullopt);
    KitWindow window;
    QVERIFY(window.showAndWait());
    GradeLog log;
    ShownCard shown;
    QVERIFY(showCard(window, manualCard(&log), &shown));
    ReviewCardViewModel* model = shown.card->viewModel();
    QTest::keyClick(shown.card, Qt::Key_Space);
    QVariantAnimation* fade = shown.card->fadeAnimation();
    QVERIFY(fade && fade->state() == QAbstractAnimation::Running);
    QCOMPARE(fade->duration(), 150);
    QCOMPARE(fade->easingCurve().type(), QEasingCurve::OutCubic);
    // Without the pause the 150 ms could run out between two checks, and the overlay would be gone
    // before it is looked at.
    fade->pause();  // held in the middle of the fade
    auto* overlay = shown.card->body()->findChild<QWidget*>("review-card-fade");
    QVERIFY(overlay && overlay->isVisible() && overlay->testAttribute(Qt::WA_TransparentForMouseEvents));
    QTest::keyClick(shown.card, Qt::Key_Right);
    QCOMPARE(log.answers, QList<bool>{true});
    *log.release = true;
    QVERIFY(spinUntil([&] { return !model->isGrading(); }));
    // Back to the front, and a click on it while that fade runs turns it.
    QTest::keyClick(shown.card, Qt::Key_Space);
    // Fetched anew: the second turn has its own animation, and the paused one from the first turn
    // must not be relied on any more.
    shown.card->fadeAnimation()->pause();
    QVERIFY(!model->isFlipped());
    QVERIFY(!shown.card->backSide()->graphicsEffect());  // the stopped fade's side is not left hidden
    drag(shown.card->frontSide()->widget(), 0);
    QVERIFY(model->isFlipped());
    shown.card->fadeAnimation()->resume();
    // fadeAnimation is null when no fade is left, which makes it the sign that the turn is
    // complete; the overlay has to be gone by then as well.
    QVERIFY(spinUntil([&] { return !shown.card->fadeAnimation(); }));
    QVERIFY(!shown.card->body()->findChild<QWidget*>("review-card-fade"));
    ReviewCardContent::setFadeDurationForTesting(0);
    QTest::keyClick(shown.card, Qt::Key_Escape);
    QVERIFY(spinUntil([&] { return shown.closed->finished; }));
  }

  // Outsized and odd inputs give a card that shows and turns.
  void badInput() {
    const QString emoji = QString::fromUcs4(U"🙂");
    // 10000 letters without a space give no place to wrap between words. Each emoji takes two
    // UTF-16 units, so the 30 make a string of size 60 in which a cut at an odd index would split
    // a character.
    for (const QString& front : {QString(10000, 'w'), emoji.repeated(30)}) {
      ReviewCardArgs args = manualCard(nullptr);
      args.frontText = front;
      QString markdown;
      while (markdown.size() < 50000) markdown += QStringLiteral("## Part\n\n**bold** and *italic* `code`\n\n- item\n");
      args.backText = markdown;
      args.box = 0;
      args.position = 1;
      // A position of 1 in a total of 0 would divide by zero; the bar must show 0.0 instead. Box 0
      // likewise has no level and reads "Unknown".
      args.total = 0;
      ReviewCardContent card(args);
      card.resize(552, 600);
      card.show();
      QCOMPARE(card.findChild<ReviewProgressBar*>()->value(), 0.0);
      QCOMPARE(card.findChild<TextView*>("review-card-box-pill-text")->text(), QStringLiteral("Unknown"));
      card.viewModel()->_flipCard();
      QVERIFY(card.backSide()->isVisible());
      QCOMPARE(card.backSide()->findChild<ManualReviewAnswer*>()->markdown()->toPlainText().isEmpty(), false);
    }
  }

  // "Back to word" alone on its line below 460, the grades stacked below 320.
  void theFooter_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("ownLine");
    QTest::addColumn<bool>("stacked");
    QTest::newRow("460") << 460 << false << false;
    QTest::newRow("459") << 459 << true << false;
    QTest::newRow("320") << 320 << true << false;
    QTest::newRow("319") << 319 << true << true;
  }
  void theFooter() {
    QFETCH(int, width);
    QFETCH(bool, ownLine);
    QFETCH(bool, stacked);
    ReviewCardFooter footer(true);
    footer.setSide(true);
    // The height depends on the arrangement, so it is asked for at this very width. Qt delivers
    // the resize of a hidden widget when it is shown, which is why the geometry is read only after
    // show().
    footer.resize(width, footer.heightForWidth(width));
    footer.show();
    const QRect back = footer.backToWordButton()->geometry();
    const QRect wrong = footer.incorrectButton()->geometry();
    const QRect right = footer.correctButton()->geometry();
    // QRect's bottom() is the last row inside the rectangle, so a smaller value than the other's
    // top() means the two share no row.
    QCOMPARE(back.bottom() < wrong.top(), ownLine);
    QCOMPARE(wrong.bottom() < right.top(), stacked);
    QVERIFY(wrong.left() <= right.left());
    QVERIFY(right.right() <= width);
    // An odd width cannot be halved evenly, hence the one pixel allowed.
    if (!stacked) QVERIFY(qAbs(wrong.width() - right.width()) <= 1);
  }

  void theManualAnswerBox() {
    // The braces matter: with round brackets this line would declare a function and not a box.
    ManualReviewAnswer empty{QString()};
    empty.resize(400, 100);
    empty.show();
    QVERIFY(empty.markdown()->toPlainText().isEmpty());
    QCOMPARE(empty.padding(), 18);
    QCOMPARE(empty.accessibleName(), QStringLiteral("Flashcard answer"));
    // The limit is a width of 360: 359 gives 14 and 360 gives 18 again, so the padding has to
    // follow each resize in both directions.
    empty.resize(359, 100);
    QCOMPARE(empty.padding(), 14);
    empty.resize(360, 100);
    QCOMPARE(empty.padding(), 18);

    ManualReviewAnswer html(QStringLiteral("<img src=x>"));
    QCOMPARE(html.markdown()->toPlainText(), QStringLiteral("<img src=x>"));
    // toHtml writes a typed "<" as an entity, so a literal "<img" in it could only come from a
    // real image element.
    QVERIFY(!html.markdown()->document()->toHtml().contains("<img"));
  }

  // The clip is read at start, loads once after the first turn, stops on
  // the front and is let go after the card's sides.
  void theClipSeam() {
    auto env = TestEnv::signedIn();
    auto calls = std::make_shared<QStringList>();
    auto front = std::make_shared<QPointer<QWidget>>();
    // The factory must be in place before the card is constructed. It copies the shared pointers,
    // so the clips it makes write to the list this test reads.
    ReviewCardClipSlot::instance().create = [calls, front](const ReviewCardArgs&) {
      return std::make_unique<WatchingClip>(calls, front);
    };
    ReviewCardArgs args = takeOffCard(nullptr);
    args.timestamp = 36.0;
    // On the heap, so that the test decides when the card dies and can still read the calls
    // afterwards.
    auto* card = new ReviewCardContent(args);
    *front = card->frontSide();
    card->resize(552, 600);
    card->show();
    card->viewModel()->_flipCard();
    QVERIFY(card->backSide()->findChild<QWidget*>("watched-clip"));
    QVERIFY(spinUntil([&] { return calls->contains("load"); }));
    card->viewModel()->_flipCard();
    card->viewModel()->_flipCard();
    delete card;
    // The first turn loads, the second stops the clip on the front, and the third adds nothing
    // because the clip is already loaded. Deleting the card adds the release, with the front
    // already destroyed.
    QCOMPARE(*calls, (QStringList{"read", "load", "stop", "release"}));
  }
};

QTEST_MAIN(TestReviewCard)
#include "tst_review_card.moc"
