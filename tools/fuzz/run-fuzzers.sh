#!/usr/bin/env bash
# Builds the updater's fuzz targets with clang (libFuzzer, ASan, UBSan) and
# runs each for FUZZ_SECONDS seconds (default 30) on its seeds and its kept
# regression inputs. A crash or a hang fails the run; the input that caused
# it is left in <build>/artifacts. FUZZ_BUILD_DIR overrides the build folder.
#   tools/fuzz/run-fuzzers.sh                  # as CI runs it
#   FUZZ_SECONDS=3600 tools/fuzz/run-fuzzers.sh manifest   # one target, longer
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build/fuzz}
seconds=${FUZZ_SECONDS:-30}
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(version manifest journal)

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"${FUZZ_JOBS:-4}"

mkdir -p "$build/artifacts"
status=0
# Qt keeps process-wide caches for good; only faults in the readers count.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
for name in "${targets[@]}"; do
  corpus="$build/corpus/$name"
  mkdir -p "$corpus"
  echo "fuzz_$name: ${seconds}s"
  # The kept regressions must pass on their own first.
  if compgen -G "$here/regressions/$name/*" >/dev/null; then
    "$build/fuzz_$name" -timeout=10 -detect_leaks=0 "$here/regressions/$name"/* >/dev/null 2>"$build/fuzz_$name.regressions.log" \
      || { echo "fuzz_$name: a kept regression input fails (see $build/fuzz_$name.regressions.log)"; status=1; continue; }
  fi
  if ! "$build/fuzz_$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -detect_leaks=0 \
      -artifact_prefix="$build/artifacts/$name-" -print_final_stats=1 \
      "$corpus" "$here/seeds/$name" >"$build/fuzz_$name.log" 2>&1; then
    echo "fuzz_$name: found a fault; see $build/fuzz_$name.log and $build/artifacts"
    tail -40 "$build/fuzz_$name.log"
    status=1
  else
    grep -E "stat::number_of_executed_units|cov:" "$build/fuzz_$name.log" | tail -2
  fi
done
exit $status
