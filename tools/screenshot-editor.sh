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

. "$here/tools/screenshot-common.sh"
screenshot_scratch
cp "$build/tools/editor-preview" "$build/out/site.db" "$install/"
screenshot_standin "$build" screenshot-editor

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
