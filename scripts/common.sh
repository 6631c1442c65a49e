# Shared by the scripts: where the build lives and how it is configured.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${QUORVANE_BUILD_DIR:-$ROOT/build}"
export CCACHE_BASEDIR="$ROOT"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
# Results of clang-tidy and the Windows check, kept beside ccache's folder.
export QUORVANE_CHECK_CACHE="${QUORVANE_CHECK_CACHE:-$(dirname "$CCACHE_DIR")/quorvane-checks}"
JOBS="${QUORVANE_JOBS:-$(nproc)}"

ensure_deps() {
  "$ROOT/scripts/setup-deps"
}

# With QUORVANE_PHASE_LOG set, each phase_end appends "NAME CPU WALL" (seconds;
# CPU is user + system of every child finished during the phase) to that file.
# bench/ci.sh reads it.
# Seconds of user + system time of every finished child, from a file that
# `times` wrote (its last line: "1m2.5s 0m3.1s").
# `times` must run in the caller's shell (in a command substitution it would
# report a subshell's children, none), so it writes to a file read here.
times_seconds() {
  tail -1 "$1" | awk '{
    split($1, u, "m"); split($2, s, "m"); sub("s", "", u[2]); sub("s", "", s[2]);
    printf "%.2f", u[1] * 60 + u[2] + s[1] * 60 + s[2] }'
}
_phase_cpu() {
  times >"$QUORVANE_PHASE_LOG.times"
  _PHASE_NOW="$(times_seconds "$QUORVANE_PHASE_LOG.times")"
}
_PHASE_CPU=0
_PHASE_WALL="$(date +%s.%N)"
phase_end() {
  [ -n "${QUORVANE_PHASE_LOG:-}" ] || return 0
  local wall
  _phase_cpu
  wall="$(date +%s.%N)"
  awk -v n="$1" -v c0="$_PHASE_CPU" -v c1="$_PHASE_NOW" -v w0="$_PHASE_WALL" -v w1="$wall" \
    'BEGIN { printf "%s %.1f %.1f\n", n, c1 - c0, w1 - w0 }' >>"$QUORVANE_PHASE_LOG"
  _PHASE_CPU="$_PHASE_NOW"; _PHASE_WALL="$wall"
}

# One configuration for every script (warnings are errors), so that running
# the application after the tests, or the other way round, rebuilds nothing
# that did not change. Arguments name the targets to build; none builds all.
CMAKE_EXTRA=()
configure_and_build() {
  cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANE_WERROR=ON "${CMAKE_EXTRA[@]}" >/dev/null
  phase_end configure
  local targets=()
  for t in "$@"; do targets+=(--target "$t"); done
  cmake --build "$BUILD_DIR" -j "$JOBS" "${targets[@]}"
  phase_end build
}
