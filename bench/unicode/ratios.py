#!/usr/bin/env python3
"""Runs bench_unicode once with repetitions in random interleaving and prints, per case,
the fastest repetition of ours and of each peer and the ratio ours / peer.
  python3 bench/unicode/ratios.py build/bench/bin/bench_unicode [extra benchmark flags]
"""
import json
import subprocess
import sys

exe = sys.argv[1]
cmd = [exe, "--benchmark_format=json", "--benchmark_repetitions=15",
       "--benchmark_enable_random_interleaving=true", "--benchmark_min_time=0.05"] + sys.argv[2:]
out = json.loads(subprocess.run(cmd, check=True, capture_output=True, text=True).stdout)
best = {}
for b in out["benchmarks"]:
    if b.get("run_type") != "iteration":
        continue
    name = b["run_name"]
    best[name] = min(best.get(name, float("inf")), b["cpu_time"])

def split(name):  # BM_BidiOurs/100 -> ("Bidi", "Ours", "100")
    base, _, arg = name.partition("/")
    for who in ("Ours", "Icu", "Fribidi"):
        if base.endswith(who):
            return base[3:-len(who)], who, arg
    return base[3:], "Ours", arg  # no peer: ours alone

cases = {}
for name, t in best.items():
    what, who, arg = split(name)
    cases.setdefault((what, arg), {})[who] = t
for (what, arg), times in sorted(cases.items()):
    line = f"{what}/{arg}: ours {times.get('Ours', float('nan')):.0f} ns"
    for peer in ("Icu", "Fribidi"):
        if peer in times and "Ours" in times:
            line += f", {peer} {times[peer]:.0f} ns, ratio {times['Ours'] / times[peer]:.2f}"
    print(line)
