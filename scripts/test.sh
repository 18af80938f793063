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
fuzzSeconds=${CELVANE_FUZZ_SECONDS:-45}

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCELVANE_TESTS=ON -DCELVANE_BENCHMARKS=ON >/dev/null
cmake --build build -j"$jobs"
(cd build && xvfb-run -a ctest --output-on-failure -j"$jobs")

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCELVANE_SANITIZE=ON -DCELVANE_FUZZ=ON -DCELVANE_BENCHMARKS=OFF \
    -DCELVANE_FUZZ_SECONDS="$fuzzSeconds" >/dev/null
cmake --build build-sanitize --target checks -j"$jobs"
(cd build-sanitize && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    xvfb-run -a ctest --output-on-failure -j"$jobs")

cmake -S . -B build-thread -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCELVANE_THREAD_SANITIZE=ON -DCELVANE_BENCHMARKS=OFF >/dev/null
cmake --build build-thread --target checks -j"$jobs"
(cd build-thread && TSAN_OPTIONS=halt_on_error=1 xvfb-run -a ctest --output-on-failure -j"$jobs")
