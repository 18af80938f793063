#!/usr/bin/env bash
# Builds the instrument with its tests and runs them all through ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs"
(cd build && xvfb-run -a ctest --output-on-failure -j"$jobs")
