// A teacher's collections without widgets, against the development service:
// the two reads one after the other, what a failure of either does, the
// top-level list, the locked notice, the lessons read when the collection
// arrives, the membership request and the locations pushed.
#include "core/net/api_client.h"
#include "support/core/test_env.h"
#include "support/core/wire.h"
#include "ui/community/teacher_content_view_model.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Upper limit in milliseconds for one wait. The QTRY macros return as soon as their condition
// holds, so the full time is spent only when a test is failing.
constexpr int kWait = 8000;

// Turns the service's request log into "METHOD path" strings in log order, so that one list
// comparison checks which requests went out, how many and in what order, e.g. "GET
// /api/v1/folders/teacher-c01".
QStringList wire(const dev::DevService& service) {
  QStringList out;
  for (const auto& r : service.requests()) out << QString::fromStdString(r.method + " " + r.path);
  return out;
}

// Tells only that loading has ended, not how: a failed load is settled too, so tests look at
// bodyState() next.
bool settled(const TeacherContentViewModel& vm) { return !vm.isLoading(); }

QStringList ids(const QList<TeacherFolder>& folders) {
  QStringList out;
  for (const auto& f : folders) out << f.id;
  return out;
}

}  // namespace

class TestTeacherContentViewModel : public QObject {
  Q_OBJECT

  std::unique_ptr<TestEnv> env;

 private Q_SLOTS:
  void init() {
    env = TestEnv::signedIn();
    // Requests logged while the environment was set up are dropped, because the tests compare the
    // whole log and expect only what the view model sent.
    env->service().clearRequests();
  }
  void cleanup() {
    env.reset();
    // The client's state is static and outlives env, so it has to be reset separately or it would
    // carry over into the next test.
    ApiClient::resetForTesting();
  }

  // The profile first, the collections only once it has answered.
  void listReadsTheProfileThenTheCollections() {
    // With status 0 and no body the service still gives its own answer: once the gate opens, the
    // demo profile arrives and the list loads.
    dev::Fault heldProfile{"GET", "/api/v1/subscriptions/teachers/.*", 0, "", "application/json", 0, 1};
    heldProfile.gate = std::make_shared<dev::FaultGate>();
    env->service().addFault(heldProfile);
    TeacherContentViewModel vm(QStringLiteral("user_teacher"), std::nullopt);
    QCOMPARE(vm.teacherCrumb(), QStringLiteral("Creator"));
    QCOMPARE(vm.collectionCrumb(), QStringLiteral("Collections"));
    vm.load();
    // Waits until the profile request is parked at the gate. Before that, a log without the second
    // request would prove nothing about the order.
    QTRY_COMPARE_WITH_TIMEOUT(heldProfile.gate->held(), 1, kWait);
    // Gives a second request, had it been sent alongside the first, the time to reach the log
    // before the log is compared.
    QVERIFY(TestEnv::roundTrip());
    QCOMPARE(wire(env->service()), QStringList{"GET /api/v1/subscriptions/teachers/user_teacher"});
    heldProfile.gate->open();
    QTRY_VERIFY_WITH_TIMEOUT(settled(vm), kWait);
    QCOMPARE(wire(env->service()), QStringList({"GET /api/v1/subscriptions/teachers/user_teacher",
                                                "GET /api/v1/folders/teachers/user_teacher/folders"}));
    QCOMPARE(vm.bodyState(), QStringLiteral("list"));
    // "teacher-c05" sits in "teacher-c01".
    QCOMPARE(ids(vm.collections()), QStringList({"teacher-c01", "teacher-c02", "teacher-c05"}));
    // Three collections were read and two are listed, since one with a parent belongs on its
    // parent's page.
    QCOMPARE(ids(vm.topLevelCollections()), QStringList({"teacher-c01", "teacher-c02"}));
    QCOMPARE(vm.title(), QStringLiteral("Creator Content"));
    // The crumb began as the placeholder "Creator" and now follows the profile. The collection
    // crumb stays "Collections" because no collection was asked for.
    QCOMPARE(vm.teacherCrumb(), vm.profile()->displayName());
    QCOMPARE(vm.collectionCrumb(), QStringLiteral("Collections"));
  }

  // The filter looks at whether a parent id is set, not at whether that parent was read: "p" is
  // not in the answer, and "x" is still left out.
  void collectionsThatAllHaveParentsListNothing() {
    answerOnce(env->service(), "/api/v1/folders/teachers/user_teacher/folders",
               R"([{"id":"x","parent_folder_id":"p","title":"X","created_at":"2026-01-01T00:00:00Z"}])");
    TeacherContentViewModel vm(QStringLiteral("user_teacher"), std::nullopt);
    vm.load();
    QTRY_VERIFY_WITH_TIMEOUT(settled(vm), kWait);
    // Having nothing to list is not a state of its own, so whoever draws the page must check
    // topLevelCollections() for emptiness.
    QCOMPARE(vm.bodyState(), QStringLiteral("list"));
    QVERIFY(vm.topLevelCollections().isEmpty());
  }

  // A failed profile fails the page, also for a collection that would load,
  // and nothing more is asked for.
  void failedProfileFailsThePage_data() {
    QTest::addColumn<QString>("teacher");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("requests");
    // The request is sent and refused by the service, hence one log entry. A second entry would
    // mean that the collection was read in spite of the failed profile.
    QTest::newRow("unknown") << "nobody"
                             << "Could not load creator content: Teacher not found" << 1;
    // Refused before anything is sent, hence no log entry. As a path segment ".." means the parent
    // directory, so it could not address a teacher.
    QTest::newRow("dots") << ".."
                          << "Could not load creator content: Invalid id \"..\": an id cannot be dots only"
                          << 0;
    // Sent, but no route of the service takes it, so none is recorded.
    QTest::newRow("empty") << ""
                           << "Could not load creator content: " << 0;
  }
  void failedProfileFailsThePage() {
    QFETCH(QString, teacher);
    QFETCH(QString, text);
    QFETCH(int, requests);
    // "teacher-c01" loads without trouble under a known teacher, so a failure here can only come
    // from the profile.
    TeacherContentViewModel vm(teacher, QStringLiteral("teacher-c01"));
    vm.load();
    QTRY_VERIFY_WITH_TIMEOUT(settled(vm), kWait);
    QCOMPARE(vm.bodyState(), QStringLiteral("failed"));
    // Compared as a prefix because the "empty" row fixes no text after the colon. On a mismatch
    // the full text is printed.
    QVERIFY2(vm.failureText().startsWith(text), qPrintable(vm.failureText()));
    QCOMPARE(wire(env->service()).size(), requests);
    QVERIFY(!vm.currentFolder());
  }

  // With a collection id the second read asks for that one folder instead of the teacher's list.
  // Sub-collections and lessons both come out of this single answer, so two requests fill the
  // page.
  void collectionWithSubCollectionsAndLessons() {
    TeacherContentViewModel vm(QStringLiteral("user_teacher"), QStringLiteral("teacher-c01"));
    vm.load();
    QTRY_VERIFY_WITH_TIMEOUT(settled(vm), kWait);
    QCOMPARE(wire(env->service()), QStringList({"GET /api/v1/subscriptions/teachers/user_teacher",
                                                "GET /api/v1/folders/teacher-c01"}));
    QCOMPARE(vm.bodyState(), QStringLiteral("content"));
    QVERIFY(!vm.isLocked());
    QCOMPARE(ids(vm.subfolders()), QStringList{"teacher-c05"});
    QStringList titles;
    // Titles are taken through lessonTitle() and not from the lesson itself, so the comparison
    // covers the text meant for display, "Untitled lesson" included.
    for (const Video& lesson : vm.lessons()) titles << TeacherContentViewModel::lessonTitle(lesson);
    QCOMPARE(titles, QStringList({"Saying hello", "Untitled lesson", "Small talk at work"}));
    QCOMPARE(vm.title(), QStringLiteral("Beginner Conversations"));
    QCOMPARE(vm.collectionCrumb(), QStringLiteral("Beginner Conversations"));
  }

  void unlockedAndEmpty() {
    // The answer has neither "subfolders" nor "videos". Absent lists must read as empty ones and
    // not fail the load.
    answerOnce(env->service(), "/api/v1/folders/e",
               R"({"id":"e","title":"Empty","created_at":"2026-01-01T00:00:00Z","is_locked":false})");
    TeacherContentViewModel vm(QStringLiteral("user_teacher"), QStringLiteral("e"));
    vm.load();
    QTRY_VERIFY_WITH_TIMEOUT(settled(vm), kWait);
    QCOMPARE(vm.bodyState(), QStringLiteral("content"));
    QVERIFY(!vm.isLocked());
    QVERIFY(vm.subfolders().isEmpty() && vm.lessons().isEmpty());
  }

  // An element that the readers refuse fails the load with the reader's text.
  void refusedElementFailsTheLoad_data() {
    QTest::addColumn<QString>("body");
    // The folder around the element is well formed in both rows, so the refusal must come from the
    // nested lesson or sub-collection.
    QTest::newRow("lesson title 5")
        << R"({"id":"f","title":"F","created_at":"2026-01-01T00:00:00Z","videos":[{"id":"v","title":5}]})";
    QTest::newRow("sub-collection without title")
        << R"({"id":"f","title":"F","created_at":"2026-01-01T00:00:00Z","subfolders":[{"id":"s"}]})";
  }
  // One bad element fails the whole page; it is not skipped while the rest is shown, and no
  // half-read folder is kept.
  void refusedElementFailsTheLoad() {
    QFETCH(QString, body);
    answerOnce(env->service(), "/api/v1/folders/f", body.toStdString());
    TeacherContentViewModel vm(QStringLiteral("user_teacher"), QStringLiteral("f"));
    vm.load();
    QTRY_VERIFY_WITH_TIMEOUT(settled(vm), kWait);
    QCOMPARE(vm.bodyState(), QStringLiteral("failed"));
    QVERIFY2(vm.failureText().startsWith(QStringLiteral("Could not load creator content: ")),
             qPrintable(vm.failureText()));
    // Checks that the message names the offending field and leaves the reader's exact wording
    // open.
    QVERIFY(vm.failureText().contains(QStringLiteral("title")));
    QVERIFY(!vm.currentFolder());
  }

  // The locked notice: "Request pending" with the status "pending", else the
  // request; a request does not change the page, and a second one is refused.
  void lockedCollectionAndMembership() {
    TeacherContentViewModel vm(QStringLiteral("user_teacher"), QStringLiteral("teacher-c02"));
    vm.load();
    QTRY_VERIFY_WITH_TIMEOUT(settled(vm), kWait);
    QVERIFY(vm.isLocked());
    QVERIFY(!vm.isRequestPending());
    QVERIFY(vm.lessons().isEmpty() && vm.subfolders().isEmpty());
    // Cleared after the load so that the final count of 2 covers just the two membership requests
    // and would reveal any reload between them.
    env->service().clearRequests();
    QSignalSpy notices(&vm, &TeacherContentViewModel::noticeRequested);
    // Attached after the load, so it counts only what the membership requests cause. It must still
    // be 0 after both of them.
    QSignalSpy changes(&vm, &TeacherContentViewModel::changed);
    vm.requestMembership();
    QTRY_COMPARE_WITH_TIMEOUT(notices.count(), 1, kWait);
    QCOMPARE(notices.at(0).at(0).toString(), QStringLiteral("Membership request sent"));
    const auto sent = env->service().requestsTo("POST", "/api/v1/subscriptions/request");
    QCOMPARE(sent.size(), size_t(1));
    // The body is compared as text, so a change in key names or spacing would show here as well.
    QCOMPARE(sent.front().body, std::string(R"({"teacher_id":"user_teacher"})"));
    // The request was accepted, but the page still holds what it read earlier. The pending state
    // appears only with the next load.
    QVERIFY(!vm.isRequestPending());
    // The view model does not hold back the second request. The service refuses it, and its text
    // follows the view model's own "Could not request membership: ".
    vm.requestMembership();
    QTRY_COMPARE_WITH_TIMEOUT(notices.count(), 2, kWait);
    QCOMPARE(notices.at(1).at(0).toString(),
             QStringLiteral("Could not request membership: Membership already requested"));
    QCOMPARE(changes.count(), 0);
    QCOMPARE(wire(env->service()).size(), 2);

    // A new view model reads everything afresh and finds the request pending, which shows that the
    // service stored it although the first page did not change.
    TeacherContentViewModel again(QStringLiteral("user_teacher"), QStringLiteral("teacher-c02"));
    again.load();
    QTRY_VERIFY_WITH_TIMEOUT(settled(again), kWait);
    QVERIFY(again.isLocked());
    QVERIFY(again.isRequestPending());
  }

  // The second teacher's member-only collection is open to the demo learner.
  void memberSeesTheLessons() {
    // Member-only does not mean locked: the lock depends on the learner's membership with this
    // teacher, so the lessons arrive here.
    TeacherContentViewModel vm(QStringLiteral("user_teacher2"), QStringLiteral("mira-c02"));
    vm.load();
    QTRY_VERIFY_WITH_TIMEOUT(settled(vm), kWait);
    QVERIFY(!vm.isLocked());
    QCOMPARE(vm.lessons().size(), 2);
  }

  void locationsAndAvatar() {
    // Both ids used here contain a character with a meaning in URLs. "t/1" must become "t%2F1" and
    // "s?1" must become "s%3F1", otherwise the id would split into two segments or start a query.
    // Nothing is loaded, as the locations need only the ids.
    TeacherContentViewModel vm(QStringLiteral("t/1"), QStringLiteral("f"));
    QSignalSpy pushed(&vm, &TeacherContentViewModel::navigationRequested);
    vm.openTeacher();
    TeacherFolder sub;
    sub.id = QStringLiteral("s?1");
    vm.openCollection(sub);
    Video lesson;
    lesson.id = QStringLiteral("v1");
    vm.openLesson(lesson);
    vm.openLesson(lesson, 75.5);
    // A whole number of seconds keeps its decimal, giving "t=12.0". Without a time, as in the
    // first call, the query is left out entirely.
    vm.openLesson(lesson, 12.0);
    QStringList locations;
    for (const auto& call : pushed) locations << call.at(0).toString();
    QCOMPARE(locations, QStringList({"/teacher/t%2F1", "/teacher/t%2F1/folders/s%3F1", "/video/v1",
                                     "/video/v1?t=75.5", "/video/v1?t=12.0"}));

    TeacherProfile profile;
    profile.username = QStringLiteral("mira");
    QCOMPARE(TeacherContentViewModel::avatarInitial(profile), QStringLiteral("M"));
    // The full name goes before the username "mira". Its leading blank is skipped and the first
    // letter is upper-cased beyond ASCII, so " émile Z" gives "É".
    profile.fullName = QStringLiteral(" émile Z");
    QCOMPARE(TeacherContentViewModel::avatarInitial(profile), QStringLiteral("É"));
    // With neither a full name nor a username the letter falls back to "T".
    profile = TeacherProfile();
    QCOMPARE(TeacherContentViewModel::avatarInitial(profile), QStringLiteral("T"));
  }
};

// The view model needs no widgets, so a core application is enough. It still supplies the event
// loop that the network answers and the waits depend on.
QTEST_GUILESS_MAIN(TestTeacherContentViewModel)
#include "tst_teacher_content_view_model.moc"
