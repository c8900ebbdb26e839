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

work=$(mktemp -d)
standin_pid=
cleanup() {
  if [ -n "$standin_pid" ] && kill -0 "$standin_pid" 2>/dev/null; then
    kill -TERM "$standin_pid" 2>/dev/null || true
    wait "$standin_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# Isolated settings, caches and upload-client registration.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache \
       XDG_DATA_HOME=$work/home/.local/share XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi

install=$work/install
mkdir -p "$install"
cp "$build/out/Tarvexio" "$build/out/site.db" "$install/"

"$build/tools/standin-site" --port 0 --write-config "$install/config.ini" --data-dir "$work/data" \
  >"$work/standin.log" 2>&1 &
standin_pid=$!
for _ in $(seq 100); do
  grep -q 'listening on' "$work/standin.log" 2>/dev/null && break
  sleep 0.1
done
grep -q 'listening on' "$work/standin.log" || { echo "screenshot: stand-in did not start" >&2; cat "$work/standin.log" >&2; exit 1; }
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
