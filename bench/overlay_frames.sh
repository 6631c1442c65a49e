#!/usr/bin/env bash
# Whether the subtitle overlay costs the video frames: under one Xvfb server,
# bench/overlay_frames_probe.cpp plays a generated 640 x 360 clip at 60 frames
# a second for 5 s in a video surface and counts the distinct frames the
# surface drew, once with a subtitle overlay over it (2,000 lines, a new one
# every 0.5 s, the controller's ~60 notifications a second) and once without,
# alternately RUNS times. The last line reads:
#   ratio=<with/without> with=<median> without=<median>
#   bench/overlay_frames.sh [RUNS]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/common.sh"
runs="${1:-5}"

ensure_deps
if [ -f "$BUILD_DIR/build.ninja" ]; then
  cmake --build "$BUILD_DIR" -j "$JOBS" --target overlay_frames_probe >/dev/null
else
  configure_and_build overlay_frames_probe >/dev/null
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=s=640x360:r=60:d=8 \
  -c:v libx264 -pix_fmt yuv420p "$work/clip.mp4"

cat >"$work/measure.sh" <<'INNER'
set -euo pipefail
for _ in $(seq 1 "$RUNS"); do
  echo "without $("$PROBE" "$CLIP" without 2>/dev/null | sed -n 's/^frames=//p')"
  echo "with $("$PROBE" "$CLIP" with 2>/dev/null | sed -n 's/^frames=//p')"
done
INNER

env CLIP="$work/clip.mp4" PROBE="$BUILD_DIR/overlay_frames_probe" RUNS="$runs" \
  xvfb-run -a -s "-screen 0 1280x800x24" bash "$work/measure.sh" >"$work/results"

python3 - "$work/results" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1]) if len(line.split()) == 2]
def median(label):
    values = [float(r[1]) for r in rows if r[0] == label]
    if not values:
        sys.exit(f"no figures for {label}")
    return statistics.median(values)
without, with_overlay = median("without"), median("with")
print(f"distinct frames drawn in 5 s: with the overlay {with_overlay:.0f}, without {without:.0f}")
print(f"ratio={with_overlay / without:.3f} with={with_overlay:.0f} without={without:.0f}")
PY
