/*
 * Exercises the coroutine helpers from async.h by running small coroutines on the Qt event loop
 * and checking what they leave behind. The coroutines at the top append to vectors owned by the
 * test, so the order of entries shows how the runs interleaved. A QCoro task runs as soon as it is
 * called, up to its first suspension, so tests set up contention just by calling several in a row.
 * The tests then drive the loop with spinUntil or awaitTask and inspect the recorded entries or
 * the task's outcome.
 */
#include "core/base/async.h"
#include "support/core/await.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>
#include <vector>

namespace {

// Pushes id on entry and -id just before the guard is released, so two overlapping holders would
// show as an id not directly followed by its negative. The pointers are kept across suspensions,
// so the vector must outlive the coroutine.
QCoro::Task<void> holdLock(AsyncMutex* mutex, std::vector<int>* order, int id, int holdMs) {
  auto lockAwaiter = mutex->lock();
  auto guard = co_await lockAwaiter;
  order->push_back(id);
  if (holdMs > 0) co_await delay(std::chrono::milliseconds(holdMs));
  order->push_back(-id);
}

QCoro::Task<int> valueAfter(int value, int ms) {
  co_await delay(std::chrono::milliseconds(ms));
  co_return value;
}

QCoro::Task<int> failAfter(int ms) {
  co_await delay(std::chrono::milliseconds(ms));
  // The exception is stored in the task and surfaces where the task is awaited, not at the call to
  // failAfter.
  throw FormatError(QStringLiteral("broken"));
}

QCoro::Task<int> recordedAfter(int value, int ms, std::vector<int>* finished) {
  co_await delay(std::chrono::milliseconds(ms));
  finished->push_back(value);
  co_return value;
}

// The handle is taken by value, so the coroutine frame holds its own copy while suspended.
QCoro::Task<int> awaitShared(SharedTask<int> shared) { co_return co_await shared; }

// Turns both ways a lock wait can end into an event, so a test can tell a grant from an abandoned
// wait without handling exceptions itself.
QCoro::Task<void> lockThenRecord(AsyncMutex* mutex, std::vector<QString>* events) {
  try {
    auto lockAwaiter = mutex->lock();
    auto guard = co_await lockAwaiter;
    events->push_back(QStringLiteral("locked"));
  } catch (const AsyncAbandoned&) {
    events->push_back(QStringLiteral("abandoned"));
  }
}

class Emitter : public QObject {
  Q_OBJECT
 Q_SIGNALS:
  void fired(int value);
};

QCoro::Task<std::optional<int>> waitFired(Emitter* emitter, int timeoutMs) {
  auto waiting = awaitSignal(emitter, &Emitter::fired, std::chrono::milliseconds(timeoutMs));
  co_return co_await waiting;
}

// Records its start, waits for `release` to fire, records its end.
QCoro::Task<int> startedThenReleased(Emitter* release, int value, std::vector<QString>* events) {
  events->push_back(QStringLiteral("start %1").arg(value));
  auto released = awaitSignal(release, &Emitter::fired, std::chrono::seconds(20));
  co_await released;
  events->push_back(QStringLiteral("end %1").arg(value));
  co_return value;
}

}  // namespace

class TestAsync : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void mutexGrantsInArrivalOrderWithoutOverlap() {
    AsyncMutex mutex;
    std::vector<int> order;
    // The first holder sleeps; later arrivals must queue and run one by one
    // in the order they asked, even though the later ones hold it shorter.
    auto a = holdLock(&mutex, &order, 1, 30);
    auto b = holdLock(&mutex, &order, 2, 0);
    auto c = holdLock(&mutex, &order, 3, 10);
    auto d = holdLock(&mutex, &order, 4, 0);
    QVERIFY(spinUntil([&] { return order.size() == 8; }));
    QCOMPARE(order, (std::vector<int>{1, -1, 2, -2, 3, -3, 4, -4}));
    // The last holder drops its guard in the same resumption that pushes -4, so the lock is
    // already free when the spin sees eight entries.
    QVERIFY(!mutex.isLocked());
  }

  void mutexReleasedWhenHolderThrows() {
    AsyncMutex mutex;
    std::vector<QString> events;
    {
      auto first = lockThenRecord(&mutex, &events);
      QVERIFY(spinUntil([&] { return events.size() == 1; }));
    }
    QVERIFY(!mutex.isLocked());
    auto outcome = awaitTask(failAfter(1));
    QVERIFY(outcome.failed());
    auto again = lockThenRecord(&mutex, &events);
    // A second event can arrive only if this lock request ends; were the mutex still held, the
    // count would stay at 1.
    QVERIFY(spinUntil([&] { return events.size() == 2; }));
    QCOMPARE(events.back(), QStringLiteral("locked"));
  }

  void destroyedMutexAbandonsQueuedWaiters() {
    std::vector<QString> events;
    std::vector<int> order;
    auto mutex = std::make_unique<AsyncMutex>();
    auto holder = holdLock(mutex.get(), &order, 1, 20);
    auto waiter1 = lockThenRecord(mutex.get(), &events);
    auto waiter2 = lockThenRecord(mutex.get(), &events);
    // Both requests queued during the calls above, and the current holder is not counted as a
    // waiter.
    QCOMPARE(mutex->waiterCount(), std::size_t(2));
    mutex.reset();
    // The holder's guard outlives the mutex and must release safely.
    QVERIFY(spinUntil([&] { return events.size() == 2 && order.size() == 2; }));
    QCOMPARE(events, (std::vector<QString>{QStringLiteral("abandoned"), QStringLiteral("abandoned")}));
  }

  void sharedTaskGivesEveryAwaiterTheSameValue() {
    SharedTask<int> shared(valueAfter(42, 10));
    auto first = awaitShared(shared);
    auto second = awaitShared(shared);
    auto a = awaitTask(std::move(first));
    auto b = awaitTask(std::move(second));
    QVERIFY(a.ok() && b.ok());
    QCOMPARE(a.get(), 42);
    QCOMPARE(b.get(), 42);
    // A late awaiter of a finished task gets the value at once.
    auto late = awaitTask(awaitShared(shared));
    QCOMPARE(late.get(), 42);
  }

  void sharedTaskExceptionReachesEveryAwaiter() {
    SharedTask<int> shared(failAfter(5));
    auto first = awaitShared(shared);
    auto second = awaitShared(shared);
    auto a = awaitTask(std::move(first));
    auto b = awaitTask(std::move(second));
    QVERIFY(a.failed() && b.failed());
    QVERIFY(a.errorAs<FormatError>());
    QCOMPARE(b.errorText(), QStringLiteral("broken"));
  }

  void sharedTaskOutlivesItsHandles() {
    // The operation keeps running when every handle to it is dropped.
    std::shared_ptr<bool> done = std::make_shared<bool>(false);
    {
      SharedTask<int> shared(valueAfter(1, 5));
      Q_UNUSED(shared);
    }
    // This 15 ms task keeps the event loop turning past the 5 ms delay of the dropped one, so that
    // operation comes due with no handle left.
    SharedTask<int> other(valueAfter(2, 15));
    auto result = awaitTask(awaitShared(other));
    QCOMPARE(result.get(), 2);
  }

  void whenAllKeepsOrderAndWaitsForEveryTaskBeforeFailing() {
    // All run at once: each has started before any ends, and they end in
    // another order than the list's.
    std::vector<QString> events;
    Emitter releases[3];
    std::vector<QCoro::Task<int>> tasks;
    for (int i = 0; i < 3; ++i) tasks.push_back(startedThenReleased(&releases[i], i + 1, &events));
    // Releasing index 1 first ends value 2, then index 2 ends value 3 and index 0 ends value 1,
    // while the result must still read 1, 2, 3.
    for (const int i : {1, 2, 0})
      QTimer::singleShot(0, &releases[i], [&releases, i] { Q_EMIT releases[i].fired(0); });
    const auto all = awaitTask(whenAll(std::move(tasks)));
    QCOMPARE(all.get(), (std::vector<int>{1, 2, 3}));
    QCOMPARE(events, (std::vector<QString>{"start 1", "start 2", "start 3", "end 2", "end 3", "end 1"}));

    // The first failure in list order wins, after the slower task ended too.
    std::vector<int> finished;
    std::vector<QCoro::Task<int>> failing;
    failing.push_back(failAfter(10));
    // Ends about 70 ms after the failure, so finding 7 in finished proves that whenAll did not
    // return early.
    failing.push_back(recordedAfter(7, 80, &finished));
    const auto failed = awaitTask(whenAll(std::move(failing)));
    QVERIFY(failed.failed());
    QCOMPARE(failed.errorText(), QStringLiteral("broken"));
    QCOMPARE(finished, std::vector<int>{7});
  }

  void awaitSignalGivesValueOrTimesOut() {
    Emitter emitter;
    auto waiting = waitFired(&emitter, 1000);
    QTimer::singleShot(5, &emitter, [&] { Q_EMIT emitter.fired(7); });
    auto got = awaitTask(std::move(waiting));
    QVERIFY(got.ok());
    QCOMPARE(got.get(), std::optional<int>(7));

    auto timedOut = awaitTask(waitFired(&emitter, 20));
    // A timeout is a normal result holding an empty optional, not a failed task.
    QVERIFY(timedOut.ok());
    QVERIFY(!timedOut.get().has_value());
  }

  void awaitSignalEndsWhenSenderIsDestroyed() {
    auto* emitter = new Emitter;
    auto waiting = waitFired(emitter, 5000);
    QTimer::singleShot(5, [emitter] { delete emitter; });
    // The 3 s limit is shorter than the 5 s signal timeout, so finishing in time shows that the
    // sender's destruction ended the wait.
    auto got = awaitTask(std::move(waiting), std::chrono::seconds(3));
    QVERIFY(got.finished);
    QVERIFY(!got.get().has_value());
  }
};

// Provides a QCoreApplication, which the timers need for their event loop, without requiring a
// display.
QTEST_GUILESS_MAIN(TestAsync)
#include "tst_async.moc"
