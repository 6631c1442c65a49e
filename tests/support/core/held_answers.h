#pragma once

// Dialog answers that come only when the test lets them go, as a real
// dialog answers only once it has faded out: the test can close the view
// in between.

#include "core/base/async.h"

#include <QObject>

#include <QCoroTask>

#include <chrono>

class HeldAnswers final : public QObject {
  Q_OBJECT

 public:
  // The answers held now.
  int waiting = 0;

  // Gives `value` once release() is called.
  template <typename T>
  QCoro::Task<T> after(T value) {
    ++waiting;
    auto released = awaitSignal(this, &HeldAnswers::released, std::chrono::minutes(10));
    co_await released;
    co_return value;
  }
  // Lets every held answer go.
  void release();

 Q_SIGNALS:
  void released();
};
