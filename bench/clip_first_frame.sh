#!/usr/bin/env bash
# The embedded clip player to its first frame at a line's start: a local
# 1080p30 H.264 file (20 s, test pattern with a tone; the line starts at
# 12.48 s), timed from exec to exit, alternately RUNS times after one warm-up
# each, under one Xvfb server:
#   anchor  open_first_frame_probe FILE 12.48 (the application's own open,
#           then the seek, to the first frame after it landed)
#   app     clip_first_frame_probe FILE (the application object, the
#           development service in-process, EmbeddedVideoPlayer with the start
#           12.48: its open, transcript read and first clip's seek)
#   mpv     mpv --no-config --vo=null --ao=null --start=12.48 --frames=1
# The last line reads:
#   ratio=<app/anchor> mpv_ratio=<app/mpv> app_ms=<median> anchor_ms=<median>
#   bench/clip_first_frame.sh [RUNS]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"
runs="${1:-9}"

ensure_deps
command -v mpv >/dev/null || { echo "the mpv command-line player is missing (scripts/setup-deps)" >&2; exit 1; }
if [ -f "$BUILD_DIR/build.ninja" ]; then
  cmake --build "$BUILD_DIR" -j "$JOBS" --target open_first_frame_probe clip_first_frame_probe >/dev/null
else
  configure_and_build open_first_frame_probe clip_first_frame_probe >/dev/null
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=s=1920x1080:r=30:d=20 \
  -f lavfi -i sine=frequency=440:duration=20 -c:v libx264 -pix_fmt yuv420p -c:a aac -shortest "$work/clip.mp4"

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
timed warmup mpv --no-config --vo=null --ao=null --start=12.48 --frames=1 "$CLIP" >/dev/null
timed warmup "$ANCHOR" "$CLIP" 12.48 >/dev/null
timed warmup "$PROBE" "$CLIP" >/dev/null
for _ in $(seq 1 "$RUNS"); do
  timed anchor "$ANCHOR" "$CLIP" 12.48
  timed app "$PROBE" "$CLIP"
  timed mpv mpv --no-config --vo=null --ao=null --start=12.48 --frames=1 "$CLIP"
done
INNER

env CLIP="$work/clip.mp4" ANCHOR="$BUILD_DIR/open_first_frame_probe" PROBE="$BUILD_DIR/clip_first_frame_probe" \
  RUNS="$runs" xvfb-run -a -s "-screen 0 1280x800x24" bash "$work/measure.sh" >"$work/results"

python3 - "$work/results" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1]) if line.strip()]
def median(label):
    values = [float(r[1]) for r in rows if r[0] == label]
    if not values:
        sys.exit(f"no figures for {label}")
    return statistics.median(values)
anchor, app, mpv = median("anchor"), median("app"), median("mpv")
print(f"clip to first frame: app {app:.0f} ms, own open and seek {anchor:.0f} ms, mpv command line {mpv:.0f} ms")
print(f"ratio={app / anchor:.2f} mpv_ratio={app / mpv:.2f} app_ms={app:.0f} anchor_ms={anchor:.0f}")
PY
