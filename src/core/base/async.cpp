/*
 * Implements the waiting primitives on shared state: coroutines suspend by storing their handle
 * there, and whoever settles the state passes the handle to resumeLater. Because the state is
 * reference-counted, a guard, turn or running task can outlive the object it came from. TaskScope
 * adds an alive flag that its destructor clears and that tasks consult after a suspension.
 */
#include "core/base/async.h"

#include "core/base/logger.h"

#include <QCoreApplication>
#include <QCoroTimer>

#include <utility>

namespace async_detail {
// A zero timeout queues the resumption for a later pass of the event loop, after the caller's
// stack has unwound.
void resumeLater(std::coroutine_handle<> handle) {
  QTimer::singleShot(0, QCoreApplication::instance(), [handle]() { handle.resume(); });
}
}  // namespace async_detail

void AsyncMutex::Guard::unlock() {
  // Dropping the reference first makes a second unlock() do nothing. An expired state means the
  // mutex is gone and there is nothing to release.
  auto state = m_state.lock();
  m_state.reset();
  if (!state) return;
  // Hand the lock straight to the next waiter so that nobody can overtake it
  // between this release and its resumption.
  while (!state->waiters.empty()) {
    auto next = state->waiters.front();
    state->waiters.pop_front();
    if (next->abandoned) continue;
    // `locked` stays true during the handover, so a lock() arriving before the resumption still
    // has to queue.
    async_detail::resumeLater(next->handle);
    return;
  }
  state->locked = false;
}

bool AsyncMutex::LockAwaiter::await_ready() {
  if (!m_state->locked) {
    m_state->locked = true;
    return true;
  }
  return false;
}

void AsyncMutex::LockAwaiter::await_suspend(std::coroutine_handle<> handle) {
  m_waiter = std::make_shared<Waiter>();
  m_waiter->handle = handle;
  m_state->waiters.push_back(m_waiter);
}

AsyncMutex::Guard AsyncMutex::LockAwaiter::await_resume() {
  // m_waiter is null when await_ready took the lock without suspending.
  if (m_waiter && m_waiter->abandoned) throw AsyncAbandoned();
  return Guard(m_state);
}

AsyncMutex::~AsyncMutex() {
  // The queue is emptied before the handles are scheduled, so a guard released later finds no
  // waiter and cannot resume one twice.
  auto waiters = std::move(m_state->waiters);
  m_state->waiters.clear();
  m_state->locked = false;
  for (auto& waiter : waiters) {
    waiter->abandoned = true;
    async_detail::resumeLater(waiter->handle);
  }
}

QCoro::Task<void> delay(std::chrono::milliseconds duration) {
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(duration);
  co_await timer;
}

TaskScope::TaskScope(QString owner) : m_owner(std::move(owner)), m_state(std::make_shared<State>()) {}

TaskScope::~TaskScope() { m_state->alive = false; }

void TaskScope::launch(QCoro::Task<void> task, QString what) {
  auto running = drive(m_owner, std::move(what), std::move(task));
  Q_UNUSED(running);
}

namespace {

// A free coroutine with its own copy of Alive: it can test the owner after the await without
// touching the scope, which may be destroyed by then.
QCoro::Task<void> finishUnlessGoneIn(TaskScope::Alive alive, QCoro::Task<void> load) {
  try {
    co_await load;
  } catch (const TaskScope::TaskCancelled&) {
    if (!alive) throw;
  }
}

}  // namespace

QCoro::Task<void> TaskScope::finishUnlessGone(QCoro::Task<void> load) const {
  return finishUnlessGoneIn(alive(), std::move(load));
}

// Static and given copies, since it may run on after the scope is gone. Owner "Shop" and what
// "Refresh" log as "Shop: Refresh failed".
QCoro::Task<void> TaskScope::drive(QString owner, QString what, QCoro::Task<void> task) {
  const QString message = what.isEmpty()
                              ? QString(owner + QStringLiteral(": A task failed"))
                              : QString(owner + QStringLiteral(": ") + what + QStringLiteral(" failed"));
  try {
    co_await task;
  } catch (const TaskCancelled&) {
    // The owner is gone or a newer load took over: nothing to report.
  } catch (const std::exception& error) {
    AppLogger::error(message, error);
  } catch (...) {
    AppLogger::error(message, QStringLiteral("Unknown error"));
  }
}

namespace {

struct Race {
  std::coroutine_handle<> waiter;
  bool settled = false;
  bool inTime = false;
};

struct RaceAwaiter {
  std::shared_ptr<Race> race;
  bool await_ready() const { return race->settled; }
  void await_suspend(std::coroutine_handle<> handle) { race->waiter = handle; }
  bool await_resume() const { return race->inTime; }
};

// The first call wins; the later one, from the timer or the task, returns at once. Without a
// stored waiter nothing is resumed, and await_ready then sees `settled` and skips the suspension.
void settle(const std::shared_ptr<Race>& race, bool inTime) {
  if (race->settled) return;
  race->settled = true;
  race->inTime = inTime;
  if (race->waiter) async_detail::resumeLater(std::exchange(race->waiter, {}));
}

QCoro::Task<void> settleWhenDone(std::shared_ptr<Race> race, SharedTask<void> task) {
  try {
    co_await task;
  } catch (...) {
    // The outcome belongs to the task's other awaiters.
  }
  settle(race, true);
}

}  // namespace

QCoro::Task<bool> awaitWithin(SharedTask<void> task, std::chrono::milliseconds limit) {
  auto race = std::make_shared<Race>();
  settleWhenDone(race, task);
  // The lambda shares ownership of the race, so a timer firing after awaitWithin has returned
  // still finds valid memory.
  QTimer::singleShot(limit, QCoreApplication::instance(), [race]() { settle(race, false); });
  RaceAwaiter settled{race};
  const bool inTime = co_await settled;
  co_return inTime;
}

QCoro::Task<void> whenAll(std::vector<QCoro::Task<void>> tasks) {
  std::exception_ptr first;
  for (QCoro::Task<void>& task : tasks) {
    // Catching per task keeps the loop going, so later tasks are awaited too before the first
    // error is rethrown.
    try {
      co_await task;
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
}

OneAtATime::Turn& OneAtATime::Turn::operator=(Turn&& other) noexcept {
  if (this != &other) {
    // The turn held so far must end before its flag is replaced, or its control would stay busy.
    finish();
    m_busy = std::move(other.m_busy);
  }
  return *this;
}

void OneAtATime::Turn::finish() {
  if (m_busy) *m_busy = false;
  m_busy.reset();
}

std::optional<OneAtATime::Turn> OneAtATime::tryStart() {
  if (*m_busy) return std::nullopt;
  *m_busy = true;
  return Turn(m_busy);
}
