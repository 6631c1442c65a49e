#!/usr/bin/env bash
# scripts/check-coawait passes the real tree and names each braced temporary
# awaited in place in a small planted tree, but not the safe shapes.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
"$root/scripts/check-coawait" "$root"

tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/src/core/base" "$tree/tests"
cat >"$tree/src/core/base/safe.h" <<'CPP'
// co_await Awaiter{state} in a comment is not code.
Awaiter awaiter{state};
co_await awaiter;
co_await makeAwaiter(state);
co_await Awaiter(state);
co_await std::move(task);
if (co_await ready) { go(); }
CPP
"$root/scripts/check-coawait" "$tree"

cat >"$tree/src/core/base/bad.h" <<'CPP'
co_await Awaiter{state};
co_await detail::SignalStateAwaiter<V>{state};
co_await ns::Box<std::pair<int, int>>::Inner{x};
co_await (Awaiter{.state = state});
CPP
printf 'void f() {\n  co_await\n    Awaiter {s};\n}\n' >"$tree/tests/bad_test.cpp"
if out="$("$root/scripts/check-coawait" "$tree")"; then
  echo "check-coawait passed a tree with braced co_await temporaries" >&2
  exit 1
fi
echo "$out"
for expected in "src/core/base/bad.h:1:" "src/core/base/bad.h:2:" "src/core/base/bad.h:3:" \
  "src/core/base/bad.h:4:" "tests/bad_test.cpp:2:" "5 braced co_await temporaries"; do
  grep -qF "$expected" <<<"$out" || { echo "missing: $expected" >&2; exit 1; }
done
