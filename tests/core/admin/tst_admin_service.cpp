// The administration service against the development service: what each
// operation puts on the wire, how the records read every shape the service
// may send, that only an administrator is answered, and that an item
// without an id never leaves the client.
#include "core/admin/admin_service.h"
#include "core/base/exceptions.h"
#include "core/base/json.h"
#include "support/core/await.h"
#include "support/core/test_env.h"
#include "support/core/wire.h"

#include <QTest>

#include <functional>

namespace {

using Call = std::function<QCoro::Task<void>(const AdminService&)>;

// One administration call with the request it should produce; name appears in failure messages to
// tell which entry broke.
struct Operation {
  const char* name;
  Call call;
  const char* method;
  const char* path;
  const char* query;
  const char* body;  // "-": none, sent with a length of zero
};

// The shared table of calls: eachOperationOnTheWire() compares each with its expected request, and
// onlyAnAdministratorIsAnswered() runs the same entries under other accounts, so a new entry is
// covered by both. Calls that return records are wrapped in discard() to fit the Task<void> type
// of Call. The ids must exist in the development service, or the call fails before its request is
// compared.
QList<Operation> operations() {
  return {
      {"getUsers", [](const AdminService& s) { return discard(s.getUsers()); }, "GET", "/api/v1/admin/users", "", "-"},
      {"getPendingModeration", [](const AdminService& s) { return discard(s.getPendingModeration()); }, "GET",
       "/api/v1/admin/moderation/pending", "", "-"},
      {"getTeacherApplications", [](const AdminService& s) { return discard(s.getTeacherApplications()); }, "GET",
       "/api/v1/admin/teacher-applications", "application_status=pending", "-"},
      {"updateVideoQuota",
       [](const AdminService& s) { return s.updateVideoQuota(QStringLiteral("user_demo"), 2147483648); }, "PUT",
       "/api/v1/admin/users/user_demo/video-quota", "", R"({"quota_bytes":2147483648})"},
      {"updateUserRole",
       [](const AdminService& s) { return s.updateUserRole(QStringLiteral("user_demo"), QStringLiteral("teacher")); },
       "PUT", "/api/v1/admin/users/user_demo/role", "", R"({"role":"teacher"})"},
      {"approveTeacherApplication",
       [](const AdminService& s) { return s.approveTeacherApplication(QStringLiteral("user_applicant")); }, "PUT",
       "/api/v1/admin/teacher-applications/user_applicant/approve", "", "-"},
      {"rejectTeacherApplication with a reason",
       [](const AdminService& s) {
         // A reason with text travels as a JSON body. The next entry passes an empty string and
         // expects no body at all, just as rejectPost does with nullopt.
         return s.rejectTeacherApplication(QStringLiteral("user_applicant"), QStringLiteral("No contact answered"));
       },
       "PUT", "/api/v1/admin/teacher-applications/user_applicant/reject", "", R"({"reason":"No contact answered"})"},
      {"rejectTeacherApplication with an empty reason",
       [](const AdminService& s) { return s.rejectTeacherApplication(QStringLiteral("user_applicant"), QString()); },
       "PUT", "/api/v1/admin/teacher-applications/user_applicant/reject", "", "-"},
      {"approvePost", [](const AdminService& s) { return s.approvePost(QStringLiteral("post-pending-1")); }, "PUT",
       "/api/v1/admin/moderation/posts/post-pending-1/approve", "", "-"},
      {"rejectPost without a reason",
       [](const AdminService& s) { return s.rejectPost(QStringLiteral("post-pending-1"), std::nullopt); }, "PUT",
       "/api/v1/admin/moderation/posts/post-pending-1/reject", "", "-"},
      {"approveVideo", [](const AdminService& s) { return s.approveVideo(QStringLiteral("lesson-pending-1")); }, "PUT",
       "/api/v1/admin/moderation/videos/lesson-pending-1/approve", "", "-"},
      {"rejectVideo with a reason",
       [](const AdminService& s) { return s.rejectVideo(QStringLiteral("lesson-pending-2"), QStringLiteral("bad")); },
       "PUT", "/api/v1/admin/moderation/videos/lesson-pending-2/reject", "", R"({"reason":"bad"})"},
  };
}


}  // namespace

// Runs AdminService against a development service that is rebuilt for each test function and data
// row, so changes made by one test do not reach the next.
class TestAdminService : public QObject {
  Q_OBJECT

  std::unique_ptr<TestEnv> env;
  // Built once with the test object and never handed env; its calls must reach whichever
  // environment init() set up last.
  AdminService admin;

 private Q_SLOTS:
  // Qt Test calls this before each test function and each data row, so every test starts signed in
  // as an administrator.
  void init() {
    env = std::make_unique<TestEnv>();
    env->signIn(dev::DevService::adminEmail());
  }
  // Destroys the old environment before init() builds the next; with init() alone, make_unique
  // would construct the new one while the old was still alive.
  void cleanup() { env.reset(); }

  void eachOperationOnTheWire() {
    for (const Operation& op : operations()) {
      // A fresh service each time: an approved application cannot also be rejected.
      cleanup();
      init();
      const auto outcome = awaitTask(op.call(admin));
      QVERIFY2(outcome.ok(), qPrintable(QString::fromLatin1(op.name) + QStringLiteral(": ") + outcome.errorText()));
      const auto sent = env->service().requests();
      // Nothing clears the record after init(), so a count of one also requires that signing in
      // leaves no request behind.
      QCOMPARE(sent.size(), size_t(1));
      // r refers into the local copy sent, so sent has to outlive the comparisons below.
      const dev::RecordedRequest& r = sent.front();
      QCOMPARE(QString::fromStdString(r.method), QLatin1String(op.method));
      QCOMPARE(QString::fromStdString(r.path), QLatin1String(op.path));
      QCOMPARE(queryText(r), QLatin1String(op.query));
      QCOMPARE(bodyText(r), QLatin1String(op.body));
      // Only the scheme is checked, not which token follows it.
      QVERIFY2(QString::fromStdString(r.authorization).startsWith(QLatin1String("Bearer ")), op.name);
    }
  }

  // Checks effects rather than requests: each decision is sent and then looked up, either in the
  // service's own user record or through another AdminService read.
  void decisionsChangeTheService() {
    auto approve = awaitTask(admin.approveTeacherApplication(QStringLiteral("user_applicant")));
    QVERIFY(approve.ok());
    QCOMPARE(QString::fromStdString(env->service().findUserById("user_applicant")->profile["role"].get<std::string>()),
             QStringLiteral("teacher"));
    auto quota = awaitTask(admin.updateVideoQuota(QStringLiteral("user_demo"), 524288000));
    QVERIFY(quota.ok());
    auto users = awaitTask(admin.getUsers());
    QVERIFY(users.ok());
    // The iterator points into the list held by users, so users must stay alive while demo is
    // read.
    const auto demo = std::find_if(users.get().begin(), users.get().end(),
                                   [](const AdminUserQuota& u) { return u.userId == QLatin1String("user_demo"); });
    QVERIFY(demo != users.get().end());
    QCOMPARE(demo->videoQuota.quotaBytes, qint64(524288000));
    // The count comes from the development service's own data; finding it beside the new quota
    // shows that the quota change left the usage figures alone.
    QCOMPARE(demo->aiUsage.requestCount, qint64(42));
    auto rejected = awaitTask(admin.rejectVideo(QStringLiteral("lesson-pending-1"), QStringLiteral("Too short")));
    QVERIFY(rejected.ok());
    auto queue = awaitTask(admin.getPendingModeration());
    QVERIFY(queue.ok());
    // Two lessons wait at the start, so rejecting lesson-pending-1 must leave just
    // lesson-pending-2.
    QCOMPARE(queue.get().videos.size(), 1);
    QCOMPARE(queue.get().videos.first().id, QStringLiteral("lesson-pending-2"));
    // The demo lesson's post and the teacher's own post both wait.
    QCOMPARE(queue.get().posts.size(), 2);
  }

  // Each row is a raw answer to getUsers() and the users it should yield, one string per user.
  // Rows with fails set expect an error, and their expected list is not looked at.
  void usersRecords_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("expected");  // id|email|username|role|quota|used|requests|input
    QTest::addColumn<bool>("fails");
    const QString entry = QStringLiteral(
        R"({"id":"u1","email":"a@b.c","username":"ann","role":"teacher","video_quota":{"used_bytes":5,"quota_bytes":10},"ai_usage":{"request_count":2,"input_tokens":10}})");
    QTest::newRow("empty object") << "{}" << QStringList() << false;
    // A null list reads like a missing one: no users and no error.
    QTest::newRow("users null") << R"({"users":null})" << QStringList() << false;
    // The list may come bare or under "users", with the same result. In the expected text the
    // quota (10) stands before the used bytes (5), the reverse of the JSON.
    QTest::newRow("bare array") << "[" + entry + "]" << QStringList{"u1|a@b.c|ann|teacher|10|5|2|10"} << false;
    QTest::newRow("object form") << R"({"users":[)" + entry + "]}" << QStringList{"u1|a@b.c|ann|teacher|10|5|2|10"}
                                 << false;
    // A numeric user_id becomes the text "42", a null username becomes "Unknown user", and a
    // missing email or role stays empty.
    QTest::newRow("user_id 42, null username") << R"([{"user_id":42,"username":null}])"
                                               << QStringList{"42||Unknown user||0|0|0|0"} << false;
    QTest::newRow("id wins over user_id") << R"([{"id":"a","user_id":"b"}])" << QStringList{"a||Unknown user||0|0|0|0"}
                                          << false;
    // With no video_quota object the quota is read from the user entry itself; used_bytes is
    // absent there too and gives 0.
    QTest::newRow("flat quota") << R"([{"id":"a","quota_bytes":1073741824}])"
                                << QStringList{"a||Unknown user||1073741824|0|0|0"} << false;
    // A video_quota that is not an object is passed over like a missing one, so the entry's own
    // quota_bytes, 7, is taken.
    QTest::newRow("video_quota text reads the entry")
        << R"([{"id":"a","video_quota":"5 GiB","quota_bytes":7}])" << QStringList{"a||Unknown user||7|0|0|0"} << false;
    QTest::newRow("ai_usage text gives zeros") << R"([{"id":"a","ai_usage":"lots"}])"
                                               << QStringList{"a||Unknown user||0|0|0|0"} << false;
    // Fractions are cut toward zero, not rounded: 3.9 gives 3 and -2.5 gives -2.
    QTest::newRow("request_count 3.9 gives 3") << R"([{"id":"a","ai_usage":{"request_count":3.9,"input_tokens":-2.5}}])"
                                               << QStringList{"a||Unknown user||0|0|3|-2"} << false;
    QTest::newRow("2^62 keeps its digits") << R"([{"id":"a","ai_usage":{"input_tokens":4611686018427387904}}])"
                                           << QStringList{"a||Unknown user||0|0|0|4611686018427387904"} << false;
    // Text in a count is an error even when it spells a number, unlike a whole ai_usage of the
    // wrong type, which gives zeros. One bad entry fails the whole list, although the first user
    // is fine.
    QTest::newRow("input_tokens text fails") << R"([{"id":"a"},{"id":"b","ai_usage":{"input_tokens":"10"}}])"
                                             << QStringList() << true;
    // 1e30 is far above the qint64 limit of about 9.22e18. The read must fail even though
    // total_tokens is not among the compared fields.
    QTest::newRow("count beyond 64 bits fails") << R"([{"id":"a","ai_usage":{"total_tokens":1e30}}])"
                                                << QStringList() << true;
    QTest::newRow("element not an object") << R"([{"id":"a"},3])" << QStringList() << true;
    QTest::newRow("users not a list") << R"({"users":{"id":"a"}})" << QStringList() << true;
    QTest::newRow("a text") << R"("users")" << QStringList() << true;
  }
  // Replaces the next answer on the users path with the row's text, so the parsing in getUsers()
  // is tested through the full request path.
  void usersRecords() {
    QFETCH(QString, answer);
    QFETCH(QStringList, expected);
    QFETCH(bool, fails);
    answerOnce(env->service(), "/api/v1/admin/users", answer.toStdString());
    const auto outcome = awaitTask(admin.getUsers());
    if (fails) {
      QVERIFY(outcome.failed());
      // The type matters: a refused or failed request would also count as failed(), but only
      // FormatError shows that the answer itself was rejected.
      QVERIFY(outcome.errorAs<FormatError>());
      return;
    }
    QVERIFY2(outcome.ok(), qPrintable(outcome.errorText()));
    QStringList got;
    for (const AdminUserQuota& u : outcome.get()) {
      // The order here has to match the layout noted at the expected column. QString::number() on
      // the integers keeps every digit, which the 2^62 row relies on.
      got << QStringList{u.userId,
                         u.email,
                         u.username,
                         u.role,
                         QString::number(u.videoQuota.quotaBytes),
                         QString::number(u.videoQuota.usedBytes),
                         QString::number(u.aiUsage.requestCount),
                         QString::number(u.aiUsage.inputTokens)}
                 .join('|');
    }
    // Comparing whole lists also catches missing, extra or reordered users.
    QCOMPARE(got, expected);
  }

  // Only the list sizes are expected, as "videos/posts"; the contents of the records are not
  // compared here.
  void moderationRecords_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("expected");  // "videos/posts", or "fail"
    // Videos is null and posts is missing, and both count as empty.
    QTest::newRow("videos null") << R"({"videos":null})" << "0/0";
    QTest::newRow("both lists") << R"({"videos":[{"id":"v"}],"posts":[{"id":"p"},{"id":"q"}]})" << "1/2";
    QTest::newRow("element not an object") << R"({"videos":[1]})" << "fail";
    // An empty object is refused where null would pass: a list may be absent but not of another
    // type.
    QTest::newRow("posts not a list") << R"({"posts":{}})" << "fail";
    // Unlike the users answer, a bare array is not accepted, since it could not tell videos from
    // posts.
    QTest::newRow("not an object") << R"([])" << "fail";
  }
  void moderationRecords() {
    QFETCH(QString, answer);
    QFETCH(QString, expected);
    answerOnce(env->service(), "/api/v1/admin/moderation/pending", answer.toStdString());
    const auto outcome = awaitTask(admin.getPendingModeration());
    if (expected == QLatin1String("fail")) {
      QVERIFY(outcome.errorAs<FormatError>());
      return;
    }
    QVERIFY2(outcome.ok(), qPrintable(outcome.errorText()));
    QCOMPARE(QStringLiteral("%1/%2").arg(outcome.get().videos.size()).arg(outcome.get().posts.size()), expected);
  }

  // Here the list must be the top-level value: wrapping it in an object, even around an empty
  // list, gives a FormatError.
  void applicationsMustBeAList() {
    answerOnce(env->service(), "/api/v1/admin/teacher-applications", R"({"items":[]})");
    QVERIFY(awaitTask(admin.getTeacherApplications()).errorAs<FormatError>());
    // The prepared answer was used up by the first call, so this one gets the development
    // service's own list with its single applicant.
    const auto demo = awaitTask(admin.getTeacherApplications());
    QVERIFY(demo.ok());
    QCOMPARE(demo.get().size(), 1);
    QCOMPARE(demo.get().first().displayName(), QStringLiteral("Amir Applicant"));
  }

  // Signing in again replaces the administrator from init(). One environment serves all the calls,
  // since a refused call should change nothing that a later one needs.
  void onlyAnAdministratorIsAnswered() {
    for (const std::string& email : {dev::DevService::teacherEmail(), dev::DevService::demoEmail()}) {
      env->signIn(email);
      for (const Operation& op : operations()) {
        const auto outcome = awaitTask(op.call(admin));
        const auto failure = outcome.errorAs<ApiException>();
        // The null check comes first because errorAs() gives nothing when the call succeeded or
        // failed with another error.
        QVERIFY2(failure && failure->statusCode() == 403, op.name);
      }
    }
    // The table includes approving this applicant, which would have made the role "teacher";
    // "learner" shows that the refusals also left the data untouched.
    QVERIFY(env->service().findUserById("user_applicant")->profile["role"] == "learner");
  }

  // Covers the operations that take an id. The other arguments are ordinary values, so the empty
  // id is what has to cause the error.
  void emptyIdsSendNothing() {
    env->service().clearRequests();
    const QList<Call> calls = {
        [](const AdminService& s) { return s.updateVideoQuota(QString(), 1); },
        [](const AdminService& s) { return s.updateUserRole(QString(), QStringLiteral("teacher")); },
        [](const AdminService& s) { return s.approveTeacherApplication(QString()); },
        [](const AdminService& s) { return s.rejectTeacherApplication(QString(), std::nullopt); },
        [](const AdminService& s) { return s.approvePost(QString()); },
        [](const AdminService& s) { return s.rejectPost(QString(), QStringLiteral("x")); },
        [](const AdminService& s) { return s.approveVideo(QString()); },
        [](const AdminService& s) { return s.rejectVideo(QString(), std::nullopt); },
    };
    // The error has the same type as one from the service, so callers can handle both alike.
    for (const Call& call : calls) QVERIFY(awaitTask(call(admin)).errorAs<ApiException>());
    // An empty record proves that the calls failed before sending; without it, an error answered
    // by the service would pass too.
    QVERIFY(env->service().requests().empty());
  }

  // An id must stay one path segment, whatever characters it holds.
  void idsAreOneEncodedSegment() {
    env->service().clearRequests();
    const auto outcome = awaitTask(admin.approveVideo(QStringLiteral("a/b")));
    // The service found one segment "a/b" (an id sent unencoded would be two
    // segments, which no route takes) and no video of that id.
    QCOMPARE(outcome.errorAs<ApiException>()->statusCode(), std::optional<int>(404));
    // The message tells a missing video from a missing route, which the status alone might not.
    QVERIFY2(outcome.errorText().contains(QLatin1String("Video not found")), qPrintable(outcome.errorText()));
    // Encoding cannot protect "..", because dots are left as they are in URLs and the segment
    // would be resolved as a step up the path. The client has to refuse it, so the request count
    // below stays at one.
    QVERIFY(awaitTask(admin.approveVideo(QStringLiteral(".."))).errorAs<ApiException>());
    QCOMPARE(env->service().requests().size(), size_t(1));
  }

  // These ids are valid, so the requests do leave the client, and the service is the one that
  // refuses the values.
  void serviceRefusesBadChanges() {
    struct Case {
      Call call;
      int status;
    };
    // Covers granting the admin role, changing the administrator's own role, a negative quota, and
    // 2^53 bytes, one above the accepted maximum.
    const QList<Case> cases = {
        {[](const AdminService& s) { return s.updateUserRole(QStringLiteral("user_demo"), QStringLiteral("admin")); },
         422},
        {[](const AdminService& s) { return s.updateUserRole(QStringLiteral("user_admin"), QStringLiteral("learner")); },
         403},
        {[](const AdminService& s) { return s.updateVideoQuota(QStringLiteral("user_demo"), -1); }, 422},
        {[](const AdminService& s) { return s.updateVideoQuota(QStringLiteral("user_demo"), 9007199254740992); }, 422},
    };
    for (const Case& c : cases) {
      const auto failure = awaitTask(c.call(admin)).errorAs<ApiException>();
      QVERIFY(failure);
      // The status is optional, so an error that carries none compares unequal and fails the test.
      QCOMPARE(failure->statusCode(), std::optional<int>(c.status));
    }
    // 2^53-1 is accepted, which with the refused 2^53 above fixes the limit exactly. It is the
    // same limit that readQuotaInput() applies to typed text.
    QVERIFY(awaitTask(admin.updateVideoQuota(QStringLiteral("user_demo"), 9007199254740991)).ok());
  }
};

QTEST_GUILESS_MAIN(TestAdminService)
#include "tst_admin_service.moc"
