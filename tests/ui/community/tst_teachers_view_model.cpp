// Discover's state and operations against the development service, without
// widgets: the debounce through its seam, Enter, the clear button, blank
// texts, a late answer of a replaced search, failures and "Try again", and
// the texts the results area and the cards show.
#include "core/base/json.h"
#include "core/library/teacher_folder.h"
#include "core/net/api_client.h"
#include "support/core/client_answers.h"
#include "support/core/test_env.h"
#include "support/core/wire.h"
#include "ui/community/teachers_view_model.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

constexpr int kWait = 8000;
const std::string kDiscover = "/api/v1/folders/discover";

// The searches sent, as "q=..." or "-" for none.
QStringList searches(const dev::DevService& service) {
  QStringList out;
  for (const auto& r : service.requestsTo("GET", kDiscover))
    out << (r.query.empty() ? QStringLiteral("-") : queryText(r));
  return out;
}

TeacherFolder folderWith(const char* json) { return TeacherFolder::fromJson(Json::parse(json)); }

}  // namespace

class TestTeachersViewModel : public QObject {
  Q_OBJECT

  std::unique_ptr<TestEnv> env;

  // A view-model whose first load (without a query) has ended, the log cleared.
  void started(TeachersViewModel& vm) {
    vm.loadCollections();
    QVERIFY(QTest::qWaitFor([&] { return !vm.isLoading(); }, kWait));
    env->service().clearRequests();
  }

 private Q_SLOTS:
  void init() { env = TestEnv::signedIn(); }
  void cleanup() {
    env.reset();
    ApiClient::resetForTesting();
  }

  void startListsEveryPublishedCollectionOnce() {
    TeachersViewModel vm;
    QVERIFY(vm.isLoading());
    QCOMPARE(vm.total(), 0);
    vm.loadCollections();
    QTRY_VERIFY_WITH_TIMEOUT(!vm.isLoading(), kWait);
    QCOMPARE(searches(env->service()), QStringList{"-"});
    QStringList ids;
    for (const auto& c : vm.collections()) ids << c.id + (c.isLocked ? QStringLiteral(" locked") : QString());
    // Member-only collections are listed, locked unless the learner is a member.
    QCOMPARE(ids, QStringList({"teacher-c01", "teacher-c02 locked", "teacher-c05", "mira-c01", "mira-c02"}));
    QCOMPARE(vm.total(), 5);
    QCOMPARE(vm.bodyState(), QStringLiteral("results"));
    QVERIFY(!vm.resultLine());
  }

  // Four quick changes send one search, with all four letters, when the timer fires.
  void typingSearchesOnceAfterThePause() {
    TeachersViewModel vm;
    started(vm);
    for (const char* text : {"a", "ab", "abc", "abcd"}) vm._onSearchChanged(QString::fromLatin1(text));
    QVERIFY(vm.hasPendingSearch());
    QCOMPARE(vm.pendingInterval(), 350);
    QVERIFY(!vm.isLoading());
    // The texts follow the field before the search answers.
    QCOMPARE(vm.trimmedSearchText(), QStringLiteral("abcd"));
    vm.firePendingSearch();
    QVERIFY(!vm.hasPendingSearch());
    QTRY_VERIFY_WITH_TIMEOUT(!vm.isLoading(), kWait);
    QCOMPARE(searches(env->service()), QStringList{"q=abcd"});
    QCOMPARE(vm.bodyState(), QStringLiteral("empty"));
    QCOMPARE(vm.emptyText(), QStringLiteral("No collections match \"abcd\"."));
  }

  void enterCancelsThePendingSearch() {
    TeachersViewModel vm;
    started(vm);
    vm._onSearchChanged(QStringLiteral("begin"));
    // Started after the search's timer with its interval: fires after it
    // would have.
    bool pauseOver = false;
    QTimer::singleShot(vm.pendingInterval(), this, [&pauseOver] { pauseOver = true; });
    vm._onSearchSubmitted(QStringLiteral("begin"));
    QVERIFY(!vm.hasPendingSearch());
    QTRY_VERIFY_WITH_TIMEOUT(!vm.isLoading(), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(pauseOver, kWait);
    QVERIFY(clientSettled());
    QCOMPARE(searches(env->service()), QStringList{"q=begin"});
    QCOMPARE(vm.collections().size(), 2);
    QCOMPARE(vm.resultLine(), std::optional<QString>("2 results for \"begin\""));
  }

  // The field reports the emptied text, then the clear: one search at once
  // and one more when the timer fires, both without a query.
  void clearingSearchesNowAndAfterThePause() {
    TeachersViewModel vm;
    started(vm);
    vm._onSearchSubmitted(QStringLiteral("begin"));
    QTRY_VERIFY_WITH_TIMEOUT(!vm.isLoading(), kWait);
    env->service().clearRequests();
    vm._onSearchChanged(QString());
    vm.onSearchCleared();
    QTRY_VERIFY_WITH_TIMEOUT(!vm.isLoading(), kWait);
    QCOMPARE(searches(env->service()), QStringList{"-"});
    QVERIFY(vm.hasPendingSearch());
    vm.firePendingSearch();
    QTRY_VERIFY_WITH_TIMEOUT(!vm.isLoading(), kWait);
    QCOMPARE(searches(env->service()), QStringList({"-", "-"}));
    QVERIFY(!vm.resultLine());
  }

  void blanksSearchWithoutAQuery_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("blanks") << QStringLiteral("   ");
    QTest::newRow("tab and blanks") << QStringLiteral("\t  ");
  }
  void blanksSearchWithoutAQuery() {
    QFETCH(QString, text);
    TeachersViewModel vm;
    started(vm);
    vm._onSearchSubmitted(text);
    QTRY_VERIFY_WITH_TIMEOUT(!vm.isLoading(), kWait);
    QCOMPARE(searches(env->service()), QStringList{"-"});
    // With results: no result line.
    QCOMPARE(vm.bodyState(), QStringLiteral("results"));
    QVERIFY(!vm.resultLine());
    // Nothing found: the text of an empty service.
    answerOnce(env->service(), kDiscover, R"({"items":[],"total":0})");
    vm._onSearchSubmitted(text);
    QTRY_VERIFY_WITH_TIMEOUT(!vm.isLoading(), kWait);
    QCOMPARE(vm.bodyState(), QStringLiteral("empty"));
    QCOMPARE(vm.emptyText(), QStringLiteral("No published collections are available yet."));
  }

  void longTextIsSentTrimmed() {
    TeachersViewModel vm;
    started(vm);
    const QString text = QStringLiteral("  ") + QString(5000, QLatin1Char('x')) + QStringLiteral(" ");
    vm._onSearchSubmitted(text);
    QTRY_VERIFY_WITH_TIMEOUT(!vm.isLoading(), kWait);
    const auto sent = env->service().requestsTo("GET", kDiscover);
    QCOMPARE(sent.size(), size_t(1));
    QCOMPARE(QString::fromStdString(sent.front().query.find("q")->second), QString(5000, QLatin1Char('x')));
  }

  // The first search is slow and answers after the second: the second's
  // collections and total stay, and loading ends once, with the second.
  void aLateSearchNeverReplacesALaterOne() {
    TeachersViewModel vm;
    started(vm);
    dev::Fault first{"GET", kDiscover, 0, "", "application/json", 0, 1};
    first.gate = std::make_shared<dev::FaultGate>();
    env->service().addFault(first);
    QList<bool> loading;
    connect(&vm, &TeachersViewModel::changed, this, [&] { loading << vm.isLoading(); });
    vm._onSearchSubmitted(QStringLiteral("travel"));
    QTRY_COMPARE_WITH_TIMEOUT(first.gate->held(), 1, kWait);
    vm._onSearchSubmitted(QStringLiteral("begin"));
    QTRY_VERIFY_WITH_TIMEOUT(!vm.isLoading(), kWait);
    QCOMPARE(vm.collections().size(), 2);
    QCOMPARE(vm.total(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(searches(env->service()).size(), 2, kWait);
    const ClientAnswers answers;
    first.gate->open();
    QTRY_COMPARE_WITH_TIMEOUT(answers.to(QStringLiteral("GET"), QStringLiteral("/folders/discover")), 1, kWait);
    QCOMPARE(vm.collections().size(), 2);
    QCOMPARE(vm.total(), 2);
    QVERIFY(!vm.isLoading());
    QCOMPARE(loading.count(false), 1);
    QCOMPARE(loading.last(), false);
  }

  // A failed or malformed answer is the failure page; "Try again" searches
  // with the field's text as it is now.
  void failuresAndTryAgain_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::newRow("500") << 500 << R"({"detail":"boom"})";
    QTest::newRow("a list") << 200 << "[]";
    QTest::newRow("items not a list") << 200 << R"({"items":{}})";
  }
  void failuresAndTryAgain() {
    QFETCH(int, status);
    QFETCH(QString, body);
    TeachersViewModel vm;
    started(vm);
    env->service().addFault(
        dev::Fault{"GET", kDiscover, status, body.toStdString(), "application/json", 0, 1});
    vm._onSearchSubmitted(QStringLiteral("travel"));
    QTRY_VERIFY_WITH_TIMEOUT(!vm.isLoading(), kWait);
    QCOMPARE(vm.bodyState(), QStringLiteral("failed"));
    QVERIFY(vm.loadFailure());
    vm._onSearchChanged(QStringLiteral(" begin "));
    vm.retry();
    QVERIFY(vm.isLoading() && !vm.loadFailure());
    QTRY_VERIFY_WITH_TIMEOUT(!vm.isLoading(), kWait);
    QCOMPARE(searches(env->service()), QStringList({"q=travel", "q=begin"}));
    QCOMPARE(vm.bodyState(), QStringLiteral("results"));
  }

  // A service that sends no "total" (0 with collections on show), or no "items".
  void missingTotalOrItems() {
    TeachersViewModel vm;
    started(vm);
    answerOnce(env->service(), kDiscover,
               R"({"items":[{"id":"c","owner_id":"t","title":"C","created_at":"2026-01-01T00:00:00Z"}]})");
    vm._onSearchSubmitted(QStringLiteral("x"));
    QTRY_VERIFY_WITH_TIMEOUT(!vm.isLoading(), kWait);
    QCOMPARE(vm.bodyState(), QStringLiteral("results"));
    QCOMPARE(vm.resultLine(), std::optional<QString>("0 results for \"x\""));
    answerOnce(env->service(), kDiscover, R"({"total":4})");
    vm._onSearchSubmitted(QStringLiteral("x"));
    QTRY_VERIFY_WITH_TIMEOUT(!vm.isLoading(), kWait);
    QCOMPARE(vm.bodyState(), QStringLiteral("empty"));
    QCOMPARE(vm.emptyText(), QStringLiteral("No collections match \"x\"."));
  }

  void texts() {
    QCOMPARE(TeachersViewModel::resultLine(0, "x"), QStringLiteral("0 results for \"x\""));
    QCOMPARE(TeachersViewModel::resultLine(1, "x"), QStringLiteral("1 result for \"x\""));
    QCOMPARE(TeachersViewModel::resultLine(3, "pron"), QStringLiteral("3 results for \"pron\""));
    TeachersViewModel vm;
    vm._onSearchChanged(QStringLiteral("  x "));
    QCOMPARE(vm.emptyText(), QStringLiteral("No collections match \"x\"."));
    vm._onSearchChanged(QStringLiteral("   "));
    QCOMPARE(vm.emptyText(), QStringLiteral("No published collections are available yet."));
    QVERIFY(!vm.resultLine());

    const QList<std::pair<const char*, QString>> labels = {
        {R"("teacher_username":" mira ","teacher_name":"Mira O")", "@mira"},
        {R"("teacher_name":" Mira Okafor ")", "Mira Okafor"},
        {R"("teacher_username":"  ","teacher_name":" ")", "Teacher"},
        {"", "Teacher"},
    };
    for (const auto& [fields, label] : labels) {
      const QString json = QStringLiteral(R"({"id":"c","title":"C","created_at":"2026-01-01T00:00:00Z"%1%2})")
                               .arg(*fields ? QStringLiteral(",") : QString(), QString::fromLatin1(fields));
      QCOMPARE(TeachersViewModel::_teacherLabel(folderWith(json.toUtf8().constData())), label);
    }
    const char* locked = R"({"id":"c","title":"C","created_at":"2026-01-01T00:00:00Z","is_locked":true})";
    const char* open = R"({"id":"c","title":"C","created_at":"2026-01-01T00:00:00Z","is_locked":false})";
    QCOMPARE(TeachersViewModel::badgeIcon(folderWith(locked)), QStringLiteral("outlined/lock"));
    QCOMPARE(TeachersViewModel::badgeIcon(folderWith(open)), QStringLiteral("round/public"));
  }

  // Locked or not, a card opens its page; ids go in as one segment each.
  void cardLocations() {
    TeachersViewModel vm;
    QSignalSpy pushed(&vm, &TeachersViewModel::navigationRequested);
    vm.openCollection(folderWith(
        R"({"id":"teacher-c02","owner_id":"user_teacher","title":"C","created_at":"2026-01-01T00:00:00Z","is_locked":true})"));
    // Not a raw string: moc misreads a "#" inside one.
    vm.openCollection(
        folderWith("{\"id\":\"a/b?c\",\"owner_id\":\"t/x#\",\"title\":\"C\","
                   "\"created_at\":\"2026-01-01T00:00:00Z\"}"));
    QCOMPARE(pushed.at(0).at(0).toString(), QStringLiteral("/teacher/user_teacher/folders/teacher-c02"));
    QCOMPARE(pushed.at(1).at(0).toString(), QStringLiteral("/teacher/t%2Fx%23/folders/a%2Fb%3Fc"));
  }
};

QTEST_GUILESS_MAIN(TestTeachersViewModel)
#include "tst_teachers_view_model.moc"
