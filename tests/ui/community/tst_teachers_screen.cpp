// Discover's widgets offscreen against the development service: the columns
// by the window's width, the keys that reach the search field, the texts
// that follow typing, a tap on a locked card, and the failure page.
#include "core/net/api_client.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/community/collection_card.h"
#include "ui/community/teachers_screen.h"
#include "ui/community/teachers_view_model.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/expandable_search_field.h"
#include "ui/kit/network_image.h"
#include "ui/kit/text_view.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace {

// Upper bound in milliseconds for waits on the service. The waits end as soon as their condition
// holds, so the full time is spent only when a test is about to fail.
constexpr int kWait = 8000;

// The environment, window and screen of one test. The screen is built in show() rather than in the
// constructor, so a test can still change the service, for example add a fault, before the first
// load.
struct Shown {
  explicit Shown(QSize size) : env(TestEnv::signedIn()), window(std::make_unique<KitWindow>(size)) {}
  // True once the window is up and the first load has ended in any way. A "failed" body counts
  // too, so callers check bodyState() themselves; false means the window did not show or the body
  // was still "loading" after kWait.
  bool show() {
    screen = new TeachersScreen;
    window->setPage(screen);
    return window->showAndWait() &&
           QTest::qWaitFor([this] { return screen->bodyState() != QLatin1String("loading"); }, kWait);
  }
  // Null while the cell holds no CollectionCard, so tests wait for a card with QTRY_VERIFY before
  // they use it.
  CollectionCard* card(int index) const {
    return qobject_cast<CollectionCard*>(screen->grid()->cellAt(index));
  }

  // Declared before the window because members are destroyed in reverse order: the window goes
  // first, while the environment still exists.
  std::unique_ptr<TestEnv> env;
  std::unique_ptr<KitWindow> window;
  TeachersScreen* screen = nullptr;
};

}  // namespace

// Each test makes its own Shown, so no window, screen or typed text carries over to the next.
class TestTeachersScreen : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { applyKitTheme(); }
  // Runs after every test function and data row, when the local Shown is already destroyed, so the
  // client is reset with no screen left using it.
  void cleanup() { ApiClient::resetForTesting(); }

  // Columns come from the window's width, cells are 1.2 wide to 1 high with no gaps.
  void windowWidthSetsTheColumns_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    QTest::newRow("399") << 399 << 2;
    QTest::newRow("1000") << 1000 << 5;
    QTest::newRow("2400") << 2400 << 10;
  }
  void windowWidthSetsTheColumns() {
    QFETCH(int, width);
    QFETCH(int, columns);
    Shown shown(QSize(width, 700));
    QVERIFY(shown.show());
    QCOMPARE(shown.screen->bodyState(), QStringLiteral("results"));
    CardGrid* grid = shown.screen->grid();
    QTRY_COMPARE(grid->columnCount(), columns);
    QTRY_VERIFY(shown.card(1));
    const QRect first = grid->cellRect(0);
    QCOMPARE(first.left(), 0);
    QCOMPARE(first.top(), 0);
    // The tolerance absorbs whole-pixel rounding: a cell 200 wide is ideally 166.7 high, and at
    // 167 the difference is 200 - 200.4, well within 1.5.
    QVERIFY(qAbs(first.width() - 1.2 * first.height()) <= 1.5);
    // QRect::right() is left + width - 1, so a first cell 200 wide ends at 199 and its neighbour
    // must start at 200.
    QCOMPARE(grid->cellRect(1).left(), first.right() + 1);
  }

  void frameAndField() {
    Shown shown(QSize(1280, 800));
    QVERIFY(shown.show());
    ExpandableSearchField* field = shown.screen->searchField();
    QVERIFY(field->isExpanded());
    QCOMPARE(field->boxHeight(), 40);
    QVERIFY(!field->isLoading());
    // The badge: a lock for the member-only collection, a globe for the others.
    QTRY_VERIFY(shown.card(1));
    QCOMPARE(shown.card(0)->badgeIcon(), QStringLiteral("round/public"));
    QCOMPARE(shown.card(1)->collection().id, QStringLiteral("teacher-c02"));
    QCOMPARE(shown.card(1)->badgeIcon(), QStringLiteral("outlined/lock"));
    QCOMPARE(shown.card(0)->teacherLabel(), QStringLiteral("@teacher"));
    QCOMPARE(shown.card(0)->countText(), QStringLiteral("3"));
    // A thumbnail that begins with "/" is fetched from the server.
    QVERIFY(
        shown.card(0)->image()->source().startsWith(QString::fromStdString(shown.env->service().baseUrl())));
    QVERIFY(shown.card(2)->image()->source().isEmpty());
    QVERIFY(shown.card(2)->image()->placeholder()->isVisible());
  }

  // "/" is a character in the search field; on a card it brings the focus to
  // the field; Ctrl+K opens a closed field.
  void keysReachTheField() {
    Shown shown(QSize(1280, 800));
    QVERIFY(shown.show());
    QTRY_VERIFY(shown.card(0));
    ExpandableSearchField* field = shown.screen->searchField();
    QLineEdit* edit = field->lineEdit();
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    QTest::keyClicks(edit, QStringLiteral("a/b"));
    QCOMPARE(edit->text(), QStringLiteral("a/b"));
    // The view-model has the text at once, without waiting for a search to run.
    QCOMPARE(shown.screen->viewModel()->searchText(), QStringLiteral("a/b"));

    shown.card(0)->setFocus();
    QTRY_VERIFY(shown.card(0)->hasFocus());
    QTest::keyClick(shown.card(0), Qt::Key_Slash);
    QTRY_VERIFY(edit->hasFocus());
    // The slash only moved the focus; had it also been typed, the text would have grown.
    QCOMPARE(edit->text(), QStringLiteral("a/b"));

    field->collapse();
    QVERIFY(!field->isExpanded());
    shown.card(0)->setFocus();
    QTRY_VERIFY(shown.card(0)->hasFocus());
    QTest::keyClick(shown.card(0), Qt::Key_K, Qt::ControlModifier);
    QVERIFY(field->isExpanded());
    QTRY_VERIFY(edit->hasFocus());

    // Escape on an empty field collapses it and leaves the focus nowhere;
    // Ctrl+K still opens it.
    edit->clear();
    QTest::keyClick(edit, Qt::Key_Escape);
    QVERIFY(!field->isExpanded());
    QTRY_VERIFY(!QApplication::focusWidget());
    // No widget has the focus now, so the key goes to the window itself.
    QTest::keyClick(shown.window.get(), Qt::Key_K, Qt::ControlModifier);
    QVERIFY(field->isExpanded());
    QTRY_VERIFY(edit->hasFocus());
  }

  // Typing changes the line above the grid before the search answers.
  void textsFollowTyping() {
    Shown shown(QSize(1280, 800));
    QVERIFY(shown.show());
    QLineEdit* edit = shown.screen->searchField()->lineEdit();
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("begin"));
    // Runs the delayed search now instead of waiting for the typing pause to end.
    shown.screen->viewModel()->firePendingSearch();
    QTRY_VERIFY_WITH_TIMEOUT(shown.screen->bodyState() == QLatin1String("results"), kWait);
    QCOMPARE(shown.screen->resultLine()->text(), QStringLiteral("2 results for \"begin\""));
    QTest::keyClicks(edit, QStringLiteral("x"));
    // The count is still that of the answered search for "begin", while the quoted text already
    // follows the field.
    QCOMPARE(shown.screen->resultLine()->text(), QStringLiteral("2 results for \"beginx\""));
    // The new letter has only scheduled a search, which shows that the line above changed without
    // an answer.
    QVERIFY(shown.screen->viewModel()->hasPendingSearch());
    shown.screen->viewModel()->firePendingSearch();
    QTRY_VERIFY_WITH_TIMEOUT(shown.screen->bodyState() == QLatin1String("empty"), kWait);
    QCOMPARE(shown.screen->emptyText()->text(), QStringLiteral("No collections match \"beginx\"."));
  }

  void tapOnALockedCardOpensIt() {
    Shown shown(QSize(1280, 800));
    QVERIFY(shown.show());
    QTRY_VERIFY(shown.card(1));
    // Must be connected before the click, since the spy records only what is emitted after it
    // exists.
    QSignalSpy pushed(shown.screen->viewModel(), &TeachersViewModel::navigationRequested);
    QTest::mouseClick(shown.card(1), Qt::LeftButton);
    QCOMPARE(pushed.count(), 1);
    QCOMPARE(pushed.at(0).at(0).toString(), QStringLiteral("/teacher/user_teacher/folders/teacher-c02"));
  }

  void failurePageTriesAgainWithTheFieldText() {
    Shown shown(QSize(1280, 800));
    // Added before show() so that it meets the first load. The later retry of the same path
    // succeeds, so the fault must not outlast that load.
    shown.env->service().addFault(
        dev::Fault{"GET", "/api/v1/folders/discover", 500, R"({"detail":"boom"})", "application/json", 0, 1});
    QVERIFY(shown.show());
    QCOMPARE(shown.screen->bodyState(), QStringLiteral("failed"));
    QVERIFY(!shown.screen->searchField()->isLoading());
    QLineEdit* edit = shown.screen->searchField()->lineEdit();
    QTest::keyClicks(edit, QStringLiteral("begin"));
    // Drops the failed first load from the log, leaving only what is sent from here on to be
    // counted.
    shown.env->service().clearRequests();
    QTest::mouseClick(shown.screen->retryButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(shown.screen->bodyState() == QLatin1String("results"), kWait);
    const auto sent = shown.env->service().requestsTo("GET", "/api/v1/folders/discover");
    QCOMPARE(sent.size(), size_t(1));
    // The first load ran with an empty field, so "begin" here proves that the retry reads the
    // current text instead of repeating the failed request.
    QCOMPARE(sent.front().query.find("q")->second, std::string("begin"));
  }
};

// Creates the QApplication that widgets need. The moc include has to follow because the Q_OBJECT
// class is defined in this source file.
QTEST_MAIN(TestTeachersScreen)
#include "tst_teachers_screen.moc"
