#pragma once
// Included by the generated test batches (CMakeLists.txt) after <QtTest/qtest.h>
// and before any test file. A batch compiles several tst_*.cpp files as one
// translation unit, each inside a namespace named after it, so that the Qt,
// QCoro, JSON and development-service headers are parsed once per batch rather
// than once per test. Each test still runs in a process of its own: ctest
// starts the batch's executable with the test's name.

#include <QtCore/qbytearray.h>
#include <QtCore/qmetatype.h>
#include <QtTest/qtest.h>

#include <memory>

namespace quorvane_tests {
// Records the main function of the test file `file` (its __FILE__) under the
// file's base name; the batch's main runs the one its first argument names.
bool registerTestMain(const char* file, int (*main)(int, char**));
}  // namespace quorvane_tests

// QTEST_MAIN, QTEST_GUILESS_MAIN and QTEST_APPLESS_MAIN all expand to this:
// the body of Qt's own main, registered instead of defined as main.
#undef QTEST_MAIN_WRAPPER
#define QTEST_MAIN_WRAPPER(TestObject, ...)                                   \
  static int quorvaneTestMain(int argc, char* argv[]) {                      \
    QT_PREPEND_NAMESPACE(QTest::Internal::callInitMain)<TestObject>();        \
    __VA_ARGS__                                                              \
    TestObject tc;                                                           \
    QTEST_SET_MAIN_SOURCE_PATH                                               \
    return QTest::qExec(&tc, argc, argv);                                    \
  }                                                                          \
  [[maybe_unused]] static const bool quorvaneTestRegistered =                \
      ::quorvane_tests::registerTestMain(__FILE__, &quorvaneTestMain);

// Qt 6 registers a type with the meta-type system on first use, so tests need
// no declaration; the macro specialises a template of the global namespace,
// which code inside a test's namespace cannot do.
#undef Q_DECLARE_METATYPE
#define Q_DECLARE_METATYPE(TYPE)
