#!/usr/bin/env bash
# scripts/check-coawait refuses exactly the coroutine shapes that g++ 12.2
# compiles wrongly, planted beside their harmless neighbours in a small tree
# compiled with the core library's own command, and in code for Windows
# only; a unit that passed is not read again, one with a finding is.
#   tests/checks/check_coawait_test.sh [BUILD]   (default: build/)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
export QUORVANE_CHECK_CACHE="$tree/cache"
mkdir -p "$tree/src/core" "$tree/build"

cat >"$tree/src/core/prelude.h" <<'CPP'
#pragma once
#include <QCoroTask>
#include <QString>

#include <coroutine>
#include <memory>
#include <optional>
#include <utility>

struct Rec {  // an aggregate with a destructor
  QString text;
  int n = 0;
};
struct Point {  // an aggregate without one
  int x = 0;
  int y = 0;
};
class Named {
 public:
  explicit Named(QString text) : m_text(std::move(text)) {}

 private:
  QString m_text;
};
template <typename T>
struct Awaiter {
  std::shared_ptr<T> state;
  bool await_ready() const { return true; }
  void await_suspend(std::coroutine_handle<>) {}
  T await_resume() { return *state; }
};
QCoro::Task<bool> ready();
QCoro::Task<QString> text();
QCoro::Task<int> take(Rec rec);
QCoro::Task<int> takeDefault(Rec rec = Rec{QStringLiteral("default")});
QCoro::Task<int> takePoint(Point point);
QCoro::Task<int> takeNamed(Named named);
QCoro::Task<int> takeText(QString text);
int size(Rec rec);
template <typename F>
QCoro::Task<int> run(F f) {
  co_return f();
}
CPP

# Each case is a function; a line that the check must refuse ends in
# "// refused", and no other line may be named.
cat >"$tree/src/core/shapes.cpp" <<'CPP'
#include "core/prelude.h"

// 1. A condition that awaits, in a coroutine with no local of its own.
QCoro::Task<int> conditionIf() {
  if (co_await ready()) co_return 1;  // refused
  co_return 0;
}
QCoro::Task<void> conditionWhile(bool more) {
  while (!co_await ready() && more) {  // refused
  }
}
QCoro::Task<int> conditionSwitch() {
  switch (co_await ready()) {  // refused
    case true:
      co_return 1;
    default:
      co_return 0;
  }
}
QCoro::Task<void> conditionFor() {
  for (; co_await ready();) {  // refused
  }
}
QCoro::Task<void> conditionDo() {
  do {
  } while (co_await ready());  // refused
}
QCoro::Task<int> conditionWithLocal() {
  const int fallback = 0;
  if (co_await ready()) co_return 1;
  co_return fallback;
}
QCoro::Task<int> conditionWithLambda() {
  if (co_await ready()) co_return [] { return 1; }();
  co_return 0;
}
QCoro::Task<int> conditionBound() {
  const bool isReady = co_await ready();
  if (isReady) co_return 1;
  co_return 0;
}
auto conditionInLambda = []() -> QCoro::Task<int> {
  if (co_await ready()) co_return 1;
  co_return 0;
};

// 2. co_await in an aggregate's braced initialiser.
QCoro::Task<int> aggregateLocal() {
  Rec rec{co_await text(), 1};  // refused
  co_return rec.n;
}
QCoro::Task<Rec> aggregateReturned() {
  co_return Rec{co_await text(), 2};  // refused
}
QCoro::Task<int> aggregateAssigned() {
  Rec rec;
  rec = Rec{co_await text(), 3};  // refused
  co_return rec.n;
}
QCoro::Task<int> aggregateDesignated() {
  Rec rec{.text = co_await text()};  // refused
  co_return rec.n;
}
QCoro::Task<int> initialisedOtherwise() {
  Named named{co_await text()};
  std::optional<QString> maybe{co_await text()};
  std::pair<QString, int> pair{co_await text(), 1};
  QString assigned;
  assigned = co_await text();
  const QString bound = co_await text();
  Rec rec{bound, 4};
  co_return rec.n + pair.second;
}

// 3. An aggregate temporary or a lambda capturing by copy in the statement
// that awaits.
QCoro::Task<int> temporaries(QString s, std::shared_ptr<int> state) {
  int n = co_await take(Rec{s, 1});  // refused
  n += co_await take({.text = s});  // refused
  n += co_await takeDefault();  // refused
  n += co_await run([s] { return int(s.size()); });  // refused
  n += co_await [s]() -> QCoro::Task<int> { co_return int(s.size()); }();  // refused
  n += co_await Awaiter<int>{state};  // refused
  n += size(Rec{s, 2}) + co_await takeText(s);  // refused
  co_return n;
}
QCoro::Task<int> temporariesInTheirOwnStatement(QString s, std::shared_ptr<int> state) {
  auto taking = take(Rec{s, 1});
  int n = co_await taking;
  auto running = run([s] { return int(s.size()); });
  n += co_await running;
  n += co_await run([&s] { return int(s.size()); });
  n += co_await takePoint(Point{1, 2});
  n += co_await takeNamed(Named(s));
  Awaiter<int> awaiter{state};
  n += co_await awaiter;
  co_return n;
}
// As awaitSignal was written: the temporary's type depends on the template.
template <typename T>
QCoro::Task<T> awaitTyped(std::shared_ptr<T> state) {
  co_return co_await Awaiter<T>{state};  // refused
}
template QCoro::Task<int> awaitTyped(std::shared_ptr<int>);

// 4. A ?: of class type that makes a temporary, in the statement that awaits.
QCoro::Task<QString> choices(bool c, QString s, QString t) {
  QString chosen = co_await (c ? text() : text());  // refused
  chosen += c ? co_await text() : s;  // refused
  const int n = co_await takeText(c ? QString() : s);  // refused
  const int m = co_await takeText(c ? s : t);
  auto either = c ? text() : text();
  chosen += co_await either;
  co_return chosen + QString::number(n + m);
}
QCoro::Task<QString> forwarded() {
  co_return co_await text();
}
CPP

# Code that only the Windows build compiles: the Linux pass cannot see it.
cat >"$tree/src/core/windows_only.cpp" <<'CPP'
#include "core/prelude.h"

#ifdef Q_OS_WIN
QCoro::Task<int> onWindows() {
  if (co_await ready()) co_return 1;  // refused
  co_return 0;
}
#else
QCoro::Task<int> elsewhere() {
  const bool isReady = co_await ready();
  co_return isReady ? 1 : 0;
}
#endif
CPP

# The core library's compile command from the build, for each planted file.
python3 - "$build/compile_commands.json" "$tree" <<'PY'
import json, os, sys
entries, tree = json.load(open(sys.argv[1])), sys.argv[2]
command = next(e["command"] for e in entries if "/unity/quorvane_core/" in e["file"])
command = command.split(" -o ")[0].replace(" -I", f" -I{tree}/src -I", 1)
planted = [os.path.join(tree, "src/core", n) for n in ("shapes.cpp", "windows_only.cpp")]
json.dump([{"directory": f"{tree}/build", "file": p, "command": f"{command} -o x.o -c {p}"} for p in planted],
          open(os.path.join(tree, "build/compile_commands.json"), "w"))
PY

expected="$(cd "$tree" && grep -n '// refused' src/core/*.cpp | cut -d: -f1,2 | sort)"
check() {
  if out="$("$root/scripts/check-coawait" --build "$tree/build" "$tree" 2>&1)"; then
    echo "check-coawait passed a tree with planted shapes" >&2
    exit 1
  fi
  echo "$out"
  named="$(grep -oE '^src/[^:]+:[0-9]+' <<<"$out" | sort -u)"
  if [ "$named" != "$expected" ]; then
    echo "check-coawait named other lines than the planted shapes:" >&2
    diff <(echo "$expected") <(echo "$named") >&2 || true
    exit 1
  fi
  grep -qF "in a statement of its own" <<<"$out"
}
check
grep -qF "3 unit(s) (1 for Windows), 0 passed before unchanged" <<<"$out" || { echo "$out" >&2; exit 1; }
# The Linux unit of the Windows file passed and is not read again; the units
# with findings are.
check
grep -qF "3 unit(s) (1 for Windows), 1 passed before unchanged (1 known by their manifest)" <<<"$out" \
  || { echo "$out" >&2; exit 1; }
