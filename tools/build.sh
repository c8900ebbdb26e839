#!/usr/bin/env bash
# Installs the packages, then configures and builds everything into build/
# (deliverables in build/out). BUILD_DIR overrides the folder.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
bash "$here/tools/install-deps.sh"
cmake -S "$here" -B "$build" -G Ninja
cmake --build "$build" -j"$(nproc)"
