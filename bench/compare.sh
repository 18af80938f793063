#!/usr/bin/env bash
# Before/after comparison of two build trees on this machine: runs each tree's celvane_bench in turn
# (old, new, old, new, ...), pinned to one core, and prints the median time of every benchmark and the
# speed-up. Usage:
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
    return {name: statistics.median(v) for name, v in found.items()}
old, new = times("old"), times("new")
names = list(dict.fromkeys(list(old) + list(new)))
print(f"median CPU time of {runs} alternating runs per tree, microseconds")
print(f"{'benchmark':56} {'old':>10} {'new':>10} {'speed-up':>9}")
for name in names:
    a, b = old.get(name), new.get(name)
    cell = lambda x: f"{x:10.2f}" if x is not None else f"{'-':>10}"
    ratio = f"{a / b:9.2f}" if a and b else f"{'-':>9}"
    print(f"{name:56} {cell(a)} {cell(b)} {ratio}")
EOF
