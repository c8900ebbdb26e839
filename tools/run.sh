#!/usr/bin/env bash
# Installs, builds and starts the uploader against the local stand-in site.
# The stand-in runs in the background for as long as this script does; the
# [hosts] of the programs' config.ini in the output folder are pointed at it
# (every other line is kept). The demo runs under a profile folder of its own
# inside the build folder (HOME and XDG folders: settings, cookies, caches
# and the upload-client registration), never with the user's own settings.
# Arguments are passed to the uploader. BUILD_DIR overrides the build folder,
# STANDIN_PORT the stand-in's port (default 8123).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
port=${STANDIN_PORT:-8123}
out=$build/out
tools=$build/tools
data=$build/standin-data
profile=$build/run-profile
upload_client_class='{E09B2580-4DF3-4FF4-8060-7B4F7A8A9124}'

BUILD_DIR=$build bash "$here/tools/build.sh"

# The demo's own settings, cookies, caches and upload-client registration;
# kept between runs, so a remembered login stays remembered.
export HOME=$profile/home XDG_CONFIG_HOME=$profile/home/.config XDG_CACHE_HOME=$profile/home/.cache \
       XDG_DATA_HOME=$profile/home/.local/share XDG_RUNTIME_DIR=$profile/runtime
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$profile" "$XDG_RUNTIME_DIR"
echo "run: the demo's profile (settings, cookies, upload-client registration): $profile"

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
  # The uploader writes its process id here (under xvfb-run it is not the
  # launcher's), so that Ctrl-C can end it before its X server goes.
  uploader_pid_file=$XDG_RUNTIME_DIR/uploader.pid
  rm -f "$uploader_pid_file"
  launch=(bash -c 'echo $$ >"$0"; exec "$@"' "$uploader_pid_file" "$uploader" "$@")
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    # The window needs at least 1640 x 940; a window manager places windows
    # as on a desktop. The one line tells how to look at the hidden screen:
    # import composes it as a user sees it (xwd -root leaves the windows of
    # another depth, such as the dialogs, undefined).
    echo "run: no display; running under xvfb-run on a 1920x1080 screen at 96 dpi"
    launch=(setsid xvfb-run -a -s "-screen 0 1920x1080x24 -dpi 96" bash -c '
      if command -v openbox >/dev/null; then openbox >/dev/null 2>&1 & fi
      echo "run: to watch it: XAUTHORITY=$XAUTHORITY import -display $DISPLAY -window root run-screen.png"
      exec "$@"' run-under-xvfb "${launch[@]}")
  fi
  # In the background, so that Ctrl-C reaches this script (which ends the
  # uploader and waits for it) and not the X server before the uploader
  # has let go of it.
  # (A command started in the background ignores SIGINT; env gives the
  # uploader its default back.)
  env --default-signal=INT "${launch[@]}" &
  launch_pid=$!
  stop_uploader() {
    local uploader_pid
    uploader_pid=$(cat "$uploader_pid_file" 2>/dev/null || true)
    if [ -n "$uploader_pid" ] && kill -INT "$uploader_pid" 2>/dev/null; then
      for _ in $(seq 100); do
        kill -0 "$uploader_pid" 2>/dev/null || break
        sleep 0.1
      done
      kill -TERM "$uploader_pid" 2>/dev/null || true
    fi
    wait "$launch_pid" 2>/dev/null || true
  }
  trap 'stop_uploader; exit 130' INT
  trap 'stop_uploader; exit 143' TERM
  status=0
  wait "$launch_pid" || status=$?
  exit "$status"
fi

echo "run: $uploader is not built yet. Built so far:"
ls -1 "$out" "$tools" 2>/dev/null | sed 's/^/  /'
echo "run: the stand-in site keeps running at http://127.0.0.1:$port until Ctrl-C"
wait "$standin_pid"
