#!/usr/bin/env bash
# scripts/check-windows compiles the Windows-only code of a small tree and
# fails on an error planted inside a Q_OS_WIN branch, which a Linux build
# never sees.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/src"
export QUORVANE_CHECK_CACHE="$tree/cache"
cat >"$tree/src/good.cpp" <<'CPP'
#include <QString>
#ifdef Q_OS_WIN
#include <windows.h>
int windowsOnly() { return GetCurrentProcessId() > 0 ? 1 : 0; }
#endif
CPP
"$root/scripts/check-windows" "$tree"

cat >"$tree/src/bad.cpp" <<'CPP'
#include <QString>
#ifdef Q_OS_WIN
int windowsOnly() { return notDeclaredAnywhere(); }
#endif
CPP
if out="$("$root/scripts/check-windows" "$tree" 2>&1)"; then
  echo "check-windows passed a planted Windows-only error" >&2
  exit 1
fi
echo "$out"
grep -qF "src/bad.cpp does not compile for Windows" <<<"$out"
grep -qF "notDeclaredAnywhere" <<<"$out"
# The good file's pass is remembered; the failure never is.
if out="$("$root/scripts/check-windows" "$tree" 2>&1)"; then
  echo "check-windows passed a planted Windows-only error on its second run" >&2
  exit 1
fi
grep -qF "src/bad.cpp does not compile for Windows" <<<"$out"
rm "$tree/src/bad.cpp"
out="$("$root/scripts/check-windows" "$tree")"
grep -qF "1 file(s) compile for Windows; 1 unit(s), 1 unchanged since they passed" <<<"$out" || { echo "$out" >&2; exit 1; }

# In CI the files of a unity batch are compiled together, as the build
# compiles them; a file outside every batch is still compiled on its own.
build="$tree/build"
mkdir -p "$build/unity/quorvane_core"
cat >"$tree/src/second.cpp" <<'CPP'
#include <QString>
#ifdef Q_OS_WIN
int secondWindowsOnly() { return alsoNotDeclared(); }
#endif
CPP
cat >"$tree/src/alone.cpp" <<'CPP'
int alone() { return 1; }
CPP
printf '#include "%s"\n#include "%s"\n' "$tree/src/good.cpp" "$tree/src/second.cpp" \
  >"$build/unity/quorvane_core/src_core_0.cpp"
printf '[{"directory": "%s", "file": "%s", "command": "c++ -c x"}]\n' "$build" \
  "$build/unity/quorvane_core/src_core_0.cpp" >"$build/compile_commands.json"
if out="$("$root/scripts/check-windows" --batches "$build" "$tree" 2>&1)"; then
  echo "check-windows passed a planted error inside a unity batch" >&2
  exit 1
fi
grep -qF "unity/quorvane_core/src_core_0.cpp does not compile for Windows" <<<"$out" || { echo "$out" >&2; exit 1; }
grep -qF "alsoNotDeclared" <<<"$out"
sed -i 's/alsoNotDeclared()/1/' "$tree/src/second.cpp"
out="$("$root/scripts/check-windows" --batches "$build" "$tree")"
grep -qF "3 file(s) compile for Windows; 2 unit(s), 1 unchanged since they passed" <<<"$out" || { echo "$out" >&2; exit 1; }

# The key is the comment-free text plus the text of every file read: a
# change to a header's comments alone still checks its includers again (a
# comment can matter to the compiler), and an unchanged tree is all cached.
printf '#pragma once\n// first\ninline int fromHeader() { return 1; }\n' >"$tree/src/shared.h"
printf '#include "shared.h"\nint usesHeader() { return fromHeader(); }\n' >"$tree/src/user.cpp"
rm -rf "$build"
out="$("$root/scripts/check-windows" "$tree")"
out="$("$root/scripts/check-windows" "$tree")"
grep -qF "4 file(s) compile for Windows; 4 unit(s), 4 unchanged since they passed" <<<"$out" || { echo "$out" >&2; exit 1; }
sed -i 's|// first|// second|' "$tree/src/shared.h"
out="$("$root/scripts/check-windows" "$tree")"
grep -qF "4 file(s) compile for Windows; 4 unit(s), 3 unchanged since they passed" <<<"$out" || { echo "$out" >&2; exit 1; }
