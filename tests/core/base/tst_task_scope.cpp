// TaskScope: the failures of unawaited tasks reach the log, a task whose
// owner is gone stops at its next guarded step, an older load never
// overwrites a newer one, and a dialog's answer reaches what needs no owner
// once the owner is gone.
#include "core/base/async.h"
#include "core/base/exceptions.h"
#include "core/base/logger.h"

#include <QStringList>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

namespace {

QCoro::Task<int> valueAfter(int value, int ms) {
  co_await delay(std::chrono::milliseconds(ms));
  co_return value;
}

QCoro::Task<int> failAfter(int ms) {
  co_await delay(std::chrono::milliseconds(ms));
  throw FormatError(QStringLiteral("refused"));
}

template <typename T>
QCoro::Task<T> answerAfter(T answer, int ms) {
  co_await delay(std::chrono::milliseconds(ms));
  co_return answer;
}

QCoro::Task<void> record(QStringList* lines, QString line) {
  lines->append(line);
  co_return;
}

// Counts the coroutine frames that ended, so a test can wait until a
// cancelled task has really finished instead of sleeping.
struct FrameEnd {
  int* ended;
  ~FrameEnd() { ++*ended; }
};

// An owner like a view-model: its coroutines use `this` after each step.
class Owner final {
 public:
  explicit Owner(QStringList* seen) : m_seen(seen) {}

  void startWork(int ms, int* ended) { m_tasks.launch(work(ms, ended), QStringLiteral("Work")); }
  void startCheckedWork(int ms, int* ended) { m_tasks.launch(checkedWork(ms, ended)); }
  void startLoad(int value, int ms, int* ended) { m_tasks.launch(load(value, ms, ended)); }
  void startPress(int value, int ms, int* ended) { m_tasks.launch(press(value, ms, ended)); }
  bool pressing() const { return m_presses.busy(); }
  void startFailingStep(int ms, int* ended) { m_tasks.launch(failingStep(ms, ended)); }
  void startFailing(int ms, bool standard) { m_tasks.launch(fail(ms, standard), QStringLiteral("Saving")); }
  // A dialog answering after `ms`: a value (none: dismissed) or a yes/no.
  void startDialog(std::optional<int> answer, int ms, QStringList* alone, int* ended) {
    m_tasks.launch(afterDialog<std::optional<int>>(answerAfter(answer, ms), alone, ended));
  }
  void startConfirm(bool answer, int ms, QStringList* alone, int* ended) {
    m_tasks.launch(afterDialog<bool>(answerAfter(answer, ms), alone, ended));
  }

 private:
  QCoro::Task<void> work(int ms, int* ended) {
    FrameEnd end{ended};
    auto step = m_tasks.guarded(valueAfter(1, ms));
    const int value = co_await step;
    m_seen->append(QStringLiteral("work %1").arg(value));
  }
  QCoro::Task<void> checkedWork(int ms, int* ended) {
    FrameEnd end{ended};
    auto alive = m_tasks.alive();
    auto step = valueAfter(2, ms);
    const int value = co_await step;
    if (!alive) co_return;
    m_seen->append(QStringLiteral("checked %1").arg(value));
  }
  // Its handler uses the owner: it must not run once the owner is gone.
  QCoro::Task<void> failingStep(int ms, int* ended) {
    FrameEnd end{ended};
    try {
      auto step = m_tasks.guarded(failAfter(ms));
      co_await step;
    } catch (const std::exception& error) {
      m_seen->append(QStringLiteral("caught ") + exceptionText(error));
    }
  }
  // A press that opens something slow: a second press meanwhile does nothing.
  QCoro::Task<void> press(int value, int ms, int* ended) {
    FrameEnd end{ended};
    auto turn = m_presses.tryStart();
    if (!turn) co_return;
    auto step = m_tasks.guarded(valueAfter(value, ms));
    const int opened = co_await step;
    m_seen->append(QStringLiteral("press %1").arg(opened));
  }
  QCoro::Task<void> load(int value, int ms, int* ended) {
    FrameEnd end{ended};
    auto current = m_tasks.startLoad();
    auto step = TaskScope::latest(current, valueAfter(value, ms));
    const int loaded = co_await step;
    m_seen->append(QStringLiteral("load %1").arg(loaded));
  }
  // What the answer asks for goes to the owner, or to `alone` once the
  // owner is gone.
  template <typename Answer>
  QCoro::Task<void> afterDialog(QCoro::Task<Answer> dialog, QStringList* alone, int* ended) {
    FrameEnd end{ended};
    using Value = typename async_detail::DialogAnswer<Answer>::Value;
    auto next = TaskScope::afterDialog<Answer>(
        m_tasks.alive(), std::move(dialog),
        [this](Value value) { return record(m_seen, QStringLiteral("owner %1").arg(value)); },
        [alone](Value value) { return record(alone, QStringLiteral("alone %1").arg(value)); });
    co_await next;
  }
  static QCoro::Task<void> fail(int ms, bool standard) {
    co_await delay(std::chrono::milliseconds(ms));
    if (standard) throw FormatError(QStringLiteral("disk full"));
    throw 42;
  }

  QStringList* m_seen;
  OneAtATime m_presses;
  TaskScope m_tasks{QStringLiteral("Owner")};
};

struct LogCapture {
  LogCapture() {
    AppLogger::setSinkForTesting([this](LogLevel level, const QString& line) {
      if (level == LogLevel::error) lines << line;
    });
  }
  ~LogCapture() { AppLogger::setSinkForTesting(nullptr); }
  QStringList lines;
};

}  // namespace

class TestTaskScope : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void failureOfAnUnawaitedTaskIsLogged() {
    LogCapture log;
    QStringList seen;
    Owner owner(&seen);
    owner.startFailing(5, true);
    owner.startFailing(5, false);
    QTRY_COMPARE(log.lines.size(), 2);
    QVERIFY2(log.lines[0].contains(QStringLiteral("Owner: Saving failed")), qPrintable(log.lines[0]));
    QVERIFY2(log.lines[0].contains(QStringLiteral("disk full")), qPrintable(log.lines[0]));
    QVERIFY2(log.lines[1].contains(QStringLiteral("Unknown error")), qPrintable(log.lines[1]));
  }

  // Both ways of asking stop the coroutine before it touches its destroyed
  // owner; the frame still ends, and stopping is not a failure.
  void taskStopsWhenItsOwnerIsDestroyed() {
    LogCapture log;
    QStringList seen;
    int ended = 0;
    auto owner = std::make_unique<Owner>(&seen);
    owner->startWork(30, &ended);
    owner->startCheckedWork(30, &ended);
    owner->startFailingStep(30, &ended);
    owner.reset();
    QTRY_COMPARE(ended, 3);
    QVERIFY2(seen.isEmpty(), qPrintable(seen.join(QLatin1Char(','))));
    QVERIFY2(log.lines.isEmpty(), qPrintable(log.lines.join(QLatin1Char('\n'))));
  }

  void taskOfALiveOwnerRunsToItsEnd() {
    QStringList seen;
    int ended = 0;
    Owner owner(&seen);
    owner.startWork(1, &ended);
    owner.startCheckedWork(1, &ended);
    owner.startFailingStep(1, &ended);
    QTRY_COMPARE(ended, 3);
    seen.sort();
    QCOMPARE(seen, (QStringList{QStringLiteral("caught refused"), QStringLiteral("checked 2"),
                                QStringLiteral("work 1")}));
  }

  // The first load answers last; its answer must not replace the second's.
  void answerOfAReplacedLoadIsDropped() {
    LogCapture log;
    QStringList seen;
    int ended = 0;
    Owner owner(&seen);
    owner.startLoad(1, 60, &ended);
    owner.startLoad(2, 1, &ended);
    QTRY_COMPARE(ended, 2);
    QCOMPARE(seen, QStringList{QStringLiteral("load 2")});
    QVERIFY(log.lines.isEmpty());

    // A load that nobody replaced is applied, also after earlier ones.
    owner.startLoad(3, 1, &ended);
    QTRY_COMPARE(ended, 3);
    QCOMPARE(seen, (QStringList{QStringLiteral("load 2"), QStringLiteral("load 3")}));
  }

  // Presses while the first still waits are dropped; once it ended (or was
  // cancelled with its owner) the next press runs.
  void secondPressWhileTheFirstRunsDoesNothing() {
    QStringList seen;
    int ended = 0;
    Owner owner(&seen);
    owner.startPress(1, 40, &ended);
    owner.startPress(2, 1, &ended);
    QVERIFY(owner.pressing());
    QTRY_COMPARE(ended, 2);
    QCOMPARE(seen, QStringList{QStringLiteral("press 1")});
    QVERIFY(!owner.pressing());
    owner.startPress(3, 1, &ended);
    QTRY_COMPARE(ended, 3);
    QCOMPARE(seen, (QStringList{QStringLiteral("press 1"), QStringLiteral("press 3")}));

    OneAtATime gate;
    {
      auto turn = gate.tryStart();
      QVERIFY(turn.has_value());
      QVERIFY(!gate.tryStart().has_value());
      auto moved = std::move(*turn);
      QVERIFY(gate.busy());
      moved.finish();
      QVERIFY(!gate.busy());
      QVERIFY(gate.tryStart().has_value());
    }
    QVERIFY(!gate.busy());
  }

  // A dialog's answer comes after its owner may have gone: one that asks
  // for nothing reaches nobody; one that asks for something reaches the
  // owner, or the part that needs no owner once the owner is gone.
  void aDialogsAnswerOutlivesItsOwner_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("ownerGone");
    QTest::addColumn<QStringList>("seen");
    QTest::addColumn<QStringList>("alone");
    QTest::newRow("dismissed") << "none" << false << QStringList() << QStringList();
    QTest::newRow("dismissed, owner gone") << "none" << true << QStringList() << QStringList();
    QTest::newRow("no, owner gone") << "no" << true << QStringList() << QStringList();
    QTest::newRow("value") << "7" << false << QStringList{"owner 7"} << QStringList();
    QTest::newRow("value, owner gone") << "7" << true << QStringList() << QStringList{"alone 7"};
    QTest::newRow("yes") << "yes" << false << QStringList{"owner 1"} << QStringList();
    QTest::newRow("yes, owner gone") << "yes" << true << QStringList() << QStringList{"alone 1"};
  }
  void aDialogsAnswerOutlivesItsOwner() {
    QFETCH(QString, answer);
    QFETCH(bool, ownerGone);
    QFETCH(QStringList, seen);
    QFETCH(QStringList, alone);
    QStringList ownerSeen;
    QStringList aloneSeen;
    int ended = 0;
    auto owner = std::make_unique<Owner>(&ownerSeen);
    if (answer == "yes" || answer == "no") {
      owner->startConfirm(answer == "yes", 20, &aloneSeen, &ended);
    } else {
      owner->startDialog(answer == "none" ? std::nullopt : std::optional<int>(answer.toInt()), 20, &aloneSeen,
                         &ended);
    }
    if (ownerGone) owner.reset();
    QTRY_COMPARE(ended, 1);
    QCOMPARE(ownerSeen, seen);
    QCOMPARE(aloneSeen, alone);
  }

  void loadTokenTellsWhetherItIsTheLatest() {
    auto scope = std::make_unique<TaskScope>(QStringLiteral("Owner"));
    const TaskScope::Load first = scope->startLoad();
    QVERIFY(first.isLatest());
    const TaskScope::Load second = scope->startLoad();
    QVERIFY(!first.isLatest());
    QVERIFY(second.isLatest());
    const TaskScope::Alive alive = scope->alive();
    QVERIFY(alive);
    scope.reset();
    QVERIFY(!second.isLatest());
    QVERIFY(!alive);
    QVERIFY(!TaskScope::Load().isLatest());
  }
};

QTEST_GUILESS_MAIN(TestTaskScope)
#include "tst_task_scope.moc"
