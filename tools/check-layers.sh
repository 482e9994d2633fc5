#!/usr/bin/env bash
# Checks that the tree shows its layers: every include of a product header names a
# library the including library depends on (directly or through its dependencies) in
# the CMake files, and README's library graph lists exactly the CMake edges.
# Usage: tools/check-layers.sh [repo]   (exit 0 when clean, 1 with one line per fault)
set -euo pipefail
repo=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$repo"

declare -A lib_of_dir deps_of
# Libraries of the product: kelvra_library(<name> DEPS ...) per folder, and the two
# hand-written ones.
lib_of_dir[platform]=kelvra_platform
deps_of[kelvra_platform]=""
lib_of_dir[lib/base]=kelvra_base
deps_of[kelvra_base]=""
while IFS= read -r f; do
  dir=$(dirname "$f")
  line=$(tr '\n' ' ' <"$f" | grep -o 'kelvra_library([^)]*)' | head -1 || true)
  [ -n "$line" ] || continue
  words=$(echo "$line" | sed 's/kelvra_library(//; s/)//')
  name=$(echo "$words" | awk '{print $1}')
  deps=$(echo "$words" | sed -n 's/.*DEPS \(.*\)/\1/p' | sed 's/SOURCES.*//')
  lib_of_dir[$dir]=$name
  deps_of[$name]=$deps
done < <(find lib launcher -name CMakeLists.txt | sort)

closure() {  # all libraries $1 reaches through its dependencies
  local todo=("$1") seen=" " l d
  while [ ${#todo[@]} -gt 0 ]; do
    l=${todo[0]}
    todo=("${todo[@]:1}")
    for d in ${deps_of[$l]:-}; do
      case "$seen" in *" $d "*) ;; *) seen="$seen$d "; todo+=("$d") ;; esac
    done
  done
  echo "$seen"
}

lib_of_path() {  # the library whose folder holds the file (deepest folder wins)
  local d
  d=$(dirname "$1")
  while [ "$d" != "." ]; do
    if [ -n "${lib_of_dir[$d]:-}" ]; then
      echo "${lib_of_dir[$d]}"
      return
    fi
    d=$(dirname "$d")
  done
}

bad=0
for dir in "${!lib_of_dir[@]}"; do
  lib=${lib_of_dir[$dir]}
  reach=$(closure "$lib")
  for src in "$dir"/*.cpp "$dir"/*.h; do
    [ -e "$src" ] || continue
    while IFS= read -r inc; do
      [ -e "$inc" ] || continue
      other=$(lib_of_path "$inc")
      [ -n "$other" ] && [ "$other" != "$lib" ] || continue
      case "$reach" in
        *" $other "*) ;;
        *) echo "layer: $src ($lib) includes $inc ($other), which $lib does not depend on"; bad=1 ;;
      esac
    done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$src")
  done
done

# README: the graph block between "<!-- library graph -->" markers, one line per
# library: "name: dep dep ...". It must list the CMake edges exactly.
graph=$(sed -n '/<!-- library graph -->/,/<!-- end library graph -->/p' README.md | grep -E '^[a-z_]+:' || true)
if [ -z "$graph" ]; then
  echo "layer: README.md has no library graph block"
  bad=1
fi
words_sorted() { echo "$1" | tr ' ' '\n' | awk 'NF' | sort | tr '\n' ' '; }
declare -A listed
while IFS= read -r row; do
  [ -n "$row" ] || continue
  name=${row%%:*}
  listed[$name]=1
  want=$(words_sorted "${deps_of[$name]-MISSING}")
  have=$(words_sorted "${row#*:}")
  if [ "$want" != "$have" ]; then
    echo "layer: README lists $name -> [$have], CMake has [$want]"
    bad=1
  fi
done <<<"$graph"
for name in "${!deps_of[@]}"; do
  if [ -z "${listed[$name]:-}" ]; then
    echo "layer: README's library graph does not name $name"
    bad=1
  fi
done
exit $bad
