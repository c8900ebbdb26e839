#!/usr/bin/env bash
# Starts the stand-in site and the uploader under Xvfb and saves pictures of
# the main window: the login page (docs/screenshot-login.png) and, after the
# automatic login of the demo seller, the work page with a sample folder
# added through "폴더 업로드" and open in the detail editor
# (docs/screenshot.png).
# The uploader runs from a copy of the output folder with its own config.ini
# and with temporary settings, so neither the build nor the user's settings
# change. BUILD_DIR overrides the build folder, SHOT_DIR the output folder;
# NO_BUILD=1 uses what is built.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
shots=${SHOT_DIR:-$here/docs}
upload_client_class='{E09B2580-4DF3-4FF4-8060-7B4F7A8A9124}'

if [ -z "${NO_BUILD:-}" ]; then
  cmake -S "$here" -B "$build" -G Ninja >/dev/null
  cmake --build "$build" --target Tarvexio standin-site recording-upload-client site_db \
    uploader-login-seed -j"$(nproc)"
fi

. "$here/tools/screenshot-common.sh"
screenshot_scratch
cp "$build/out/Tarvexio" "$build/out/site.db" "$install/"
screenshot_standin "$build" screenshot
"$build/tools/recording-upload-client" --register "$upload_client_class" --log "$work/upload-calls.log" >/dev/null

# A sample content folder: two clips and a description (local 8-bit).
sample=$work/samples/Summer-Trip-2024
mkdir -p "$sample"
head -c 300000 /dev/urandom >"$sample/day1.mp4"
head -c 120000 /dev/urandom >"$sample/day2.mp4"
printf '<p>여름 휴가 기록입니다. 바닷가와 산길을 담았습니다.</p>' | iconv -f UTF-8 -t CP949 >"$sample/info.txt"

mkdir -p "$shots"
# One picture of the window once it is up and has had `settle` seconds;
# `action` (optional) then runs with the window id in $wid.
capture() {
  local target=$1 settle=$2 action=${3:-}
  xvfb-run -a -s "-screen 0 1920x1080x24 -dpi 96" bash -c '
    "$1" >"$2" 2>&1 &
    app=$!
    for _ in $(seq 150); do
      xwininfo -name "Tarvex Yomdar" >/dev/null 2>&1 && break
      sleep 0.2
    done
    sleep "$3"
    if [ -n "$5" ]; then
      wid=$(xdotool search --name "Tarvex Yomdar" | head -1)
      eval "$5"
    fi
    xwd -silent -name "Tarvex Yomdar" -out "$4.xwd" &&
      convert "xwd:$4.xwd" -define png:exclude-chunks=date,time "png:$4.new"
    rm -f "$4.xwd"
    kill -TERM "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
  ' capture "$install/Tarvexio" "$work/uploader.log" "$settle" "$target" "$action"
  screenshot_store "$target.new" "$target"
}

capture "$shots/screenshot-login.png" 3
"$build/tools/uploader-login-seed" demo demo1234
# "폴더 업로드" sits at the top right of the content list; the folder dialog
# opens with its name field focused: the folder's path and Enter choose it.
add_sample="xdotool mousemove --window \$wid 773 169 click 1; sleep 2;
  xdotool type --delay 20 '$sample'; xdotool key Return; sleep 4"
capture "$shots/screenshot.png" 5 "$add_sample"
