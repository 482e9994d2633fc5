#!/usr/bin/env bash
# The start menu's window as a user sees it, against rofi: one private Xvfb server at
# 1280 x 800, each program started by the timing tool (window_latency.cpp beside this
# file), keys injected with XTEST, pixels read back from the screen as DAMAGE reports
# them. Paired rounds: each round runs the start menu (Release build, SDL front-end, on
# the benchmark root) and rofi 1.7.3 ("rofi -modi drun -show drun" with the 15 apps the
# start menu lists, as desktop entries), in alternating order; each run is one start and
# `keys` keystrokes alternating "n" and Backspace. Prints the medians per program and the
# median of the per-round ratios, with the machine's load before and after and LANG (the
# locale decides how long the start menu's input method takes to open).
#   bench/launcher/window.sh [build folder] [rounds] [keys per round]
# KELVRA_BASELINE=<another kelvra-launcher binary> runs that one in every round as well
# (an older build, for before and after figures). SDL_* variables reach the start menu
# as set (SDL_FRAMEBUFFER_ACCELERATION=1 shows SDL's texture path, for one).
# Set-up: as root the script installs Xvfb, the X libraries the tool needs and rofi
# (Debian packages); without rofi the peer is skipped with a message.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$here/build/bench}
rounds=${2:-10}
keys=${3:-20}
bin=$build/bin/kelvra-launcher
[ -x "$bin" ] || { echo "window.sh: $bin not built (./test --bench builds it)" >&2; exit 2; }
if ! ldd "$bin" | grep -q libSDL2; then
  echo "window.sh: $bin has no SDL front-end (Debian package libsdl2-dev, then rebuild)" >&2
  exit 2
fi
baseline=${KELVRA_BASELINE:-}

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }
apt_install() {
  [ "$(id -u)" -eq 0 ] || return 1
  export DEBIAN_FRONTEND=noninteractive
  if [ -z "${apt_updated:-}" ]; then
    apt-get update -qq >/dev/null 2>&1 || true
    apt_updated=1
  fi
  apt-get install -y -qq --no-install-recommends "$@" >/dev/null 2>&1
}
need=()
for p in xvfb libx11-dev libxext-dev libxtst-dev libxdamage-dev libxfixes-dev; do
  installed "$p" || need+=("$p")
done
if [ ${#need[@]} -gt 0 ] && ! apt_install "${need[@]}"; then
  echo "window.sh: missing packages; run: sudo apt-get install -y ${need[*]}" >&2
  exit 2
fi
peer=1
if ! command -v rofi >/dev/null; then
  apt_install rofi || true
  if ! command -v rofi >/dev/null; then
    echo "window.sh: rofi is not installed and could not be (apt-get install rofi): the peer is skipped" >&2
    peer=0
  fi
fi

work=$(mktemp -d /tmp/kelvra-window-XXXXXX)
xvfb_pid=""
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

tool=$build/bin/window_latency
if [ ! -x "$tool" ]; then
  tool=$work/window_latency
  c++ -O2 -std=c++20 "$here/bench/launcher/window_latency.cpp" -o "$tool" \
    -lXdamage -lXfixes -lXtst -lXext -lX11
fi

# The start menu's root and machine, as startup.sh has them; rofi's entries are the apps
# the start menu lists (its trace), with their descriptions.
"$here/bench/launcher/make-bench-root.sh" "$work/root" 2000
printf 'screen=1280x800@1\nuid=1000\nindex_dir=/\n' >"$work/machine.sim"
printf 'close\n' >"$work/close.script"
mkdir -p "$work/share/applications" "$work/home" "$work/cache" "$work/config"
env -u DISPLAY KELVRA_ROOT="$work/root" KELVRA_SIM="$work/machine.sim" KELVRA_FRONTEND=headless \
  KELVRA_SCRIPT="$work/close.script" "$bin" debug 2>/dev/null |
  sed -n 's/^launcher: treffer i=\([0-9]*\) name=\[\(.*\)\] exec=\[\/apps\/\([^/]*\)\/start\]$/\1 \3 \2/p' |
  while read -r i bundle name; do
    info=$(sed -n 's/^info=//p' "$work/root/apps/$bundle/INFO" | head -1)
    printf '[Desktop Entry]\nType=Application\nName=%s\nComment=%s\nExec=true\nTerminal=false\n' \
      "$name" "$info" >"$work/share/applications/app$i.desktop"
  done
entries=$(ls "$work/share/applications" | wc -l)
[ "$entries" -gt 0 ] || { echo "window.sh: the start menu listed no apps" >&2; exit 2; }

Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1280x800x24 3>"$work/display" \
  >/dev/null 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 1 100); do
  grep -q . "$work/display" 2>/dev/null && break
  sleep 0.1
done
display=:$(head -1 "$work/display")
[ "$display" != ":" ] || { echo "window.sh: Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 2; }

# One run of one program; its lines go to the results, each with the program and round.
run() {
  local label=$1 round=$2
  shift 2
  if ! timeout 300 env DISPLAY="$display" "$@" >"$work/out" 2>"$work/err" </dev/null; then
    echo "window.sh: $label (round $round) failed: $(tail -3 "$work/err")" >&2
    return 0
  fi
  grep -E '^(start|key|blinks) ' "$work/out" | sed "s/^/$label $round /" >>"$work/results"
}
ours() {
  run "$1" "$2" SDL_VIDEODRIVER=x11 KELVRA_FRONTEND=sdl KELVRA_ROOT="$work/root" \
    KELVRA_SIM="$work/machine.sim" "$tool" --count "$keys" -- "$3"
}
rofi_run() {
  run rofi "$1" XDG_DATA_DIRS="$work/share" XDG_DATA_HOME="$work/home" \
    XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config" \
    "$tool" --count "$keys" -- rofi -modi drun -show drun
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
: >"$work/results"
for r in $(seq 1 "$rounds"); do
  if [ $((r % 2)) -eq 1 ]; then
    ours ours "$r" "$bin"
    [ -n "$baseline" ] && ours baseline "$r" "$baseline"
    [ $peer -eq 1 ] && rofi_run "$r"
  else
    [ $peer -eq 1 ] && rofi_run "$r"
    [ -n "$baseline" ] && ours baseline "$r" "$baseline"
    ours ours "$r" "$bin"
  fi
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

python3 - "$work/results" "$rounds" "$keys" "$entries" "$load_before" "$load_after" "${LANG:-}" <<'PY'
import collections, statistics, sys
path, rounds, keys, entries, load0, load1, lang = sys.argv[1:]
runs = collections.defaultdict(lambda: collections.defaultdict(dict))
for line in open(path):
    w = line.split()
    label, rnd, kind = w[0], int(w[1]), w[2]
    fields = dict(x.split("=", 1) for x in w[3:] if "=" in x)
    r = runs[label][rnd]
    if kind == "start":
        r["start_first"] = float(fields["first"])
        r["start_ready"] = float(fields["ready"])
    elif kind == "key" and "first" in fields:
        r.setdefault("first", []).append(float(fields["first"]))
        r.setdefault("results", []).append(float(fields["results"]))
        r.setdefault("sent", []).append(int(fields["damaged_px"]))
        r.setdefault("frames", []).append(int(fields["frames"]))
    elif kind == "blinks":
        r["blinks"] = int(fields["n"])
        r["blink_px"] = int(fields["damaged_px"])

def per_round(label, key):
    out = {}
    for rnd, r in runs.get(label, {}).items():
        v = r.get(key)
        if v is None:
            continue
        out[rnd] = statistics.median(v) if isinstance(v, list) else v
    return out

rows = [
    ("exec to first changed pixel (ms)", "start_first"),
    ("exec to the frame it settles on (ms)", "start_ready"),
    ("key to first changed pixel (ms)", "first"),
    ("key to results frame (ms)", "results"),
    ("frames per key", "frames"),
    ("pixels drawn per key", "sent"),
    ("caret-sized changes (at most 4 px wide)", "blinks"),
    ("pixels drawn per caret blink (largest)", "blink_px"),
]
labels = [l for l in ("ours", "baseline", "rofi") if l in runs]
names = {"ours": "start menu", "baseline": "baseline", "rofi": "rofi"}
print(f"window.sh: {rounds} paired rounds of {keys} keys, Xvfb 1280x800, rofi with {entries} entries,"
      f" LANG={lang or '(unset)'}; load average before {load0}, after {load1}")
head = f"{'':40s}" + "".join(f"{names[l]:>12s}" for l in labels)
ratio_cols = [l for l in ("ours", "baseline") if l in runs and "rofi" in runs]
head += "".join(f"   {names[l] + ' / rofi':>26s}" for l in ratio_cols)
print(head)
for title, key in rows:
    vals = {l: per_round(l, key) for l in labels}
    line = f"{title:40s}"
    for l in labels:
        v = vals[l]
        line += f"{statistics.median(v.values()):12.2f}" if v else f"{'-':>12s}"
    for l in ratio_cols:
        paired = [vals[l][r] / vals["rofi"][r] for r in vals[l] if r in vals["rofi"] and vals["rofi"][r] > 0]
        if paired and key not in ("frames", "blinks"):
            line += f"   {statistics.median(paired):8.2f} ({min(paired):.2f} to {max(paired):.2f})".rjust(29)
        else:
            line += f"{'':29s}"
    print(line)
PY
