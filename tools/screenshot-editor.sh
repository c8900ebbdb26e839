#!/usr/bin/env bash
# Pictures of the default-settings page and of the content detail editor as
# a user sees them: Xvfb with the openbox window manager, at 96 and at 100
# dpi, the pages styled as in the uploader and talking to the stand-in
# site's editor page. Writes <SHOT_DIR>/editor-<page>-<dpi>dpi.png
# (default SHOT_DIR: build/screenshots). BUILD_DIR overrides the build
# folder; NO_BUILD=1 uses what is built.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
shots=${SHOT_DIR:-$build/screenshots}
command -v openbox >/dev/null || { echo "screenshot-editor: openbox is missing (tools/install-deps.sh)" >&2; exit 1; }
if [ -z "${NO_BUILD:-}" ]; then
  cmake -S "$here" -B "$build" -G Ninja >/dev/null
  cmake --build "$build" --target editor-preview standin-site -j8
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
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache \
       XDG_DATA_HOME=$work/home/.local/share XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi

install=$work/install
mkdir -p "$install"
cp "$build/tools/editor-preview" "$install/"
cp "$build/out/site.db" "$install/"
"$build/tools/standin-site" --port 0 --write-config "$install/config.ini" --data-dir "$work/data" \
  >"$work/standin.log" 2>&1 &
standin_pid=$!
for _ in $(seq 100); do
  grep -q 'listening on' "$work/standin.log" 2>/dev/null && break
  sleep 0.1
done
grep -q 'listening on' "$work/standin.log" || { echo "screenshot-editor: stand-in did not start" >&2; exit 1; }

mkdir -p "$shots"
for dpi in 96 100; do
  for page in default detail; do
    target=$shots/editor-$page-${dpi}dpi.png
    xvfb-run -a -s "-screen 0 1600x1000x24 -dpi $dpi" bash -c '
      openbox >/dev/null 2>&1 &
      wm=$!
      sleep 1
      "$1" "$2" >"$3" 2>&1 &
      app=$!
      for _ in $(seq 150); do
        xwininfo -name "Editor preview" >/dev/null 2>&1 && break
        sleep 0.2
      done
      sleep 5
      xwd -silent -root -out "$4.xwd" && convert "xwd:$4.xwd" "png:$4"
      rm -f "$4.xwd"
      kill -TERM "$app" "$wm" 2>/dev/null || true
      wait "$app" 2>/dev/null || true
    ' shot "$install/editor-preview" "$page" "$work/preview-$page.log" "$target"
    echo "screenshot-editor: saved $target"
  done
done
