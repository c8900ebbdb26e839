# Sourced by the screenshot scripts. screenshot_scratch makes a scratch
# folder $work (removed on exit, together with the stand-in) with isolated
# settings and caches and an empty program folder $install;
# screenshot_standin <build> <name> starts the stand-in site on a free port
# with $install/config.ini pointed at it; screenshot_preview <name>
# <program> does all a preview script needs before its pictures;
# screenshot_store <picture> <target> keeps an unchanged target as it is.

# screenshot_store <new PNG> <target>: the new picture becomes the target
# only when a pixel differs (or there is none yet), so a screen that did not
# change leaves a tracked picture untouched. PNGs are written without time
# stamps (png:exclude-chunks=date,time) for the same reason.
screenshot_store() {
  local new=$1 target=$2
  if [ -f "$target" ] && [ "$(compare -metric AE "$new" "$target" null: 2>&1)" = "0" ]; then
    rm -f "$new"
    echo "screenshot: $target unchanged"
  else
    mv -f "$new" "$target"
    echo "screenshot: saved $target"
  fi
}

screenshot_scratch() {
  work=$(mktemp -d)
  standin_pid=
  trap screenshot_cleanup EXIT
  # Isolated settings, caches and upload-client registration.
  export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache \
         XDG_DATA_HOME=$work/home/.local/share XDG_RUNTIME_DIR=$work/runtime
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
  install=$work/install
  mkdir -p "$install"
}

screenshot_cleanup() {
  if [ -n "$standin_pid" ] && kill -0 "$standin_pid" 2>/dev/null; then
    kill -TERM "$standin_pid" 2>/dev/null || true
    wait "$standin_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}

screenshot_standin() {
  local build=$1 name=$2
  "$build/tools/standin-site" --port 0 --write-config "$install/config.ini" --data-dir "$work/data" \
    >"$work/standin.log" 2>&1 &
  standin_pid=$!
  for _ in $(seq 100); do
    grep -q 'listening on' "$work/standin.log" 2>/dev/null && break
    sleep 0.1
  done
  grep -q 'listening on' "$work/standin.log" || {
    echo "$name: stand-in did not start" >&2
    cat "$work/standin.log" >&2
    exit 1
  }
}

# screenshot_window <program> <arg> <window name> <dpi> <log> <target>:
# runs the program with its argument under Xvfb (1600x1000) with openbox at
# that dpi, waits for the named window and five more seconds, and saves the
# whole screen as a PNG.
screenshot_window() {
  xvfb-run -a -s "-screen 0 1600x1000x24 -dpi $4" bash -c '
    openbox >/dev/null 2>&1 &
    wm=$!
    sleep 1
    "$1" "$2" >"$4" 2>&1 &
    app=$!
    for _ in $(seq 150); do
      xwininfo -name "$3" >/dev/null 2>&1 && break
      sleep 0.2
    done
    sleep 5
    # The screen as composed for a viewer: xwd -root leaves windows of
    # another depth (the dialogs) undefined.
    import -window root -define png:exclude-chunks=date,time "png:$5.new"
    kill -TERM "$app" "$wm" 2>/dev/null || true
    wait "$app" 2>/dev/null || true
  ' shot "$1" "$2" "$3" "$5" "$6"
  screenshot_store "$6.new" "$6"
}

# screenshot_preview <name> <program>: for the preview scripts. Sets $build
# (BUILD_DIR or build/) and $shots (SHOT_DIR or $build/screenshots), needs
# openbox, builds the preview program and the stand-in unless NO_BUILD is
# set, and runs it from $install beside site.db with the stand-in started.
screenshot_preview() {
  local name=$1 program=$2 here
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  build=${BUILD_DIR:-$here/build}
  shots=${SHOT_DIR:-$build/screenshots}
  command -v openbox >/dev/null || { echo "$name: openbox is missing (tools/install-deps.sh)" >&2; exit 1; }
  if [ -z "${NO_BUILD:-}" ]; then
    cmake -S "$here" -B "$build" -G Ninja >/dev/null
    cmake --build "$build" --target "$program" standin-site -j8
  fi
  screenshot_scratch
  cp "$build/tools/$program" "$build/out/site.db" "$install/"
  screenshot_standin "$build" "$name"
  mkdir -p "$shots"
}
