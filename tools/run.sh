#!/usr/bin/env bash
# Installs, builds and starts the uploader against the local stand-in site.
# The stand-in runs in the background for as long as this script does; the
# programs' config.ini in the output folder is pointed at it. Arguments are
# passed to the uploader. BUILD_DIR overrides the build folder, STANDIN_PORT
# the stand-in's port (default 8123).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
port=${STANDIN_PORT:-8123}
out=$build/out
tools=$build/tools
data=$build/standin-data
upload_client_class='{E09B2580-4DF3-4FF4-8060-7B4F7A8A9124}'

BUILD_DIR=$build bash "$here/tools/build.sh"

mkdir -p "$data"
standin_log=$data/standin.log
"$tools/standin-site" --port "$port" --write-config "$out/config.ini" --data-dir "$data" \
  >"$standin_log" 2>&1 &
standin_pid=$!
stop_standin() {
  if kill -0 "$standin_pid" 2>/dev/null; then
    kill -TERM "$standin_pid" 2>/dev/null || true
    wait "$standin_pid" 2>/dev/null || true
  fi
}
trap stop_standin EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

for _ in $(seq 100); do
  grep -q 'listening on' "$standin_log" 2>/dev/null && break
  if ! kill -0 "$standin_pid" 2>/dev/null; then
    echo "run: the stand-in site did not start:" >&2
    cat "$standin_log" >&2
    exit 1
  fi
  sleep 0.1
done
grep 'listening on' "$standin_log" || { echo "run: the stand-in site did not start in time" >&2; exit 1; }
echo "run: stand-in log: $standin_log; $out/config.ini points at http://127.0.0.1:$port"

# The uploader's upload client is the recording client here: each call it
# gets is appended to a log.
recording_client=$tools/recording-upload-client
if [ -x "$recording_client" ]; then
  "$recording_client" --register "$upload_client_class" --log "$data/upload-calls.log"
  echo "run: recording upload client registered; calls go to $data/upload-calls.log"
else
  echo "run: no recording upload client built yet ($recording_client)"
fi

uploader=$out/Tarvexio
if [ -x "$uploader" ]; then
  # WebEngine's sandbox cannot run as root.
  if [ "$(id -u)" -eq 0 ] && [ -z "${QTWEBENGINE_DISABLE_SANDBOX:-}" ]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
  fi
  launch=("$uploader" "$@")
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "run: no display; running under xvfb-run"
    launch=(xvfb-run -a "${launch[@]}")
  fi
  status=0
  "${launch[@]}" || status=$?
  exit "$status"
fi

echo "run: $uploader is not built yet. Built so far:"
ls -1 "$out" "$tools" 2>/dev/null | sed 's/^/  /'
echo "run: the stand-in site keeps running at http://127.0.0.1:$port until Ctrl-C"
wait "$standin_pid"
