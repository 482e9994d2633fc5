#!/usr/bin/env bash
# Runs every benchmark executable of a Release build folder.
set -euo pipefail
dir=$1
shift
found=0
for b in "$dir"/bin/bench_*; do
  [ -x "$b" ] || continue
  found=1
  echo "== $(basename "$b")"
  "$b" "$@"
done
[ $found -eq 1 ] || echo "no benchmarks built"
