// Behaviour of the UI kit: dialogs and their completion, toasts, form
// fields, the counter pill, buttons, tool tips and the fonts.

#include "support/core/await.h"
#include "support/ui/ui_harness.h"
#include "ui/kit/after_frame.h"
#include "ui/kit/app_dialog.h"
#include "ui/kit/character_counter.h"
#include "ui/kit/form_fields.h"
#include "ui/kit/glass_notification.h"
#include "ui/kit/icon_view.h"
#include "ui/kit/modern_tooltip.h"
#include "ui/kit/overlay_host.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/styled_widgets.h"
#include "ui/kit/text_bar.h"
#include "ui/kit/text_controller.h"
#include "ui/kit/text_view.h"

#include <QClipboard>
#include <QFontDatabase>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Builds the dialog that many tests open: a title, an icon, one line of body text and a width of
// 420. It has no parent, so a caller either hands it to one of the show functions or holds it in a
// unique_ptr when it is never shown in a window.
AppDialog* simpleDialog(bool dismissible, QList<AppDialogAction> actions = {},
                        std::optional<QString> errorText = std::nullopt) {
  return new AppDialog({.title = QStringLiteral("Title"),
                        .icon = QStringLiteral("check"),
                        .child = new TextView(QStringLiteral("Body"), TextStyles::body()),
                        .actions = std::move(actions),
                        .errorText = std::move(errorText),
                        .dismissible = dismissible,
                        .width = 420});
}

// A page view that counts the times it is painted.
class PaintCounter : public QWidget {
 public:
  // Only grows, so tests take a count before an action and compare it with the count after.
  int paints = 0;

 protected:
  // Draws nothing: the count is the whole point, and one call stands for one paint that reached
  // this view.
  void paintEvent(QPaintEvent*) override { ++paints; }
};

// Counts the paint events a view gets for itself (its children's are theirs).
class PaintWatcher : public QObject {
 public:
  // The watcher is not made a child of the view, so whoever creates it owns it. Qt drops the
  // filter by itself when the watcher is destroyed.
  explicit PaintWatcher(QWidget* view) { view->installEventFilter(this); }
  int paints = 0;

 protected:
  // Returning false lets the event go on to the view. Returning true would swallow the paint, and
  // the view under test would no longer be drawn.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

// A point on the backdrop, halfway between the route's top left corner and the dialog's. Content
// at (430, 200) gives (215, 100). It needs a route that is laid out already and content that keeps
// clear of the corner: content starting at (0, 0) would give (0, 0), a point inside the content
// itself.
QPoint outsideDialog(ModalRoute* route) {
  const QRect content = route->content()->geometry();
  return QPoint(content.left() / 2, content.top() / 2);
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot whose name ends in _data fills the table of
// rows for the test it is named after. The tests mostly build a KitWindow of their own, but some
// state is shared by the whole process: the current toast, the transition times and the clipboard.
// A test that changes the transition times has to put them back, and one that needs no toast has
// to clear an earlier one.
class KitTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Qt Test calls this once before the first test, so the colours, fonts and sizes compared below
  // are those with the kit's theme applied.
  void initTestCase() { applyKitTheme(); }

  // Checks that the families are known to Qt and then which one comes first in a style. Qt tries
  // the families of a font in order, so the right-to-left face has to lead the list and not merely
  // be in it.
  void fontsAreCompiledIn() {
    const QStringList families = QFontDatabase::families();
    QVERIFY(families.contains(QStringLiteral("Roboto")));
    QVERIFY(families.contains(QStringLiteral("Vazirmatn")));
    const QFont font = TextStyles::bodyMedium().font();
    // value(0) gives an empty string for an empty list, so a style without families fails the
    // comparison instead of stopping the program.
    QCOMPARE(font.families().value(0), QStringLiteral("Roboto"));
    QCOMPARE(TextStyles::bodyMedium().withRtlFace().font().families().value(0), QStringLiteral("Vazirmatn"));
  }

  // Work queued after a frame waits for the widget's first paint, runs once
  // after it, and goes with a widget deleted first.
  void workRunsAfterTheWidgetsNextFrame() {
    // paintEvent follows the log pointer without a check, so the pointer has to be set before the
    // widget can be painted.
    struct Logged : QWidget {
      QStringList* log = nullptr;
      void paintEvent(QPaintEvent*) override { *log << QStringLiteral("paint"); }
    };
    // Declared before the widget and so destroyed after it: a late paint never writes to a dead
    // list.
    QStringList log;
    Logged widget;
    widget.log = &log;
    widget.resize(200, 100);
    runAfterNextFrame(&widget, [&log] { log << QStringLiteral("work"); });
    // Lets the event loop turn once, so that work queued too early would already stand in the log.
    QVERIFY(queuedTurn());
    QVERIFY(log.isEmpty());  // not shown: no frame yet
    widget.show();
    QTRY_VERIFY(log.contains(QStringLiteral("work")));
    // Only the first entry is compared, since the widget may be painted more than once before the
    // work runs. What counts is that no work came ahead of the first paint.
    QCOMPARE(log.first(), QStringLiteral("paint"));
    // A further paint must not start the work again, so the count below stays at 1.
    widget.repaint();
    QVERIFY(queuedTurn());
    QCOMPARE(log.count(QStringLiteral("work")), 1);

    bool ran = false;
    auto* gone = new QWidget;
    gone->resize(100, 100);
    runAfterNextFrame(gone, [&ran] { ran = true; });
    gone->show();
    gone->repaint();  // painted: the work is queued, then its widget goes
    delete gone;
    // Work that was not tied to its widget would run in this turn and set the flag.
    QVERIFY(queuedTurn());
    QVERIFY(!ran);
  }

  void textStyleShortcuts() {
    const TextStyle base = TextStyles::smallLabel();
    QCOMPARE(base.bold().weight, 700);
    QCOMPARE(base.primary().color, AppColors::white());
    QCOMPARE(base.error().color, AppColors::error());
    // A shortcut changes one property and carries the others over: bold text is heavier, not
    // larger.
    QCOMPARE(base.bold().size, base.size);
  }

  // ---------------------------------------------------------------- dialogs

  void dialogCompletesAfterItIsGoneWithTheChosenValue() {
    KitWindow window;
    QVERIFY(window.showAndWait());
    AppDialog* dialog = simpleDialog(true);
    // Becomes null when the dialog is destroyed, so the test can ask whether it still exists
    // without touching freed memory.
    QPointer<AppDialog> watch(dialog);
    // Set after construction because the handler captures the dialog's own pointer, which has no
    // value until the constructor has returned.
    dialog->setActions({{.key = QStringLiteral("save"),
                         .label = QStringLiteral("Save"),
                         .onPressed = [dialog] { closeAppDialog(dialog, QStringLiteral("saved")); },
                         .isPrimary = true}});
    // The result is captured into shared state rather than awaited, so the test can look at it
    // between the click and the end of the closing. Awaiting the task here would not return before
    // a button had been clicked.
    auto outcome = std::make_shared<Outcome<std::optional<QString>>>();
    test_detail::capture<std::optional<QString>>(outcome, showAppDialog<QString>(window.page(), dialog));
    QVERIFY(waitForOverlaysIdle(window.host()));

    QTest::mouseClick(dialog->actionButton(QStringLiteral("save")), Qt::LeftButton);
    // The exit fade is running: the dialog still exists and nobody resumed.
    QVERIFY(watch);
    QVERIFY(!outcome->finished);
    // Once the result is there, the dialog must already be destroyed. Code resumed by the result
    // can therefore open something else without the old dialog still being in the way.
    QVERIFY(spinUntil([&] { return outcome->finished; }));
    QVERIFY(!watch);
    QVERIFY(outcome->ok());
    QCOMPARE(outcome->get(), std::optional<QString>(QStringLiteral("saved")));
    QVERIFY(!window.host()->hasModal());
  }

  // Three rules are laid out as rows. A dismissible flag passed to showAppDialog wins; without
  // one, an AppDialog's own flag decides; and a view of another kind can be dismissed. The last
  // row shows the first rule at work: a fixed dialog (false) shown with 1 closes on a backdrop
  // click. For child kind 1 the dialogDismissible column is not used.
  void dismissal_data() {
    QTest::addColumn<int>("childKind");  // 0: AppDialog, 1: another view
    QTest::addColumn<bool>("dialogDismissible");
    QTest::addColumn<int>("explicitDismissible");  // -1: not given
    QTest::addColumn<bool>("useEscape");
    QTest::addColumn<bool>("closes");
    QTest::newRow("dismissible dialog, backdrop") << 0 << true << -1 << false << true;
    QTest::newRow("dismissible dialog, escape") << 0 << true << -1 << true << true;
    QTest::newRow("fixed dialog, backdrop") << 0 << false << -1 << false << false;
    QTest::newRow("fixed dialog, escape") << 0 << false << -1 << true << false;
    QTest::newRow("other view, backdrop") << 1 << false << -1 << false << true;
    QTest::newRow("other view, escape") << 1 << false << -1 << true << true;
    QTest::newRow("other view, told fixed") << 1 << false << 0 << false << false;
    QTest::newRow("fixed dialog, told dismissible") << 0 << false << 1 << false << true;
  }
  void dismissal() {
    QFETCH(int, childKind);
    QFETCH(bool, dialogDismissible);
    QFETCH(int, explicitDismissible);
    QFETCH(bool, useEscape);
    QFETCH(bool, closes);
    KitWindow window;
    QVERIFY(window.showAndWait());
    QWidget* child = nullptr;
    if (childKind == 0) {
      child = simpleDialog(dialogDismissible);
    } else {
      child = new TextView(QStringLiteral("A plain view"), TextStyles::body());
    }
    // Stays empty for -1, which is different from false: 0 forces a fixed dialog, 1 a dismissible
    // one, and empty leaves the choice to the child.
    std::optional<bool> dismissible;
    if (explicitDismissible >= 0) dismissible = explicitDismissible == 1;
    auto task = showAppDialog<bool>(window.page(), child, dismissible);
    QVERIFY(waitForOverlaysIdle(window.host()));
    ModalRoute* route = window.host()->topRoute();
    QVERIFY(route);
    // Both inputs go to the route and not to its content, since it is the route that covers the
    // window around the dialog.
    if (useEscape) {
      QTest::keyClick(route, Qt::Key_Escape);
    } else {
      QTest::mouseClick(route, Qt::LeftButton, {}, outsideDialog(route));
    }
    // Read straight after the input: closing starts within the event itself, while the route lives
    // on to play its exit.
    QCOMPARE(route->isClosing(), closes);
    // A dialog that rightly ignored the input is closed by hand here. Otherwise its task would
    // never complete and the wait below would find no result.
    if (!closes) closeAppDialog(route->content());
    auto outcome = awaitTask(std::move(task));
    QVERIFY(outcome.ok());
    QVERIFY(!outcome.get().has_value());  // closed without a value either way
  }

  void clickInsideTheDialogDoesNotCloseIt() {
    KitWindow window;
    QVERIFY(window.showAndWait());
    AppDialog* dialog = simpleDialog(true);
    auto task = showAppDialogRaw(window.page(), dialog);
    QVERIFY(waitForOverlaysIdle(window.host()));
    ModalRoute* route = window.host()->topRoute();
    // The click is sent to the route at a point inside the dialog, so it is the route's own test
    // for inside and outside that is checked, not the dialog taking the click for itself.
    QTest::mouseClick(route, Qt::LeftButton, {}, dialog->geometry().center());
    QVERIFY(!route->isClosing());
    closeAppDialog(dialog);
    QVERIFY(awaitTask(std::move(task)).ok());
  }

  // closeButton() is null for a dialog that can't be dismissed, so callers have to check it. The
  // button exists as soon as the dialog is constructed; neither dialog here is ever shown, which
  // is why each is held in a unique_ptr.
  void headerCloseButtonFollowsDismissible() {
    std::unique_ptr<AppDialog> fixed(simpleDialog(false));
    QVERIFY(!fixed->closeButton());
    std::unique_ptr<AppDialog> open(simpleDialog(true));
    QVERIFY(open->closeButton());
    QCOMPARE(ModernTooltip::of(open->closeButton())->message(), QStringLiteral("Close"));
  }

  // A dialog without an icon shows no badge, not an empty one.
  void theHeaderBadgeOnlyWithAnIcon() {
    // Icons are counted inside the header alone. Both dialogs are dismissible, so the counts of 1
    // and 0 also show that the close button adds no IconView to the header.
    std::unique_ptr<AppDialog> withIcon(simpleDialog(true));
    QCOMPARE(
        withIcon->findChild<QWidget*>(QStringLiteral("app-dialog-header"))->findChildren<IconView*>().size(),
        qsizetype(1));
    std::unique_ptr<AppDialog> without(
        new AppDialog({.title = QStringLiteral("Delete?"), .child = new QWidget, .dismissible = true}));
    QCOMPARE(
        without->findChild<QWidget*>(QStringLiteral("app-dialog-header"))->findChildren<IconView*>().size(),
        qsizetype(0));
  }

  // With onClose set, the close button only calls the handler, and the handler decides whether to
  // close. Here it just counts, so the route stays open after the click and the test has to close
  // the dialog itself.
  void closeButtonRunsOnCloseInsteadOfClosing() {
    KitWindow window;
    QVERIFY(window.showAndWait());
    int ran = 0;
    auto* dialog = new AppDialog({.title = QStringLiteral("T"),
                                  .icon = QStringLiteral("check"),
                                  .child = new QWidget(),
                                  .dismissible = true,
                                  .width = 420,
                                  .onClose = [&ran] { ++ran; }});
    auto task = showAppDialogRaw(window.page(), dialog);
    QVERIFY(waitForOverlaysIdle(window.host()));
    QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
    QCOMPARE(ran, 1);
    QVERIFY(!window.host()->topRoute()->isClosing());
    closeAppDialog(dialog);
    QVERIFY(awaitTask(std::move(task)).ok());
  }

  // A dialog at rest hides the page whole: neither the page nor the window's
  // own background is painted beneath it, and the page is painted again once
  // the dialog is gone, with transitions and without them (one dialog closing
  // as the next opens). A dialog fading in or out shows what lies beneath.
  void pagesBeneathADialogAtRestStayUnpaintedUntilItCloses_data() {
    // A value of -1 leaves the usual transition times alone, and 0 sets both of them to nothing.
    QTest::addColumn<int>("transitionMs");
    QTest::newRow("transitions") << -1;
    QTest::newRow("no transitions") << 0;
  }
  void pagesBeneathADialogAtRestStayUnpaintedUntilItCloses() {
    QFETCH(int, transitionMs);
    // Applies to the whole process and is set before the window exists, so it already holds for
    // the first dialog. The end of the test puts it back.
    if (transitionMs >= 0) ModalRoute::setTransitionTimesForTesting(transitionMs, transitionMs);
    KitWindow window;
    auto* counter = new PaintCounter;
    auto* column = new QVBoxLayout(window.page());
    column->addWidget(counter);
    QVERIFY(window.showAndWait());
    // The counter speaks only for a view in the page. This one notices the window painting its own
    // background, which would happen even if the page were skipped.
    PaintWatcher windowPaints(&window);
    const bool fades = transitionMs < 0;
    // Two rounds, with no wait for an idle window in between: the second dialog opens as soon as
    // the first one's task has completed, which is when a stale hidden or shown state would
    // surface.
    for (int dialog = 0; dialog < 2; ++dialog) {
      auto task = showAppDialogRaw(window.page(), simpleDialog(true));
      QPointer<ModalRoute> route = window.host()->topRoute();
      // This attribute promises Qt that the widget fills all of its pixels, and Qt then skips
      // painting what lies beneath. During a fade the route is translucent, so the promise would
      // be false and the page would be missing behind it.
      if (fades) QVERIFY(!route->testAttribute(Qt::WA_OpaquePaintEvent));
      QVERIFY(waitForOverlaysIdle(window.host()));
      QVERIFY(route->testAttribute(Qt::WA_OpaquePaintEvent));
      // Which it may be only as its backdrop covers every pixel.
      const QImage backdrop = route->backdrop().convertToFormat(QImage::Format_ARGB32);
      // The image is measured in device pixels and the host in logical ones: a host of 800 x 600
      // at a ratio of 2 needs a backdrop of 1600 x 1200.
      QCOMPARE(backdrop.size(), window.host()->size() * backdrop.devicePixelRatio());
      int translucent = 0;
      for (int y = 0; y < backdrop.height(); ++y) {
        // The cast holds because of the conversion to Format_ARGB32 above, in which each pixel is
        // one 32-bit QRgb.
        const auto* line = reinterpret_cast<const QRgb*>(backdrop.constScanLine(y));
        for (int x = 0; x < backdrop.width(); ++x) translucent += qAlpha(line[x]) < 255 ? 1 : 0;
      }
      QCOMPARE(translucent, 0);
      // Lets the paints left over from opening run out first. One arriving after the counts are
      // taken would look like a page painted beneath the dialog.
      QTest::qWait(50);
      const int before = counter->paints;
      const int windowBefore = windowPaints.paints;
      // The page asks for a repaint and so does the dialog above it. Neither request may reach the
      // page or the window while the dialog is at rest.
      counter->update();
      route->content()->update();
      QTest::qWait(50);
      QCOMPARE(counter->paints, before);
      QCOMPARE(windowPaints.paints, windowBefore);
      closeAppDialog(route->content());
      // The attribute has to go at the moment closing starts, before the first translucent frame.
      // It is checked ahead of the wait because the route no longer exists after it.
      if (fades) QVERIFY(!route->testAttribute(Qt::WA_OpaquePaintEvent));
      QVERIFY(awaitTask(std::move(task)).ok());
    }
    QTRY_VERIFY(!window.host()->hasModal());
    // A new starting count, since the page may have been painted any number of times while the
    // last dialog went away.
    const int hidden = counter->paints;
    counter->update();
    QTRY_VERIFY(counter->paints > hidden);
    // Empty values bring back the normal times for the tests that follow.
    ModalRoute::setTransitionTimesForTesting(std::nullopt, std::nullopt);
  }

  // A dialog over a bottom sheet blurs the page as the sheet's translucent
  // barrier shows it, not a dark window: the sheet's route draws no
  // background of its own.
  void dialogOverASheetBlursThePage() {
    KitWindow window;
    // A plain QWidget draws its palette's window colour only with this switched on. Without it the
    // page would not be red and the backdrop would prove nothing.
    window.page()->setAutoFillBackground(true);
    QPalette palette = window.page()->palette();
    palette.setColor(QPalette::Window, QColor(255, 40, 40));
    window.page()->setPalette(palette);
    QVERIFY(window.showAndWait());
    auto sheet =
        showAppBottomSheet(window.page(), new TextView(QStringLiteral("A sheet"), TextStyles::bodyLarge()));
    // The sheet comes to rest first, so its barrier has its full strength when the dialog opens
    // over it.
    QVERIFY(waitForOverlaysIdle(window.host()));
    auto dialog = showAppDialogRaw(window.page(), simpleDialog(true));
    QVERIFY(waitForOverlaysIdle(window.host()));
    ModalRoute* route = window.host()->topRoute();
    const QImage backdrop = route->backdrop().convertToFormat(QImage::Format_ARGB32);
    QVERIFY(!backdrop.isNull());
    // A corner far from the sheet and the dialog: the red page behind two
    // barriers of black at 54 % (255 x 0.46 x 0.46 = 54).
    const QRgb corner = backdrop.pixel(8, 8);
    // The bound of 40 leaves some slack under the expected 54. The second condition tells the red
    // page from a plain dark window: the page's green of 40 comes through as about 8 (40 x 0.46 x
    // 0.46), far below half the red, while a grey has equal channels. On failure the colour is
    // printed as six hex digits with its alpha masked off.
    QVERIFY2(qRed(corner) >= 40 && qRed(corner) > 2 * qGreen(corner),
             qPrintable(QStringLiteral("#%1").arg(corner & 0xffffff, 6, 16, QLatin1Char('0'))));
    // Closed from the top down: once the dialog's task is done, the top route is the sheet's, and
    // the same call can close that.
    closeAppDialog(route->content());
    QVERIFY(awaitTask(std::move(dialog)).ok());
    closeAppDialog(window.host()->topRoute()->content());
    QVERIFY(awaitTask(std::move(sheet)).ok());
  }

  // Around a dialog at rest the route paints a frame of rectangles: each is
  // its backdrop as it is, and nothing outside the frame is touched.
  void routePaintsItsBackdropThroughAFrameOfRectangles() {
    KitWindow window;
    auto* column = new QVBoxLayout(window.page());
    // Text on the page gives the backdrop some detail, so a frame painted at the wrong offset
    // would show as wrong pixels.
    column->addWidget(new TextView(QStringLiteral("The page beneath"), TextStyles::headlineSmall()));
    QVERIFY(window.showAndWait());
    auto task = showAppDialogRaw(window.page(), simpleDialog(true));
    QPointer<ModalRoute> route = window.host()->topRoute();
    QVERIFY(waitForOverlaysIdle(window.host()));
    const QImage backdrop = route->backdrop().convertToFormat(QImage::Format_ARGB32);
    // The loops below use the same x and y for the route and the image, which is right only while
    // both have the same size, that is at a device pixel ratio of 1.
    QCOMPARE(backdrop.size(), route->size());
    QRegion frame(route->rect());
    frame -= QRegion(route->content()->geometry());
    // Taking the dialog's rectangle out of the route's leaves four pieces when the dialog touches
    // no edge. A single rectangle would mean there is no frame to test.
    QVERIFY(frame.rectCount() > 1);
    // A strong magenta marks the pixels that nothing has drawn on.
    const QRgb untouched = qRgb(255, 0, 255);
    QImage painted(route->size(), QImage::Format_ARGB32);
    painted.fill(untouched);
    // The empty flags leave out the window background and the children, which render() draws by
    // default, so only the route's own painting lands in the image.
    route->render(&painted, QPoint(), frame, QWidget::RenderFlags());
    int wrong = 0;
    for (int y = 0; y < painted.height(); ++y) {
      for (int x = 0; x < painted.width(); ++x) {
        // Inside the frame the pixel must equal the backdrop's exactly, without blending or
        // scaling; outside it the magenta must remain, so painting beyond the clip counts as wrong
        // too.
        const QRgb expected = frame.contains(QPoint(x, y)) ? backdrop.pixel(x, y) : untouched;
        wrong += painted.pixel(x, y) != expected ? 1 : 0;
      }
    }
    QCOMPARE(wrong, 0);
    // Grown, before its backdrop is made again, the route still covers
    // every pixel.
    window.resize(window.size() + QSize(120, 80));
    // The new size reaches the route through events, so it is waited for.
    QTRY_COMPARE(route->size(), window.host()->size());
    // Makes sure that the case meant here is really met: the route has grown while its backdrop
    // still has the old size.
    QVERIFY(route->backdrop().size() != route->size());
    QImage grown(route->size(), QImage::Format_ARGB32);
    grown.fill(untouched);
    route->render(&grown, QPoint(), QRegion(route->rect()), QWidget::RenderFlags());
    // Counts only pixels left magenta. What the route draws in the added strip does not matter
    // here, as long as it draws something.
    int unpainted = 0;
    for (int y = 0; y < grown.height(); ++y) {
      for (int x = 0; x < grown.width(); ++x) unpainted += grown.pixel(x, y) == untouched ? 1 : 0;
    }
    QCOMPARE(unpainted, 0);
    closeAppDialog(route->content());
    QVERIFY(awaitTask(std::move(task)).ok());
  }

  // The blurred page serves the next dialog while the page stays as it was;
  // a change in the page or a new window size makes it anew.
  void blurredPageServesTheNextDialogUntilThePageChanges() {
    KitWindow window;
    auto* column = new QVBoxLayout(window.page());
    auto* label = new TextView(QStringLiteral("Before"), TextStyles::body());
    column->addWidget(label);
    QVERIFY(window.showAndWait());
    // The page's own layout settles first: its request is a change.
    QTest::qWait(50);
    // Opens a dialog, notes which image it has as its backdrop, then closes it and waits until it
    // is done, so calls don't overlap. Copies of one image share a cache key and a newly made
    // image gets another, so equal keys mean that the blurred page was reused and not merely
    // blurred to the same result.
    auto backdropOfNextDialog = [&window]() {
      auto task = showAppDialogRaw(window.page(), simpleDialog(true));
      const qint64 key = window.host()->topRoute()->backdrop().cacheKey();
      closeAppDialog(window.host()->topRoute()->content());
      awaitTask(std::move(task));
      return key;
    };
    const qint64 first = backdropOfNextDialog();
    // A null image has the key 0. Without this check two dialogs with no backdrop at all would
    // pass as sharing one.
    QVERIFY(first != 0);
    QCOMPARE(backdropOfNextDialog(), first);
    column->addWidget(new TextView(QStringLiteral("Added"), TextStyles::body()));
    // Gives the page time to lay out and paint the added view before the next dialog asks for its
    // backdrop.
    QTest::qWait(20);
    const qint64 afterChange = backdropOfNextDialog();
    QVERIFY(afterChange != first);
    // The image made after the change is kept in its turn: a change replaces the stored one and
    // does not end the sharing.
    QCOMPARE(backdropOfNextDialog(), afterChange);
    window.resize(1000, 700);
    QTest::qWait(20);
    QVERIFY(backdropOfNextDialog() != afterChange);
  }

  // Views share their layouts: a view of the same text in another style, or
  // a text changed in place, is laid out anew.
  void textViewsShareLayoutsOnlyForTheSameTextAndStyle() {
    TextView small(QStringLiteral("One two three four five six seven eight"), TextStyles::bodyMedium());
    TextView large(QStringLiteral("One two three four five six seven eight"),
                   TextStyles::bodyMedium().withSize(40));
    // The views are never shown; asking for the height at a width of 120 is enough to lay the text
    // out, and at that width the words wrap onto several lines.
    const int smallHeight = small.heightForWidth(120);
    QVERIFY(large.heightForWidth(120) > smallHeight);
    TextView again(QStringLiteral("One two three four five six seven eight"), TextStyles::bodyMedium());
    QCOMPARE(again.heightForWidth(120), smallHeight);
    // The view starts out with the same text and style as the first one. After the change it must
    // answer for its new text, here a single short word, and not from the earlier layout.
    again.setText(QStringLiteral("One"));
    QVERIFY(again.heightForWidth(120) < smallHeight);
    again.setWordWrap(false);
    again.setText(QStringLiteral("One two three four five six seven eight"));
    // Without wrapping the width no longer matters: the long text takes one line, whose height is
    // rounded up to whole pixels, so 22.4 would give 23.
    QCOMPARE(again.heightForWidth(120), static_cast<int>(std::ceil(TextStyles::bodyMedium().lineHeight())));
  }

  void destroyedWindowCompletesTheDialogWithoutValue() {
    // Held by pointer so that the test can destroy the window while its dialog is still open.
    auto window = std::make_unique<KitWindow>();
    QVERIFY(window->showAndWait());
    auto task = showAppDialog<bool>(window->page(), simpleDialog(true));
    QVERIFY(waitForOverlaysIdle(window->host()));
    // Nobody closes the dialog; it goes down with its window. The task must still complete, or
    // code waiting for the answer would hang for good.
    window.reset();
    auto outcome = awaitTask(std::move(task), std::chrono::seconds(5));
    // Checked before the value is read: the wait is limited to five seconds and may end with no
    // result to ask for.
    QVERIFY(outcome.finished);
    QVERIFY(!outcome.get().has_value());
  }

  // The footer exists only while it has something to hold, so footer() may be null and has to be
  // checked. Changing the error text takes effect at once, with no event loop turn needed.
  void footerLayout() {
    // No actions and no error: no footer.
    std::unique_ptr<AppDialog> bare(simpleDialog(true));
    QVERIFY(!bare->footer());
    // Only an error: the footer holds the error box and no button.
    std::unique_ptr<AppDialog> errorOnly(simpleDialog(true, {}, QStringLiteral("Something failed")));
    QVERIFY(errorOnly->footer());
    QVERIFY(errorOnly->footer()->findChild<QWidget*>(QStringLiteral("app-dialog-error")));
    QVERIFY(errorOnly->actionButtons().isEmpty());
    // Clearing the error removes the footer again.
    errorOnly->setErrorText(std::nullopt);
    QVERIFY(!errorOnly->footer());
  }

  void leadingActionStandsAtTheLeftEdge() {
    KitWindow window;
    QVERIFY(window.showAndWait());
    AppDialog* dialog = simpleDialog(
        true, {{.key = QStringLiteral("local"),
                .label = QStringLiteral("Select from Local File"),
                .onPressed = [] {},
                .isLeading = true},
               {.key = QStringLiteral("skip"), .label = QStringLiteral("Skip"), .onPressed = [] {}}});
    auto task = showAppDialogRaw(window.page(), dialog);
    QVERIFY(waitForOverlaysIdle(window.host()));
    QWidget* footer = dialog->footer();
    auto* local = dialog->actionButton(QStringLiteral("local"));
    auto* skip = dialog->actionButton(QStringLiteral("skip"));
    // The positions are mapped into the footer because a button may sit inside a further
    // container, where its own geometry would be relative to that.
    const QRect localRect(local->mapTo(footer, QPoint(0, 0)), local->size());
    const QRect skipRect(skip->mapTo(footer, QPoint(0, 0)), skip->size());
    QCOMPARE(localRect.left(), 24);
    // right() of a QRect is its last column, one less than left plus width, hence the extra 1. In
    // a footer 420 wide with 24 of padding the last column of the button is 395.
    QCOMPARE(skipRect.right(), footer->width() - 24 - 1);
    closeAppDialog(dialog);
    QVERIFY(awaitTask(std::move(task)).ok());
  }

  void actionButtons() {
    int pressed = 0;
    std::unique_ptr<AppDialog> dialog(
        simpleDialog(true, {{.key = QStringLiteral("plain-primary"),
                             .label = QStringLiteral("OK"),
                             .onPressed = [&] { ++pressed; },
                             .isPrimary = true},
                            {.key = QStringLiteral("loading"),
                             .label = QStringLiteral("Saving"),
                             .onPressed = [&] { ++pressed; },
                             .isPrimary = true,
                             .isLoading = true},
                            {.key = QStringLiteral("no-action"), .label = QStringLiteral("Later")},
                            {.key = QStringLiteral("delete"),
                             .label = QStringLiteral("Delete"),
                             .onPressed = [] {},
                             .isPrimary = true,
                             .isDestructive = true},
                            {.key = QStringLiteral("remove"),
                             .label = QStringLiteral("Remove"),
                             .onPressed = [] {},
                             .isDestructive = true}}));
    // Shown as a window of its own, without an overlay host: the buttons only need a size and a
    // visible parent to take clicks.
    dialog->resize(600, 400);
    dialog->show();
    auto* primary = dialog->actionButton(QStringLiteral("plain-primary"));
    // The action names no icon, yet its button carries the check mark.
    QCOMPARE(primary->iconName(), QStringLiteral("check"));
    QCOMPARE(primary->buttonStyle().background, AppColors::accent());
    QTest::mouseClick(primary, Qt::LeftButton);
    QCOMPARE(pressed, 1);

    auto* loading = dialog->actionButton(QStringLiteral("loading"));
    QVERIFY(loading->isLoading());
    QVERIFY(!loading->isEnabled());
    // The loading action has a handler too, so a press getting through would raise the count to 2.
    QTest::mouseClick(loading, Qt::LeftButton);
    QCOMPARE(pressed, 1);

    // An action without a handler still gets its button, but a disabled one.
    QVERIFY(!dialog->actionButton(QStringLiteral("no-action"))->isEnabled());
    // Two flags work together: isPrimary picks a filled button over a text one, and isDestructive
    // picks the error colour. That colour is the background of the filled button and the
    // foreground of the text button below.
    QCOMPARE(dialog->actionButton(QStringLiteral("delete"))->buttonStyle().background, AppColors::error());
    auto* remove = dialog->actionButton(QStringLiteral("remove"));
    QCOMPARE(remove->buttonStyle().kind, ButtonStyle::Kind::text);
    QCOMPARE(remove->buttonStyle().foreground, AppColors::error());
  }

  void dialogSize_data() {
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<double>("requested");
    QTest::addColumn<int>("width");
    // 560 fits well within the window, so the requested width is taken as it is.
    QTest::newRow("room to spare") << 1280 << 560.0 << 560;
    // 768 by the width rule, then held 40 inside each window edge.
    QTest::newRow("narrow window") << 800 << 900.0 << 720;
  }
  void dialogSize() {
    QFETCH(int, windowWidth);
    QFETCH(double, requested);
    QFETCH(int, width);
    KitWindow window(QSize(windowWidth, 800));
    QVERIFY(window.showAndWait());
    // Taller than the window can hold, so the dialog is pushed to its height limit. Being
    // scrollable, it can stay at that limit although its child asks for 2000.
    auto* tall = new QWidget();
    tall->setMinimumHeight(2000);
    auto* dialog = new AppDialog({.title = QStringLiteral("T"),
                                  .icon = QStringLiteral("check"),
                                  .child = tall,
                                  .dismissible = true,
                                  .scrollable = true,
                                  .width = requested});
    auto task = showAppDialogRaw(window.page(), dialog);
    QVERIFY(waitForOverlaysIdle(window.host()));
    QCOMPARE(dialog->width(), width);
    QCOMPARE(dialog->height(), 680);  // 85 % of 800
    // Both centres round the same way. A dialog 560 wide in a host of 1280 covers columns 360 to
    // 919, whose centre is 639, the same as for columns 0 to 1279.
    QCOMPARE(dialog->geometry().center(), window.host()->rect().center());
    closeAppDialog(dialog);
    QVERIFY(awaitTask(std::move(task)).ok());
  }

  // ----------------------------------------------------------------- toasts

  void newToastReplacesTheShownOne() {
    KitWindow window;
    QVERIFY(window.showAndWait());
    GlassNotification::show(window.page(), QStringLiteral("first"));
    QPointer<QWidget> first = GlassNotification::current();
    QVERIFY(first);
    GlassNotification::show(window.page(), QStringLiteral("second"), GlassNotificationType::error);
    QPointer<QWidget> second = GlassNotification::current();
    QVERIFY(second != first);
    // The old toast may still wait for its deletion, so being hidden is enough at this point.
    // Being visible next to the new one is not allowed.
    QVERIFY(!first || !first->isVisible());  // gone at once, without its exit animation
    // findChildren also finds hidden widgets, so the count below is right only once the first
    // toast has really been deleted.
    QVERIFY(spinUntil([&] { return first.isNull(); }));
    QCOMPARE(window.host()->findChildren<QWidget*>(QStringLiteral("glass-notification")).size(), 1);
    auto* message = second->findChild<TextView*>(QStringLiteral("glass-notification-message"));
    QCOMPARE(message->text(), QStringLiteral("second"));
    QCOMPARE(second->property("notificationType").toInt(), int(GlassNotificationType::error));
  }

  void toastTimesOut() {
    KitWindow window;
    QVERIFY(window.showAndWait());
    GlassNotification::show(window.page(), QStringLiteral("short"),
                            {.duration = std::chrono::milliseconds(80)});
    QPointer<QWidget> toast = GlassNotification::current();
    QVERIFY(toast);
    // Two things must happen: the widget is destroyed, and current() stops naming it. The limit of
    // five seconds is far above the 80 ms asked for, so a slow machine does not fail the test.
    QVERIFY(
        spinUntil([&] { return toast.isNull() && !GlassNotification::current(); }, std::chrono::seconds(5)));
  }

  void zeroDurationToastStaysUntilClosed() {
    KitWindow window;
    QVERIFY(window.showAndWait());
    GlassNotification::show(window.page(), QStringLiteral("sticky"),
                            {.duration = std::chrono::milliseconds(0)});
    QPointer<QWidget> toast = GlassNotification::current();
    QVERIFY(waitForOverlaysIdle(window.host()));
    // Shows that the toast stays without waiting for it: with no active timer below it, there is
    // none left to end it.
    for (QTimer* timer : toast->findChildren<QTimer*>()) QVERIFY(!timer->isActive());
    QTest::mouseClick(toast->findChild<QAbstractButton*>(QStringLiteral("glass-notification-close")),
                      Qt::LeftButton);
    QVERIFY(spinUntil([&] { return toast.isNull(); }, std::chrono::seconds(5)));
    QVERIFY(!GlassNotification::current());
  }

  void toastActionRunsThenDismisses() {
    KitWindow window;
    QVERIFY(window.showAndWait());
    int ran = 0;
    GlassNotification::show(window.page(), QStringLiteral("undo?"),
                            {.duration = std::chrono::milliseconds(0),
                             .actionLabel = QStringLiteral("Undo"),
                             .onAction = [&] { ++ran; }});
    QPointer<QWidget> toast = GlassNotification::current();
    QVERIFY(waitForOverlaysIdle(window.host()));
    QTest::mouseClick(toast->findChild<QAbstractButton*>(QStringLiteral("glass-notification-action")),
                      Qt::LeftButton);
    // The action has already run when the click returns, while the toast is still on its way out.
    QCOMPARE(ran, 1);
    QVERIFY(spinUntil([&] { return toast.isNull(); }, std::chrono::seconds(5)));

    // A label without an action gives no button.
    GlassNotification::show(window.page(), QStringLiteral("no action"),
                            {.actionLabel = QStringLiteral("Undo")});
    // A button needs both the label and the handler. Only the label is given here, so no button is
    // made that would do nothing.
    QVERIFY(!GlassNotification::current()->findChild<QAbstractButton*>(
        QStringLiteral("glass-notification-action")));
  }

  // Narrow windows keep a gap of 24 and the wide one 16. At 360 the width is what two gaps leave,
  // 360 - 48 = 312. At 500 they would leave 452, but the toast stops at 340.
  void toastPlacement_data() {
    QTest::addColumn<int>("windowWidth");
    QTest::addColumn<int>("rightGap");
    QTest::addColumn<int>("width");
    QTest::newRow("narrow 500") << 500 << 24 << 340;
    QTest::newRow("narrow 360") << 360 << 24 << 312;
    QTest::newRow("wide 1280") << 1280 << 16 << 380;
  }
  void toastPlacement() {
    QFETCH(int, windowWidth);
    QFETCH(int, rightGap);
    QFETCH(int, width);
    KitWindow window(QSize(windowWidth, 600));
    QVERIFY(window.showAndWait());
    GlassNotification::show(window.page(), QStringLiteral("placed"),
                            {.duration = std::chrono::milliseconds(0)});
    QVERIFY(waitForOverlaysIdle(window.host()));
    const QRect toast = GlassNotification::current()->geometry();
    QCOMPARE(toast.top(), 64);
    QCOMPARE(toast.width(), width);
    // right() is the last column inside the toast, so 1 is added to reach its edge. In the window
    // of 1280 a toast of 380 covers columns 884 to 1263, and 1280 - 1264 leaves 16.
    QCOMPARE(windowWidth - (toast.right() + 1), rightGap);
  }

  void toastWithoutOverlayShowsNothing() {
    KitWindow window;  // a host exists, but not in the context's window
    QVERIFY(window.showAndWait());
    // The current toast is shared by the whole process. This one replaces whatever an earlier test
    // left and is gone after a millisecond, so the final check starts from no toast at all.
    GlassNotification::show(window.page(), QStringLiteral("reset"),
                            {.duration = std::chrono::milliseconds(1)});
    QVERIFY(spinUntil([] { return !GlassNotification::current(); }, std::chrono::seconds(5)));
    QWidget lonely;
    lonely.resize(300, 200);
    lonely.show();
    QVERIFY(QTest::qWaitForWindowExposed(&lonely));
    // The toast must not fall back to the host of the other window, where it would appear away
    // from the view that asked for it.
    GlassNotification::show(&lonely, QStringLiteral("nowhere"));
    QVERIFY(!GlassNotification::current());
  }

  // ------------------------------------------------------------ form fields

  void validatorMessagesShowUnderTheField() {
    KitWindow window;
    auto* page = new QWidget();
    auto* column = new QVBoxLayout(page);
    auto* front = new TextBar({.label = QStringLiteral("Front"),
                               .maxLength = 100,
                               .validator = [](const QString& v) -> std::optional<QString> {
                                 if (v.trimmed().isEmpty()) return QStringLiteral("Front text is required");
                                 return std::nullopt;
                               },
                               .viewId = QStringLiteral("manual-card-front")});
    auto* back = new TextBar({.label = QStringLiteral("Back"),
                              .maxLength = 100,
                              .validator = [](const QString& v) -> std::optional<QString> {
                                if (v.size() < 3) return QStringLiteral("Too short");
                                return std::nullopt;
                              }});
    column->addWidget(front);
    column->addWidget(back);
    window.setPage(page);
    QVERIFY(window.showAndWait());
    // The viewId serves as the object name, so a test can find the bar by it.
    QCOMPARE(page->findChild<TextBar*>(QStringLiteral("manual-card-front")), front);
    QVERIFY(front->field()->shownError().isEmpty());  // nothing before validation

    // Validation goes through both fields although the first one fails already. If it stopped
    // there, the second message would be missing and the user would learn of the errors one at a
    // time.
    QVERIFY(!AppForm::validate(page));
    QCOMPARE(front->field()->shownError(), QStringLiteral("Front text is required"));
    QCOMPARE(back->field()->shownError(), QStringLiteral("Too short"));

    QTest::keyClicks(front->editor(), QStringLiteral("hola"));
    QTest::keyClicks(back->editor(), QStringLiteral("hello"));
    // Passing is not enough: the messages of the earlier failure have to be cleared as well.
    QVERIFY(AppForm::validate(page));
    QVERIFY(front->field()->shownError().isEmpty());
    QVERIFY(back->field()->shownError().isEmpty());
  }

  void forcedErrorTakesPrecedence() {
    AppTextField field({.label = QStringLiteral("Email")});
    field.setValidator(
        [](const QString&) { return std::optional<QString>(QStringLiteral("From validator")); });
    field.setErrorText(QStringLiteral("From the service"));
    QCOMPARE(field.shownError(), QStringLiteral("From the service"));
    QVERIFY(!field.validate());
    // The validator has run and failed, but its message stays behind the forced one.
    QCOMPARE(field.shownError(), QStringLiteral("From the service"));
    field.setErrorText(std::nullopt);
    // The validator's message was kept from the earlier validate() call, so it appears as soon as
    // the forced error is lifted, without another validation.
    QCOMPARE(field.shownError(), QStringLiteral("From validator"));
  }

  // A growing field given its text before it has a width grows to the
  // lines that text wraps into once it is laid out.
  void aGrowingFieldFitsItsTextOnceItHasAWidth() {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* field = new AppTextField({.label = QStringLiteral("Back"), .minLines = 1, .maxLines = 3});
    // The text comes before the layout, at a time when the number of lines it needs can't be known
    // yet.
    field->setText(
        QStringLiteral("to make people feel more relaxed when they first meet each other at a party"));
    column->addWidget(field);
    // Narrow enough for the sentence to wrap onto more than one line, so a field that kept its
    // minimum of one line would be seen.
    window.resize(260, 300);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const qreal line = QFontMetricsF(field->plainTextEdit()->font()).lineSpacing();
    // The height follows the layout through events, so it is waited for. Two lines is a lower
    // bound that leaves room for the frame and for a third line.
    QTRY_VERIFY(field->plainTextEdit()->height() >= 2 * line);
  }

  // One line and several lines use different editors, so the limit has to be tried in each.
  void inputPastTheLimitIsRefused_data() {
    QTest::addColumn<int>("maxLines");
    QTest::newRow("one line") << 1;
    QTest::newRow("several lines") << 4;
  }
  void inputPastTheLimitIsRefused() {
    QFETCH(int, maxLines);
    KitWindow window;
    auto* bar = new TextBar({.label = QStringLiteral("Name"), .maxLength = 5, .maxLines = maxLines});
    window.setPage(bar);
    QVERIFY(window.showAndWait());
    QTest::keyClicks(bar->editor(), QStringLiteral("abcdefgh"));
    // The letters come one at a time. The first five fit and each of the last three is refused,
    // leaving what was typed before untouched.
    QCOMPARE(bar->text(), QStringLiteral("abcde"));
    QCOMPARE(bar->counter()->text(), QStringLiteral("5/5"));
    QCOMPARE(bar->counter()->level(), CharacterCounter::Level::limitReached);
  }

  // The limit is for typing: a longer value set from outside (what is
  // stored) shows whole, with its counter over the limit; an edit may
  // shorten it, and an insertion keeps only what leaves it no longer.
  void aLongerValueSetFromOutsideIsKeptWhole_data() {
    QTest::addColumn<int>("maxLines");
    QTest::newRow("one line") << 1;
    QTest::newRow("several lines") << 4;
  }
  void aLongerValueSetFromOutsideIsKeptWhole() {
    QFETCH(int, maxLines);
    KitWindow window;
    auto* bar = new TextBar({.label = QStringLiteral("Name"), .maxLength = 5, .maxLines = maxLines});
    window.setPage(bar);
    QVERIFY(window.showAndWait());
    TextController stored;
    stored.setText(QStringLiteral("abcdefgh"));
    // The binding works both ways: text set on the controller shows in the field, and edits made
    // in the field arrive in the controller, which is why the checks below read from either.
    bindField(bar->field(), &stored);
    QCOMPARE(bar->text(), QStringLiteral("abcdefgh"));
    QCOMPARE(bar->counter()->text(), QStringLiteral("8/5"));
    QWidget* editor = bar->editor();
    editor->setFocus();
    // In a QLineEdit the Home key reaches the start of the text. In the editor for several lines
    // it stops at the start of the line, and Ctrl is needed to reach the start of the text.
    QTest::keyClick(editor, Qt::Key_Home, qobject_cast<QLineEdit*>(editor) ? Qt::NoModifier : Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Delete);
    // Seven is still over the limit of five, but the edit made the text shorter, so it is
    // accepted.
    QCOMPARE(stored.text(), QStringLiteral("bcdefgh"));
    QTest::keyClick(editor, Qt::Key_End, qobject_cast<QLineEdit*>(editor) ? Qt::NoModifier : Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("xyz"));
    // At seven of five there is no room at all, so each typed letter is refused.
    QCOMPARE(stored.text(), QStringLiteral("bcdefgh"));
    // Three pasted over the last two: the first two of them fit.
    QTest::keyClick(editor, Qt::Key_Left, Qt::ShiftModifier);
    QTest::keyClick(editor, Qt::Key_Left, Qt::ShiftModifier);
    QGuiApplication::clipboard()->setText(QStringLiteral("XYZ"));
    QTest::keySequence(editor, QKeySequence::Paste);
    // The text is 7 long with 2 selected, so 5 remain once the selection is replaced. Two more
    // bring it back to 7, its length before the paste: X and Y go in, and Z is dropped.
    QCOMPARE(stored.text(), QStringLiteral("bcdefXY"));
    QCOMPARE(bar->text(), stored.text());
    // Set from outside again, a longer value is kept whole too.
    stored.setText(QStringLiteral("0123456789"));
    QCOMPARE(bar->text(), QStringLiteral("0123456789"));
  }

  // An emoji that would end past the limit is left out whole, typed or
  // pasted, in either editor: half of it would be broken text.
  void theLimitNeverSplitsACharacter_data() {
    QTest::addColumn<int>("maxLines");
    QTest::addColumn<bool>("paste");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<QString>("expected");
    // A character of four UTF-8 bytes takes two units in a QString, and the limit counts units.
    // After "abcd" it would end at 6 of 5 and is left out. After "abc" and an "x" it would end at
    // 6 too, so only the x stays. After "abc" alone it ends at exactly 5 and fits.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    for (int maxLines : {1, 4}) {
      const char* lines = maxLines == 1 ? "one line" : "several lines";
      QTest::addRow("%s, typed across the limit", lines) << maxLines << false << "abcd" << emoji << "abcd";
      QTest::addRow("%s, pasted across the limit", lines) << maxLines << true << "abcd" << emoji << "abcd";
      QTest::addRow("%s, pasted text cut before it", lines)
          << maxLines << true << "abc" << QString(QStringLiteral("x") + emoji) << "abcx";
      QTest::addRow("%s, pasted up to the limit", lines)
          << maxLines << true << "abc" << emoji << QString(QStringLiteral("abc") + emoji);
    }
  }
  void theLimitNeverSplitsACharacter() {
    QFETCH(int, maxLines);
    QFETCH(bool, paste);
    QFETCH(QString, typed);
    QFETCH(QString, inserted);
    QFETCH(QString, expected);
    KitWindow window;
    auto* bar = new TextBar({.label = QStringLiteral("Name"), .maxLength = 5, .maxLines = maxLines});
    window.setPage(bar);
    QVERIFY(window.showAndWait());
    bar->editor()->setFocus();
    QTest::keyClicks(bar->editor(), typed);
    if (paste) {
      QGuiApplication::clipboard()->setText(inserted);
      QTest::keySequence(bar->editor(), QKeySequence::Paste);
    } else {
      // One key event carries the whole character. Typing it unit by unit would send the two
      // halves separately and test something else.
      QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, inserted);
      QApplication::sendEvent(bar->editor(), &press);
    }
    QCOMPARE(bar->text(), expected);
    // Half of such a pair is not valid UTF-16, so this also catches a split that a comparison by
    // eye would miss.
    QVERIFY(bar->text().isValidUtf16());
  }

  void counterPillFadesWithFocus() {
    KitWindow window;
    auto* page = new QWidget();
    auto* column = new QVBoxLayout(page);
    auto* bar = new TextBar({.label = QStringLiteral("Title"), .maxLength = 100});
    auto* other = new QLineEdit();
    column->addWidget(other);
    column->addWidget(bar);
    window.setPage(page);
    QVERIFY(window.showAndWait());
    // Focus is placed elsewhere on purpose, since showing the window may already have given it to
    // a field. The opacity moves over time, so its end values are waited for.
    other->setFocus();
    QTRY_COMPARE(bar->counterOpacity(), 0.0);
    bar->editor()->setFocus();
    QTRY_COMPARE(bar->counterOpacity(), 1.0);
    QTest::keyClicks(bar->editor(), QStringLiteral("hello"));
    QCOMPARE(bar->counter()->text(), QStringLiteral("5/100"));
    other->setFocus();
    QTRY_COMPARE(bar->counterOpacity(), 0.0);
  }

  // The near limit level starts at 80 % and includes it: 79 of 100 is normal, 80 is not. Counts
  // past the limit stay at limitReached. A limit of 0 gives normal whatever the count, so there is
  // no share of zero to work out.
  void counterLevels_data() {
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("level");
    QTest::newRow("79 of 100") << 79 << 100 << int(CharacterCounter::Level::normal);
    QTest::newRow("80 of 100") << 80 << 100 << int(CharacterCounter::Level::nearLimit);
    QTest::newRow("100 of 100") << 100 << 100 << int(CharacterCounter::Level::limitReached);
    QTest::newRow("120 of 100") << 120 << 100 << int(CharacterCounter::Level::limitReached);
    QTest::newRow("5 of 0") << 5 << 0 << int(CharacterCounter::Level::normal);
    QTest::newRow("0 of 0") << 0 << 0 << int(CharacterCounter::Level::normal);
  }
  void counterLevels() {
    QFETCH(int, current);
    QFETCH(int, max);
    QFETCH(int, level);
    QCOMPARE(int(CharacterCounter::levelFor(current, max)), level);
  }

  void counterColours() {
    using L = CharacterCounter::Level;
    QCOMPARE(CharacterCounter::textColor(L::normal), AppColors::secondaryText());
    QCOMPARE(CharacterCounter::textColor(L::nearLimit), AppColors::warning());
    QCOMPARE(CharacterCounter::textColor(L::limitReached), AppColors::error());
    QCOMPARE(CharacterCounter::backgroundColor(L::normal), AppColors::surface());
    // Red at 12 % over the surface.
    const QColor red = CharacterCounter::backgroundColor(L::limitReached);
    // The tint is already mixed into the surface, so the colour is fully opaque and the pill looks
    // the same whatever lies beneath it.
    QVERIFY(red.red() > AppColors::surface().red() && red.alpha() == 255);
  }

  void labelFloatsOnFocusAndWithText() {
    KitWindow window;
    auto* page = new QWidget();
    auto* column = new QVBoxLayout(page);
    auto* other = new QLineEdit();
    auto* field = new AppTextField({.label = QStringLiteral("Title")});
    column->addWidget(other);
    column->addWidget(field);
    window.setPage(page);
    QVERIFY(window.showAndWait());
    other->setFocus();
    QTRY_COMPARE(field->labelFloatProgress(), 0.0);
    field->focusInput();
    QTRY_COMPARE(field->labelFloatProgress(), 1.0);
    other->setFocus();
    QTRY_COMPARE(field->labelFloatProgress(), 0.0);
    field->setText(QStringLiteral("x"));
    // Text alone holds the label up, without focus. The value is compared without waiting: by the
    // time setText returns the label must be in place, whereas the changes by focus above may take
    // a while.
    QCOMPARE(field->labelFloatProgress(), 1.0);
  }

  // ---------------------------------------------------------------- buttons

  void appButtonWhileLoadingTakesNoPress() {
    KitWindow window;
    auto* button = new AppButton(QStringLiteral("Sign in"));
    window.setPage(button);
    QVERIFY(window.showAndWait());
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicked.size(), 1);
    button->setLoading(true);
    // Loading alone must block the press; the spy still holds the one click from before.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(clicked.size(), 1);
    // The height is read while the button is loading, so the loading look must not change its size
    // and shift the layout around it.
    QCOMPARE(button->height(), 48);
    QVERIFY(button->iconName().isEmpty());
  }

  // ----------------------------------------------------------------- tooltip

  void tooltipShowsBelowAndStaysInsideTheWindow() {
    KitWindow window(QSize(400, 300));
    auto* page = new QWidget();
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* target = new QWidget();
    target->setFixedSize(40, 40);
    // The target sits in the top right corner, where a bubble wider than the target would run past
    // the window's edge if it were not moved inwards.
    layout->addWidget(target, 0, Qt::AlignTop | Qt::AlignRight);
    window.setPage(page);
    QVERIFY(window.showAndWait());
    auto* tip = ModernTooltip::attach(target, QStringLiteral("A long explanation of this button"));
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(target, &enter);
    // The bubble does not come with the event itself but after a delay, so passing over a target
    // quickly shows nothing.
    QVERIFY(!tip->bubble());
    QTRY_VERIFY(tip->bubble());
    const QRect anchor(target->mapTo(&window, QPoint(0, 0)), target->size());
    const QWidget* bubble = tip->bubble();
    // The bubble widget is larger than the box drawn in it. Its height is the text, 16 more for
    // the box, and an equal margin above and below: a bubble of 60 around a text of 20 gives (60 -
    // 20 - 16) / 2 = 12. Taking that margin off each side leaves the visible box.
    const int margin = (bubble->height() - bubble->findChild<TextView*>()->height() - 16) / 2;
    const QRect box = bubble->geometry().adjusted(margin, margin, -margin, -margin);
    // bottom() is the target's last row, so 1 is added to get the first row below it. A target
    // covering rows 0 to 39 puts the box at 40 plus the gap.
    QCOMPARE(box.top(), anchor.bottom() + 1 + ModernTooltip::kGap);
    QVERIFY(box.right() <= window.width() - ModernTooltip::kEdgeMargin);
    QTRY_VERIFY_WITH_TIMEOUT(!tip->bubble(), 4000);  // gone after 2 s
  }
};

// Makes the main function that creates the application and runs the slots. Since the Q_OBJECT
// class is defined in a source file, its generated moc code has to be included below, after the
// class.
QTEST_MAIN(KitTest)
#include "tst_kit.moc"
