#!/usr/bin/env bash
# The benchmark's system root: the demo root (its bundles, settings and documents, fonts
# copied in) plus archive documents, so that a file index over the whole root holds
# about 2,000 entries.
#   bench/launcher/make-bench-root.sh <target root> [entries]
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
dst=$1
want=${2:-2000}
# A failed assembly removes the target folder when it made it.
made=1
[ -e "$dst" ] && made=0
trap 'status=$?; [ "$status" -eq 0 ] || [ "$made" -eq 0 ] || rm -rf "$dst"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
"$here/tools/make-root.sh" "$here/demo/root" "$dst" 2>/dev/null
have=$(find "$dst" -mindepth 1 | wc -l)
n=0
while [ $((have + n)) -lt "$want" ]; do
  year=$((2010 + n / 100))
  dir="$dst/users/alex/archive/$year"
  if [ ! -d "$dir" ]; then
    mkdir -p "$dir"
    n=$((n + 1))
    [ -d "$dst/users/alex/archive" ] && [ $((have + n)) -ge "$want" ] && break
  fi
  printf 'note %d\n' "$n" >"$dir/letter-$year-$((n % 100)).txt"
  n=$((n + 1))
done
