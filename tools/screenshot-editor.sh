#!/usr/bin/env bash
# Pictures of the default-settings page and of the content detail editor as
# a user sees them: Xvfb with the openbox window manager, at 96 and at 100
# dpi, the pages styled as in the uploader and talking to the stand-in
# site's editor page. Writes <SHOT_DIR>/editor-<page>-<dpi>dpi.png
# (default SHOT_DIR: build/screenshots). BUILD_DIR overrides the build
# folder; NO_BUILD=1 uses what is built.
set -euo pipefail
. "$(dirname "$0")/screenshot-common.sh"
screenshot_preview screenshot-editor editor-preview

for dpi in 96 100; do
  for page in default detail; do
    target=$shots/editor-$page-${dpi}dpi.png
    screenshot_window "$install/editor-preview" "$page" "Editor preview" "$dpi" \
      "$work/preview-$page.log" "$target"
  done
done
