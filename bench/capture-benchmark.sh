#!/usr/bin/env bash
# Times the capture tool against one ffmpeg process per frame and against
# ffmpegthumbnailer, on a generated 60 s 1080p30 H.264 clip (the encoder's
# default keyframe spacing), for 3 and 10 frames in one run.
#
#   bench/capture-benchmark.sh [folder holding Pelkin]   (default: build/out)
#
# The tool waits 200 ms before every grab by design. Its time is given as a
# user waits for it (with those waits) and as work alone (without them).
# Each figure is the best of RUNS runs (default 3), so other load counts less.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
tool_dir=${1:-$here/build/out}
tool=$tool_dir/Pelkin
[ -x "$tool" ] || { echo "capture tool not found: $tool" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "ffmpeg is missing" >&2; exit 1; }
command -v ffmpegthumbnailer >/dev/null || { echo "ffmpegthumbnailer is missing" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/capture-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
clip=$work/clip.mp4

echo "Generating a 60 s 1920x1080 30 fps H.264 clip ..."
ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=60 \
  -c:v libx264 -preset veryfast -pix_fmt yuv420p "$clip"

now_ms() { date +%s%3N; }

# Whole-second positions from 1 to 59, like the tool's.
positions() {
  local n=$1 i
  for ((i = 0; i < n; i++)); do echo $((RANDOM % 59 + 1)); done
}

# The tool's wall time, waits included.
time_tool() {
  local n=$1 start end
  rm -rf "$work/out" "$work/temp"; mkdir -p "$work/out"
  start=$(now_ms)
  "$tool" 1 "$n" "$work/out" "$work/temp" "$clip" >/dev/null 2>&1
  end=$(now_ms)
  echo $((end - start))
}

time_ffmpeg() {
  local n=$1 start end t
  start=$(now_ms)
  for t in $(positions "$n"); do
    ffmpeg -nostdin -v error -y -ss "$t" -i "$clip" -frames:v 1 "$work/ffmpeg.jpg"
  done
  end=$(now_ms)
  echo $((end - start))
}

# The tool takes the key frame at or before each position; plain "ffmpeg -ss"
# decodes on to the exact frame. -noaccurate_seek alone still decodes every
# frame up to the position; with -skip_frame nokey the decoder takes key
# frames only, so ffmpeg writes the key frame at or before the position
# without decoding on, which is the like-for-like comparison.
time_ffmpeg_keyframe() {
  local n=$1 start end t
  start=$(now_ms)
  for t in $(positions "$n"); do
    ffmpeg -nostdin -v error -y -skip_frame nokey -noaccurate_seek -ss "$t" -i "$clip" -frames:v 1 "$work/ffmpeg-key.jpg"
  done
  end=$(now_ms)
  echo $((end - start))
}

time_thumbnailer() {
  local n=$1 start end t
  start=$(now_ms)
  for t in $(positions "$n"); do
    ffmpegthumbnailer -i "$clip" -o "$work/thumb.jpg" -s 0 -t "$(printf '00:00:%02d' "$t")" >/dev/null 2>&1
  done
  end=$(now_ms)
  echo $((end - start))
}

div() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

runs=${RUNS:-3}
best_of_runs() {
  local best= t i
  for ((i = 0; i < runs; i++)); do
    t=$("$@")
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  echo "$best"
}

printf '\n%-7s %-18s %12s %15s\n' frames program "total ms" "ms per frame"
for n in 3 10; do
  tool_run_ms=$(best_of_runs time_tool "$n")
  tool_ms=$((tool_run_ms - 200 * n))
  ffmpeg_ms=$(best_of_runs time_ffmpeg "$n")
  key_ms=$(best_of_runs time_ffmpeg_keyframe "$n")
  thumb_ms=$(best_of_runs time_thumbnailer "$n")
  printf '%-7s %-18s %12s %15.1f\n' "$n" "Pelkin (as run)" "$tool_run_ms" "$(div "$tool_run_ms" "$n")"
  printf '%-7s %-18s %12s %15.1f\n' "$n" "Pelkin (work only)" "$tool_ms" "$(div "$tool_ms" "$n")"
  printf '%-7s %-18s %12s %15.1f\n' "$n" "ffmpeg -ss" "$ffmpeg_ms" "$(div "$ffmpeg_ms" "$n")"
  printf '%-7s %-18s %12s %15.1f\n' "$n" "ffmpeg key frame" "$key_ms" "$(div "$key_ms" "$n")"
  printf '%-7s %-18s %12s %15.1f\n' "$n" "ffmpegthumbnailer" "$thumb_ms" "$(div "$thumb_ms" "$n")"
  printf '%-7s as run:    Pelkin/ffmpeg %.2f, Pelkin/ffmpeg key frame %.2f, Pelkin/ffmpegthumbnailer %.2f\n' "$n" \
    "$(div "$tool_run_ms" "$ffmpeg_ms")" "$(div "$tool_run_ms" "$key_ms")" "$(div "$tool_run_ms" "$thumb_ms")"
  printf '%-7s work only: Pelkin/ffmpeg %.2f, Pelkin/ffmpeg key frame %.2f, Pelkin/ffmpegthumbnailer %.2f\n\n' "$n" \
    "$(div "$tool_ms" "$ffmpeg_ms")" "$(div "$tool_ms" "$key_ms")" "$(div "$tool_ms" "$thumb_ms")"
done
