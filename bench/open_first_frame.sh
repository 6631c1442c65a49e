#!/usr/bin/env bash
# Opening a local 1080p30 H.264 file (10 s, test pattern with a tone) to its
# first frame: the application's road (bench/open_first_frame_probe.cpp)
# against the mpv command-line player on the same file
# (mpv --no-config --vo=null --ao=null --frames=1), each timed from exec to
# exit, alternately RUNS times after one warm-up each, under one Xvfb server.
# The last line reads: ratio=<probe/anchor> app_ms=<median> anchor_ms=<median>
#   bench/open_first_frame.sh [RUNS]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"
runs="${1:-9}"

ensure_deps
command -v mpv >/dev/null || { echo "the mpv command-line player is missing (scripts/setup-deps)" >&2; exit 1; }
if [ -f "$BUILD_DIR/build.ninja" ]; then
  cmake --build "$BUILD_DIR" -j "$JOBS" --target open_first_frame_probe >/dev/null
else
  configure_and_build open_first_frame_probe >/dev/null
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=s=1920x1080:r=30:d=10 \
  -f lavfi -i sine=frequency=440:duration=10 -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest "$work/clip.mp4"

cat >"$work/measure.sh" <<'INNER'
set -euo pipefail
timed() {  # label program...
  local label="$1"; shift
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo "$label $(( (end - start) / 1000000 ))"
}
timed warmup mpv --no-config --vo=null --ao=null --frames=1 "$CLIP" >/dev/null
timed warmup "$PROBE" "$CLIP" >/dev/null
for _ in $(seq 1 "$RUNS"); do
  timed anchor mpv --no-config --vo=null --ao=null --frames=1 "$CLIP"
  timed app "$PROBE" "$CLIP"
done
INNER

env CLIP="$work/clip.mp4" PROBE="$BUILD_DIR/open_first_frame_probe" RUNS="$runs" \
  xvfb-run -a -s "-screen 0 1280x800x24" bash "$work/measure.sh" >"$work/results"

python3 - "$work/results" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1]) if line.strip()]
def median(label):
    values = [float(r[1]) for r in rows if r[0] == label]
    if not values:
        sys.exit(f"no figures for {label}")
    return statistics.median(values)
anchor, app = median("anchor"), median("app")
print(f"open to first frame: app {app:.0f} ms, mpv command line {anchor:.0f} ms")
print(f"ratio={app / anchor:.2f} app_ms={app:.0f} anchor_ms={anchor:.0f}")
PY
