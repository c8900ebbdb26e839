#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer into
# build-asan/ and runs the whole suite there with `ctest -V`, so that every
# sanitizer line reaches the log (build-asan/sanitize.log). Then lists the
# findings: the run fails when the log holds a "runtime error:" of UBSan or
# an "ERROR: AddressSanitizer" report, whatever the tests' own results.
#   tools/sanitize.sh                 # the whole suite
#   tools/sanitize.sh -R tst_drovik   # further arguments go to ctest
# BUILD_DIR overrides the folder, JOBS the parallel builds and tests (8).
#
# Only our code is instrumented: Qt, FFmpeg and WebEngine's Chromium come
# from Debian as they are, and WebEngine's renderer runs in its own
# uninstrumented QtWebEngineProcess. Leak checking is off: Qt, fontconfig and
# WebEngine keep process-wide caches to the end, which LeakSanitizer would
# report at every exit.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build-asan}
jobs=${JOBS:-8}
log="$build/sanitize.log"

# The options hold for the build too, which runs some of its own tools.
# halt_on_error=0: a UBSan finding is printed and the program goes on, so
# one run lists them all; an ASan finding ends the program, as always. The
# quarantine of freed memory is kept small (default 256 MiB): some tests
# check that a process's peak memory stays near a bound.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:quarantine_size_mb=16}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=0}

cmake -S "$here" -B "$build" -G Ninja -DSANITIZE=address,undefined >/dev/null
cmake --build "$build" -j"$jobs"

set +e
ctest --test-dir "$build" -V -j"$jobs" "$@" >"$log" 2>&1
tests=$?
set -e
tail -n 40 "$log" | sed -n '/tests passed\|tests failed/,$p'

findings=$(grep -cE "runtime error:|ERROR: AddressSanitizer" "$log" || true)
if [ "$findings" -gt 0 ]; then
  echo "sanitizer findings: $findings (see $log)"
  grep -E "runtime error:|ERROR: AddressSanitizer" "$log" | sed -E 's/^[0-9]+: //' | sort | uniq -c | sort -rn | head -50
  exit 1
fi
echo "sanitizer findings: none"
exit $tests
