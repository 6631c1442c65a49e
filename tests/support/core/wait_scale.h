#pragma once

// Every test file begins with this header (CMakeLists.txt passes it to the
// compiler with -include), so that every limit a test puts on a wait
// stretches with how slowly the run goes, without each test saying so:
//   - Qt Test's QTRY_* macros, with their own 5 s or the limit given;
//   - QTest::qWaitFor and QTest::qWaitForWindowExposed / Active;
//   - awaitTask and spinUntil (await.h);
//   - a client time-out that a test shortened (AppConfig's test seam);
//   - Qt Test's own limit on one test function.
// A plain run waits exactly as long as it says; a sanitized one, or one
// given QUORVANE_WAIT_SCALE, longer. Only limits stretch: a test that sleeps
// for a fixed time (QTest::qWait) sleeps as long as it says.
//
// Also, a test process never starts a session bus of its own: see
// prepareTestProcess below.

#include "core/config/app_config.h"

#include <QtCore/qglobal.h>
#include <QtTest/qtest.h>

#include <algorithm>
#include <climits>

// How many times longer a test may wait in an instrumented build: its code
// runs two to four times slower under AddressSanitizer, and twice as slow
// again beside other work (a CI machine builds another clone meanwhile), so
// a limit on a wait is stretched by this factor rather than let a slow but
// correct run fail.
inline constexpr int kWaitScale =
#if defined(__SANITIZE_ADDRESS__)
    8;
#else
    1;
#endif

namespace quorvane_tests {

// The factor every limit on a wait is multiplied by: QUORVANE_WAIT_SCALE
// when it is a whole number above 0 (a plain run on a loaded machine, say
// 4), else the build's own kWaitScale. A test whose service answers late on
// purpose, to outlast a shortened time-out, stretches that delay too.
inline int& waitScaleSlot() {
  static int scale = [] {
    bool ok = false;
    const int given = qEnvironmentVariableIntValue("QUORVANE_WAIT_SCALE", &ok);
    return ok && given > 0 ? given : kWaitScale;
  }();
  return scale;
}
inline int waitScale() { return waitScaleSlot(); }
// For the test of the stretching itself.
inline void setWaitScaleForTesting(int scale) {
  waitScaleSlot() = scale;
  AppConfig::setShortenedTimeoutStretchForTesting(scale);
}

// A limit of `ms` milliseconds, stretched.
inline int scaledWait(long long ms) {
  return static_cast<int>(std::clamp<long long>(ms * waitScale(), 0, INT_MAX));
}

// Run once in every test process before main().
// - A time-out shortened through AppConfig's test seam is stretched as the
//   tests' waits are, and so is Qt Test's limit on one test function (five
//   minutes; QTEST_FUNCTION_TIMEOUT, when given, is left as it is).
// - With no session bus given, the D-Bus library would start one by forking
//   the test (autolaunch) the first time Qt's accessibility bridge asks for
//   the bus (any accessible name does); a fork of a process with many threads
//   can keep a lock that another thread held, and under the sanitizer's
//   allocator the child then slept for ever and the test with it. An address
//   where no bus can be makes the bridge give up at once; scripts/test runs
//   the suite inside a bus of its own.
inline bool prepareTestProcess() {
  AppConfig::setShortenedTimeoutStretchForTesting(waitScale());
  if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT")) {
    qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(qint64(300000) * waitScale()));
  }
  if (!qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/dev/null/no-session-bus");
  }
  return true;
}
[[maybe_unused]] inline const bool kTestProcessPrepared = prepareTestProcess();

}  // namespace quorvane_tests

// Qt Test's QTRY_* macros all wait through QTRY_IMPL; this one is Qt's own
// (Qt 6.4) but for the limit, which is stretched.
#ifndef QTRY_IMPL
#error "QTRY_IMPL is gone from Qt Test: stretch the QTRY_* limits another way"
#endif
#undef QTRY_IMPL
// clang-format off
#define QTRY_IMPL(expr, timeout) \
  const int qt_test_step = (timeout) < 350 ? (timeout) / 7 + 1 : 50; \
  const int qt_test_timeoutValue = ::quorvane_tests::scaledWait(timeout); \
  { QTRY_LOOP_IMPL(expr, qt_test_timeoutValue, qt_test_step) } \
  QTRY_TIMEOUT_DEBUG_IMPL(expr, qt_test_timeoutValue, qt_test_step)
// clang-format on

// QTest's waits with a limit, under their own names, stretched.
namespace QTest {
template <typename Functor>
[[nodiscard]] bool qWaitForStretched(Functor predicate, int timeout = 5000) {
  return qWaitFor(std::move(predicate), ::quorvane_tests::scaledWait(timeout));
}
#if defined(QT_GUI_LIB)
template <typename Window>
[[nodiscard]] bool qWaitForWindowExposedStretched(Window* window, int timeout = 5000) {
  return qWaitForWindowExposed(window, ::quorvane_tests::scaledWait(timeout));
}
template <typename Window>
[[nodiscard]] bool qWaitForWindowActiveStretched(Window* window, int timeout = 5000) {
  return qWaitForWindowActive(window, ::quorvane_tests::scaledWait(timeout));
}
#endif
}  // namespace QTest
#define qWaitFor qWaitForStretched
#if defined(QT_GUI_LIB)
#define qWaitForWindowExposed qWaitForWindowExposedStretched
#define qWaitForWindowActive qWaitForWindowActiveStretched
#endif
