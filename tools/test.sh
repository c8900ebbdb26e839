#!/usr/bin/env bash
# Installs, builds and runs the whole test suite: the updater's readers of
# outside data fuzzed for about 30 s each, then every suite through CTest
# (its summary is the last thing printed).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
bash "$here/tools/build.sh"
FUZZ_BUILD_DIR="$build/fuzz" bash "$here/tools/fuzz/run-fuzzers.sh"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
