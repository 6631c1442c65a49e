#pragma once

// Runs blocking work (a native dialog) on a thread of its own and resumes the
// awaiting coroutine on its event loop with the result or the exception. The
// work receives its inputs by copy and shares nothing with the caller.

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QThread>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace worker_detail {
template <typename T>
struct Outcome {
  QPromise<void> done;
  std::optional<T> value;
  std::exception_ptr error;
};

template <typename T>
QCoro::Task<T> awaitOutcome(std::shared_ptr<Outcome<T>> outcome, QFuture<void> finished) {
  co_await finished;
  if (outcome->error) std::rethrow_exception(outcome->error);
  co_return std::move(*outcome->value);
}
}  // namespace worker_detail

template <typename T>
QCoro::Task<T> runOnOwnThread(std::function<T()> work) {
  auto outcome = std::make_shared<worker_detail::Outcome<T>>();
  QFuture<void> finished = outcome->done.future();
  outcome->done.start();
  QThread* thread = QThread::create([outcome, work = std::move(work)]() {
    try {
      outcome->value.emplace(work());
    } catch (...) {
      outcome->error = std::current_exception();
    }
    outcome->done.finish();
  });
  QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  thread->start();
  return worker_detail::awaitOutcome<T>(std::move(outcome), std::move(finished));
}
