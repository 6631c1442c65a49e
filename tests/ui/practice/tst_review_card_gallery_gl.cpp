// Pictures of the review card in the session modal, for looking at them
// (build/gallery, or $QUORVANE_GALLERY_DIR), taken as the window system
// shows the window: both sides of a manual and a word card, a long front,
// the dictionary's failure, a retry, the footer at 459 and 319, a small
// window and the middle of the cross-fade.
#include "core/base/async.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/app/app_practice_views.h"
#include "ui/kit/app_dialog.h"
#include "ui/practice/practice_embedded_views.h"
#include "ui/practice/review_card_content.h"
#include "ui/practice/review_card_parts.h"
#include "ui/practice/review_session_dialogs.h"

#include <QTest>

#include <memory>

namespace {

// Keeps the event loop running for 300 ms, so that pending layout and painting reach the window
// before the picture is taken.
void rest() { QTest::qWait(300); }

// The back text has a heading, bold and italic words, a list, inline code and letters outside
// ASCII, so one picture shows how each is drawn.
ReviewCardArgs manualCard() {
  ReviewCardArgs args;
  args.frontText = QStringLiteral("How do you say 'thank you' in Persian?");
  args.backText = QStringLiteral(
      "## Short answer\n\n**merci** in everyday speech, *mamnoon* a little warmer.\n\n"
      "- **kheyli mamnoon**: thank you very much\n- **sepâsgozâram**: I am grateful (formal)\n\n"
      "Use `merci` with friends.");
  args.isManual = true;
  args.position = 2;
  args.total = 5;
  args.box = 2;
  args.onGrade = [](bool) -> QCoro::Task<void> { return delay(std::chrono::milliseconds(1)); };
  return args;
}

// The other kind of card, with a source sentence and a label. The sentence is a std::string
// because it goes straight into the Json value.
ReviewCardArgs wordCard(const QString& word, const std::string& sentence) {
  ReviewCardArgs args;
  args.frontText = word;
  args.sourceSentence = Json{{"id", "ctx_demo_3"}, {"text", sentence}};
  args.labelHeader = QStringLiteral("Phrasal verb");
  args.studyLanguage = QStringLiteral("en");
  args.translationLanguage = QStringLiteral("fa");
  args.position = 3;
  args.total = 12;
  args.box = 1;
  args.onGrade = [](bool) -> QCoro::Task<void> { return delay(std::chrono::milliseconds(1)); };
  return args;
}

struct Shot {
  std::shared_ptr<Outcome<void>> closed = std::make_shared<Outcome<void>>();
  QPointer<QWidget> modal;
  ReviewCardContent* card = nullptr;
};

// Waits until the modal has settled and then looks for the card. On false `card` may still be
// null, so the caller must stop there, which the QVERIFY around each call does.
bool open(KitWindow& window, const ReviewCardArgs& args, Shot* shot) {
  test_detail::capture<void>(shot->closed, showReviewSessionModal(&window, args, &shot->modal));
  if (!waitForOverlaysIdle(window.host()) || !shot->modal) return false;
  shot->card = shot->modal->findChild<ReviewCardContent*>();
  return shot->card != nullptr;
}

// Needs a Shot that open() has filled. Once the modal has closed, `card` must not be used again.
bool close(Shot* shot) {
  closeAppDialog(shot->card);
  return spinUntil([&] { return shot->closed->finished; });
}

}  // namespace

class TestReviewCardGallery : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // One signed-in environment and one set of views serve all the pictures. Fades are off, so a
  // picture after a turn shows only the new side; theCrossFade turns them on for itself.
  void initTestCase() {
    applyKitTheme();
    m_env = TestEnv::signedIn();
    PracticeEmbeddedViews::install(std::make_unique<AppPracticeViews>());
    ReviewCardContent::setFadeDurationForTesting(0);
  }
  // The views go first, while the environment they were used with still exists.
  void cleanupTestCase() {
    PracticeEmbeddedViews::resetForTesting();
    m_env.reset();
  }

  void theSides() {
    // A null `back` means that only the front is taken. `waitForDetails` is for the word card,
    // whose dictionary entry arrives after the card is shown.
    struct Case {
      ReviewCardArgs args;
      const char* front;
      const char* back;
      bool waitForDetails;
    };
    ReviewCardArgs longFront = manualCard();
    longFront.frontText = QStringLiteral(
        "In the second paragraph of the letter, what does the writer mean when she says that the plan "
        "was doomed from the start?");
    const Case cases[] = {
        {manualCard(), "review-card-front-manual.png", "review-card-back-manual.png", false},
        {wordCard("take off", "The plane will take off in ten minutes."), "review-card-front-word.png",
         "review-card-back-word.png", true},
        {longFront, "review-card-front-long.png", nullptr, false},
    };
    for (const Case& c : cases) {
      KitWindow window;
      QVERIFY(window.showAndWait());
      Shot shot;
      QVERIFY(open(window, c.args, &shot));
      rest();
      QVERIFY(saveScreenshot(&window, QString::fromLatin1(c.front)));
      if (c.back) {
        shot.card->viewModel()->_flipCard();
        // Without this wait the picture could be taken before the dictionary's answer is in, and
        // would differ from run to run.
        if (c.waitForDetails)
          QVERIFY(spinUntil([&] { return shot.card->viewModel()->dictionaryEntry().has_value(); }));
        rest();
        QVERIFY(saveScreenshot(&window, QString::fromLatin1(c.back)));
      }
      QVERIFY(close(&shot));
    }
  }

  void theDictionaryFailed() {
    // Set before the card is opened, so the lookup fails whenever the card sends it. The
    // environment is shared by all tests, so the fault has to be cleared again at the end.
    m_env->service().addFault({.method = "GET", .pathRegex = "/api/v1/dictionary/lookup"});
    KitWindow window;
    QVERIFY(window.showAndWait());
    Shot shot;
    QVERIFY(open(window, wordCard("serendipity", "It was pure serendipity that we met at the station."), &shot));
    shot.card->viewModel()->_flipCard();
    QVERIFY(spinUntil([&] { return shot.card->viewModel()->dictionaryFailure().has_value(); }));
    rest();
    QVERIFY(saveScreenshot(&window, QStringLiteral("review-card-dictionary-failed.png")));
    QVERIFY(close(&shot));
    m_env->service().clearFaults();
  }

  void aRetry() {
    KitWindow window;
    QVERIFY(window.showAndWait());
    ReviewCardArgs args = wordCard("reluctant", "She was reluctant to leave the party so early.");
    args.isRetry = true;
    args.labelHeader = QStringLiteral("<b>Adjective</b>");
    // The last card of the round, 13 of 13, which gives a full progress bar. The tags in the label
    // above are there to be seen as typed.
    args.position = 13;
    args.total = 13;
    args.box = 6;
    Shot shot;
    QVERIFY(open(window, args, &shot));
    rest();
    QVERIFY(saveScreenshot(&window, QStringLiteral("review-card-retry.png")));
    QVERIFY(close(&shot));
  }

  // Windows where the footer gets 459 and 319 (the dialog keeps 40 each
  // side, the card 24 inside it), and a small window of 360.
  void narrowWindows() {
    struct Case {
      int width;
      const char* name;
      bool back;
    };
    // The margins take 2 x 40 + 2 x 24 = 128 from the window: 587 leaves 459 for the footer, and
    // 447 leaves 319. Those are the first widths below the limits of 460 and 320, where its
    // arrangement changes.
    const Case cases[] = {{587, "review-card-footer-459.png", true},
                          {447, "review-card-footer-319.png", true},
                          {360, "review-card-small-window.png", false}};
    for (const Case& c : cases) {
      KitWindow window(QSize(c.width, 760));
      QVERIFY(window.showAndWait());
      Shot shot;
      QVERIFY(open(window, manualCard(), &shot));
      if (c.back) {
        shot.card->viewModel()->_flipCard();
        QVERIFY(spinUntil([&] { return shot.card->footer()->isVisible(); }));
      }
      rest();
      QVERIFY(saveScreenshot(&window, QString::fromLatin1(c.name)));
      // Ties the picture's name to what it shows: if a margin changes, the test fails here, and
      // the window widths in the table have to be worked out again.
      if (c.width == 587) QCOMPARE(shot.card->footer()->width(), 459);
      if (c.width == 447) QCOMPARE(shot.card->footer()->width(), 319);
      QVERIFY(close(&shot));
    }
  }

  void theCrossFade() {
    ReviewCardContent::setFadeDurationForTesting(150);
    KitWindow window;
    QVERIFY(window.showAndWait());
    Shot shot;
    QVERIFY(open(window, manualCard(), &shot));
    rest();
    // The fade starts with the turn, so its animation can be fetched straight afterwards, and it
    // is paused before the event loop can move it on.
    shot.card->viewModel()->_flipCard();
    QVariantAnimation* fade = shot.card->fadeAnimation();
    QVERIFY(fade);
    fade->pause();
    // Setting the time of a paused animation updates its value and leaves it paused. On an
    // ease-out cubic over 150 ms, 40 ms gives 1 - (1 - 40/150)^3, about 0.61.
    fade->setCurrentTime(40);  // about half way on the eased curve
    // Lets the window paint this state; the paused fade stays where it is meanwhile.
    QTest::qWait(50);
    QVERIFY(saveScreenshot(&window, QStringLiteral("review-card-fading.png")));
    // The fade has to run to its end before the card is closed, and the duration goes back to 0
    // for tests after this one.
    fade->resume();
    QVERIFY(spinUntil([&] { return !shot.card->fadeAnimation(); }));
    QVERIFY(close(&shot));
    ReviewCardContent::setFadeDurationForTesting(0);
  }

 private:
  // Made in initTestCase and released in cleanupTestCase, so each test can count on it being
  // there.
  std::unique_ptr<TestEnv> m_env;
};

QTEST_MAIN(TestReviewCardGallery)
#include "tst_review_card_gallery_gl.moc"
