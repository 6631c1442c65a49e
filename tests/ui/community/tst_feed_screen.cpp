// The feed's widgets offscreen against the development service: the body's
// states, the grid above 800 and the list with its pull at 800 and below,
// the column rule, the moderation marks and what the card's parts do.
#include "community_state.h"
#include "core/net/api_client.h"
#include "support/core/client_answers.h"
#include "support/core/test_env.h"
#include "support/ui/ui_harness.h"
#include "ui/community/feed_screen.h"
#include "ui/community/feed_view_model.h"
#include "ui/community/post_card.h"
#include "ui/kit/card_grid.h"
#include "ui/kit/network_image.h"
#include "ui/kit/progress_ring.h"
#include "ui/kit/text_view.h"
#include "ui/theme/responsive.h"

#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

namespace {

// Upper limit in milliseconds. The waits return as soon as their condition holds, so a passing
// test seldom takes this long.
constexpr int kWait = 8000;

// One test's environment, window and screen. The constructor stops short of the screen, which
// leaves the test room to add faults or edit posts; screen stays null until show(), so card() may
// be called only after it.
struct Shown {
  explicit Shown(QSize size, const std::string& email = dev::DevService::demoEmail())
      : env(TestEnv::signedIn()) {
    if (email != dev::DevService::demoEmail()) env->signIn(email);
    window = std::make_unique<KitWindow>(size);
  }
  // The screen loads from its construction, so the service is set up first.
  bool show() {
    screen = new FeedScreen;
    window->setPage(screen);
    // Any body other than loading counts as success, the failed and empty ones too. Tests
    // therefore compare bodyState() themselves after show().
    return window->showAndWait() &&
           QTest::qWaitFor([this] { return screen->bodyState() != QLatin1String("loading"); }, kWait);
  }
  // Gives null when there is no PostCard at the index. Cells can appear after the body has
  // changed, so tests wait with QTRY_VERIFY(card(i)) before using one.
  PostCard* card(int index) const { return qobject_cast<PostCard*>(screen->grid()->cellAt(index)); }

  // Members are destroyed in reverse order: the window goes first, while the environment with the
  // service still exists. screen is a plain pointer and deletes nothing.
  std::unique_ptr<TestEnv> env;
  std::unique_ptr<KitWindow> window;
  FeedScreen* screen = nullptr;
};

}  // namespace

class TestFeedScreen : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void initTestCase() { applyKitTheme(); }
  // Runs after each test function, when its local Shown is already gone, so the next test starts
  // with a fresh client.
  void cleanup() { ApiClient::resetForTesting(); }

  void columnsForAMaximumWidth() {
    // The expected counts equal (width + gap) / (max + gap) rounded up. For 544 that is 568 / 284
    // = 2 exactly, while 545 gives a little over 2 and so 3 columns. Width 0 still gives one
    // column.
    const QList<std::tuple<double, double, double, int>> cases = {
        {1232, 260, 24, 5}, {1000, 260, 24, 4}, {260, 260, 24, 1}, {261, 260, 24, 2},
        {544, 260, 24, 2},  {545, 260, 24, 3},  {0, 260, 24, 1},   {100, 300, 24, 1}};
    for (const auto& [width, max, gap, columns] : cases)
      QCOMPARE(columnCountForMaxWidth(width, max, gap), columns);
  }

  // 801 wide: the grid without pull, cells exactly 420 high with 24 between.
  void wideWindowShowsTheGridWithoutPull() {
    Shown shown(QSize(801, 700));
    QVERIFY(shown.show());
    QCOMPARE(shown.screen->bodyState(), QStringLiteral("grid"));
    CardGrid* grid = shown.screen->grid();
    QVERIFY(!grid->isPullEnabled());
    QTRY_VERIFY(shown.card(0));
    QCOMPARE(grid->cellRect(0).height(), 420);
    QCOMPARE(grid->cellRect(0).top(), 24);
    QCOMPARE(grid->cellRect(0).left(), 24);
    QVERIFY(grid->columnCount() >= 2);
    // QRect::right() is the last pixel inside the rectangle, so one more is subtracted to get the
    // gap. A cell from 24 that is 100 wide ends at 123; a neighbour at 148 leaves 148 - 123 - 1 =
    // 24.
    QCOMPARE(grid->cellRect(1).left() - grid->cellRect(0).right() - 1, 24);
    QSignalSpy refresh(grid, &CardGrid::refreshRequested);
    // A positive angle delta scrolls up; 480 is four usual wheel steps of 120. The grid already
    // stands at its top, so this is the movement that would pull.
    QWheelEvent wheel(QPointF(8, 8), grid->viewport()->mapToGlobal(QPointF(8, 8)), QPoint(), QPoint(0, 480),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid->viewport(), &wheel);
    // sendEvent() delivers the wheel event before it returns, so a refresh emitted while handling
    // it would already be counted.
    QCOMPARE(refresh.count(), 0);
  }

  // 800 wide: one column with 16 around, and a pull loads again.
  void narrowWindowShowsTheListWithItsPull() {
    Shown shown(QSize(800, 700));
    QVERIFY(shown.show());
    QCOMPARE(shown.screen->bodyState(), QStringLiteral("list"));
    CardGrid* grid = shown.screen->grid();
    QCOMPARE(grid->columnCount(), 1);
    QCOMPARE(grid->cellRect(0).left(), 16);
    // bottom() is inclusive like right(), hence the extra 1.
    QCOMPARE(grid->cellRect(1).top() - grid->cellRect(0).bottom() - 1, 16);
    QCOMPARE(grid->refreshIndicator()->strokeWidth(), 2.5);
    // Forgets the first load's request, so the count of one below belongs to the pull alone.
    shown.env->service().clearRequests();
    QWheelEvent wheel(QPointF(8, 8), grid->viewport()->mapToGlobal(QPointF(8, 8)), QPoint(), QPoint(0, 480),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid->viewport(), &wheel);
    QTRY_COMPARE_WITH_TIMEOUT(shown.env->service().requestsTo("GET", "/api/v1/posts").size(), size_t(1),
                              kWait);
    // The reload must also end in the list again, not in a failure.
    QTRY_COMPARE_WITH_TIMEOUT(shown.screen->bodyState(), QStringLiteral("list"), kWait);
  }

  void emptyAndFailedBodies() {
    {
      // The inner block destroys this environment and window before the second Shown sets up its
      // own.
      Shown shown(QSize(1280, 800), "admin@quorvane.test");
      QVERIFY(shown.show());
      QCOMPARE(shown.screen->bodyState(), QStringLiteral("empty"));
      auto* text = shown.screen->findChild<TextView*>(QStringLiteral("feed-empty-text"));
      QCOMPARE(text->text(), QStringLiteral("Subscribe to a creator to see their lessons here."));
    }
    Shown shown(QSize(1280, 800));
    // The answer is a success with valid JSON but of the wrong shape, so the failure comes from
    // reading it, not from the status. The fault serves one request, which lets the retry below
    // reach the real feed.
    shown.env->service().addFault(dev::Fault{"GET", "/api/v1/posts", 200, "[]", "application/json", 0, 1});
    QVERIFY(shown.show());
    QCOMPARE(shown.screen->bodyState(), QStringLiteral("failed"));
    QCOMPARE(shown.screen->failureText()->text(),
             QStringLiteral("Could not load posts: Expected a JSON object for the feed, got array"));
    QTest::mouseClick(shown.screen->retryButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(shown.screen->bodyState(), QStringLiteral("grid"), kWait);
  }

  // The teacher sees their own posts under review and sent back, marked.
  void moderationMarks() {
    // Only the two states that need the owner's attention have a label. An approved post and one
    // without any status both give nullopt, so their cards get no pill.
    QCOMPARE(PostCard::moderationLabel(QStringLiteral("rejected")),
             std::optional<QString>("Changes required"));
    QCOMPARE(PostCard::moderationLabel(QStringLiteral("pending")),
             std::optional<QString>("Under review - visible only to you"));
    QCOMPARE(PostCard::moderationLabel(QStringLiteral("approved")), std::nullopt);
    QCOMPARE(PostCard::moderationLabel(std::nullopt), std::nullopt);
    Shown shown(QSize(1280, 800), dev::DevService::teacherEmail());
    QVERIFY(shown.show());
    QTRY_VERIFY(shown.card(2));
    QStringList marks;
    // Joins id and mark so that one comparison covers order and label together. A card without a
    // pill leaves nothing after the colon, as in "post-teacher-1:".
    for (int i = 0; i < 3; ++i)
      marks << shown.card(i)->post().id + QLatin1Char(':') +
                   (shown.card(i)->moderationPill() ? shown.card(i)->moderationPill()->accessibleName()
                                                    : QString());
    QCOMPARE(marks, (QStringList{"post-teacher-2:Under review - visible only to you",
                                 "post-teacher-3:Changes required", "post-teacher-1:"}));
  }

  // Texts stay plain; the author, the comment count, the like and the card
  // each do their own thing.
  void cardParts() {
    Shown shown(QSize(1280, 800));
    {
      // The block releases the lock before show() starts the load. findPost() is dereferenced
      // directly, so the demo data must contain this post.
      auto lock = shown.env->service().lock();
      auto& post = *shown.env->service().module<dev::CommunityState>().findPost("post-mira-1");
      post.title = "<b>Bold?</b> " + std::string(20000, 'x');
    }
    QVERIFY(shown.show());
    QTRY_VERIFY(shown.card(3));
    PostCard* first = shown.card(0);
    // text() keeps the whole title with its tags as typed, while displayedText() is what fits and
    // ends in an ellipsis (U+2026).
    QVERIFY(first->titleView()->text().startsWith(QStringLiteral("<b>Bold?</b> xxx")));
    QVERIFY(first->titleView()->displayedText().endsWith(QChar(0x2026)));
    QVERIFY(first->thumbnailView());
    QVERIFY(!shown.card(1)->thumbnailView());  // no thumbnail: the gradient and the badge
    QVERIFY(!shown.card(2)->bodyView());       // an empty body: no body line
    QCOMPARE(first->authorLink()->accessibleName(), QStringLiteral("Mira Okafor"));

    QSignalSpy pushed(shown.screen->viewModel(), &FeedViewModel::navigationRequested);
    shown.env->service().clearRequests();
    QTest::mouseClick(first->commentButton(), Qt::LeftButton);
    // Waits until the client has nothing left to do. Without it, the check for no requests could
    // pass just because one had not arrived yet.
    QVERIFY(clientSettled());
    QCOMPARE(pushed.count(), 0);
    QVERIFY(shown.env->service().requests().empty());
    QTest::mouseClick(first->authorLink(), Qt::LeftButton);
    // A click on the title stands for a click on the card itself: it opens the post at its clip
    // start of 12 seconds.
    QTest::mouseClick(first->titleView(), Qt::LeftButton);
    QCOMPARE(pushed.count(), 2);
    QCOMPARE(pushed.at(0).at(0).toString(), QStringLiteral("/teacher/user_teacher2"));
    QCOMPARE(pushed.at(1).at(0).toString(), QStringLiteral("/video/mira001-lesson?t=12.0"));
    QTest::mouseClick(first->likeButton(), Qt::LeftButton);
    // The heart fills only with the reloaded answer.
    QVERIFY(!first->post().isLiked);
    // Asks for the card again on each try instead of using first, because the reload may replace
    // the cells. The null check covers the moment when there is no cell.
    QTRY_VERIFY_WITH_TIMEOUT(shown.card(0) && shown.card(0)->post().isLiked, kWait);
    QCOMPARE(shown.card(0)->likeButton()->iconName(), QStringLiteral("favorite"));
    QCOMPARE(shown.card(0)->likeButton()->label(), QStringLiteral("3"));
  }
};

QTEST_MAIN(TestFeedScreen)
#include "tst_feed_screen.moc"
