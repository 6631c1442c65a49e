#!/usr/bin/env bash
# scripts/check-tidy remembers passes only: a planted finding fails on every
# run; a changed header, a changed .clang-tidy and a damaged cache entry each
# make a file be checked again. Runs the real script on a small project of
# its own (the script configures the clone it lies in).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree/scripts" "$tree/src" "$tree/tests"
cp "$root/scripts/check-tidy" "$root/scripts/check_cache.py" "$tree/scripts/"
cp "$root/.clang-tidy" "$tree/.clang-tidy"
cat >"$tree/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(Planted LANGUAGES CXX)
set(CMAKE_CXX_STANDARD 20)
add_library(planted STATIC src/good.cpp src/bad.cpp)
# As a test of its own would be configured; the build compiles it in a batch.
add_executable(tst_planted tests/tst_planted.cpp)
target_include_directories(tst_planted PRIVATE ${CMAKE_BINARY_DIR}/tst_planted_autogen/include)
CMAKE
cat >"$tree/tests/tst_planted.cpp" <<'CPP'
int main() { return 0; }
#include "tst_planted.moc"
CPP
# Its moc output where a batch of tests leaves it.
mkdir -p "$tree/build/tst_batch_core_0_autogen/include"
echo "// moc output" >"$tree/build/tst_batch_core_0_autogen/include/tst_planted.moc"
cat >"$tree/src/helper.h" <<'CPP'
#pragma once
#include <string>
inline std::size_t twice(std::string s) { return s.size() * 2; }
CPP
cat >"$tree/src/good.cpp" <<'CPP'
#include "helper.h"
std::size_t good() { return twice("abc"); }
CPP
cat >"$tree/src/bad.cpp" <<'CPP'
#include <string>
#include <utility>
std::size_t bad() {
  std::string s = "abc";
  std::string t = std::move(s);
  return s.size() + t.size();
}
CPP
export QUORVANE_CHECK_CACHE="$tree/cache"
tidy() { "$tree/scripts/check-tidy" --build "$tree/build" "$@" 2>&1; }
expect() {  # expect PASS|FAIL "text in the output" -- files
  local want="$1" text="$2" out code=0
  shift 3
  out="$(tidy "$@")" || code=$?
  if { [ "$want" = PASS ] && [ $code -ne 0 ]; } || { [ "$want" = FAIL ] && [ $code -eq 0 ]; }; then
    echo "expected $want for $*:" >&2; echo "$out" >&2; exit 1
  fi
  grep -qF "$text" <<<"$out" || { echo "missing '$text' in:" >&2; echo "$out" >&2; exit 1; }
}
good="$tree/src/good.cpp"
bad="$tree/src/bad.cpp"

# A finding is never remembered as a pass.
expect FAIL "bugprone-use-after-move" -- "$bad"
expect FAIL "bugprone-use-after-move" -- "$bad"

# A pass is remembered, and a changed header checks its includer again.
expect PASS "0 passed before unchanged" -- "$good"
expect PASS "1 passed before unchanged" -- "$good"
cat >"$tree/src/helper.h" <<'CPP'
#pragma once
#include <string>
#include <utility>
inline std::size_t twice(std::string s) {
  std::string t = std::move(s);
  return s.size() + t.size();
}
CPP
expect FAIL "helper.h" -- "$good"
printf '#pragma once\n#include <string>\ninline std::size_t twice(std::string s) { return s.size() * 2; }\n' \
  >"$tree/src/helper.h"
expect PASS "1 passed before unchanged" -- "$good"

# A test compiled in a batch finds its moc output in the batch's folder.
expect PASS "0 with findings" -- "$tree/tests/tst_planted.cpp"

# A changed configuration checks everything again.
printf '# planted change\n' >>"$tree/.clang-tidy"
expect PASS "0 passed before unchanged" -- "$good"
expect PASS "1 passed before unchanged" -- "$good"

# A damaged or foreign entry is no pass.
for entry in $(find "$tree/cache" -type f); do printf '{"format": "quorvane-check-pass-1", "result"' >"$entry"; done
expect PASS "0 passed before unchanged" -- "$good"
for entry in $(find "$tree/cache" -type f); do
  printf '{"format": "quorvane-check-pass-1", "key": "another", "result": "pass"}' >"$entry"
done
expect PASS "0 passed before unchanged" -- "$good"
echo "check-tidy cache: passes only, checked again on every change"
