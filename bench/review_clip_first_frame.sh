#!/usr/bin/env bash
# A word card's source clip to its first frame at its line: a local 1080p30
# H.264 file (20 s, test pattern with a tone; the line starts at 12.48 s),
# timed from exec to exit, alternately RUNS times after one warm-up each,
# under one Xvfb server:
#   core  open_first_frame_probe FILE 12.48 (the playback core's own open,
#         then the seek, to the first frame after it landed)
#   clip  review_clip_first_frame_probe FILE (the application object, the
#         development service in-process, the card in its session dialog
#         turned to its back at 13 s: the clip's open, its transcript read
#         and its seek to the line's start)
# The last line reads:
#   ratio=<clip/core> clip_ms=<median> core_ms=<median>
#   bench/review_clip_first_frame.sh [RUNS]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"
runs="${1:-9}"

ensure_deps
if [ -f "$BUILD_DIR/build.ninja" ]; then
  cmake --build "$BUILD_DIR" -j "$JOBS" --target open_first_frame_probe review_clip_first_frame_probe >/dev/null
else
  configure_and_build open_first_frame_probe review_clip_first_frame_probe >/dev/null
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
timed warmup "$CORE" "$CLIP" 12.48 >/dev/null
timed warmup "$PROBE" "$CLIP" >/dev/null
for _ in $(seq 1 "$RUNS"); do
  timed core "$CORE" "$CLIP" 12.48
  timed clip "$PROBE" "$CLIP"
done
INNER

env CLIP="$work/clip.mp4" CORE="$BUILD_DIR/open_first_frame_probe" PROBE="$BUILD_DIR/review_clip_first_frame_probe" \
  RUNS="$runs" xvfb-run -a -s "-screen 0 1280x800x24" bash "$work/measure.sh" >"$work/results"

python3 - "$work/results" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1]) if line.strip()]
def median(label):
    values = [float(r[1]) for r in rows if r[0] == label]
    if not values:
        sys.exit(f"no figures for {label}")
    return statistics.median(values)
core, clip = median("core"), median("clip")
print(f"word card clip to first frame: clip {clip:.0f} ms, playback core's open and seek {core:.0f} ms")
print(f"ratio={clip / core:.2f} clip_ms={clip:.0f} core_ms={core:.0f}")
PY
