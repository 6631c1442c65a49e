// The admin console's view-model against the development service, with its
// dialogs, frame step and navigation answered by the test: the role guard,
// the three loads, decisions with their busy keys and notices, role and
// quota changes, and loads that overlap.
#include "core/auth/auth_provider.h"
#include "library_state.h"
#include "support/core/await.h"
#include "support/core/client_answers.h"
#include "support/core/held_answers.h"
#include "support/core/test_env.h"
#include "support/core/wire.h"
#include "ui/admin/admin_screen_view_model.h"

#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>

namespace {

QCoro::Task<std::optional<QString>> answerReason(std::optional<QString> reason) { co_return reason; }
QCoro::Task<std::optional<qint64>> answerQuota(std::optional<qint64> bytes) { co_return bytes; }

// The view-model without any widgets: its dialogs, frame step and navigation are lambdas that
// return what a test has set or write down what they were given.
struct Fixture {
  explicit Fixture(const std::string& email = dev::DevService::adminEmail()) : env(std::make_unique<TestEnv>()) {
    // An empty address leaves nobody signed in, which is the "nobody" row of the guard test.
    if (!email.empty()) env->signIn(email);
    AuthProvider::resetForTesting();
    awaitTask(AuthProvider::instance().loadUser());
    // The lambdas read the fixture's fields when they are called, so a test can set a reason, a
    // quota or holdAnswers after construction. The view-model is declared after those fields and
    // is therefore destroyed before them.
    vm = std::make_unique<AdminScreenViewModel>(AdminScreenSeams{
        .askForRejectionReason = [this] { return holdAnswers ? held.after(reason) : answerReason(reason); },
        .askForQuota = [this](AdminUserQuota account) {
          quotaAskedFor << account.userId;
          return holdAnswers ? held.after(quota) : answerQuota(quota);
        },
        .afterFrame = [this](std::function<void()> step) { frames.push_back(std::move(step)); },
        .replaceLocation = [this](QString location) { replaced << location; },
        .pushLocation = [this](QString location) { pushed << location; },
    });
    notices = std::make_unique<QSignalSpy>(vm.get(), &AdminScreenViewModel::noticeRequested);
  }
  // True once no section is loading and no decision holds a busy key; false when the wait runs
  // out.
  bool settled() {
    return spinUntil([&] {
      return !vm->moderation().loading && !vm->applications().loading && !vm->users().loading && vm->busyKeys().isEmpty();
    });
  }
  // An empty method matches every method. The count runs from the start of the fixture or from the
  // last clearRequests().
  int adminRequests() { return int(env->service().requestsTo("", "/api/v1/admin/.*").size()); }
  // The requests in the order the service got them, as "PUT /path", so a test can check a decision
  // and its reload in one comparison.
  QStringList sent() {
    QStringList out;
    for (const auto& r : env->service().requests()) out << QString::fromStdString(r.method + " " + r.path);
    return out;
  }
  // Puts the kind's number behind the text, as in "Submission approved [0]", so that one string
  // comparison checks both.
  QStringList noticeTexts() {
    QStringList out;
    for (const auto& args : *notices) {
      out << args.at(0).toString() + QStringLiteral(" [") +
                 QString::number(int(args.at(1).value<AdminNoticeKind>())) + QLatin1Char(']');
    }
    return out;
  }
  // Holds back the next matching request by ms milliseconds, once. Status 0 with an empty body
  // leaves the service's own answer in place, so the request still succeeds.
  void delay(const std::string& method, const std::string& path, int ms) {
    env->service().addFault(dev::Fault{method, path, 0, "", "application/json", ms, 1});
  }

  std::unique_ptr<TestEnv> env;
  // No value means the dialog was dismissed and nothing is to be sent; an empty string means it
  // was confirmed without a reason.
  std::optional<QString> reason;
  std::optional<qint64> quota;
  // The reason and quota dialogs answer only when `held` lets them go.
  bool holdAnswers = false;
  HeldAnswers held;
  QStringList quotaAskedFor;
  // Steps put off until after a frame. They are not run here by themselves: a test calls them,
  // which lets it look at the time before and after.
  std::vector<std::function<void()>> frames;
  QStringList replaced;
  QStringList pushed;
  std::unique_ptr<AdminScreenViewModel> vm;
  std::unique_ptr<QSignalSpy> notices;
};

// The endings noticeTexts() adds for the kinds numbered 0, 1 and 2.
const QString kInfo = QStringLiteral(" [0]");
const QString kSuccess = QStringLiteral(" [1]");
const QString kError = QStringLiteral(" [2]");

}  // namespace

// The methods with a leading underscore return a task that a test can await to its end;
// moderateVideo, reviewApplication and editQuota are used where the test must go on while the
// change is pending.
class TestAdminViewModel : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // The signal spy stores each argument as a QVariant, so the notice kind has to be known to the
  // meta-type system before the first notice.
  void initTestCase() { qRegisterMetaType<AdminNoticeKind>(); }

  void guard_data() {
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("admin") << QString::fromStdString(dev::DevService::adminEmail()) << true;
    QTest::newRow("teacher") << QString::fromStdString(dev::DevService::teacherEmail()) << false;
    QTest::newRow("learner") << QString::fromStdString(dev::DevService::demoEmail()) << false;
    QTest::newRow("nobody") << QString() << false;
  }
  // An allowed guard starts the three loads; a refused one plans a single redirect and loads
  // nothing. Calling it twice must leave three requests, not six, and one planned step, not two.
  void guard() {
    QFETCH(QString, email);
    QFETCH(bool, allowed);
    Fixture f(email.toStdString());
    QCOMPARE(f.vm->guard(), allowed);
    QCOMPARE(f.vm->guard(), allowed);  // a second build starts nothing more
    if (allowed) {
      QVERIFY(f.settled());
      QCOMPARE(f.adminRequests(), 3);
      QVERIFY(f.frames.empty());
      return;
    }
    QCOMPARE(f.frames.size(), size_t(1));
    QVERIFY(f.replaced.isEmpty());  // only after the frame
    f.frames.front()();
    QCOMPARE(f.replaced, QStringList{QStringLiteral("/feed")});
    QVERIFY(f.pushed.isEmpty());
    // A count of zero means something only after the client has gone idle; a request still on its
    // way would be missed otherwise.
    QVERIFY(clientSettled());
    QCOMPARE(f.adminRequests(), 0);

    // The same refusal, but with the view-model gone before the frame comes. The planned step
    // outlives it in the fixture's list and must do nothing when run.
    Fixture gone(email.toStdString());
    gone.vm->guard();
    gone.vm.reset();
    gone.frames.front()();
    QVERIFY(gone.replaced.isEmpty());
  }

  void loadsRunTogetherAndEachTabHasItsState() {
    Fixture f;
    // All three answers held until each section has been seen loading.
    auto held = std::make_shared<dev::FaultGate>();
    for (const char* path : {"/api/v1/admin/moderation/pending", "/api/v1/admin/teacher-applications"}) {
      dev::Fault load{"GET", path, 0, "", "application/json", 0, 1};
      // The same gate goes on all three loads, so none is answered until the test opens it.
      load.gate = held;
      f.env->service().addFault(load);
    }
    dev::Fault failing{"GET", "/api/v1/admin/users", 500, R"({"detail":"Boom"})", "application/json", 0, 1};
    failing.gate = held;
    f.env->service().addFault(failing);
    // The sections count as loading even before guard() has sent anything, so a console just
    // opened shows no empty list.
    QVERIFY(f.vm->moderation().loading && f.vm->users().loading);
    f.vm->guard();
    // Three requests waiting at once prove that the loads run side by side; if one waited for
    // another, the count would stay at 1.
    QVERIFY(spinUntil([&] { return held->held() == 3; }));
    QCOMPARE(f.adminRequests(), 3);
    QVERIFY(f.vm->moderation().loading && f.vm->applications().loading && f.vm->users().loading);
    held->open();
    QVERIFY(f.settled());
    QCOMPARE(f.vm->moderation().data.videos.size(), 2);
    QCOMPARE(f.vm->applications().data.size(), 1);
    QVERIFY(f.vm->users().failure);
    QVERIFY2(f.vm->users().failure->contains(QLatin1String("Boom")), qPrintable(*f.vm->users().failure));
    QVERIFY(!f.vm->moderation().failure);
    f.vm->reload(AdminScreenViewModel::Section::users);
    // A reload clears the old failure and sets the loading state at once, before any answer has
    // come.
    QVERIFY(f.vm->users().loading && !f.vm->users().failure);
    QVERIFY(f.settled());
    QVERIFY(!f.vm->users().failure);
    QVERIFY(f.vm->users().data.size() >= 4);
    // Three first loads and one reload make 4: reloading the users leaves the other two sections
    // alone.
    QCOMPARE(f.adminRequests(), 4);
  }

  // The reason column tells a dismissed dialog (no value, nothing sent) from one confirmed with an
  // empty reason (sent without a body, "-") and one with text (sent as JSON).
  void moderation_data() {
    QTest::addColumn<bool>("approve");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<std::optional<QString>>("reason");
    QTest::addColumn<QString>("path");  // empty: nothing is sent
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("notice");
    QTest::newRow("approve video") << true << "video" << std::optional<QString>() << "/api/v1/admin/moderation/videos/lesson-pending-1/approve"
                                   << "-" << "Submission approved";
    QTest::newRow("reject dismissed") << false << "video" << std::optional<QString>() << "" << "" << "";
    QTest::newRow("reject, empty reason") << false << "post" << std::optional<QString>(QString())
                                          << "/api/v1/admin/moderation/posts/post-pending-1/reject" << "-"
                                          << "Submission rejected";
    QTest::newRow("reject with a reason") << false << "video" << std::optional<QString>(QStringLiteral("bad"))
                                          << "/api/v1/admin/moderation/videos/lesson-pending-1/reject"
                                          << R"({"reason":"bad"})" << "Submission rejected";
  }
  void moderation() {
    QFETCH(bool, approve);
    QFETCH(QString, kind);
    QFETCH(std::optional<QString>, reason);
    QFETCH(QString, path);
    QFETCH(QString, body);
    QFETCH(QString, notice);
    Fixture f;
    f.vm->guard();
    QVERIFY(f.settled());
    f.reason = reason;
    f.env->service().clearRequests();
    const QString id = kind == QLatin1String("video") ? QStringLiteral("lesson-pending-1") : QStringLiteral("post-pending-1");
    // Keeps the decision under way long enough for its busy key to be seen below.
    f.delay("PUT", ".*", 300);
    QSignalSpy changes(f.vm.get(), &AdminScreenViewModel::changed);
    // The task runs on the call up to its first real wait. The dialog's answer is ready at once,
    // so the busy key is already set when this line returns.
    auto decision = f.vm->_moderate(kind, id, approve);
    if (path.isEmpty()) {
      QVERIFY(awaitTask(std::move(decision)).ok());
      QVERIFY(f.env->service().requests().empty());
      // A dismissed dialog leaves no trace: no request, no notice and no change signal, so the
      // busy key was never set.
      QCOMPARE(changes.size(), 0);
      QVERIFY(f.notices->isEmpty());
      return;
    }
    // Busy keys join the kind and the id with a colon, as in "video:lesson-pending-1", so a video
    // and a post with the same id would not block each other.
    QVERIFY(f.vm->isBusy(kind + QLatin1Char(':') + id));
    QVERIFY(awaitTask(std::move(decision)).ok());
    QVERIFY(f.vm->busyKeys().isEmpty());
    const auto puts = f.env->service().requestsTo("PUT", ".*");
    QCOMPARE(puts.size(), size_t(1));
    QCOMPARE(QString::fromStdString(puts.front().path), path);
    QCOMPARE(bodyText(puts.front()), body);
    QCOMPARE(f.noticeTexts(), QStringList{notice + kInfo});
    QCOMPARE(f.sent(), (QStringList{QStringLiteral("PUT ") + path, QStringLiteral("GET /api/v1/admin/moderation/pending")}));
    const auto& queue = f.vm->moderation().data;
    // Two lessons and two posts waited; one was decided.
    QCOMPARE(queue.videos.size() + queue.posts.size(), 3);
  }

  void moderationFailureKeepsTheLists() {
    Fixture f;
    f.vm->guard();
    QVERIFY(f.settled());
    f.env->service().addFault(dev::Fault{"PUT", ".*", 500, R"({"detail":"Queue locked"})", "application/json", 0, 1});
    f.env->service().clearRequests();
    QVERIFY(awaitTask(f.vm->_moderate(QStringLiteral("video"), QStringLiteral("lesson-pending-2"), true)).ok());
    QCOMPARE(f.notices->size(), 1);
    QVERIFY(f.noticeTexts().first().startsWith(QLatin1String("Moderation failed: ")));
    QVERIFY(f.noticeTexts().first().endsWith(kInfo));
    QVERIFY(f.vm->busyKeys().isEmpty());
    QCOMPARE(f.vm->moderation().data.videos.size(), 2);
    // Only the decision itself was sent: a failure triggers no reload, and the list stays as it
    // was with both videos in it.
    QCOMPARE(f.env->service().requests().size(), size_t(1));
  }

  void applications() {
    Fixture f;
    f.vm->guard();
    QVERIFY(f.settled());
    // A copy, since the approval reloads the list and the applicant drops out of it; the second
    // decision below still needs the data.
    const TeacherApplication applicant = f.vm->applications().data.first();
    f.env->service().clearRequests();
    f.delay("PUT", ".*", 200);
    auto approval = f.vm->_reviewTeacherApplication(applicant, true);
    QVERIFY(f.vm->isBusy(QStringLiteral("teacher:user_applicant")));
    QVERIFY(awaitTask(std::move(approval)).ok());
    QCOMPARE(f.noticeTexts(), QStringList{QStringLiteral("applicant is now a teacher") + kSuccess});
    // Leaves out the decision and sorts the rest, because the two reloads run together and may
    // reach the service in either order.
    QStringList after = f.sent().mid(1);
    after.sort();
    QCOMPARE(after, (QStringList{QStringLiteral("GET /api/v1/admin/teacher-applications"),
                                 QStringLiteral("GET /api/v1/admin/users")}));
    QVERIFY(f.vm->applications().data.isEmpty());
    const auto& users = f.vm->users().data;
    QVERIFY(std::any_of(users.begin(), users.end(), [](const AdminUserQuota& u) {
      return u.userId == QLatin1String("user_applicant") && u.role == QLatin1String("teacher");
    }));

    // The application is gone now: a second decision fails and says so.
    f.notices->clear();
    // Without a reason set, the dialog would count as dismissed and the late decision would never
    // be sent.
    f.reason = QStringLiteral("Late");
    QVERIFY(awaitTask(f.vm->_reviewTeacherApplication(applicant, false)).ok());
    QCOMPARE(f.notices->size(), 1);
    QVERIFY(f.noticeTexts().first().startsWith(QLatin1String("Could not review application: ")));
    QVERIFY(f.noticeTexts().first().endsWith(kError));
    QVERIFY(f.vm->busyKeys().isEmpty());
  }

  void applicationRejected() {
    Fixture f;
    f.vm->guard();
    QVERIFY(f.settled());
    f.reason = QStringLiteral("Please add a portfolio");
    QVERIFY(awaitTask(f.vm->_reviewTeacherApplication(f.vm->applications().data.first(), false)).ok());
    QCOMPARE(f.noticeTexts(), QStringList{QStringLiteral("Teacher application rejected") + kSuccess});
    // Read from the service's own record, which shows that the reason was stored and not just
    // sent.
    QVERIFY(f.env->service().findUserById("user_applicant")->profile["teacher_application_rejection_reason"] ==
            "Please add a portfolio");
  }

  void roles() {
    Fixture f;
    f.vm->guard();
    QVERIFY(f.settled());
    // A copy taken before any change; both role changes start from it, and each is awaited, so the
    // requests below have a fixed order.
    AdminUserQuota demo;
    for (const AdminUserQuota& u : f.vm->users().data)
      if (u.userId == QLatin1String("user_demo")) demo = u;
    f.env->service().clearRequests();
    QVERIFY(awaitTask(f.vm->_updateRole(demo, QStringLiteral("learner"))).ok());  // the current role is still sent
    QVERIFY(awaitTask(f.vm->_updateRole(demo, QStringLiteral("teacher"))).ok());
    QCOMPARE(f.noticeTexts(), (QStringList{QStringLiteral("demo is now a learner") + kInfo,
                                           QStringLiteral("demo is now a verified teacher") + kInfo}));
    QCOMPARE(f.sent(), (QStringList{QStringLiteral("PUT /api/v1/admin/users/user_demo/role"),
                                    QStringLiteral("GET /api/v1/admin/users"),
                                    QStringLiteral("PUT /api/v1/admin/users/user_demo/role"),
                                    QStringLiteral("GET /api/v1/admin/users")}));
    // Built by hand, as the call needs only the id and the name. The service turns this change
    // down, and the notice has to say so.
    AdminUserQuota admin;
    admin.userId = QStringLiteral("user_admin");
    admin.username = QStringLiteral("admin");
    f.notices->clear();
    QVERIFY(awaitTask(f.vm->_updateRole(admin, QStringLiteral("learner"))).ok());
    QVERIFY(f.noticeTexts().first().startsWith(QLatin1String("Could not update role: ")));
  }

  void quota() {
    Fixture f;
    f.vm->guard();
    QVERIFY(f.settled());
    AdminUserQuota demo;
    for (const AdminUserQuota& u : f.vm->users().data)
      if (u.userId == QLatin1String("user_demo")) demo = u;
    f.env->service().clearRequests();
    QVERIFY(awaitTask(f.vm->_editQuota(demo)).ok());  // dismissed
    QVERIFY(f.env->service().requests().empty());
    // 2 × 1024 × 1024 × 1024, one more than a signed 32-bit number can hold, so a narrowed value
    // anywhere on the way would show.
    f.quota = 2147483648;
    QVERIFY(awaitTask(f.vm->_editQuota(demo)).ok());
    QCOMPARE(f.noticeTexts(), QStringList{QStringLiteral("Video quota updated") + kInfo});
    QCOMPARE(f.sent(), (QStringList{QStringLiteral("PUT /api/v1/admin/users/user_demo/video-quota"),
                                    QStringLiteral("GET /api/v1/admin/users")}));
    QCOMPARE(f.env->service().module<dev::LibraryState>().quotaOf("user_demo"), std::int64_t(2147483648));
  }

  // The console closed at once after the dialog's yes, while the dialog
  // fades out (its answer comes only then): the decision is still sent and
  // kept; no reload and no notice follow it.
  void aConfirmedChangeOutlivesTheConsoleClosingDuringTheFade_data() {
    // The expected request is written as method, path and body in one string; {id} is filled in
    // once the test knows which entry it has picked.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("sent");
    QTest::newRow("video rejected") << "video"
                                    << R"(PUT /api/v1/admin/moderation/videos/{id}/reject {"reason":"Blurry"})";
    QTest::newRow("application rejected") << "application"
                                          << R"(PUT /api/v1/admin/teacher-applications/{id}/reject {"reason":"Blurry"})";
    QTest::newRow("quota") << "quota"
                           << R"(PUT /api/v1/admin/users/{id}/video-quota {"quota_bytes":2147483648})";
  }
  void aConfirmedChangeOutlivesTheConsoleClosingDuringTheFade() {
    QFETCH(QString, change);
    QFETCH(QString, sent);
    Fixture f;
    f.vm->guard();
    QVERIFY(f.settled());
    f.reason = QStringLiteral("Blurry");
    f.quota = 2147483648;
    // Switched on only now, after the loads. From here the dialogs take the reason or quota set
    // above but hand it over only on release.
    f.holdAnswers = true;
    f.env->service().clearRequests();
    QString id;
    if (change == "video") {
      // Copied, like the entries in the other branches, because the view-model and its lists are
      // destroyed before the check.
      const Video video = f.vm->moderation().data.videos.first();
      id = video.id;
      f.vm->moderateVideo(video, false);
    } else if (change == "application") {
      const TeacherApplication application = f.vm->applications().data.first();
      id = application.userId;
      f.vm->reviewApplication(application, false);
    } else {
      AdminUserQuota demo;
      for (const AdminUserQuota& u : f.vm->users().data)
        if (u.userId == QLatin1String("user_demo")) demo = u;
      id = demo.userId;
      f.vm->editQuota(demo);
    }
    // One answer waiting means the dialog has been asked and its reply is pending, which is the
    // moment to close the console.
    QTRY_COMPARE(f.held.waiting, 1);
    // The order is the point of the test: first the view-model goes, then the answer arrives, and
    // the pending change has to carry on without it.
    f.vm.reset();
    f.held.release();

    sent.replace(QStringLiteral("{id}"), id);
    // Once the change is on the wire, its answer and anything that answer
    // could start (a reload) go through the client before it is idle again.
    QTRY_COMPARE(f.env->service().requests().size(), size_t(1));
    QVERIFY(clientSettled());
    const auto requests = f.env->service().requests();
    QCOMPARE(requests.size(), size_t(1));
    const auto& request = requests.front();
    QCOMPARE(QString::fromStdString(request.method + " " + request.path) + u' ' + bodyText(request), sent);
    dev::DevService& service = f.env->service();
    if (change == "application") {
      // The lock is held for as long as the reference into the user's record is in use.
      auto guard = service.lock();
      const auto& profile = service.findUserById(id.toStdString())->profile;
      QVERIFY(profile.value("teacher_application_rejection_reason", "") == "Blurry");
    }
    if (change == "quota") {
      auto guard = service.lock();
      QCOMPARE(service.module<dev::LibraryState>().quotaOf("user_demo"), std::int64_t(2147483648));
    }
    // The spy belongs to the fixture and can still be asked after the view-model is gone.
    QVERIFY(f.notices->isEmpty());
  }

  // Two loads of the users overlap; the older answer is held until the
  // newer one has been handled, or the newer one until the older has.
  void overlappingLoads_data() {
    QTest::addColumn<bool>("olderLast");
    QTest::newRow("older answers last") << true;
    QTest::newRow("older answers first") << false;
  }
  // The first load made one request to the users, so the two reloads bring the count to 2 and then
  // 3. The newest load decides both the list and the spinner, whatever order the answers come in.
  void overlappingLoads() {
    QFETCH(bool, olderLast);
    Fixture f;
    f.vm->guard();
    QVERIFY(f.settled());
    auto& service = f.env->service();
    auto held = std::make_shared<dev::FaultGate>();
    dev::Fault older{"GET", "/api/v1/admin/users", 200, R"([{"id":"older"}])", "application/json", 0, 1};
    dev::Fault newer{"GET", "/api/v1/admin/users", 200, R"([{"id":"newer"}])", "application/json", 0, 1};
    (olderLast ? older : newer).gate = held;
    // Faults are used in the order they were added, once each: the first reload gets "older", the
    // second "newer". Waiting for the first request to arrive before starting the second keeps
    // that pairing.
    service.addFault(older);
    service.addFault(newer);
    // Made after the first loads have finished, so it counts only the answers to the two reloads.
    ClientAnswers answered;
    f.vm->reload(AdminScreenViewModel::Section::users);
    QVERIFY(spinUntil([&] { return service.requestsTo("GET", "/api/v1/admin/users").size() == 2; }));
    f.vm->reload(AdminScreenViewModel::Section::users);
    QVERIFY(spinUntil([&] { return service.requestsTo("GET", "/api/v1/admin/users").size() == 3; }));
    QVERIFY(spinUntil([&] { return held->held() == 1; }));

    // The first answer handled: whichever it was, the spinner follows the
    // newest load.
    QTRY_COMPARE(answered.count(), 1);
    // If the newer answer came first, the loading is over and its data is shown; if the older came
    // first, the newer load is still open and the spinner stays.
    QCOMPARE(f.vm->users().loading, !olderLast);
    if (olderLast) QCOMPARE(f.vm->users().data.first().userId, QStringLiteral("newer"));

    held->open();
    // Both answers are handled now. With the older one last, this is where it would overwrite the
    // newer list if it were not ignored.
    QTRY_COMPARE(answered.count(), 2);
    QCOMPARE(f.vm->users().data.size(), 1);
    QCOMPARE(f.vm->users().data.first().userId, QStringLiteral("newer"));
    QVERIFY(!f.vm->users().loading);
  }

  void reviewPushesThePlayer() {
    Fixture f;
    Video video;
    // The slash must be encoded as %2F; left as it is, it would split the id into two parts of the
    // path.
    video.id = QStringLiteral("a/b");
    f.vm->review(video);
    QCOMPARE(f.pushed, QStringList{QStringLiteral("/video/a%2Fb")});
  }
};

QTEST_MAIN(TestAdminViewModel)
#include "tst_admin_view_model.moc"
