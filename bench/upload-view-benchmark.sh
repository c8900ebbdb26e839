#!/usr/bin/env bash
# The upload page's three figures:
#  1. adding one folder of 10 000 files in 1 000 sub-folders until its row
#     and file list show, against `find -printf '%s %p\n'` listing the same
#     tree with each file's size (warm cache): the scan stats every file, so
#     the peer does too (plain `find -type f`, which stats nothing, is shown
#     beside it);
#  2. the registration's file entries of that item (each file's record,
#     fingerprint and entry, as a registration makes them), against `md5sum`
#     over the same bytes (each file is 4 KiB, so the fingerprint reads the
#     whole file, as md5sum does);
#  3. 20 registrations against a local stand-in site: how far each one
#     starts from its second (first registration = 0 ms).
# Each figure is the best of RUNS runs (default 5). Run it on a quiet machine.
#
#   bench/upload-view-benchmark.sh [build folder]   (default: build)
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
runs=${RUNS:-5}
[ -x "$build/tools/uploadview-bench" ] || {
  echo "benchmark program not found in $build/tools (build target uploadview-bench)" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/uploadview-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The program finds site.db and the recording upload client beside itself.
mkdir -p "$work/install"
cp "$build/tools/uploadview-bench" "$build/tools/recording-upload-client" "$build/out/site.db" "$work/install/"
bench=$work/install/uploadview-bench
tree=$work/tree
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share \
       XDG_CACHE_HOME=$work/home/.cache XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} QT_QUICK_BACKEND=${QT_QUICK_BACKEND:-software}
if [ "$(id -u)" -eq 0 ]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
mkdir -p "$HOME"

echo "Making 10 000 files of 4 KiB in 1 000 sub-folders ..."
head -c 4096 /dev/urandom > "$work/block"
for ((d = 0; d < 1000; d++)); do
  dir=$tree/sub$(printf %04d $d)
  mkdir -p "$dir"
  for ((f = 0; f < 10; f++)); do cp "$work/block" "$dir/file$f.bin"; done
  # Different bytes per file, so nothing is hashed from a shared cache line.
  printf '%d' "$d" | dd of="$dir/file0.bin" conv=notrunc status=none
done

now_ms() { date +%s%3N; }
best_of() {  # best_of <command...>: best wall time in ms over $runs runs
  local best= start end t
  for ((i = 0; i < runs; i++)); do
    start=$(now_ms); "$@" >/dev/null; end=$(now_ms); t=$((end - start))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
  done
  echo "$best"
}

find "$tree" -type f >/dev/null; cat "$tree"/*/* >/dev/null   # warm the cache
find_ms=$(best_of find "$tree" -type f -printf '%s %p\n')
find_names_ms=$(best_of find "$tree" -type f)
md5_ms=$(best_of sh -c "find '$tree' -type f -print0 | xargs -0 md5sum")
add_line=$("$bench" add-folder "$tree" "$runs" 2>/dev/null)
print_line=$("$bench" fingerprints "$tree" "$runs" 2>/dev/null)
tick_line=$("$bench" ticks 20 2>/dev/null)

add_ms=$(sed -n 's/.*best_ms=\([0-9]*\).*/\1/p' <<<"$add_line")
fp_ms=$(sed -n 's/.*best_ms=\([0-9]*\).*/\1/p' <<<"$print_line")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) b = 1; printf "%.2f", a / b }'; }

echo "machine: $(nproc) CPUs, $(uname -r); best of $runs runs; warm cache"
scan_ms=$(sed -n 's/.*scan_ms=\([0-9]*\).*/\1/p' <<<"$add_line")
echo "add folder (10 000 files, 1 000 folders): ${add_ms} ms (scan alone ${scan_ms} ms); find with sizes (stats every file): ${find_ms} ms; ratio $(ratio "$add_ms" "$find_ms") (goal <= 2); find names only (stats nothing): ${find_names_ms} ms"
echo "file entries with fingerprints (40 MB): ${fp_ms} ms; md5sum: ${md5_ms} ms; ratio $(ratio "$fp_ms" "$md5_ms") (goal <= 1.5)"
echo "registrations: $tick_line (goal: worst_ms <= 50)"
