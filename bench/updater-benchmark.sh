#!/usr/bin/env bash
# The updater against the plain tools on one tree, side by side in one run:
# 500 files, about 400 MB (500 B to 7 MiB, 11 folders), every file changed,
# served from our own server on 127.0.0.1.
#   updater: a whole update run of the shipped Updater (mode 0: no restart)
#   plain:   curl of every file from the same server + md5sum of every file
#            + cp -r of the tree + sync
# Prints each run's times and the ratio, then the best of RUNS runs.
# Needs a build (tools/build.sh). RUNS (default 3), BUILD_DIR, WORK_DIR.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
runs=${RUNS:-3}
work=${WORK_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/updater-bench.XXXXXX")}
updater="$build/out/Updater"
server_program="$build/tools/update-tree-server"
for f in "$updater" "$server_program"; do
  [ -x "$f" ] || { echo "missing $f: build first (cmake --build $build)" >&2; exit 1; }
done
command -v curl >/dev/null || { echo "curl is needed" >&2; exit 1; }

server_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  [ -z "${WORK_DIR:-}" ] && rm -rf "$work"
}
trap cleanup EXIT

echo "making the tree in $work ..."
python3 - "$work" <<'PY'
import hashlib, json, os, random, sys
work = sys.argv[1]
rng = random.Random(20261226)
folders = [""] + ["dir%02d" % i for i in range(10)]        # 11 folders
count, target = 500, 400 * 1000 * 1000
low, high = 500, 7 * 1024 * 1024
# Sizes spread evenly on a log scale, scaled to the total, clamped.
import math
raw = [math.exp(rng.uniform(math.log(low), math.log(high))) for _ in range(count)]
scale = target / sum(raw)
sizes = [max(low, min(high, int(s * scale))) for s in raw]
entries = []
os.makedirs(f"{work}/server/yomdar/update/105", exist_ok=True)
for i, size in enumerate(sizes):
    folder = folders[i % len(folders)]
    name = "file%03d.bin" % i
    rel = f"{folder}/{name}" if folder else name
    old = os.urandom(size)
    new = os.urandom(size)
    for base, data in (("install", old), ("new", new)):
        path = f"{work}/{base}/{rel}"
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    digest = hashlib.md5(new).hexdigest()
    served = f"{work}/server/yomdar/update/105/{digest}"
    if not os.path.exists(served):
        os.link(f"{work}/new/{rel}", served)
    entry = {"filename": name, "checksum": digest, "size": str(size)}
    if folder:
        entry["filepath"] = folder
    entries.append(entry)
with open(f"{work}/server/yomdar/version.json", "w") as f:
    json.dump({"update_version": "105"}, f)
with open(f"{work}/server/yomdar/update/105/fileinfo.json", "w") as f:
    json.dump({"fileinfo": entries}, f)
with open(f"{work}/urls", "w") as f:
    for e in entries:
        f.write(e["checksum"] + "\n")
print("tree: %d files, %d bytes, %d folders" % (count, sum(sizes), len(folders)))
PY

"$server_program" "$work/server" > "$work/origin" &
server_pid=$!
for _ in $(seq 100); do [ -s "$work/origin" ] && break; sleep 0.1; done
origin=$(cat "$work/origin")
[ -n "$origin" ] || { echo "the server did not start" >&2; exit 1; }
echo "serving on $origin"

now() { date +%s.%N; }

run_updater() {
  local inst="$work/run/inst"
  rm -rf "$work/run"; mkdir -p "$work/run/home" "$work/run/config"
  cp -r "$work/install" "$inst"
  cp "$updater" "$inst/Updater"
  printf '[hosts]\nupdate=%s\n' "$origin" > "$inst/config.ini"
  sync
  local start end
  start=$(now)
  HOME="$work/run/home" XDG_CONFIG_HOME="$work/run/config" QT_QPA_PLATFORM=offscreen "$inst/Updater" \
    > "$work/run/log" 2>&1
  end=$(now)
  # Every file must be the new one and nothing left behind.
  (cd "$work/new" && find . -type f -exec cmp -s {} "$inst/{}" \; -o -type f -print) > "$work/run/differ"
  if [ -s "$work/run/differ" ] || [ -e "$inst/.tarvex-updater-backup" ]; then
    echo "the update did not complete; see $work/run/log" >&2; exit 1
  fi
  echo "$end - $start" | bc
}

run_plain() {
  rm -rf "$work/plain"; mkdir -p "$work/plain/dl"
  sync
  local start end
  start=$(now)
  (cd "$work/plain/dl" && sed "s|^|$origin/yomdar/update/105/|" "$work/urls" | xargs curl -s --fail --remote-name-all)
  (cd "$work/plain/dl" && md5sum -- * > "$work/plain/sums")
  cp -r "$work/plain/dl" "$work/plain/copy"
  sync
  end=$(now)
  echo "$end - $start" | bc
}

best_updater=; best_plain=
for i in $(seq "$runs"); do
  u=$(run_updater)
  p=$(run_plain)
  ratio=$(echo "scale=2; $u / $p" | bc)
  printf 'run %d: updater %.2f s, plain tools %.2f s, ratio %s\n' "$i" "$u" "$p" "$ratio"
  if [ -z "$best_updater" ] || [ "$(echo "$u < $best_updater" | bc)" = 1 ]; then best_updater=$u; fi
  if [ -z "$best_plain" ] || [ "$(echo "$p < $best_plain" | bc)" = 1 ]; then best_plain=$p; fi
done
printf 'best of %d: updater %.2f s, plain tools %.2f s, ratio %s (goal: at most 3)\n' "$runs" "$best_updater" \
  "$best_plain" "$(echo "scale=2; $best_updater / $best_plain" | bc)"
