/*
 * Checks the banner that offers to move a cut video or folder into the place being shown. Tests
 * put an item on the process-wide move clipboard and look at how a banner, built for one scope and
 * one target, reacts: whether it shows, what its hint says and whether "Move Here" can be pressed.
 * The move itself is a coroutine handed in by the test, which either counts its runs or throws.
 * Because the clipboard is shared by the whole process, it is reset before each test function and
 * data row.
 */
#include "core/base/exceptions.h"
#include "core/base/logger.h"
#include "core/library/move_clipboard.h"
#include "support/ui/ui_harness.h"
#include "ui/kit/styled_button.h"
#include "ui/kit/text_view.h"
#include "ui/library/move_clipboard_banner.h"

#include <QTest>
#include <QVBoxLayout>

namespace {

using Target = std::optional<QString>;

// The counter is taken by value as a shared pointer, so the coroutine holds its own reference and
// does not depend on the lambda that called it.
QCoro::Task<void> countMove(std::shared_ptr<int> count) {
  ++*count;
  co_return;
}

// The co_return after the throw is not reached, but it makes this function a coroutine. The
// exception is then kept in the task and comes out where the task is awaited, not at the call.
QCoro::Task<void> failingMove() {
  throw AppException(QStringLiteral("move refused"));
  co_return;
}

// A banner at the bottom of a page, as the screens place it.
struct Page {
  // The window owns the banner through its layout, so the plain pointer below is valid as long as
  // the Page is.
  QWidget window;
  MoveClipboardBanner* banner;
  explicit Page(const QString& scope, Target target, const QString& title,
                MoveClipboardBanner::MoveAction onMove = {}, int width = 900) {
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    // The stretch above takes the free height and pushes the banner to the bottom edge.
    column->addStretch();
    banner = new MoveClipboardBanner(scope, std::move(target), title, std::move(onMove));
    column->addWidget(banner);
    window.resize(width, 400);
    window.show();
  }
};

}  // namespace

class TestMoveClipboardBanner : public QObject {
  Q_OBJECT

  MoveClipboardController& clipboard() { return MoveClipboardController::instance(); }

 private Q_SLOTS:
  void initTestCase() { applyKitTheme(); }
  // Qt Test calls this before each function and each data row. Without it an item cut in one row
  // would still be held in the next, and "nothing held" would depend on the order.
  void init() { MoveClipboardController::resetForTesting(); }

  // canMoveTo, the enabled state of "Move Here" and the hint, over the same cases.
  void hintAndMoveHere_data() {
    // The titles only feed the hint text; whether a move is allowed follows from the held item and
    // the target.
    QTest::addColumn<QString>("held");    // "", "video" (cut from A), "folder" (top-level F, subtree {F, B})
    QTest::addColumn<QString>("target");  // "<top>" for the top level
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("hint");
    QTest::newRow("nothing held") << ""
                                  << "A"
                                  << "Folder A" << false << "";
    QTest::newRow("video over its folder") << "video"
                                           << "A"
                                           << "Folder A" << false << R"(Already in "Folder A")";
    QTest::newRow("video over another folder") << "video"
                                               << "B"
                                               << "Folder B" << true << R"(Move to "Folder B")";
    // At the top level a video gets a hint of its own, because it can lie only in a folder,
    // whereas a folder may be moved there.
    QTest::newRow("video at the top level") << "video"
                                            << "<top>"
                                            << "Library" << false << "Open a folder to move this video into";
    QTest::newRow("folder over itself") << "folder"
                                        << "F"
                                        << "F" << false << "A folder cannot be moved into itself";
    QTest::newRow("folder over its subfolder")
        << "folder"
        << "B"
        << "B" << false << "A folder cannot be moved into its own subfolder";
    QTest::newRow("folder over another folder") << "folder"
                                                << "C"
                                                << "C" << true << R"(Move to "C")";
    QTest::newRow("top-level folder at the top level") << "folder"
                                                       << "<top>"
                                                       << "Library" << false << R"(Already in "Library")";
    // An empty target string must give the same answer as no target at all, which is the row
    // above.
    QTest::newRow("\"\" is the top level") << "folder"
                                           << ""
                                           << "Library" << false << R"(Already in "Library")";
  }
  void hintAndMoveHere() {
    QFETCH(QString, held);
    QFETCH(QString, target);
    QFETCH(QString, title);
    QFETCH(bool, enabled);
    QFETCH(QString, hint);
    if (held == "video")
      clipboard().cut("V", "library", QStringLiteral("A"), "Clip", MoveClipboardItemType::video);
    if (held == "folder") {
      // The missing parent says that F lies at the top level. The set names F and its subfolder B,
      // which is how target B can be refused while C, outside the set, is allowed.
      clipboard().cut("F", "library", std::nullopt, "F", MoveClipboardItemType::folder,
                      QSet<QString>{"F", "B"});
    }
    // Only "<top>" becomes nullopt; "" is passed on as a present, empty string for the last row to
    // test.
    const Target t = target == "<top>" ? std::nullopt : Target(target);
    // The item is cut before the banner is built, so this covers the state a banner starts in;
    // showsOnlyItsOwnScope covers changes made afterwards.
    Page page(QStringLiteral("library"), t, title);
    QCOMPARE(page.banner->_hintText(), hint);
    QCOMPARE(page.banner->isVisible(), !held.isEmpty());
    // The clipboard's own answer is compared with the same expectation as the button, so the two
    // cannot drift apart.
    QCOMPARE(clipboard().canMoveTo(t), enabled);
    if (!held.isEmpty()) {
      QCOMPARE(page.banner->moveButton()->isEnabled(), enabled);
      QCOMPARE(page.banner->hintView()->text(), hint);
      // Cancel has to work even where the move is refused, or the user could not get rid of the
      // held item from here.
      QVERIFY(page.banner->cancelButton()->isEnabled());
    }
  }

  void showsOnlyItsOwnScope() {
    // Both banners exist before anything is cut, so they have to follow the clipboard's changes by
    // themselves.
    Page library(QStringLiteral("library"), std::nullopt, QStringLiteral("Library"));
    Page creator(QStringLiteral("creator"), std::nullopt, QStringLiteral("Studio collections root"));
    QVERIFY(!library.banner->isVisible());
    QVERIFY(!creator.banner->isVisible());

    clipboard().cut("F", "library", QStringLiteral("P"), "Unit 1", MoveClipboardItemType::folder);
    QVERIFY(library.banner->isVisible());
    QVERIFY(!creator.banner->isVisible());
    QCOMPARE(creator.banner->_hintText(), QString());
    QCOMPARE(library.banner->titleView()->text(), QStringLiteral(R"("Unit 1" is cut)"));

    // The clipboard holds one item: the second cut replaces the first, so one banner hides in the
    // same step in which the other appears.
    clipboard().cut("C", "creator", std::nullopt, "Course", MoveClipboardItemType::folder);
    QVERIFY(!library.banner->isVisible());
    QVERIFY(creator.banner->isVisible());
    // A hidden banner must take no room on its page; either being hidden or having no height
    // satisfies this.
    QCOMPARE(library.banner->height() == 0 || library.banner->isHidden(), true);
  }

  // Built before its screen adopts it, the banner opens no window of its own
  // and rises into place once the screen shows it.
  void aBannerWithoutParentWaitsForItsScreen() {
    clipboard().cut("V", "library", QStringLiteral("A"), "Clip", MoveClipboardItemType::video);
    auto* banner =
        new MoveClipboardBanner(QStringLiteral("library"), QStringLiteral("B"), QStringLiteral("B"), {});
    // Gives the banner a turn of the event loop in which it could show itself. A widget without a
    // parent that became visible would be a window of its own.
    QCoreApplication::processEvents();
    QVERIFY(!banner->isVisible());
    QWidget page;
    auto* column = new QVBoxLayout(&page);
    column->addStretch();
    // Adding it to the layout makes the page its parent and owner.
    column->addWidget(banner);
    page.resize(800, 300);
    page.show();
    QTRY_VERIFY(banner->isVisible());
    QTRY_COMPARE(banner->appearProgress(), 1.0);
    clipboard().clear();
    QVERIFY(!banner->isVisible());
  }

  void moveHereRunsTheScreensMoveOnly() {
    auto moves = std::make_shared<int>(0);
    Page page(QStringLiteral("library"), QStringLiteral("B"), QStringLiteral("B"),
              [moves] { return countMove(moves); });
    clipboard().cut("V", "library", QStringLiteral("A"), "Clip", MoveClipboardItemType::video);
    QTest::mouseClick(page.banner->moveButton(), Qt::LeftButton);
    // The click starts a task, so the count is awaited and not read at once.
    QTRY_COMPARE(*moves, 1);
    QVERIFY2(clipboard().isCut("V"), "the banner clears nothing itself");

    // A disabled "Move Here" runs nothing.
    page.banner->setTarget(QStringLiteral("A"), QStringLiteral("A"));
    // The target is now A, the folder the video was cut from, so the same held item that could be
    // moved to B is refused.
    QVERIFY(!page.banner->moveButton()->isEnabled());
    QTest::mouseClick(page.banner->moveButton(), Qt::LeftButton);
    QCOMPARE(*moves, 1);
    QCOMPARE(page.banner->_hintText(), QStringLiteral(R"(Already in "A")"));

    QTest::mouseClick(page.banner->cancelButton(), Qt::LeftButton);
    // Cancel empties the clipboard, and the banner hides as a result of that.
    QVERIFY(!clipboard().item());
    QVERIFY(!page.banner->isVisible());
  }

  void aFailedMoveIsLogged() {
    QStringList errors;
    // Keeps error lines alone, so messages of other levels cannot disturb the count of one below.
    AppLogger::setSinkForTesting([&errors](LogLevel level, const QString& line) {
      if (level == LogLevel::error) errors << line;
    });
    Page page(QStringLiteral("library"), QStringLiteral("B"), QStringLiteral("B"),
              [] { return failingMove(); });
    clipboard().cut("V", "library", QStringLiteral("A"), "Clip", MoveClipboardItemType::video);
    QTest::mouseClick(page.banner->moveButton(), Qt::LeftButton);
    QTRY_COMPARE(errors.size(), 1);
    AppLogger::setSinkForTesting(nullptr);
    QVERIFY(errors[0].contains(QStringLiteral("MoveClipboardBanner: Move failed")));
    // The line must carry the text of the exception as well as the banner's prefix, or the log
    // would not tell why the move failed.
    QVERIFY(errors[0].contains(QStringLiteral("move refused")));
    // After a failed move the video is still cut, so the user can try again.
    QVERIFY(clipboard().isCut("V"));
  }

  // On 1280 the bar stops at 620 and is centred with 330 on either side. On 420 it is 388 wide,
  // which leaves 16 on either side.
  void barComesToRestCentredAndElided_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("barWidth");
    QTest::newRow("wide") << 1280 << 620;
    QTest::newRow("narrow") << 420 << 388;
  }
  void barComesToRestCentredAndElided() {
    QFETCH(int, width);
    QFETCH(int, barWidth);
    Page page(QStringLiteral("library"), QStringLiteral("B"), QStringLiteral("B"), {}, width);
    clipboard().cut("V", "library", QStringLiteral("A"),
                    "A very long video title that goes on and on well past the width of any bar",
                    MoveClipboardItemType::video);
    // The bar rises into place, so its geometry is read only once the appearance has finished.
    QTRY_COMPARE(page.banner->appearProgress(), 1.0);
    const QRect bar = page.banner->bar()->geometry();
    QCOMPARE(bar.top(), MoveClipboardBanner::kMargin);
    QCOMPARE(bar.width(), barWidth);
    QCOMPARE(bar.left(), (page.banner->width() - barWidth) / 2);
    // The banner is just as high as its bar and one margin above and below it.
    QCOMPARE(page.banner->height(), bar.height() + 2 * MoveClipboardBanner::kMargin);
    // U+2026 is the ellipsis character. The title is too long even for the 620 bar, so both rows
    // must end in it.
    QVERIFY2(page.banner->titleView()->displayedText().endsWith(QChar(0x2026)),
             qPrintable(page.banner->titleView()->displayedText()));
  }
};

// Supplies main() and runs the slots; the moc include after it is needed because the class is
// declared in this .cpp file.
QTEST_MAIN(TestMoveClipboardBanner)
#include "tst_move_clipboard_banner.moc"
