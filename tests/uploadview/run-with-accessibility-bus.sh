#!/usr/bin/env bash
# Runs one test program with Qt's accessibility on, on a D-Bus session of
# its own (which starts the accessibility bus when asked for it) and on a
# private X server with a window manager (run-under-wm.sh). Without
# dbus-run-session the program runs with NO_ACCESSIBILITY_BUS set and skips.
set -u
tests=$(cd "$(dirname "$0")/.." && pwd)
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
# Nothing of a desktop session the caller may have.
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS
if ! command -v dbus-run-session >/dev/null; then
  export NO_ACCESSIBILITY_BUS="dbus-run-session is not installed (tools/install-deps.sh installs it)"
  exec "$tests/uploader/run-under-wm.sh" "$@"
fi
exec dbus-run-session -- "$tests/uploader/run-under-wm.sh" "$@"
