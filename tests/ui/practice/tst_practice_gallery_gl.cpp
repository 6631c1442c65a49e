// Pictures of the practice page's states and shared pieces for looking at
// them (build/gallery, or $QUORVANE_GALLERY_DIR), taken as the window
// system shows the window.
#include "core/auth/auth_provider.h"
#include "core/review/review_repository.h"
#include "dev_service.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/kit/alert_dialog.h"
#include "ui/kit/text_view.h"
#include "ui/practice/practice_states.h"
#include "ui/practice/review_screen.h"
#include "ui/practice/review_screen_view_model.h"
#include "ui/practice/title_bar_tab.h"
#include "ui/theme/text_styles.h"

#include <QEnterEvent>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace {

// Fixture that prepares the environment and user but leaves the screen to open(), so a test can
// add faults to the service before the page asks it for anything. screen is null until then, and
// settled() dereferences it.
struct Page {
  explicit Page(QSize size = QSize(1280, 800)) : env(TestEnv::signedIn()), window(size) {
    ReviewCoordinator::resetForTesting();
    AuthProvider::resetForTesting();
    awaitTask(AuthProvider::instance().loadUser());
  }
  // Runs before the members are destroyed, so both singletons are reset while the window and
  // environment still exist.
  ~Page() {
    AuthProvider::resetForTesting();
    ReviewCoordinator::resetForTesting();
  }
  void open() {
    screen = new ReviewScreen(&env->clock());
    window.setPage(screen);
    window.showAndWait();
  }
  bool settled() {
    auto* vm = screen->viewModel();
    return spinUntil([&] { return !vm->isCardsLoading() && !vm->isDecksLoading() && !vm->isInsightsLoading(); });
  }
  // Lets the 150 ms decorations finish before a picture.
  static void rest() { QTest::qWait(250); }

  std::unique_ptr<TestEnv> env;
  KitWindow window;
  ReviewScreen* screen = nullptr;
};

// Awaits the dialog and drops its answer, giving the caller a plain task to hold. A QCoro task
// starts running when called, so the dialog is requested before this returns at its first
// suspension.
QCoro::Task<void> showDialog(QWidget* context, AlertDialog* dialog) {
  auto shown = showAlertDialog(context, dialog);
  co_await shown;
}

}  // namespace

class TestPracticeGallery : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { applyKitTheme(); }

  // Each block has its own Page, destroyed at the closing brace, so the fault, the badge count and
  // the window size do not carry over to the next one.
  void pageStates() {
    {
      Page p;
      dev::Fault slow;
      slow.method = "GET";
      slow.pathRegex = "/api/v1/reviews/all";
      slow.status = 0;
      // Must exceed the time from open() to the screenshot. rest() takes 250 ms of the 1500, which
      // leaves a wide margin for showing the window.
      slow.delayMs = 1500;
      p.env->service().addFault(slow);
      p.open();
      p.rest();
      QVERIFY(saveScreenshot(&p.window, QStringLiteral("practice-loading.png")));
      // Checked after the picture, since waiting earlier would let the loading state pass. It also
      // lets the delayed request end before Page is torn down.
      QVERIFY(p.settled());
    }
    {
      Page p;
      p.open();
      QVERIFY(p.settled());
      // Calls the view model's handler directly, so the count of 3 does not depend on what the
      // service holds. The next two pictures show this same state.
      p.screen->viewModel()->_onAiPendingChanged(3);
      p.rest();
      QVERIFY(saveScreenshot(&p.window, QStringLiteral("practice-tabs-wide.png")));
      QVERIFY(saveScreenshot(&p.window, QStringLiteral("practice-badge.png")));
      TitleBarTab* decks = p.screen->tabStrip()->tab(1);
      // A made-up enter event keeps the hover picture independent of where the real pointer is.
      // sendEvent() delivers it before returning, so a stack object is enough.
      QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
      QApplication::sendEvent(decks, &enter);
      p.rest();
      QVERIFY(saveScreenshot(&p.window, QStringLiteral("practice-tab-hover.png")));
      // Only the flag is raised, with no request behind it, so the state lasts until it is lowered
      // below.
      p.screen->viewModel()->setSaving(true);
      p.rest();
      QVERIFY(saveScreenshot(&p.window, QStringLiteral("practice-saving.png")));
      p.screen->viewModel()->setSaving(false);
    }
    {
      Page p(QSize(800, 700));
      p.open();
      QVERIFY(p.settled());
      p.rest();
      QVERIFY(saveScreenshot(&p.window, QStringLiteral("practice-tabs-compact.png")));
    }
  }

  // Needs no Page: the pieces are built with fixed texts and placed straight into a window.
  void sharedPieces() {
    KitWindow window(QSize(640, 420));
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 24, 24, 24);
    column->addWidget(new EmptyState(QStringLiteral("outlined/style"), QStringLiteral("No decks yet"),
                                     QStringLiteral("Create a deck, then add cards directly or connect label hints.")));
    // The stretch takes the spare height, so the piece stays at the top instead of being spread
    // over the page.
    column->addStretch(1);
    window.setPage(page);
    QVERIFY(window.showAndWait());
    QVERIFY(saveScreenshot(&window, QStringLiteral("practice-empty-state.png")));

    auto* errorPage = new QWidget;
    auto* errorColumn = new QVBoxLayout(errorPage);
    errorColumn->setContentsMargins(24, 24, 24, 24);
    // The callback is empty because the picture needs only the look of the piece, and nothing
    // presses it.
    errorColumn->addWidget(new InlineError(QStringLiteral("Could not refresh practice items."), [] {}));
    errorColumn->addStretch(1);
    window.setPage(errorPage);
    // The window is already on screen, so a short wait for the new page to be laid out and painted
    // replaces showAndWait().
    QTest::qWait(50);
    QVERIFY(saveScreenshot(&window, QStringLiteral("practice-inline-error.png")));

    auto* text = new TextView(QStringLiteral("The deck will be removed. Its cards and review progress will stay in "
                                             "your shared practice collection."),
                              TextStyles::bodyMedium().primary());
    // The sentence is longer than one line of the 400 wide content, so it has to wrap to be shown
    // whole.
    text->setWordWrap(true);
    auto* dialog = new AlertDialog({.title = QStringLiteral("Delete Travel phrases?"),
                                    .icon = QStringLiteral("outlined/style"),
                                    .content = text,
                                    .actions = {{.label = QStringLiteral("Cancel"), .value = false},
                                                {.label = QStringLiteral("Delete"),
                                                 .value = true,
                                                 .isPrimary = true,
                                                 .background = QColor(0xEF, 0x44, 0x44)}},
                                    .contentWidth = 400});
    // Held rather than awaited, because the task ends only when the dialog closes and the picture
    // must be taken before that.
    auto shown = showDialog(window.page(), dialog);
    QVERIFY(waitForOverlaysIdle(window.host()));
    QVERIFY(saveScreenshot(&window, QStringLiteral("practice-alert-dialog.png")));
    // Closes the route without choosing an action, which lets the held task finish.
    ModalRoute::closeFrom(dialog);
    // The task can only be moved, not copied. Awaiting it confirms that the dialog's coroutine
    // ended without an error before the window is destroyed.
    QVERIFY(awaitTask(std::move(shown)).ok());
  }
};

QTEST_MAIN(TestPracticeGallery)
#include "tst_practice_gallery_gl.moc"
