#!/usr/bin/env bash
# Builds everything, installs the plug-in into the user's plug-in folders and renders a demo.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$jobs"

artefacts=build/Celvane_artefacts/Release
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/Celvane.vst3" "$HOME/.lv2/Celvane.lv2"
cp -R "$artefacts/VST3/Celvane.vst3" "$HOME/.vst3/"
cp -R "$artefacts/LV2/Celvane.lv2" "$HOME/.lv2/"

mkdir -p out
demo=$(./build/tools/celvane-render -o out/celvane-demo.wav)
echo "VST3 installed: $HOME/.vst3/Celvane.vst3"
echo "LV2 installed:  $HOME/.lv2/Celvane.lv2"
echo "Standalone:     $(pwd)/$artefacts/Standalone/Celvane"
echo "Demo rendered:  $demo"
