#!/usr/bin/env bash
# The peer figures for the start menu's benchmarks: rofi (Debian's package) showing its
# desktop-app list ("rofi -show drun") under Xvfb with as many apps as the demo root has.
#   bench/launcher/rofi.sh [apps] [keys]
# Prints: start-up wall time from exec to rofi's first flushed frame, its peak memory, and
# the median time per keystroke from rofi's filter start to the flushed frame (rofi's own
# "Timings" debug output). Needs rofi, xvfb and xdotool (apt-get install rofi xvfb xdotool).
set -euo pipefail
apps=${1:-15}
keys=${2:-20}
for tool in rofi Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "rofi.sh: $tool is missing" >&2; exit 2; }
done
work=$(mktemp -d /tmp/kelvra-rofi-XXXXXX)
xvfb_pid=""
rofi_pid=""
cleanup() {
  [ -n "$rofi_pid" ] && kill "$rofi_pid" 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/share/applications" "$work/home" "$work/cache" "$work/config"
for i in $(seq 1 "$apps"); do
  cat >"$work/share/applications/app$i.desktop" <<DESK
[Desktop Entry]
Type=Application
Name=App number $i
Comment=Sample application $i
Exec=/bin/true
Terminal=false
DESK
done
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 1 50); do
  DISPLAY=$display xdotool getdisplaygeometry >/dev/null 2>&1 && break
  sleep 0.1
done
export DISPLAY=$display XDG_DATA_DIRS="$work/share" XDG_DATA_HOME="$work/home" \
  XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config" G_MESSAGES_DEBUG=Timings

# One run: exec time, rofi's log, then keystrokes into its window.
start_ns=$(date +%s%N)
rofi -modi drun -show drun >"$work/log" 2>&1 &
rofi_pid=$!
for _ in $(seq 1 100); do
  grep -q "rofi_view_repaint.*flush" "$work/log" 2>/dev/null && break
  sleep 0.05
done
sleep 0.3
for i in $(seq 1 "$keys"); do
  if [ $((i % 2)) -eq 1 ]; then xdotool key a; else xdotool key BackSpace; fi
  sleep 0.1
done
sleep 0.3
grep VmHWM "/proc/$rofi_pid/status" | awk '{print $2}' >"$work/rss"
kill "$rofi_pid" 2>/dev/null || true
wait "$rofi_pid" 2>/dev/null || true
rofi_pid=""

python3 - "$work/log" "$start_ns" "$work/rss" <<'PY'
import re, statistics, sys
log, start_ns, rss = sys.argv[1], int(sys.argv[2]), open(sys.argv[3]).read().split()
lines = [l for l in open(log, errors="replace") if "Timings-DEBUG" in l]
def wall(l):  # HH:MM:SS.mmm of the line, as ns since midnight (local time)
    h, m, s = re.search(r"(\d\d):(\d\d):(\d\d\.\d+): ", l).groups()
    return int((int(h) * 3600 + int(m) * 60 + float(s)) * 1e9)
def rel(l):
    return float(re.search(r": (\d+\.\d+) \(", l).group(1))
import time
midnight = time.mktime(time.localtime(start_ns / 1e9)[:3] + (0, 0, 0, 0, 0, -1)) * 1e9
first = next(l for l in lines if "rofi_view_repaint" in l and "flush" in l)
exec_to_frame = (wall(first) - (start_ns - midnight)) / 1e6
main_to_frame = rel(first) * 1e3
keys, t0 = [], None
for l in lines[lines.index(first) + 1:]:
    if "Filter start" in l:
        t0 = rel(l)
    elif t0 is not None and "flush" in l:
        keys.append((rel(l) - t0) * 1e6)
        t0 = None
print(f"rofi start-up: exec to first frame {exec_to_frame:.1f} ms (main to first frame {main_to_frame:.1f} ms)")
print(f"rofi peak memory: {int(rss[-1]) / 1024:.1f} MiB (VmHWM after the keystrokes)")
if keys:
    print(f"rofi keystroke: median {statistics.median(keys):.0f} us over {len(keys)} keys (filter start to flush)")
PY
