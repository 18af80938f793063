#!/usr/bin/env bash
# Builds the instrument with its tests and runs them all through ctest: the release build with the
# plug-in, host, real-time and soak checks; a clang tree with AddressSanitizer, UndefinedBehaviorSanitizer
# and the libFuzzer targets; and a clang tree with ThreadSanitizer for the concurrency test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh test

# CELVANE_JOBS limits the compiler jobs (and test processes) on a shared or small machine.
jobs=${CELVANE_JOBS:-$(nproc)}
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "CELVANE_JOBS must be a whole number of jobs above 0, not \"$jobs\"" >&2; exit 2; }
# A screen large enough for every window size the editor offers (180 % is 1764 x 1188).
screen=(-s "-screen 0 1920x1200x24")
fuzzSeconds=${CELVANE_FUZZ_SECONDS:-45}

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCELVANE_TESTS=ON -DCELVANE_BENCHMARKS=ON >/dev/null
cmake --build build -j"$jobs"
# The tests that need the window system's keyboard focus run after the others, with up to eight tries each:
# a late focus-in of the window system can move the focus in the middle of one.
focusTries=(-L windowFocus --repeat until-pass:8)
(cd build && xvfb-run -a "${screen[@]}" ctest --output-on-failure -j"$jobs" -LE windowFocus \
    && xvfb-run -a "${screen[@]}" ctest --output-on-failure "${focusTries[@]}")

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCELVANE_SANITIZE=ON -DCELVANE_FUZZ=ON -DCELVANE_BENCHMARKS=OFF \
    -DCELVANE_FUZZ_SECONDS="$fuzzSeconds" >/dev/null
cmake --build build-sanitize --target checks -j"$jobs"
(cd build-sanitize && export ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    && xvfb-run -a "${screen[@]}" ctest --output-on-failure -j"$jobs" -LE windowFocus \
    && xvfb-run -a "${screen[@]}" ctest --output-on-failure "${focusTries[@]}")

cmake -S . -B build-thread -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCELVANE_THREAD_SANITIZE=ON -DCELVANE_BENCHMARKS=OFF >/dev/null
cmake --build build-thread --target checks -j"$jobs"
(cd build-thread && TSAN_OPTIONS=halt_on_error=1 xvfb-run -a ctest --output-on-failure -j"$jobs")
