/*
 * Calls the post and subscription services against a development server held by the test
 * environment, and checks the returned records, the requests the server recorded and the lines
 * that were logged. Calls are coroutines, which awaitTask() runs to an outcome holding either a
 * value or an error. A signed-in environment with an empty request list is set up before each slot
 * and each data row. Within a slot the steps build on one another, since likes, memberships and
 * recorded requests stay on the server. The failure tables plant a prepared answer with addFault()
 * before the call and compare the kind and text of the error.
 */
#include "community_state.h"
#include "core/base/exceptions.h"
#include "core/base/logger.h"
#include "core/community/post_service.h"
#include "core/community/subscription_service.h"
#include "core/net/api_client.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "support/core/wire.h"

#include <QTest>

#include <functional>
#include <map>

namespace {

// Log lines without their time stamp.
struct LogCapture {
  // Filled by the sink for as long as the object lives, so a test sees only what was logged after
  // it declared its LogCapture.
  QStringList lines;
  LogCapture() {
    // section() with start 1 keeps what follows the first "] "; a line without that mark is stored
    // as empty text. The sink holds this object's address, so the object must stay where it was
    // built.
    AppLogger::setSinkForTesting([this](LogLevel, const QString& line) { lines << line.section("] ", 1); });
  }
  // Replaces the sink before the list goes away; otherwise the next log line would be written into
  // a destroyed object.
  ~LogCapture() { AppLogger::setSinkForTesting({}); }
};

// "METHOD path ?query body" of each recorded request.
QStringList wire(const dev::DevService& service) {
  // The texts are put in by one arg() call with four values, so a "%1" inside a path or body is
  // not taken for a placeholder. A request without a query shows a bare "?", and one without a
  // body ends in "-".
  QStringList out;
  for (const auto& r : service.requests()) {
    out << QStringLiteral("%1 %2 ?%3 %4")
               .arg(QString::fromStdString(r.method), QString::fromStdString(r.path), queryText(r),
                    bodyText(r));
  }
  return out;
}

// Collects the ids of the posts, not their title texts, in the order of the list.
QStringList titles(const QList<Post>& posts) {
  QStringList out;
  for (const Post& post : posts) out << post.id;
  return out;
}

using Call = std::function<QCoro::Task<void>()>;

// Maps the names in the "call" column of membershipFailures to calls with fixed arguments. The ids
// here must agree with the paths in those rows, or the planted fault would not meet the request.
// discard() drops a task's result so that all six fit one signature. An unknown name makes at()
// throw, and the static map keeps the returned reference valid.
const Call& subscriptionCall(const QString& name) {
  static const std::map<QString, Call> calls{
      {"request", [] { return discard(SubscriptionService().requestSubscription("user_teacher")); }},
      {"cancel", [] { return SubscriptionService().cancelSubscription("sub-demo-mira"); }},
      {"subscribers", [] { return discard(SubscriptionService().getMySubscribers()); }},
      {"approve", [] { return SubscriptionService().approveSubscription("sub-1"); }},
      {"reject", [] { return SubscriptionService().rejectSubscription("sub-1"); }},
      {"teacher", [] { return discard(SubscriptionService().getTeacher("user_teacher2")); }},
  };
  return calls.at(name);
}

}  // namespace

class TestCommunityServices : public QObject {
  Q_OBJECT

  std::unique_ptr<TestEnv> env;

 private Q_SLOTS:
  void init() {
    env = TestEnv::signedIn();
    // The tests compare whole lists of requests or count from the first one, so whatever signing
    // in sent must not be in the list.
    env->service().clearRequests();
  }
  void cleanup() {
    // Runs after each data row as well, also when the row failed, so the next one starts from a
    // new environment and a reset client.
    env.reset();
    ApiClient::resetForTesting();
  }

  void feedIsTheFirstPageOfTheFollowedTeachers() {
    auto posts = awaitTask(PostService().getPosts());
    QVERIFY2(posts.ok(), qPrintable(posts.errorText()));
    QCOMPARE(titles(posts.get()), (QStringList{"post-mira-1", "post-mira-2", "post-mira-3", "post-mira-4"}));
    const Post& first = posts.get().first();
    QCOMPARE(first.likeCount, 2);
    QCOMPARE(first.clipStart, std::optional<double>(12.0));
    QCOMPARE(first.authorName, std::optional<QString>("Mira Okafor"));
    // Comparing the whole list also shows that one request was enough: a fetch of a second page
    // would add a line.
    QCOMPARE(wire(env->service()), QStringList{"GET /api/v1/posts ?page=1&page_size=50 -"});
  }

  // Likes and saves go out without a body; the feed shows them afterwards.
  void likeAndSaveMarkThePost() {
    PostService posts;
    QVERIFY(awaitTask(posts.setLiked("post-mira-2", true)).ok());
    QVERIFY(awaitTask(posts.setSaved("post-mira-2", true)).ok());
    QVERIFY(awaitTask(posts.setLiked("post-mira-2", true)).ok());  // idempotent
    // The second post of the feed is post-mira-2, by the order checked in the test above. Its
    // state is read back from the server, since setLiked and setSaved are only checked for success
    // here.
    Post marked = awaitTask(posts.getPosts()).get().at(1);
    QVERIFY(marked.isLiked && marked.isSaved);
    // Two likes from the same learner count once.
    QCOMPARE(marked.likeCount, 1);
    QVERIFY(awaitTask(posts.setLiked("post-mira-2", false)).ok());
    QVERIFY(awaitTask(posts.setSaved("post-mira-2", false)).ok());
    // The earlier copy does not change with the server, so the feed has to be fetched again.
    marked = awaitTask(posts.getPosts()).get().at(1);
    QVERIFY(!marked.isLiked && !marked.isSaved);
    QCOMPARE(wire(env->service()).mid(0, 2), (QStringList{"POST /api/v1/posts/post-mira-2/like ? -",
                                                          "POST /api/v1/posts/post-mira-2/save ? -"}));
    // The list runs: like, save, second like, feed, then the two DELETE requests at positions 4
    // and 5. A call added or removed above moves these positions.
    QCOMPARE(wire(env->service()).mid(4, 2), (QStringList{"DELETE /api/v1/posts/post-mira-2/like ? -",
                                                          "DELETE /api/v1/posts/post-mira-2/save ? -"}));
    // A post the learner cannot see.
    auto hidden = awaitTask(posts.setLiked("post-teacher-2", true));
    QVERIFY(hidden.errorAs<ApiException>());
    QCOMPARE(hidden.errorAs<ApiException>()->statusCode(), std::optional<int>(404));
  }

  // An id with "/", "..", "?" and "#" reaches its post whole; dots only is
  // refused before anything is sent.
  void oddPostIdsStayOneSegment() {
    const std::string odd = "a/../b?c=1#d";
    {
      // The lock covers the direct change of the server's state. Its block ends before setLiked is
      // awaited, because the server needs that state to answer the call.
      auto lock = env->service().lock();
      auto& state = env->service().module<dev::CommunityState>();
      // Works on a copy, so post-mira-1 keeps its own id and the new post differs from it in the
      // id alone.
      dev::CommunityState::Post post = *state.findPost("post-mira-1");
      post.id = odd;
      state.posts.push_back(post);
    }
    QVERIFY(awaitTask(PostService().setLiked(QString::fromStdString(odd), true)).ok());
    // The path the server recorded holds the id unchanged. Had the client left it unescaped, "?"
    // would have begun the query and "#" a fragment, and ".." could have been folded away together
    // with the segment before it.
    QCOMPARE(QString::fromStdString(env->service().requests().back().path),
             QString::fromStdString("/api/v1/posts/" + odd + "/like"));
    env->service().clearRequests();
    // As a path segment, ".." would lead from /api/v1/posts/../save to /api/v1/save, a different
    // address. The empty list below shows that the error came from the client and not from a
    // server's answer.
    QVERIFY(awaitTask(PostService().setSaved("..", true)).errorAs<ApiException>());
    QVERIFY(env->service().requests().empty());
  }

  void createPostSendsItsFieldsInOrder() {
    env->signIn(dev::DevService::teacherEmail());
    // Cleared again after the change of account, because the comparison below expects the two
    // created posts and nothing else.
    env->service().clearRequests();
    // A null QString leaves "body" out of the JSON altogether, while the second call, with a text,
    // puts it between title and tags.
    auto created = awaitTask(PostService().createPost("teach001-lesson", "Greetings", QString()));
    QVERIFY2(created.ok(), qPrintable(created.errorText()));
    QCOMPARE(created.get().moderationStatus, std::optional<QString>("pending"));
    QCOMPARE(created.get().title, QStringLiteral("Greetings"));
    QVERIFY(awaitTask(PostService().createPost("teach001-lesson", "Two", QStringLiteral("Body"))).ok());
    // Bodies are compared as text, not as parsed JSON, so the order of the keys counts as well.
    // The refused post comes afterwards and so stays out of this list.
    QCOMPARE(
        wire(env->service()),
        (QStringList{
            R"(POST /api/v1/posts ? {"video_id":"teach001-lesson","title":"Greetings","tags":[],"hashtags":[]})",
            R"(POST /api/v1/posts ? {"video_id":"teach001-lesson","title":"Two","body":"Body","tags":[],"hashtags":[]})"}));
    // A video of someone else.
    auto refused = awaitTask(PostService().createPost("mira001-lesson", "Not mine"));
    QCOMPARE(refused.errorAs<ApiException>()->statusCode(), std::optional<int>(422));
  }

  // Every failure of the feed reaches the caller unchanged and unlogged.
  void feedFailuresPassUnchanged_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");
    // An answer without items, or with null for them, is an empty feed and not an error. In the
    // rows after these, one bad element or field fails the whole feed, even when a good post comes
    // before it.
    QTest::newRow("items null") << 200 << R"({"items":null})"
                                << "posts: 0";
    QTest::newRow("items absent") << 200 << R"({"total":0})"
                                  << "posts: 0";
    QTest::newRow("like count 3.0") << 200 << R"({"items":[{"id":"p","like_count":3.0}]})"
                                    << "format: \"like_count\" must be an integer, got number";
    QTest::newRow("an item that is a number") << 200 << R"({"items":[{"id":"p"},4]})"
                                              << "format: \"items\" must be a list of objects, got number";
    QTest::newRow("a tag that is a number") << 200 << R"({"items":[{"id":"p","tags":[1]}]})"
                                            << "format: \"tags\" must be a list of texts, got number";
    QTest::newRow("items an object") << 200 << R"({"items":{}})"
                                     << "format: \"items\" must be a list of objects, got object";
    QTest::newRow("answer a list") << 200 << R"([])"
                                   << "format: Expected a JSON object for the feed, got array";
    QTest::newRow("server error") << 500 << R"({"detail":"boom"})"
                                  << "api 500: boom";
  }
  void feedFailuresPassUnchanged() {
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(QString, expected);
    LogCapture log;
    // Planted before the call, so that this feed request gets the row's status and body in place
    // of the demo posts.
    env->service().addFault(
        dev::Fault{"GET", "/api/v1/posts", status, body.toStdString(), "application/json", 0, 1});
    const auto outcome = awaitTask(PostService().getPosts());
    QString got;
    // An error of any other type would leave the text empty, which matches no row and so fails the
    // test.
    if (outcome.ok())
      got = QStringLiteral("posts: %1").arg(outcome.get().size());
    else if (auto format = outcome.errorAs<FormatError>())
      got = QStringLiteral("format: ") + format->message();
    else if (auto api = outcome.errorAs<ApiException>())
      got = QStringLiteral("api %1: %2").arg(api->statusCode().value_or(0)).arg(api->message());
    QCOMPARE(got, expected);
    QVERIFY2(log.lines.filter("ERROR").isEmpty(), qPrintable(log.lines.join('\n')));
  }

  void teacherProfileAndMembershipRoundTrip() {
    // A single path through both sides of a membership: the learner asks, the teacher decides, the
    // learner leaves another teacher. Later steps use the id from the request and the state left
    // by the earlier ones, so their order matters.
    SubscriptionService subscriptions;
    const TeacherProfile mira = awaitTask(subscriptions.getTeacher("user_teacher2")).get();
    QCOMPARE(mira.displayName(), QStringLiteral("Mira Okafor"));
    QVERIFY(mira.isMember() && mira.isVerified);
    QCOMPARE(mira.subscriptionId, std::optional<QString>("sub-demo-mira"));
    QCOMPARE(mira.publicCollectionCount, 1);
    QCOMPARE(mira.memberCollectionCount, 1);
    QCOMPARE(mira.subscriberCount, 1);

    const Subscription requested = awaitTask(subscriptions.requestSubscription("user_teacher")).get();
    QCOMPARE(requested.status, QStringLiteral("pending"));
    QCOMPARE(requested.followeeId, QStringLiteral("user_teacher"));
    // The request shows in the teacher's profile too, read anew from the server.
    QVERIFY(awaitTask(subscriptions.getTeacher("user_teacher")).get().isPending());
    // A second request while one is pending: the ApiException passes as it is.
    auto again = awaitTask(subscriptions.requestSubscription("user_teacher"));
    QCOMPARE(again.errorAs<ApiException>()->statusCode(), std::optional<int>(409));
    QCOMPARE(again.errorText(), QStringLiteral("Membership already requested"));

    env->signIn(dev::DevService::teacherEmail());
    // After the three learners whose requests the demo data holds.
    const QList<SubscriberInfo> waiting = awaitTask(subscriptions.getMySubscribers()).get();
    // Three requests from the demo data and the one made above, which comes last and carries the
    // id returned to the learner.
    QCOMPARE(waiting.size(), 4);
    QCOMPARE(waiting[0].fullName, std::optional<QString>("Sara Nouri"));
    QCOMPARE(waiting[1].fullName, std::nullopt);
    QCOMPARE(waiting[3].username, QStringLiteral("demo"));
    QCOMPARE(waiting[3].subscriptionId, requested.id);
    // Leaves the earlier calls out of the list compared below, which then begins with the
    // approval.
    env->service().clearRequests();
    QVERIFY(awaitTask(subscriptions.approveSubscription(requested.id)).ok());
    // An approved request is no longer waiting, so the list goes from four to three.
    QCOMPARE(awaitTask(subscriptions.getMySubscribers()).get().size(), 3);
    // A second decision (the other button after a time-out) is refused and
    // leaves the membership as the first one made it.
    auto late = awaitTask(subscriptions.rejectSubscription(requested.id));
    QCOMPARE(late.errorAs<ApiException>()->statusCode(), std::optional<int>(409));
    {
      auto lock = env->service().lock();
      // Looks at the server's own state, because the 409 alone would not show that the refused
      // rejection had changed nothing. The lock is held just for this look.
      QCOMPARE(env->service().module<dev::CommunityState>().findMembership(requested.id.toStdString())->status,
               std::string("accepted"));
    }
    // The refused rejection is in the list too: it was sent, and the server turned it down.
    QCOMPARE(wire(env->service()),
             (QStringList{QStringLiteral("PUT /api/v1/subscriptions/%1/approve ? -").arg(requested.id),
                          "GET /api/v1/subscriptions/my-subscribers ?status=pending -",
                          QStringLiteral("PUT /api/v1/subscriptions/%1/reject ? -").arg(requested.id)}));

    env->signIn();
    env->service().clearRequests();
    QVERIFY(awaitTask(subscriptions.cancelSubscription("sub-demo-mira")).ok());
    QVERIFY(!awaitTask(subscriptions.getTeacher("user_teacher2")).get().isMember());
    // Only the first line matters here, as the profile read that follows the cancellation is
    // recorded as well.
    QCOMPARE(wire(env->service()).first(), QStringLiteral("DELETE /api/v1/subscriptions/sub-demo-mira ? -"));
    // Without the membership Mira's posts are gone; the teacher's, whose
    // acceptance stood, stay.
    QCOMPARE(titles(awaitTask(PostService().getPosts()).get()), QStringList{"post-teacher-1"});
  }

  // The five wrapped calls turn what is not an ApiException into a logged
  // NetworkException; getTeacher passes it unchanged; ApiExceptions pass.
  void membershipFailures_data() {
    // The word before the colon in "expected" names the kind of exception. An empty "logged" means
    // that no error line may appear at all.
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("logged");
    QTest::newRow("subscribers answered {}")
        << "subscribers"
        << "/api/v1/subscriptions/my-subscribers" << 200 << "{}"
        << "network: Failed to get subscribers: Expected a JSON list for the membership requests, got object"
        << "SubscriptionService: Failed to get subscribers";
    QTest::newRow("subscribers, an element not an object")
        << "subscribers"
        << "/api/v1/subscriptions/my-subscribers" << 200 << "[3]"
        << "network: Failed to get subscribers: Expected a JSON object for a membership request, got number"
        << "SubscriptionService: Failed to get subscribers";
    // The answer has status 200 but lacks a required key, so the reading fails and not the
    // transport. The logged text includes the data line with the teacher's id, which the
    // exception's message does not carry.
    QTest::newRow("request without created_at")
        << "request"
        << "/api/v1/subscriptions/request" << 200
        << R"({"id":"s","follower_id":"u","followee_id":"t","status":"pending"})"
        << "network: Failed to request subscription: Missing required key \"created_at\""
        << "SubscriptionService: Failed to request subscription\n📦 Data: teacher_id: user_teacher";
    // getTeacher does not wrap: the same kind of malformed answer that gives a "network" error for
    // the subscribers arrives here as the plain FormatError, without a log line.
    QTest::newRow("teacher answered []") << "teacher"
                                         << "/api/v1/subscriptions/teachers/user_teacher2" << 200 << "[]"
                                         << "format: Expected a JSON object for a teacher profile, got array"
                                         << "";
    QTest::newRow("teacher, count as text")
        << "teacher"
        << "/api/v1/subscriptions/teachers/user_teacher2" << 200 << R"({"id":"t","subscriber_count":"3"})"
        << "format: \"subscriber_count\" must be a number, got string"
        << "";
    QTest::newRow("cancel 500") << "cancel"
                                << "/api/v1/subscriptions/sub-demo-mira" << 500 << R"({"detail":"boom"})"
                                << "api 500: boom"
                                << "";
    QTest::newRow("approve 401") << "approve"
                                 << "/api/v1/subscriptions/sub-1/approve" << 401 << R"({"detail":"expired"})"
                                 << "api 401: expired"
                                 << "";
    QTest::newRow("reject 500") << "reject"
                                << "/api/v1/subscriptions/sub-1/reject" << 500 << R"({"detail":"boom"})"
                                << "api 500: boom"
                                << "";
  }
  void membershipFailures() {
    QFETCH(QString, call);
    QFETCH(QString, path);
    QFETCH(int, status);
    QFETCH(QString, body);
    QFETCH(QString, expected);
    QFETCH(QString, logged);
    LogCapture log;
    // The method is left empty because the rows cover calls with different HTTP methods; the path
    // selects the request.
    env->service().addFault(
        dev::Fault{"", path.toStdString(), status, body.toStdString(), "application/json", 0, 1});
    // The first pair of parentheses looks up the call and the second starts it, so the fault above
    // is already in place when the request goes out.
    const auto outcome = awaitTask(subscriptionCall(call)());
    QString got;
    if (auto network = outcome.errorAs<NetworkException>()) {
      got = QStringLiteral("network: ") + network->message();
      QVERIFY2(network->cause(), "carries the error");
      // The "network" rows all come from answers that could not be read, so the cause must still
      // be the FormatError itself and not merely its text.
      QVERIFY(dynamic_cast<const FormatError*>(network->cause().get()));
    } else if (auto api = outcome.errorAs<ApiException>()) {
      got = QStringLiteral("api %1: %2").arg(api->statusCode().value_or(0)).arg(api->message());
    } else if (auto format = outcome.errorAs<FormatError>()) {
      got = QStringLiteral("format: ") + format->message();
    }
    QCOMPARE(got, expected);
    const QStringList errors = log.lines.filter(QStringLiteral("ERROR"));
    if (logged.isEmpty()) {
      QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    } else {
      // Exactly one line: a failure logged again on its way up would be caught here.
      QCOMPARE(errors.size(), 1);
      // Compared with contains(), as the line also holds its level and may hold more than the row
      // names.
      QVERIFY2(errors[0].contains(logged), qPrintable(errors[0]));
    }
  }
};

// The QCoreApplication made here provides the event loop on which the awaited calls make progress.
QTEST_GUILESS_MAIN(TestCommunityServices)
#include "tst_community_services.moc"
