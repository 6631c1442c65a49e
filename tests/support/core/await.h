#pragma once

// Awaits a coroutine from a test and gives back its value or its exception.
// QCoro::waitFor hangs for ever when the task throws, so tests use this.

#include "core/base/dialog_task.h"
#include "core/base/exceptions.h"
#include "support/core/wait_scale.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>

template <typename T>
struct Outcome {
  using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
  bool finished = false;
  std::optional<Stored> value;
  std::exception_ptr error;

  bool ok() const { return finished && !error; }
  bool failed() const { return finished && error != nullptr; }
  QString errorText() const { return exceptionText(error); }
  // The exception as type E, or nullptr when it is not one.
  template <typename E>
  std::shared_ptr<E> errorAs() const {
    if (!error) return nullptr;
    try {
      std::rethrow_exception(error);
    } catch (const E& e) {
      return std::make_shared<E>(e);
    } catch (...) {
      return nullptr;
    }
  }
  // The value; a failed or unfinished task throws instead, which Qt Test
  // reports as a failure of the test function rather than a crash.
  const Stored& get() const {
    if (!value) {
      const QString why = finished ? errorText() : QStringLiteral("not finished");
      throw std::logic_error("task has no value: " + why.toStdString());
    }
    return *value;
  }
};

namespace test_detail {
template <typename T, typename Awaited>
QCoro::Task<void> capture(std::shared_ptr<Outcome<T>> out, Awaited task) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await task;
      out->value = std::monostate{};
    } else {
      out->value = co_await task;
    }
  } catch (...) {
    out->error = std::current_exception();
  }
  out->finished = true;
}

template <typename T, typename Awaited>
Outcome<T> awaitAwaitable(Awaited task, std::chrono::milliseconds timeout) {
  auto out = std::make_shared<Outcome<T>>();
  test_detail::capture<T>(out, std::move(task));
  QElapsedTimer elapsed;
  elapsed.start();
  const int limit = quorvane_tests::scaledWait(timeout.count());
  while (!out->finished && elapsed.elapsed() < limit) {
    QEventLoop loop;
    QTimer::singleShot(5, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return *out;
}
}  // namespace test_detail

// Runs the event loop until the task finishes or `timeout` (stretched, see
// wait_scale.h) passes (then finished is false).
template <typename T>
Outcome<T> awaitTask(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  return test_detail::awaitAwaitable<T>(std::move(task), timeout);
}

// A test awaits a dialog it shows as any other task: no view's scope is in
// the way.
template <typename T>
Outcome<T> awaitTask(DialogTask<T> dialog, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  return test_detail::awaitAwaitable<T>(std::move(dialog), timeout);
}

// Spins the event loop until `done()` holds or the time-out (stretched, see
// wait_scale.h) passes.
template <typename Pred>
bool spinUntil(Pred done, std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
  QElapsedTimer elapsed;
  elapsed.start();
  const int limit = quorvane_tests::scaledWait(timeout.count());
  while (!done()) {
    if (elapsed.elapsed() >= limit) return false;
    QEventLoop loop;
    QTimer::singleShot(2, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return true;
}

// Spins until a turn of the event loop queued now has run: what was queued
// before it (after-frame work, posted calls) has run by then.
inline bool queuedTurn() {
  QObject context;
  bool ran = false;
  QTimer::singleShot(0, &context, [&ran] { ran = true; });
  return spinUntil([&ran] { return ran; });
}
