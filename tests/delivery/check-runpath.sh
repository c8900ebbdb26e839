#!/usr/bin/env bash
# Every program and library in the output folder finds its libraries through
# $ORIGIN alone: no absolute folder in its RUNPATH or RPATH, so an installed
# copy does not reach back into the build folder.
set -u
out=$1
status=0
checked=0
for file in "$out"/*; do
  [ -f "$file" ] || continue
  head -c 4 "$file" | grep -q $'\x7fELF' || continue
  checked=$((checked + 1))
  paths=$(readelf -d "$file" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]/\2/p')
  IFS=: read -r -a entries <<<"$paths"
  for entry in "${entries[@]}"; do
    if [ "$entry" != '$ORIGIN' ]; then
      echo "check-runpath: $file searches '$entry'" >&2
      status=1
    fi
  done
done
if [ "$checked" -eq 0 ]; then
  echo "check-runpath: no programs in $out" >&2
  exit 1
fi
[ "$status" -eq 0 ] && echo "check-runpath: $checked files in $out use \$ORIGIN alone"
exit "$status"
