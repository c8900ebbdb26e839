#!/usr/bin/env bash
# Runs one test program on a private X server (Xvfb, 1920 x 1080) with a
# window manager (openbox), so that the window manager places and reparents
# the windows as on a desktop. Without Xvfb the program runs with the
# variable NO_WINDOW_MANAGER set and skips. DPI picks the screen's dots per
# inch (96 by default).
set -u
program=$1
shift
if ! command -v Xvfb >/dev/null || ! command -v openbox >/dev/null; then
  export NO_WINDOW_MANAGER="Xvfb or openbox is not installed (tools/install-deps.sh installs them)"
  exec "$program" "$@"
fi
dpi=${DPI:-96}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tarvex-x.XXXXXX")
xvfb_pid=
wm_pid=
stop() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap stop EXIT
# Xvfb picks a free display number and writes it to the descriptor.
exec 3>"$scratch/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -dpi "$dpi" -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 100); do
  [ -s "$scratch/display" ] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.05
done
if [ ! -s "$scratch/display" ]; then
  echo "run-under-wm: Xvfb did not start:" >&2
  cat "$scratch/xvfb.log" >&2
  exit 1
fi
export DISPLAY=:$(head -n1 "$scratch/display")
unset WAYLAND_DISPLAY XAUTHORITY
export QT_QPA_PLATFORM=xcb
openbox --sm-disable >"$scratch/openbox.log" 2>&1 &
wm_pid=$!
# The window manager is up once it owns the screen's manager selection.
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.05
done
"$program" "$@"
