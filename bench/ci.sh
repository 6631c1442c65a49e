#!/usr/bin/env bash
# What CI costs: the committed tree cloned into a temporary folder and
# `CI=true .ci/run` run twice. The first run starts with empty caches (ccache
# and the checks' result cache in folders of their own; the packages are
# already installed); the second runs in a second fresh clone with the caches
# the first left, as CI does on a machine that ran it before. Prints, for each
# run, CPU-minutes (user + system of the whole process tree), wall time and
# the split by phase.
#   bench/ci.sh [JOBS]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"
jobs="${1:-$JOBS}"

ensure_deps
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export CCACHE_DIR="$work/ccache" QUORVANE_CHECK_CACHE="$work/checks" QUORVANE_JOBS="$jobs" CI=true
unset QUORVANE_BUILD_DIR

minutes() { awk -v s="$(times_seconds "$1")" 'BEGIN { printf "%.1f", s / 60 }'; }

run() {
  local name="$1" clone="$work/$1"
  git clone -q "$ROOT" "$clone"
  local start end
  start=$(date +%s.%N)
  (
    export QUORVANE_PHASE_LOG="$work/$name.phases"
    "$clone/.ci/run" >"$work/$name.log" 2>&1 || { tail -40 "$work/$name.log"; echo "$name: CI failed" >&2; exit 1; }
    times >"$work/$name.times"
  )
  end=$(date +%s.%N)
  printf '%s run: %s CPU-minutes, %.0f s wall (jobs %s)\n' "$name" \
    "$(minutes "$work/$name.times")" "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')" "$jobs"
  awk '{ printf "  %-14s %6.1f CPU-min %6.0f s wall\n", $1, $2 / 60, $3 }' "$work/$name.phases"
  rm -rf "$clone"
}

run cold
run warm
printf 'src/: %s thousand lines\n' "$(cat $(git -C "$ROOT" ls-files 'src/*.cpp' 'src/*.h' | sed "s|^|$ROOT/|") | wc -l | awk '{ printf "%.1f", $1 / 1000 }')"
