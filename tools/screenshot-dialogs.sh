#!/usr/bin/env bash
# Pictures of the image-attachment dialog, the frame-extraction busy dialog
# and the content-registration page as a user sees them: Xvfb with the
# openbox window manager, at 96 and at 100 dpi, styled as in the uploader.
# Writes <SHOT_DIR>/dialogs-<page>-<dpi>dpi.png (default SHOT_DIR:
# build/screenshots). BUILD_DIR overrides the build folder; NO_BUILD=1 uses
# what is built.
set -euo pipefail
. "$(dirname "$0")/screenshot-common.sh"
screenshot_preview screenshot-dialogs dialogs-preview

for dpi in 96 100; do
  for page in images extract upload; do
    target=$shots/dialogs-$page-${dpi}dpi.png
    screenshot_window "$install/dialogs-preview" "$page" "Dialogs preview" "$dpi" \
      "$work/preview-$page.log" "$target"
  done
done
