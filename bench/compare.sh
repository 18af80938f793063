#!/usr/bin/env bash
# Before/after comparison of two build trees on this machine: runs each tree's celvane_bench in turn
# (old, new, old, new, ...), pinned to one core, and prints the median and the fastest time of every
# benchmark with the speed-ups (on a shared machine the fastest run is the steadier figure). Usage:
#   bench/compare.sh OLD_BUILD_DIR NEW_BUILD_DIR [RUNS] [FILTER]
# RUNS defaults to 7; FILTER is a --benchmark_filter regular expression (default: every engine and
# plug-in case). CELVANE_BENCH_CORE picks the core (default 2). Benchmarks missing from one tree show
# as "-". Needs python3.
set -euo pipefail

if [[ $# -lt 2 ]]; then
    sed -n '2,8p' "$0"
    exit 2
fi
old="$1/bench/celvane_bench"
new="$2/bench/celvane_bench"
runs="${3:-7}"
filter="${4:-BM_|Plugin}"
core="${CELVANE_BENCH_CORE:-2}"
for binary in "$old" "$new"; do
    [[ -x "$binary" ]] || { echo "no benchmark executable at $binary" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for ((run = 0; run < runs; ++run)); do
    for side in old new; do
        binary="$old"
        [[ $side == new ]] && binary="$new"
        taskset -c "$core" "$binary" --benchmark_filter="$filter" --benchmark_min_time=0.2 \
            --benchmark_format=json --benchmark_out="$work/$side-$run.json" --benchmark_out_format=json >/dev/null
    done
done

python3 - "$work" "$runs" <<'EOF'
import json, statistics, sys, glob, os
work, runs = sys.argv[1], int(sys.argv[2])
def times(side):
    found = {}
    for path in sorted(glob.glob(os.path.join(work, side + "-*.json"))):
        for b in json.load(open(path))["benchmarks"]:
            if b.get("run_type") == "iteration":
                scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[b["time_unit"]]
                found.setdefault(b["name"], []).append(b["cpu_time"] * scale)
    return found
old, new = times("old"), times("new")
names = list(dict.fromkeys(list(old) + list(new)))
cell = lambda x: f"{x:10.2f}" if x is not None else f"{'-':>10}"
ratio = lambda a, b: f"{a / b:9.2f}" if a and b else f"{'-':>9}"
print(f"CPU time of {runs} alternating runs per tree, microseconds")
print(f"{'benchmark':40} {'old median':>10} {'new median':>10} {'speed-up':>9} {'old best':>10} {'new best':>10} {'speed-up':>9}")
for name in names:
    a, b = old.get(name), new.get(name)
    am, bm = (statistics.median(a) if a else None), (statistics.median(b) if b else None)
    af, bf = (min(a) if a else None), (min(b) if b else None)
    print(f"{name:40} {cell(am)} {cell(bm)} {ratio(am, bm)} {cell(af)} {cell(bf)} {ratio(af, bf)}")
EOF
