#!/usr/bin/env bash
# Remakes the manual, docs/manual/index.html, with its pictures (the window's snapshots, reduced to
# 256 colours) and its sounds (one short Ogg Opus example per family), from a release build tree
# (default build/). Needs xvfb-run, pngquant and opusenc (scripts/setup.sh test installs them).
#   scripts/make-manual.sh [BUILD_FOLDER]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCELVANE_TESTS=OFF -DCELVANE_BENCHMARKS=OFF >/dev/null
cmake --build "$build" --target celvane-manual celvane-snapshot celvane-render -j"$(nproc)" >/dev/null

manual=docs/manual
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The tools see an empty user folder of their own, never the user's sounds and favourites.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$HOME" "$work/shots" "$work/sounds"

snapshot="$build/tools/celvane-snapshot"
xvfb-run -a "$snapshot" --out "$work/shots" >/dev/null
xvfb-run -a "$snapshot" --page space --space all --out "$work/shots" >/dev/null
xvfb-run -a "$snapshot" --page chords --timing --out "$work/shots" >/dev/null
xvfb-run -a "$snapshot" --sound "Blue Opal" --page layers --library glass --out "$work/shots/library" >/dev/null
mv "$work/shots/library/library.png" "$work/shots/"
# The panels over the Layers page: play settings, learned controllers, the focus ring with its tooltip, and
# the user library (a few saved sounds, one damaged) with its save panel. Only the panels' pictures are kept.
xvfb-run -a "$snapshot" --page layers --play --out "$work/panels/play" >/dev/null
xvfb-run -a "$snapshot" --page layers --controllers --out "$work/panels/controllers" >/dev/null
xvfb-run -a "$snapshot" --page layers --focus --out "$work/panels/focus" >/dev/null
xvfb-run -a "$snapshot" --page layers --user-sounds --save-panel --library "" --out "$work/panels/user" >/dev/null
mv "$work/panels/play/play.png" "$work/panels/controllers/controllers.png" "$work/panels/focus/layers-focus.png" \
    "$work/panels/user/save.png" "$work/shots/"
mv "$work/panels/user/library.png" "$work/shots/library-user.png"
rm -rf "$work/shots/library" "$work/panels" "$work/shots/space.png"
rm -rf "$manual/pictures" && mkdir -p "$manual/pictures"
for picture in "$work"/shots/*.png; do
    pngquant --quiet --force --strip 256 --output "$manual/pictures/$(basename "$picture")" "$picture"
done

# One example per family, as the generator lists them; a fixed Ogg serial keeps the files repeatable.
rm -rf "$manual/sounds" && mkdir -p "$manual/sounds"
"$build/tools/celvane-manual" --list-examples | while IFS=$'\t' read -r file arguments; do
    # shellcheck disable=SC2086
    "$build/tools/celvane-render" $arguments -o "$work/example.wav" >/dev/null
    # opusenc notes the WAV's padding chunk on stderr; only a failure is worth showing.
    opusenc --quiet --bitrate 40 --serial 1 "$work/example.wav" "$manual/$file" 2>"$work/opusenc.log" \
        || { cat "$work/opusenc.log" >&2; exit 1; }
done

xvfb-run -a "$build/tools/celvane-manual" --source "$manual/src" --readme README.md --out "$manual/index.html"
echo "Manual: $(pwd)/$manual/index.html ($(du -sk --exclude=src "$manual" | cut -f1) KB with its pictures and sounds)"
