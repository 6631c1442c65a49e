// Faults written as text, as the service started as a program takes them
// (--fault, --fault-file): what each line means, what is refused, and a lost
// answer that leaves the create done. The service keeps no idempotency key:
// the same create sent twice makes two records.
#include "support/core/dev_http.h"

#include <QTest>

// Checks the written form of faults in two ways: what the parser makes of a line, and what a
// parsed fault does to real requests. The table-driven test stays with dev::parseFault and
// compares the fields of its result. The other two parse a line, hand the fault to a new
// DevWorld's service, create a folder through HTTP and then count folders by title, since a 504
// alone does not tell whether the folder was made.
class TestDevserviceFaultText : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  // Refused rows fill the columns after "valid" with placeholders, which readsALine never
  // compares. Lines are only parsed here, so delays of 3000 or 10000 ms cost no waiting.
  void readsALine_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("method");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("times");
    QTest::addColumn<bool>("afterHandling");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<bool>("late");
    QTest::newRow("a lost answer, once") << "POST /api/v1/videos/teacher/upload 504 once after-handling" << true
                                         << "POST" << 504 << 1 << true << 0 << false;
    // The method "*" is read as an empty method, and a run of several spaces separates words just
    // as one does.
    QTest::newRow("any method, three times, late")
        << "*  /api/v1/folders(/.*)?  502 times=3 delay=20" << true << "" << 502 << 3 << false << 20 << false;
    // Status 0 is accepted beside a delay. With neither "once" nor "times=", times is -1.
    QTest::newRow("only a delay") << "GET /api/v1/posts 0 delay=5" << true << "GET" << 0 << -1 << false << 5 << false;
    QTest::newRow("too few words") << "POST /api/v1/folders" << false << "" << 0 << 0 << false << 0 << false;
    QTest::newRow("unknown method") << "FETCH /api/v1/folders 500" << false << "" << 0 << 0 << false << 0 << false;
    QTest::newRow("not a status") << "POST /api/v1/folders 5xx" << false << "" << 0 << 0 << false << 0 << false;
    QTest::newRow("status out of range") << "POST /api/v1/folders 999" << false << "" << 0 << 0 << false << 0 << false;
    // The path is a regular expression, so its unclosed parenthesis makes the whole line invalid.
    QTest::newRow("broken expression") << "POST /api/v1/(folders 500" << false << "" << 0 << 0 << false << 0 << false;
    QTest::newRow("unknown option") << "POST /api/v1/folders 500 twice" << false << "" << 0 << 0 << false << 0 << false;
    // "later=" shares delayMs with "delay="; the late flag tells them apart, so later=3000 gives
    // 3000 and true.
    QTest::newRow("answered at once, carried out later")
        << "POST /api/v1/folders 504 once later=3000" << true << "POST" << 504 << 1 << false << 3000 << true;
    QTest::newRow("a late answer of a request carried out")
        << "POST /api/v1/videos/teacher/upload 0 once after-handling delay=10000" << true << "POST" << 0 << 1 << true
        << 10000 << false;
    // Answering ahead of the work needs a status to answer with, so "later=" beside status 0 is
    // refused.
    QTest::newRow("carried out later, with no answer") << "POST /api/v1/folders 0 later=5" << false << "" << 0 << 0
                                                       << false << 0 << false;
    QTest::newRow("no times") << "POST /api/v1/folders 500 times=0" << false << "" << 0 << 0 << false << 0 << false;
  }
  void readsALine() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    std::string error;
    const std::optional<dev::Fault> fault = dev::parseFault(text.toStdString(), error);
    QCOMPARE(fault.has_value(), valid);
    // The error text is filled exactly when the line is refused.
    QCOMPARE(error.empty(), valid);
    // A refused line gives an empty optional, which must not be dereferenced below.
    if (!valid) return;
    QFETCH(QString, method);
    QFETCH(int, status);
    QFETCH(int, times);
    QFETCH(bool, afterHandling);
    QFETCH(int, delayMs);
    QCOMPARE(QString::fromStdString(fault->method), method);
    QCOMPARE(fault->status, status);
    QCOMPARE(fault->times, times);
    QCOMPARE(fault->afterHandling, afterHandling);
    QCOMPARE(fault->delayMs, delayMs);
    QFETCH(bool, late);
    QCOMPARE(fault->late, late);
  }

  // Answered at once, the folder is made afterwards: the gateway gave up
  // before the service finished.
  void aLateRequestIsCarriedOutAfterItsAnswer() {
    DevWorld world;
    std::string error;
    std::optional<dev::Fault> fault = dev::parseFault("POST /api/v1/folders 504 once later=0", error);
    QVERIFY(fault);
    world.service().addFault(*fault);
    const std::string body = dev::Json{{"title", "Late"}, {"scope", "local"}, {"visibility", "private"}}.dump();
    QCOMPARE(world.as("demo@quorvane.test", "POST", "/api/v1/folders", body).status, 504);
    // Each call sends a fresh GET; the fault names POST, so it leaves these reads alone.
    const auto titled = [&world] {
      int count = 0;
      for (const auto& folder : world.as("demo@quorvane.test", "GET", "/api/v1/folders?scope=local").json()) {
        if (folder.value("title", std::string()) == "Late") ++count;
      }
      return count;
    };
    // The 504 may arrive before the folder exists, so the count is polled: QTRY_COMPARE calls
    // titled() again until it gives 1 or the wait runs out.
    QTRY_COMPARE(titled(), 1);
  }

  // The folder is made though its answer is lost; sent again, it is made
  // again: telling the two apart is the client's work.
  void aLostAnswerLeavesTheCreateDone() {
    DevWorld world;
    std::string error;
    std::optional<dev::Fault> fault = dev::parseFault("POST /api/v1/folders 504 once after-handling", error);
    QVERIFY(fault);
    world.service().addFault(*fault);
    const std::string body = dev::Json{{"title", "Twice"}, {"scope", "local"}, {"visibility", "private"}}.dump();
    const DevAnswer lost = world.as("demo@quorvane.test", "POST", "/api/v1/folders", body);
    QCOMPARE(lost.status, 504);
    QCOMPARE(lost.json().value("detail", std::string()), std::string("Gateway Time-out"));
    // "once" was used up by the first request, so the identical second one gets its normal 201.
    QCOMPARE(world.as("demo@quorvane.test", "POST", "/api/v1/folders", body).status, 201);
    int titled = 0;
    for (const auto& folder : world.as("demo@quorvane.test", "GET", "/api/v1/folders?scope=local").json()) {
      if (folder.value("title", std::string()) == "Twice") ++titled;
    }
    // One folder comes from the request answered 504, the other from the one answered 201.
    QCOMPARE(titled, 2);
  }
};

QTEST_GUILESS_MAIN(TestDevserviceFaultText)
#include "tst_devservice_fault_text.moc"
