#pragma once

// Building blocks that QCoro 0.8 lacks: a FIFO lock for coroutines, an
// operation that several coroutines await together, waiting for a signal
// with a time-out, and the scope of one owner's fire-and-forget tasks.
// Everything here resumes on the Qt event loop.

#include "core/base/dialog_task.h"
#include "core/base/exceptions.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <variant>
#include <vector>

namespace async_detail {
// Resumes a suspended coroutine from the event loop rather than from inside
// the caller's stack, so that releasing a lock or finishing an operation never
// runs another coroutine's code re-entrantly.
void resumeLater(std::coroutine_handle<> handle);
}  // namespace async_detail

// Raised in a coroutine that waits on a lock or operation whose owner is gone.
class AsyncAbandoned : public AppException {
 public:
  AsyncAbandoned() : AppException(QStringLiteral("The awaited operation was abandoned")) {}
};

class AsyncMutex {
  struct Waiter {
    std::coroutine_handle<> handle;
    bool abandoned = false;
  };
  struct State {
    bool locked = false;
    std::deque<std::shared_ptr<Waiter>> waiters;
  };

 public:
  // Holds the lock until destroyed (or unlock()). Safe to outlive the mutex.
  class Guard {
   public:
    Guard() = default;
    explicit Guard(std::weak_ptr<State> state) : m_state(std::move(state)) {}
    Guard(Guard&& other) noexcept : m_state(std::exchange(other.m_state, {})) {}
    Guard& operator=(Guard&& other) noexcept {
      if (this != &other) {
        unlock();
        m_state = std::exchange(other.m_state, {});
      }
      return *this;
    }
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    ~Guard() { unlock(); }
    void unlock();
    bool ownsLock() const { return !m_state.expired(); }

   private:
    std::weak_ptr<State> m_state;
  };

  class LockAwaiter {
   public:
    explicit LockAwaiter(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    bool await_ready();
    void await_suspend(std::coroutine_handle<> handle);
    Guard await_resume();

   private:
    std::shared_ptr<State> m_state;
    std::shared_ptr<Waiter> m_waiter;
  };

  AsyncMutex() : m_state(std::make_shared<State>()) {}
  AsyncMutex(const AsyncMutex&) = delete;
  AsyncMutex& operator=(const AsyncMutex&) = delete;
  // Waiters still queued are resumed with AsyncAbandoned.
  ~AsyncMutex();

  // co_await mutex.lock() gives a Guard; waiters get the lock in arrival order.
  LockAwaiter lock() { return LockAwaiter(m_state); }
  bool isLocked() const { return m_state->locked; }
  std::size_t waiterCount() const { return m_state->waiters.size(); }

 private:
  std::shared_ptr<State> m_state;
};

// One running operation that any number of coroutines await; each receives
// the same value or the same exception.
template <typename T>
class SharedTask {
  using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
  struct State {
    bool done = false;
    std::optional<Stored> value;
    std::exception_ptr error;
    std::vector<std::coroutine_handle<>> waiters;
  };

 public:
  SharedTask() = default;
  explicit SharedTask(QCoro::Task<T> task) : m_state(std::make_shared<State>()) {
    drive(m_state, std::move(task));
  }

  bool isValid() const { return m_state != nullptr; }
  bool isDone() const { return m_state && m_state->done; }

  class Awaiter {
   public:
    explicit Awaiter(std::shared_ptr<State> state) : m_state(std::move(state)) {}
    bool await_ready() const { return !m_state || m_state->done; }
    void await_suspend(std::coroutine_handle<> handle) { m_state->waiters.push_back(handle); }
    T await_resume() const {
      if (!m_state) throw AsyncAbandoned();
      if (m_state->error) std::rethrow_exception(m_state->error);
      if constexpr (!std::is_void_v<T>) return *m_state->value;
    }

   private:
    std::shared_ptr<State> m_state;
  };

  Awaiter operator co_await() const { return Awaiter(m_state); }

 private:
  static QCoro::Task<void> drive(std::shared_ptr<State> state, QCoro::Task<T> task) {
    try {
      if constexpr (std::is_void_v<T>) {
        co_await task;
        state->value = std::monostate{};
      } else {
        state->value = co_await task;
      }
    } catch (...) {
      state->error = std::current_exception();
    }
    state->done = true;
    auto waiters = std::move(state->waiters);
    for (auto handle : waiters) async_detail::resumeLater(handle);
  }

  std::shared_ptr<State> m_state;
};

namespace async_detail {
template <typename... Args>
struct SignalValueOf {
  using type = std::tuple<std::decay_t<Args>...>;
};
template <>
struct SignalValueOf<> {
  using type = bool;
};
template <typename Arg>
struct SignalValueOf<Arg> {
  using type = std::decay_t<Arg>;
};

template <typename V>
struct SignalState {
  std::optional<V> value;
  bool done = false;
  std::coroutine_handle<> handle;
  void finish(std::optional<V> result) {
    if (done) return;
    done = true;
    value = std::move(result);
    if (handle) resumeLater(handle);
  }
};

template <typename V>
struct SignalStateAwaiter {
  std::shared_ptr<SignalState<V>> state;
  bool await_ready() const { return state->done; }
  void await_suspend(std::coroutine_handle<> h) { state->handle = h; }
  void await_resume() const {}
};
}  // namespace async_detail

namespace async_detail {
// What TaskScope::afterDialog hands on of a dialog's answer.
template <typename Answer>
struct DialogAnswer;
template <>
struct DialogAnswer<bool> {
  using Value = bool;
  static bool value(bool answer) { return answer; }
};
template <typename T>
struct DialogAnswer<std::optional<T>> {
  using Value = T;
  static T value(const std::optional<T>& answer) { return *answer; }
};
}  // namespace async_detail

// Waits for one emission of a signal, at most `timeout` (negative: no limit).
// Gives the signal's arguments (the value for one, a std::tuple for several,
// true for none), or nullopt on time-out or when the sender is destroyed.
template <typename T, typename R, typename... Args>
QCoro::Task<std::optional<typename async_detail::SignalValueOf<Args...>::type>> awaitSignal(
    T* sender, R (T::*signal)(Args...), std::chrono::milliseconds timeout) {
  using V = typename async_detail::SignalValueOf<Args...>::type;
  auto state = std::make_shared<async_detail::SignalState<V>>();
  QObject context;
  QTimer timer;
  timer.setSingleShot(true);
  if (!sender) co_return std::nullopt;
  QObject::connect(sender, signal, &context, [state](Args... args) {
    if constexpr (sizeof...(Args) == 0) {
      state->finish(true);
    } else if constexpr (sizeof...(Args) == 1) {
      state->finish(V(args...));
    } else {
      state->finish(V(args...));
    }
  });
  QObject::connect(sender, &QObject::destroyed, &context, [state]() { state->finish(std::nullopt); });
  if (timeout.count() >= 0) {
    QObject::connect(&timer, &QTimer::timeout, &context, [state]() { state->finish(std::nullopt); });
    timer.start(timeout);
  }
  // A named awaiter: g++ 12 destroys a braced temporary of a co_await
  // expression twice, which dropped the state's count by two and freed it
  // while this frame still held it (scripts/check-coawait).
  async_detail::SignalStateAwaiter<V> awaiter{state};
  co_await awaiter;
  co_return state->value;
}

// Awaits every task (each already running: QCoro tasks start when called),
// then rethrows the first failure in the list's order, so that one failure
// fails the whole while the other answers are still consumed. Without a
// failure, gives the values in the list's order.
template <typename T>
QCoro::Task<std::vector<T>> whenAll(std::vector<QCoro::Task<T>> tasks) {
  std::vector<T> values;
  values.reserve(tasks.size());
  std::exception_ptr first;
  for (QCoro::Task<T>& task : tasks) {
    try {
      values.push_back(co_await task);
    } catch (...) {
      if (!first) first = std::current_exception();
    }
  }
  if (first) std::rethrow_exception(first);
  co_return values;
}

QCoro::Task<void> whenAll(std::vector<QCoro::Task<void>> tasks);

// Waits for the given time on the event loop.
QCoro::Task<void> delay(std::chrono::milliseconds duration);

// The fire-and-forget work of one owner (a screen, a view-model, a widget).
// QCoro 0.8 drops what an unawaited task throws, and a task resumed after its
// owner was destroyed would touch freed memory; the scope closes both holes:
//  - launch() runs a task nobody awaits and logs whatever it throws;
//  - guarded(step) awaits one step and then stops the coroutine quietly when
//    the owner is gone (the scope throws TaskCancelled, which launch() does
//    not log), so code after a guarded co_await may use `this`;
//  - startLoad() marks a load; latest(load, step) stops the coroutine when a
//    newer load started meanwhile, so an older answer never overwrites it.
// Coroutines that catch must catch std::exception, not (...), or they would
// also swallow the cancellation.
class TaskScope final {
  struct State {
    bool alive = true;
    quint64 latestLoad = 0;
  };

 public:
  // Thrown into a guarded coroutine whose owner is gone or whose load was
  // replaced. Not a std::exception, so that failure handlers let it pass.
  struct TaskCancelled {};

  // One load started by startLoad(); cheap to copy into a coroutine.
  class Load {
   public:
    Load() = default;
    // False once the owner is gone or a newer load started.
    bool isLatest() const { return m_state && m_state->alive && m_state->latestLoad == m_generation; }

   private:
    friend class TaskScope;
    Load(std::shared_ptr<const State> state, quint64 generation)
        : m_state(std::move(state)), m_generation(generation) {}
    std::shared_ptr<const State> m_state;
    quint64 m_generation = 0;
  };

  // Whether the owner still exists, for a coroutine to check by itself.
  class Alive {
   public:
    explicit operator bool() const { return m_state && m_state->alive; }

   private:
    friend class TaskScope;
    explicit Alive(std::shared_ptr<const State> state) : m_state(std::move(state)) {}
    std::shared_ptr<const State> m_state;
  };

  // `owner` names the scope's owner in the log lines of failed tasks.
  explicit TaskScope(QString owner);
  TaskScope(const TaskScope&) = delete;
  TaskScope& operator=(const TaskScope&) = delete;
  // Tasks still running stop at their next guarded co_await.
  ~TaskScope();

  // Runs `task` to its end without an awaiter; `what` names it in the log.
  void launch(QCoro::Task<void> task, QString what = QString());
  // Shows a dialog whose answer nobody awaits: nothing follows it here.
  void launch(DialogTask<void> dialog, QString what = QString()) {
    launch(std::move(dialog.m_task), std::move(what));
  }

  Alive alive() const { return Alive(m_state); }

  // Awaits `step`; when the owner is gone by then, throws TaskCancelled.
  template <typename T>
  QCoro::Task<T> guarded(QCoro::Task<T> step) const {
    return awaitWhile(m_state, 0, std::move(step));
  }
  // A dialog's answer comes after its fade, when the owner may be gone:
  // guarded would drop a confirmed change. afterDialog or viewOnly instead.
  template <typename T>
  QCoro::Task<T> guarded(DialogTask<T> dialog) const = delete;

  // Awaits a dialog that answers only once it has faded out, then hands on
  // an answer that asks for a change (neither none nor false): to
  // `withOwner` while the owner exists, else to `alone`, which touches
  // nothing of the owner. The view may close during the fade (Back pressed
  // at once after the yes): the change the user confirmed is still sent by
  // `alone`, over copies of what it needs; what follows the change
  // (reloads, notices, redraw) is `withOwner`'s, which awaits the same write
  // once through guarded(). `Answer` is std::optional<T>, whose value is
  // handed on, or bool. Both give a task; what it gives is not used.
  template <typename Answer, typename WithOwner, typename Alone>
  static QCoro::Task<void> afterDialog(Alive alive, DialogTask<Answer> dialog, WithOwner withOwner,
                                       Alone alone) {
    const Answer answer = co_await dialog;
    if (!answer) co_return;
    if (alive) {
      auto next = withOwner(async_detail::DialogAnswer<Answer>::value(answer));
      co_await next;
    } else {
      auto write = alone(async_detail::DialogAnswer<Answer>::value(answer));
      co_await write;
    }
  }

  // Awaits a dialog whose answer only the owner uses: nothing is written
  // after it (a choice that changes what the view shows, a summary read).
  // When the owner is gone by then, throws TaskCancelled as guarded() does.
  template <typename T>
  QCoro::Task<T> viewOnly(DialogTask<T> dialog) const {
    return awaitWhile(m_state, 0, std::move(dialog.m_task));
  }

  // Starts a load that replaces every earlier one.
  Load startLoad() { return Load(m_state, ++m_state->latestLoad); }

  // Awaits `step`; when the owner is gone or `load` is no longer the latest,
  // throws TaskCancelled.
  template <typename T>
  static QCoro::Task<T> latest(Load load, QCoro::Task<T> step) {
    return awaitWhile(load.m_state, load.m_generation, std::move(step));
  }
  // Refused for the reason guarded refuses a dialog.
  template <typename T>
  static QCoro::Task<T> latest(Load load, DialogTask<T> dialog) = delete;

  // Awaits a load of this owner that a newer load may replace. A replaced
  // load ends quietly, so that whoever awaits it goes on (a busy flag still
  // clears, a refresh still completes); once the owner is gone the
  // cancellation goes on and stops the awaiting coroutine too.
  QCoro::Task<void> finishUnlessGone(QCoro::Task<void> load) const;
  // Refused for the reason guarded refuses a dialog.
  QCoro::Task<void> finishUnlessGone(DialogTask<void> dialog) const = delete;

 private:
  // generation 0: only the owner's life counts. A step that failed after
  // the owner went away is cancelled too: its handler would touch the owner.
  template <typename T>
  static QCoro::Task<T> awaitWhile(std::shared_ptr<const State> state, quint64 generation,
                                   QCoro::Task<T> step) {
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
      try {
        co_await step;
      } catch (...) {
        failure = std::current_exception();
      }
      throwIfStale(*state, generation);
      if (failure) std::rethrow_exception(failure);
    } else {
      std::optional<T> value;
      try {
        value = co_await step;
      } catch (...) {
        failure = std::current_exception();
      }
      throwIfStale(*state, generation);
      if (failure) std::rethrow_exception(failure);
      co_return std::move(*value);
    }
  }
  static void throwIfStale(const State& state, quint64 generation) {
    if (!state.alive || (generation != 0 && state.latestLoad != generation)) throw TaskCancelled{};
  }
  static QCoro::Task<void> drive(QString owner, QString what, QCoro::Task<void> task);

  QString m_owner;
  std::shared_ptr<State> m_state;
};

// One press at a time for a control whose press starts async work (opening
// a dialog or a preview, a fetch before a dialog): a press while an earlier
// one still runs does nothing. The turn a press takes ends when the coroutine
// holding it ends, also when it is cancelled or its owner is gone, so the
// control never stays locked.
class OneAtATime final {
 public:
  class Turn {
   public:
    Turn(Turn&& other) noexcept : m_busy(std::move(other.m_busy)) {}
    Turn& operator=(Turn&& other) noexcept;
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    ~Turn() { finish(); }
    // Ends the turn before the coroutine does (a dialog closed, say).
    void finish();

   private:
    friend class OneAtATime;
    explicit Turn(std::shared_ptr<bool> busy) : m_busy(std::move(busy)) {}
    std::shared_ptr<bool> m_busy;
  };

  OneAtATime() : m_busy(std::make_shared<bool>(false)) {}
  OneAtATime(const OneAtATime&) = delete;
  OneAtATime& operator=(const OneAtATime&) = delete;

  // A turn, or nothing while an earlier turn runs.
  std::optional<Turn> tryStart();
  bool busy() const { return *m_busy; }

 private:
  std::shared_ptr<bool> m_busy;
};

// Waits for `task` at most `limit` and tells whether it ended in that time
// (in success or failure: its outcome is for its other awaiters). The task
// runs on to its end either way.
QCoro::Task<bool> awaitWithin(SharedTask<void> task, std::chrono::milliseconds limit);
