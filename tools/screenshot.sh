#!/usr/bin/env bash
# Starts the stand-in site and the uploader under Xvfb and saves pictures of
# the main window: the login page (docs/screenshot-login.png) and, after the
# automatic login of the demo seller, the work page (docs/screenshot.png).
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

mkdir -p "$shots"
# One picture of the window once it is up and has had `settle` seconds.
capture() {
  local target=$1 settle=$2
  xvfb-run -a -s "-screen 0 1920x1080x24 -dpi 96" bash -c '
    "$1" >"$2" 2>&1 &
    app=$!
    for _ in $(seq 150); do
      xwininfo -name "Tarvex Yomdar" >/dev/null 2>&1 && break
      sleep 0.2
    done
    sleep "$3"
    xwd -silent -name "Tarvex Yomdar" -out "$4.xwd" && convert "xwd:$4.xwd" "png:$4"
    rm -f "$4.xwd"
    kill -TERM "$app" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
  ' capture "$install/Tarvexio" "$work/uploader.log" "$settle" "$target"
  echo "screenshot: saved $target"
}

capture "$shots/screenshot-login.png" 3
"$build/tools/uploader-login-seed" demo demo1234
capture "$shots/screenshot.png" 5
