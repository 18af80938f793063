#!/usr/bin/env bash
# Builds the plug-ins, the standalone application and the renderer (no tests), installs the VST3
# and LV2 into the user's plug-in folders, renders a demo and prints where everything is, the manual too.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh build

# CELVANE_JOBS limits the compiler jobs (and test processes) on a shared or small machine.
jobs=${CELVANE_JOBS:-$(nproc)}
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || { echo "CELVANE_JOBS must be a whole number of jobs above 0, not \"$jobs\"" >&2; exit 2; }
echo "Configuring the release build in build/"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCELVANE_TESTS=OFF -DCELVANE_BENCHMARKS=OFF >/dev/null

# Ninja's step lines become a line per tenth of the build; anything else (an error) shows in full.
echo "Building with $jobs jobs"
cmake --build build -j"$jobs" | awk '
    /^\[[0-9]+\/[0-9]+\] / {
        split(substr($1, 2), step, "/")
        tenth = int(10 * step[1] / step[2])
        if (tenth > shown) { shown = tenth; printf "  %d%%\n", 10 * tenth; fflush() }
        next
    }
    { print; fflush() }'

artefacts=build/Celvane_artefacts/Release
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/Celvane.vst3" "$HOME/.lv2/Celvane.lv2"
cp -R "$artefacts/VST3/Celvane.vst3" "$HOME/.vst3/"
cp -R "$artefacts/LV2/Celvane.lv2" "$HOME/.lv2/"
# The factory sounds as VST3 preset files (the LV2 bundle carries its own), directly in the folder:
# hosts such as Ardour read no folders below it. Copied over, never cleared: hosts save the user's own
# presets in the same folder. Copies an earlier install put in family folders go, and the folders
# with them once empty.
vst3Presets="$HOME/.vst3/presets/Yelvo Audio/Celvane"
mkdir -p "$vst3Presets"
for preset in build/presets/VST3/*.vstpreset; do
    for old in "$vst3Presets"/*/"$(basename "$preset")"; do
        [ -f "$old" ] || continue
        rm -f "$old"
        rmdir "$(dirname "$old")" 2>/dev/null || true
    done
done
cp build/presets/VST3/*.vstpreset "$vst3Presets/"

mkdir -p out
demo=$(./build/tools/celvane-render -o out/celvane-demo.wav)
echo "VST3 installed: $HOME/.vst3/Celvane.vst3 (factory presets in $vst3Presets)"
echo "LV2 installed:  $HOME/.lv2/Celvane.lv2"
echo "Standalone:     $(pwd)/$artefacts/Standalone/Celvane"
echo "Demo rendered:  $demo"
echo "Manual:         $(pwd)/docs/manual/index.html (open it in a browser)"
