#!/usr/bin/env bash
# Start-up figures of the application against a bare Qt Widgets window that
# paints once (bench/startup_anchor.cpp): milliseconds from exec to the first
# painted frame of the sign-in screen, and resident memory after a second of
# idling. Both run under one Xvfb server, alternately, RUNS times each; the
# medians and their ratios are printed.
#   bench/startup.sh [RUNS]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"
runs="${1:-9}"

ensure_deps
if [ -f "$BUILD_DIR/build.ninja" ]; then
  cmake --build "$BUILD_DIR" -j "$JOBS" --target quorvane quorvane-devservice startup_anchor >/dev/null
else
  configure_and_build quorvane quorvane-devservice startup_anchor >/dev/null
fi

work="$(mktemp -d)"
dev_pid=""
cleanup() {
  [ -n "$dev_pid" ] && kill "$dev_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

"$BUILD_DIR/quorvane-devservice" --port 0 --demo --port-file "$work/port" >"$work/devservice.log" 2>&1 &
dev_pid=$!
for _ in $(seq 1 100); do [ -s "$work/port" ] && break; sleep 0.1; done
[ -s "$work/port" ] || { echo "development service did not start" >&2; exit 1; }

cat >"$work/measure.sh" <<'INNER'
set -euo pipefail
probe() {  # label program...
  local label="$1"; shift
  local out
  out="$(env QUORVANE_PROBE_T0_NS="$(date +%s%N)" "$@" 2>/dev/null)"
  echo "$label $(grep -o 'first-frame-ms [0-9.]*' <<<"$out" | cut -d' ' -f2) $(grep -o 'idle-rss-kib [0-9]*' <<<"$out" | cut -d' ' -f2)"
}
# One warm-up each, so both start from the same file cache.
probe warmup "$ANCHOR" >/dev/null
probe warmup "$APP" >/dev/null
for _ in $(seq 1 "$RUNS"); do
  probe anchor "$ANCHOR"
  probe app "$APP"
done
INNER

# A fresh preference folder: no stored session, so the sign-in screen shows.
env HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" \
    QUORVANE_SERVER_URL="http://127.0.0.1:$(cat "$work/port")" QUORVANE_STARTUP_PROBE=1 \
    ANCHOR="$BUILD_DIR/startup_anchor" APP="$BUILD_DIR/quorvane" RUNS="$runs" \
    xvfb-run -a -s "-screen 0 1280x800x24" bash "$work/measure.sh" >"$work/results"

python3 - "$work/results" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1]) if line.strip()]
def median(label, column):
    values = [float(r[column]) for r in rows if r[0] == label and len(r) > column]
    if not values:
        sys.exit(f"no figures for {label}")
    return statistics.median(values)
anchor_ms, app_ms = median("anchor", 1), median("app", 1)
anchor_mib, app_mib = median("anchor", 2) / 1024, median("app", 2) / 1024
print(f"first frame: app {app_ms:.0f} ms, bare window {anchor_ms:.0f} ms, ratio {app_ms / anchor_ms:.2f}x")
print(f"idle memory: app {app_mib:.0f} MiB, bare window {anchor_mib:.0f} MiB, ratio {app_mib / anchor_mib:.2f}x")
PY
