#!/usr/bin/env bash
# scripts/check-windows compiles the Windows-only code of a small tree and
# fails on an error planted inside a Q_OS_WIN branch, which a Linux build
# never sees.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/src"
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
