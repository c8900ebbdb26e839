#!/usr/bin/env bash
# The updater against the plain tools on one tree, side by side in one run:
# 500 files, about 400 MB (500 B to 7 MiB, 11 folders), every file changed,
# served from our own server on 127.0.0.1.
#   updater: a whole update run of the shipped Updater (mode 0: no restart)
#   plain:   curl of every file from the same server + md5sum of every file
#            + cp -r of the tree + sync
#   bar:     the same four tools, each run and timed on its own, with curl
#            fetching every file over loopback from a plain static file
#            server (python3 -m http.server on 127.0.0.1) instead of ours
# Prints each run's times and both ratios, then the best of RUNS runs.
# PHASES=1 adds one run of the updater under strace that times its phases
# (download: up to the last staged file; install: up to the committed
# journal; clean-up: to the end) and one that counts its system calls.
# Needs a build (tools/build.sh). RUNS (default 3), BUILD_DIR, WORK_DIR,
# UPDATER (another Updater program, e.g. an older build, to compare).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$here/build}
runs=${RUNS:-3}
work=${WORK_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/updater-bench.XXXXXX")}
updater=${UPDATER:-$build/out/Updater}
server_program="$build/tools/update-tree-server"
for f in "$updater" "$server_program"; do
  [ -x "$f" ] || { echo "missing $f: build first (cmake --build $build)" >&2; exit 1; }
done
command -v curl >/dev/null || { echo "curl is needed" >&2; exit 1; }

server_pid=
static_pid=
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  [ -n "$static_pid" ] && kill "$static_pid" 2>/dev/null || true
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
static_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
python3 -m http.server --bind 127.0.0.1 --directory "$work/server" "$static_port" > /dev/null 2>&1 &
static_pid=$!
static_origin="http://127.0.0.1:$static_port"
for _ in $(seq 100); do curl -s --fail -o /dev/null "$static_origin/yomdar/version.json" && break; sleep 0.1; done
echo "static file server on $static_origin"

now() { date +%s.%N; }

# run_updater [wrapper…]: the wrapper (strace) runs the updater.
run_updater() {
  local inst="$work/run/inst"
  rm -rf "$work/run"; mkdir -p "$work/run/home" "$work/run/config"
  cp -r "$work/install" "$inst"
  cp "$updater" "$inst/Updater"
  printf '[hosts]\nupdate=%s\n' "$origin" > "$inst/config.ini"
  sync
  local start end
  start=$(now)
  echo "$start" > "$work/run-start"
  HOME="$work/run/home" XDG_CONFIG_HOME="$work/run/config" QT_QPA_PLATFORM=offscreen "$@" "$inst/Updater" \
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

# The bar: each tool on its own, curl from the static file server. Prints
# the stage times, then their sum on the last line.
run_bar() {
  rm -rf "$work/bar"; mkdir -p "$work/bar/dl"
  sync
  local t0 t1 t2 t3 t4
  t0=$(now)
  (cd "$work/bar/dl" && sed "s|^|$static_origin/yomdar/update/105/|" "$work/urls" | xargs curl -s --fail --remote-name-all)
  t1=$(now)
  (cd "$work/bar/dl" && md5sum -- * > "$work/bar/sums")
  t2=$(now)
  cp -r "$work/bar/dl" "$work/bar/copy"
  t3=$(now)
  sync
  t4=$(now)
  printf 'curl %.2f s, md5sum %.2f s, cp -r %.2f s, sync %.2f s\n' "$(echo "$t1 - $t0" | bc)" \
    "$(echo "$t2 - $t1" | bc)" "$(echo "$t3 - $t2" | bc)" "$(echo "$t4 - $t3" | bc)"
  echo "$t4 - $t0" | bc
}

smaller() { [ -z "$2" ] || [ "$(echo "$1 < $2" | bc)" = 1 ] && echo "$1" || echo "$2"; }

best_updater=; best_plain=; best_bar=
for i in $(seq "$runs"); do
  u=$(run_updater)
  p=$(run_plain)
  bar_out=$(run_bar)
  b=$(echo "$bar_out" | tail -1)
  printf 'run %d: updater %.2f s, plain tools %.2f s (ratio %s), bar %.2f s (ratio %s; %s)\n' "$i" "$u" "$p" \
    "$(echo "scale=2; $u / $p" | bc)" "$b" "$(echo "scale=2; $u / $b" | bc)" "$(echo "$bar_out" | head -1)"
  best_updater=$(smaller "$u" "$best_updater")
  best_plain=$(smaller "$p" "$best_plain")
  best_bar=$(smaller "$b" "$best_bar")
done
printf 'best of %d: updater %.2f s, plain tools %.2f s, ratio %s (goal: at most 3); bar %.2f s, ratio %s (goal: at most 2.5)\n' \
  "$runs" "$best_updater" "$best_plain" "$(echo "scale=2; $best_updater / $best_plain" | bc)" "$best_bar" \
  "$(echo "scale=2; $best_updater / $best_bar" | bc)"

if [ "${PHASES:-0}" = 1 ]; then
  command -v strace >/dev/null || { echo "PHASES=1 needs strace" >&2; exit 1; }
  # Timestamps of the commits and renames only, so strace costs little.
  run_updater strace -f -ttt --seccomp-bpf -e trace=linkat,renameat2,rename,exit_group -o "$work/phases" > /dev/null
  python3 - "$work/phases" "$(cat "$work/run-start")" <<'PY'
import sys
lines = [l.split() for l in open(sys.argv[1]) if l.strip()]
start = float(sys.argv[2])
stamp = lambda l: float(l[1])
staged = [stamp(l) for l in lines if ".download" in " ".join(l) and "linkat" in l[2]]
committed = [stamp(l) for l in lines if "/finished-session" in " ".join(l)]
end = max(stamp(l) for l in lines)
if not staged or not committed:
    sys.exit("phases: no staged file or no committed session in the trace")
print("phases (under strace): download %.2f s, install %.2f s, clean-up %.2f s"
      % (staged[-1] - start, committed[0] - staged[-1], end - committed[0]))
PY
  run_updater strace -c -f -o "$work/syscalls" > /dev/null
  echo "system calls of one run (strace -c -f), the most frequent:"
  sed -n '1,2p' "$work/syscalls"
  tail -n +3 "$work/syscalls" | grep -v -e '^-' -e total | sort -k4 -n -r | head -14
  grep total "$work/syscalls"
fi
