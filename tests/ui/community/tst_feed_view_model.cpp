// The feed's state and operations against the development service, without
// widgets: what a like or a save sends and reloads, what a refused one does,
// the stale reload, the failed load and the locations the cards push.
#include "community_state.h"
#include "core/base/json.h"
#include "core/community/post.h"
#include "core/net/api_client.h"
#include "support/core/client_answers.h"
#include "support/core/test_env.h"
#include "support/core/wire.h"
#include "ui/community/feed_view_model.h"

#include <QSignalSpy>
#include <QTest>

namespace {

constexpr int kWait = 8000;

// Turns the recorded requests into lines such as "GET /api/v1/posts?page=1&page_size=50", in the
// order the service holds them. The question mark is added only when there is a query.
QStringList wire(const dev::DevService& service) {
  QStringList out;
  for (const auto& r : service.requests()) {
    QString line = QString::fromStdString(r.method + " " + r.path);
    if (!r.query.empty()) line += QLatin1Char('?') + queryText(r);
    out << line;
  }
  return out;
}

bool settled(const FeedViewModel& vm) { return !vm.isLoading(); }

// Goes through Post::fromJson, so a field left out of the JSON gets the value the parser gives it,
// not one chosen by the test.
Post postWith(const QString& json) { return Post::fromJson(Json::parse(json.toStdString())); }

}  // namespace

class TestFeedViewModel : public QObject {
  Q_OBJECT

  std::unique_ptr<TestEnv> env;

 private Q_SLOTS:
  void init() { env = TestEnv::signedIn(); }
  void cleanup() {
    // The environment goes first and the client after it. The view models are locals of the test
    // functions and are gone by then.
    env.reset();
    ApiClient::resetForTesting();
  }

  void likeSendsThenReloadsTheWholeFeed() {
    FeedViewModel vm;
    // A new view model counts as loading before loadPosts() is called, so a feed can show its
    // loading state from the start.
    QVERIFY(vm.isLoading());
    vm.loadPosts();
    QTRY_VERIFY_WITH_TIMEOUT(settled(vm), kWait);
    QCOMPARE(vm.posts().size(), 4);
    // A copy, not a reference, because the reload replaces the posts this one came from.
    const Post second = vm.posts().at(1);
    QVERIFY(!second.isLiked);
    env->service().clearRequests();

    vm.toggleLike(second);
    // The card changes only through the reload: nothing before it.
    QCOMPARE(vm.posts().at(1).isLiked, false);
    // Both conditions are needed: two requests seen by the service do not mean that the second
    // answer was applied, and settled() alone may hold before the reload has begun.
    QTRY_VERIFY_WITH_TIMEOUT(wire(env->service()).size() == 2 && settled(vm), kWait);
    QCOMPARE(wire(env->service()),
             (QStringList{"POST /api/v1/posts/post-mira-2/like", "GET /api/v1/posts?page=1&page_size=50"}));
    QVERIFY(vm.posts().at(1).isLiked);
    QCOMPARE(vm.posts().at(1).likeCount, 1);

    env->service().clearRequests();
    // The fresh post is now liked, so the same call sends DELETE. It has to be read again from
    // posts(): the older copy still says not liked and would send POST.
    vm.toggleLike(vm.posts().at(1));
    vm.toggleSave(vm.posts().at(0));
    // Two operations with one reload each make four requests. Their order is not fixed, so the
    // checks below look for single lines instead of comparing the list.
    QTRY_VERIFY_WITH_TIMEOUT(wire(env->service()).size() == 4 && settled(vm), kWait);
    const QStringList sent = wire(env->service());
    QVERIFY(sent.contains("DELETE /api/v1/posts/post-mira-2/like"));
    QVERIFY(sent.contains("POST /api/v1/posts/post-mira-1/save"));
    QVERIFY(!vm.posts().at(1).isLiked);
    QVERIFY(vm.posts().at(0).isSaved);
  }

  // A refused like reloads nothing and reports nothing.
  void refusedLikeChangesNothing_data() {
    QTest::addColumn<int>("status");
    QTest::newRow("conflict") << 409;
    QTest::newRow("server error") << 500;
  }
  void refusedLikeChangesNothing() {
    QFETCH(int, status);
    FeedViewModel vm;
    vm.loadPosts();
    QTRY_VERIFY_WITH_TIMEOUT(settled(vm), kWait);
    // The path is a pattern, so the fault meets a like on any post. Only POST is affected; a
    // wrongly sent reload would succeed and show up in the request list.
    env->service().addFault(dev::Fault{"POST", "/api/v1/posts/.*/like", status, R"({"detail":"no"})"});
    env->service().clearRequests();
    QSignalSpy changes(&vm, &FeedViewModel::changed);
    // Created before the like, so that its answer is counted.
    const ClientAnswers answers;
    vm.toggleLike(vm.posts().at(0));
    QTRY_COMPARE_WITH_TIMEOUT(answers.to(QStringLiteral("POST"), QStringLiteral("/like")), 1, kWait);
    // A reload would have been sent before this.
    QVERIFY(clientSettled());
    QCOMPARE(wire(env->service()), QStringList{"POST /api/v1/posts/post-mira-1/like"});
    QCOMPARE(changes.count(), 0);
    QVERIFY(!vm.loadFailure());
  }

  // The older, slower answer arrives last and is dropped; loading clears
  // once, when the newest load ends.
  void aLateReloadNeverReplacesANewerOne() {
    FeedViewModel vm;
    vm.loadPosts();
    QTRY_VERIFY_WITH_TIMEOUT(settled(vm), kWait);
    // Held, and with an older state of the feed (empty).
    dev::Fault older{"GET", "/api/v1/posts", 200, R"({"items":[]})", "application/json", 0, 1};
    // The gate is shared and set before the fault is handed over, so the test can still watch and
    // open it while the service holds the request.
    older.gate = std::make_shared<dev::FaultGate>();
    env->service().addFault(older);
    vm.loadPosts();
    // The fault must have caught this request before the next load starts; otherwise the newer
    // load could be the one held.
    QTRY_COMPARE_WITH_TIMEOUT(older.gate->held(), 1, kWait);
    {
      auto lock = env->service().lock();
      // Writes the like straight into the service's state, so no extra request or reload disturbs
      // the counts.
      env->service().module<dev::CommunityState>().likes["post-mira-3"].insert("user_demo");
    }
    QSignalSpy changes(&vm, &FeedViewModel::changed);
    vm.loadPosts();  // fast: sees the like
    // Loading ends although the older request is still held, so it follows the newest load and not
    // the number of open requests.
    QTRY_VERIFY_WITH_TIMEOUT(settled(vm), kWait);
    QVERIFY(vm.posts().at(2).isLiked);
    // The baseline is taken before the gate opens; the dropped answer must not add a single
    // changed signal to it.
    const int afterNewest = int(changes.count());
    const ClientAnswers answers;
    older.gate->open();
    QTRY_COMPARE_WITH_TIMEOUT(answers.to(QStringLiteral("GET"), QStringLiteral("/posts")), 1, kWait);
    // Four posts, where the late answer carried an empty list. Applying it would have left none.
    QCOMPARE(vm.posts().size(), 4);
    QVERIFY(vm.posts().at(2).isLiked);
    QCOMPARE(changes.count(), afterNewest);
    // The first load, the held one and the fast one make three; dropping the old answer starts no
    // further load.
    QCOMPARE(env->service().requestsTo("GET", "/api/v1/posts").size(), size_t(3));
  }

  void failedLoadShowsNoPostsAndTryAgainLoads() {
    // 3.0 is a whole number in value but not written as an integer, and it is refused. One bad
    // field in one item fails the whole load.
    env->service().addFault(dev::Fault{
        "GET", "/api/v1/posts", 200, R"({"items":[{"id":"p","like_count":3.0}]})", "application/json", 0, 1});
    FeedViewModel vm;
    vm.loadPosts();
    QTRY_VERIFY_WITH_TIMEOUT(settled(vm), kWait);
    QCOMPARE(vm.loadFailure(), std::optional<QString>("\"like_count\" must be an integer, got number"));
    QVERIFY(vm.posts().isEmpty());
    vm.loadPosts();
    // Checked without waiting: loadPosts() itself clears the old failure and sets loading before
    // any answer.
    QVERIFY(vm.isLoading() && !vm.loadFailure());
    QTRY_VERIFY_WITH_TIMEOUT(settled(vm), kWait);
    QVERIFY(!vm.loadFailure());
    QCOMPARE(vm.posts().size(), 4);
  }

  void locations_data() {
    QTest::addColumn<QString>("post");
    QTest::addColumn<QString>("open");
    QTest::addColumn<QString>("author");
    QTest::addColumn<QString>("label");
    QTest::newRow("no clip start") << R"({"id":"p","video_id":"v1","author_id":"t1","author_name":"Mira"})"
                                   << "/video/v1"
                                   << "/teacher/t1"
                                   << "Mira";
    // A start of 0 is not the same as no start: it still adds t, written with one decimal as 0.0.
    // The missing author_id leaves "/teacher/" with nothing after it.
    QTest::newRow("start 0") << R"({"id":"p","video_id":"v1","clip_start":0,"author_username":"mira"})"
                             << "/video/v1?t=0.0"
                             << "/teacher/"
                             << "mira";
    QTest::newRow("start 12") << R"({"id":"p","video_id":"v1","clip_start":12})"
                              << "/video/v1?t=12.0"
                              << "/teacher/"
                              << "Creator";
    QTest::newRow("start 12.5") << R"({"id":"p","video_id":"v1","clip_start":12.5})"
                                << "/video/v1?t=12.5"
                                << "/teacher/"
                                << "Creator";
    QTest::newRow("start 75.5") << R"({"id":"p","video_id":"v1","clip_start":75.5})"
                                << "/video/v1?t=75.5"
                                << "/teacher/"
                                << "Creator";
    // Each id must stay one path segment, so / ? = # become %2F %3F %3D %23. Unescaped, the part
    // after ? or # would be read as query or fragment.
    QTest::newRow("ids with / ? #")
        << R"({"id":"p","video_id":"a/b?t=1#c","author_id":"x/folders/y","author_name":"A"})"
        << "/video/a%2Fb%3Ft%3D1%23c"
        << "/teacher/x%2Ffolders%2Fy"
        << "A";
    // A name of two spaces counts as missing, and the label falls back to the username. The next
    // row blanks that as well and ends at "Creator".
    QTest::newRow("blank author name")
        << R"({"id":"p","video_id":"v","author_name":"  ","author_username":"u"})"
        << "/video/v"
        << "/teacher/"
        << "u";
    QTest::newRow("blank name and username")
        << R"({"id":"p","video_id":"v","author_name":"","author_username":" "})"
        << "/video/v"
        << "/teacher/"
        << "Creator";
  }
  void locations() {
    QFETCH(QString, post);
    QFETCH(QString, open);
    QFETCH(QString, author);
    QFETCH(QString, label);
    const Post p = postWith(post);
    // No load is needed: the locations come from the post passed in. The signals are emitted
    // during the calls, so the count is checked at once.
    FeedViewModel vm;
    QSignalSpy pushed(&vm, &FeedViewModel::navigationRequested);
    vm.openPost(p);
    vm.openAuthor(p);
    QCOMPARE(pushed.count(), 2);
    QCOMPARE(pushed.at(0).at(0).toString(), open);
    QCOMPARE(pushed.at(1).at(0).toString(), author);
    QCOMPARE(FeedViewModel::authorLabel(p), label);
  }
};

// Starts a QCoreApplication without a GUI, so nothing in this test may create a widget.
QTEST_GUILESS_MAIN(TestFeedViewModel)
#include "tst_feed_view_model.moc"
