#!/usr/bin/env bash
# Installs, builds and runs the whole test suite through CTest.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
bash "$here/tools/build.sh"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
# The updater's readers of outside data, fuzzed for about 30 s each.
FUZZ_BUILD_DIR="$build/fuzz" bash "$here/tools/fuzz/run-fuzzers.sh"
