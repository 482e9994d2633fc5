#!/usr/bin/env bash
# Start-up of the start menu to its first presented frame, as a whole process: the
# Release binary on the benchmark root (the demo root, 15 apps, a file index of about
# 2,000 entries), headless, closed by the script at the first window-system step after
# start-up. Prints the median wall time of the process (exec to exit), its peak memory,
# and the time to the first present from the simulated kernel's call log (real time).
#   bench/launcher/startup.sh [build folder] [runs]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build/bench}
runs=${2:-15}
bin=$build/bin/kelvra-launcher
[ -x "$bin" ] || { echo "startup.sh: $bin not built (./test --bench builds it)" >&2; exit 2; }
work=$(mktemp -d /tmp/kelvra-startup-XXXXXX)
trap 'rm -rf "$work"' EXIT
"$here/bench/launcher/make-bench-root.sh" "$work/root" 2000
printf 'screen=1280x800@1\nuid=1000\nindex_dir=/\n' >"$work/machine.sim"
printf 'close\n' >"$work/close.script"
export KELVRA_ROOT="$work/root" KELVRA_SIM="$work/machine.sim" KELVRA_FRONTEND=headless \
  KELVRA_SCRIPT="$work/close.script"
walls=()
for _ in $(seq 1 "$runs"); do
  t0=$(date +%s%N)
  /usr/bin/time -f "%M" -o "$work/rss" "$bin" >/dev/null 2>&1
  t1=$(date +%s%N)
  walls+=($(((t1 - t0) / 1000)))
done
rss=$(tail -1 "$work/rss")
KELVRA_OUT="$work/out" KELVRA_TIME=real "$bin" >/dev/null 2>&1
t0=$(head -1 "$work/out/calls.jsonl" | sed 's/.*"t":\([0-9]*\).*/\1/')
t1=$(grep -m1 '"nr":2141' "$work/out/calls.jsonl" | sed 's/.*"t":\([0-9]*\).*/\1/')
first=$((t1 - t0))
median=$(printf '%s\n' "${walls[@]}" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
echo "start menu start-up: process wall time median $((median / 1000)).$(((median % 1000) / 100)) ms over $runs runs (exec to exit after the first frame)"
echo "start menu peak memory: $((rss / 1024)).$(((rss % 1024) * 10 / 1024)) MiB"
echo "start menu first present: ${first} ms after the program's first kernel call (real-time run, ms resolution)"
