#!/usr/bin/env bash
# Ardour as a test host, headless (ardour7-lua, the Dummy backend): the built VST3 and LV2 and the
# VST3 factory presets, found by Ardour from temporary folders only (VST3_PATH, LV2_PATH and a
# temporary HOME and XDG folders, never the machine's own); each format's factory presets as Ardour
# lists them; several loaded from that list, each within a time limit (a preset load that hangs, as
# one did in Ardour 7, fails here instead of hanging); each exported, compared with the renderer
# playing the same notes on the same sound, and the two formats' exports with each other.
#
# usage: ardour_host.sh VST3_BUNDLE LV2_BUNDLE VST3_PRESET_FOLDER CELVANE_RENDER
set -u
here=$(cd "$(dirname "$0")" && pwd)
vst3=$(realpath "$1") lv2=$(realpath "$2") presets=$(realpath "$3") render=$(realpath "$4")
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
command -v ardour7-lua >/dev/null || { echo "FAIL: ardour7-lua not found (Debian package ardour)"; exit 1; }
python=/usr/bin/python3

work=$(mktemp -d)
# CELVANE_KEEP=1 keeps the temporary folders for a look afterwards.
[ -n "${CELVANE_KEEP:-}" ] && echo "keeping $work" || trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/home/.cache" XDG_DATA_HOME="$work/data"
export VST3_PATH="$work/vst3" LV2_PATH="$work/lv2"
mkdir -p "$HOME" "$XDG_DATA_HOME" "$VST3_PATH" "$LV2_PATH" "$XDG_CONFIG_HOME/ardour7/scripts" "$XDG_CONFIG_HOME/ardour7/export"
cp -R "$vst3" "$VST3_PATH/"
cp -R "$lv2" "$LV2_PATH/"
# Where VST3 hosts look for a plug-in's presets; Ardour reads no folders below it.
vst3Presets="$HOME/.vst3/presets/Yelvo Audio/Celvane"
mkdir -p "$vst3Presets"
cp "$presets"/*.vstpreset "$vst3Presets/"
factory=$(ls "$presets"/*.vstpreset | wc -l)
# Ardour offers its Dummy backend only when its configuration allows it.
cat >"$XDG_CONFIG_HOME/ardour7/config" <<'CONFIG'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
</Ardour>
CONFIG
cp "$here/ardour/TestNotes.lua" "$XDG_CONFIG_HOME/ardour7/scripts/"
cp "$here/ardour/Export.preset" "$XDG_CONFIG_HOME/ardour7/export/celvane-test.preset"

# Ardour learns VST3 plug-ins from its scanner's cache, as its own first start does. The cache keeps
# its time in whole seconds and counts as stale when older than the module, so the copy is dated
# back a minute: a scan in the same second as the copy would otherwise be ignored.
find "$VST3_PATH" -exec touch -d '1 minute ago' {} +
LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 /usr/lib/ardour7/ardour-vst3-scanner -q -f "$VST3_PATH/Celvane.vst3" ||
    fail "Ardour's VST3 scanner refused the plug-in"

# Sounds of different families whose values lie far from the parameter table's defaults.
sounds="Blue Opal|Tin Lantern|First Ignition|Amalthea Dust|Night Meridian"
IFS='|' read -r -a names <<<"$sounds"
# Ardour runs under a time limit far above what it needs (a load takes milliseconds), so a load that
# hangs fails the test instead of hanging it. Ardour's own checks of a headless session are the lines
# it prints; its exit status is not one (see below).
session() { # log, then environment assignments; false when the session did not reach its end
    local log=$1
    shift
    (env "$@" timeout -k 10 90 ardour7-lua "$here/ardour/Session.lua" >"$log" 2>&1) 2>/dev/null
    [ $? -eq 124 ] && { fail "Ardour did not finish within 90 seconds (a preset load hung?)"; return 1; }
    grep -qx 'done' "$log"
}
ardour() {
    session "$@" || { fail "the Ardour session did not finish:"; grep -v ' preset: ' "$1" | tail -n 5; }
}

# Both formats in one session: their lists, and every named preset loaded from them in turn.
log="$work/ardour.log"
ardour "$log" CELVANE_SESSION="$work/session" CELVANE_PRESETS="$sounds"
grep ' loaded: \|session restored' "$log"
grep -q '^session restored' "$log" || fail "Ardour did not restore the saved session"

listed() { grep "^$1 preset: " "$log" | sed "s/^$1 preset: //"; }
[ "$(listed VST3 | wc -l)" -eq "$factory" ] || fail "Ardour lists $(listed VST3 | wc -l) VST3 presets, not the $factory factory files"
# The LV2 bundle's list: every factory sound and the single program "Session".
[ "$(listed LV2 | wc -l)" -eq $((factory + 1)) ] || fail "Ardour lists $(listed LV2 | wc -l) LV2 presets, not $((factory + 1))"
for file in "$presets"/*.vstpreset; do
    name=$(basename "$file" .vstpreset)
    listed VST3 | grep -qxF "$name" || fail "Ardour's VST3 list lacks \"$name\""
    listed LV2 | grep -qxF "$name" || fail "Ardour's LV2 list lacks \"$name\""
done

# The same chord as the test notes play in Ardour: one second in, released at 2.5 s, at 120 bpm.
midi="$work/chord.mid"
"$python" - "$midi" <<'MIDI'
import sys, mido
song = mido.MidiFile(ticks_per_beat=480)
track = mido.MidiTrack()
song.tracks.append(track)
track.append(mido.MetaMessage("set_tempo", tempo=500000, time=0))
for i, note in enumerate((48, 55, 64)):
    track.append(mido.Message("note_on", note=note, velocity=101, time=960 if i == 0 else 0))
for i, note in enumerate((48, 55, 64)):
    track.append(mido.Message("note_off", note=note, velocity=0, time=1440 if i == 0 else 0))
song.save(sys.argv[1])
MIDI

# Each export from a session of its own: Ardour 7.3's headless export corrupts its own heap after a
# few exports of an LV2 instrument (its own a-fluidsynth as well as this one) and now and then after
# one, so one session exports once, and a session that crashed is tried again, twice at most.
for name in "${names[@]}"; do
    rendered="$work/$name.wav"
    "$render" "$midi" --sound "$name" --tail 1.5 -o "$rendered" >/dev/null || { fail "the renderer failed on \"$name\""; continue; }
    for format in VST3 LV2; do
        session="$work/session-$format-${name// /-}"
        for attempt in 1 2 3; do
            rm -rf "$session" "$work/exports/$format - $name"
            session "$session.log" CELVANE_SESSION="$session" CELVANE_PRESETS="$name" CELVANE_FORMATS="$format" \
                CELVANE_EXPORTS="$work/exports" && break
            echo "Ardour crashed exporting $format \"$name\" (attempt $attempt): $(grep -v ' preset: \|Ignored format' "$session.log" | tail -n 1)"
        done
        exported=$(ls "$work/exports/$format - $name"/*.wav 2>/dev/null | head -n 1)
        [ -n "$exported" ] || { fail "$format \"$name\": no export"; continue; }
        # The renderer's sound: the same sound and level (another factory sound correlates below 0.3).
        # Not the same samples: Ardour's run differs from the renderer's by -12 to -30 dB of residual.
        result=$("$python" "$here/ardour/Compare.py" "$rendered" "$exported" --like 0.95)
        status=$?
        echo "$format \"$name\" against the renderer: $result"
        [ "$status" -eq 0 ] || fail "$format \"$name\" is not the renderer's --sound in Ardour"
    done
    # Both formats' presets play the same samples in Ardour.
    vst3Export=$(ls "$work/exports/VST3 - $name"/*.wav 2>/dev/null | head -n 1)
    lv2Export=$(ls "$work/exports/LV2 - $name"/*.wav 2>/dev/null | head -n 1)
    if [ -n "$vst3Export" ] && [ -n "$lv2Export" ]; then
        result=$("$python" "$here/ardour/Compare.py" "$vst3Export" "$lv2Export" --residual -90)
        status=$?
        echo "LV2 \"$name\" against VST3 \"$name\": $result"
        [ "$status" -eq 0 ] || fail "the LV2 preset \"$name\" plays otherwise in Ardour than the VST3 preset"
    fi
done

[ "$failures" -eq 0 ] && echo "Ardour: $factory VST3 and $((factory + 1)) LV2 presets listed; ${#names[@]} of each loaded and exported, each the renderer's sound, both formats alike"
exit $((failures > 0))
