#pragma once

#include <QCoroTask>

#include <utility>

class TaskScope;

// What a function, virtual or seam that shows a dialog gives: the answer,
// once the dialog has faded out. The view that asked may be gone by then,
// so the answer must not be awaited through the view's scope, which would
// stop at it and drop the change the user confirmed. A type of its own for
// that reason: it does not turn into a QCoro::Task<T>, so it cannot be
// handed to TaskScope::guarded/latest/finishUnlessGone (which refuse it by
// name too), returned from a function declared QCoro::Task<T>, or passed
// where a QCoro::Task<T> is taken. It is awaited through
// TaskScope::afterDialog (a change follows) or TaskScope::viewOnly (none
// does), launched when nobody awaits the answer, or awaited directly by a
// coroutine that is itself declared DialogTask<T> and so hands the answer
// on to its caller. QCoro gives every coroutine the same promise, so the
// compiler cannot tell who awaits: scripts/check-dialogs refuses a direct
// co_await anywhere else.
template <typename T>
class DialogTask final {
 public:
  using promise_type = typename QCoro::Task<T>::promise_type;

  // Implicit on purpose: a coroutine declared DialogTask<T> gets its return
  // object this way, and so does a seam whose callable gives a task.
  DialogTask(QCoro::Task<T>&& task) noexcept : m_task(std::move(task)) {}
  DialogTask(DialogTask&&) noexcept = default;
  DialogTask& operator=(DialogTask&&) noexcept = default;
  DialogTask(const DialogTask&) = delete;
  DialogTask& operator=(const DialogTask&) = delete;
  ~DialogTask() = default;

  bool isReady() const { return m_task.isReady(); }

  auto operator co_await() const noexcept { return m_task.operator co_await(); }

 private:
  friend class TaskScope;
  QCoro::Task<T> m_task;
};
