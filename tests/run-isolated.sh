#!/usr/bin/env bash
# Runs one test program with its own temporary HOME and XDG folders, headless.
# WebEngine's sandbox cannot start as root, so it is switched off only then,
# and only here in the test environment.
set -u
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tarvex-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/config" "$scratch/data" "$scratch/cache" "$scratch/runtime" "$scratch/tmp"
chmod 700 "$scratch/runtime"
export HOME="$scratch/home"
export XDG_CONFIG_HOME="$scratch/config"
export XDG_DATA_HOME="$scratch/data"
export XDG_CACHE_HOME="$scratch/cache"
export XDG_RUNTIME_DIR="$scratch/runtime"
export TMPDIR="$scratch/tmp"
export QT_QPA_PLATFORM=offscreen
# A run started through sudo or pkexec must not lead a root updater to the
# real user's settings store.
unset SUDO_UID SUDO_GID SUDO_USER PKEXEC_UID
export QT_QUICK_BACKEND=software
if [ "$(id -u)" -eq 0 ]; then
  export QTWEBENGINE_DISABLE_SANDBOX=1
fi
"$@"
