#!/usr/bin/env bash
# The cold build: a fresh clone of the committed tree built with every target
# (application, development service, tests, benchmarks) as scripts/test
# builds it, with ccache off. Prints wall time, CPU time (user + system) and
# the size of the build folder.
#   bench/build.sh [JOBS]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"
jobs="${1:-$JOBS}"

ensure_deps
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
git clone -q "$ROOT" "$work/src"

export CCACHE_DISABLE=1
# Cold means moc runs too: its cache would serve every header from the last build.
export QUORVANE_MOC_CACHE=0
start=$(date +%s.%N)
# `times` after the build reports the CPU time of every finished child.
(
  cmake -S "$work/src" -B "$work/build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANE_WERROR=ON >/dev/null
  cmake --build "$work/build" -j "$jobs" >"$work/build.log" 2>&1 || { tail -30 "$work/build.log"; exit 1; }
  times >"$work/times"
)
end=$(date +%s.%N)
cpu=$(awk -v s="$(times_seconds "$work/times")" 'BEGIN { printf "%.1f", s / 60 }')
size=$(du -sm "$work/build" | awk '{printf "%.2f", $1 / 1024}')
printf 'jobs %s\nwall %.0f s\ncpu %s min (user + system)\nbuild folder %s GB\n' \
  "$jobs" "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')" "$cpu" "$size"
