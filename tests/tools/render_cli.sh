#!/usr/bin/env bash
# The renderer's command line: good runs write a WAV, every kind of bad input fails with one line
# on stderr, a non-zero status and no output file.
set -u
render=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

expect_failure() {
    local what=$1; shift
    rm -f "$work/out.wav"
    if "$render" "$@" -o "$work/out.wav" >"$work/stdout" 2>"$work/stderr"; then
        echo "FAIL ($what): exit status 0"; failures=$((failures + 1)); return
    fi
    [ "$(wc -l <"$work/stderr")" -eq 1 ] || { echo "FAIL ($what): error is not one line"; cat "$work/stderr"; failures=$((failures + 1)); }
    [ ! -e "$work/out.wav" ] || { echo "FAIL ($what): left an output file"; failures=$((failures + 1)); }
    ls "$work" | grep -q '\.wav' && { echo "FAIL ($what): left a temporary file"; failures=$((failures + 1)); }
}

printf 'MThd\0\0\0\6\0\1\0\1' >"$work/truncated.mid"
echo "not midi at all" >"$work/text.mid"

expect_failure "missing MIDI file" "$work/absent.mid"
expect_failure "truncated MIDI file" "$work/truncated.mid"
expect_failure "text MIDI file" "$work/text.mid"
expect_failure "unknown parameter" --set nonsense=1
expect_failure "value below range" --set cutoff=10
expect_failure "value above range" --set echoSync=18
expect_failure "malformed setting" --set cutoff
expect_failure "bad sample rate" --rate 12abc
expect_failure "bad block size" --block 0
expect_failure "unknown option" --loud
expect_failure "unknown sound" --sound "No Such Sound"
expect_failure "sound index beyond the bank" --sound 138
expect_failure "unreadable sound file" --clv "$work/text.mid"
expect_failure "pattern beyond the factory set" --pattern 30
expect_failure "pad beyond the eight" --pad 8
expect_failure "unwritable MIDI clip" --pattern 0 --export-midi /proc/celvane-none/clip.mid

rm -f "$work/out.wav"
if ! "$render" -o /proc/celvane-none/out.wav --tail 0 2>"$work/stderr"; then
    [ "$(wc -l <"$work/stderr")" -eq 1 ] || { echo "FAIL (unwritable): error is not one line"; failures=$((failures + 1)); }
else
    echo "FAIL (unwritable): exit status 0"; failures=$((failures + 1))
fi

if "$render" --rate 44100 --block 7 --tail 0.5 --set cutoff=5000 --set echoSync=11 -o "$work/good.wav" >"$work/stdout"; then
    [ -s "$work/good.wav" ] || { echo "FAIL (good run): no WAV written"; failures=$((failures + 1)); }
    grep -q "good.wav" "$work/stdout" || { echo "FAIL (good run): path not printed"; failures=$((failures + 1)); }
    head -c 4 "$work/good.wav" | grep -q RIFF || { echo "FAIL (good run): not a RIFF file"; failures=$((failures + 1)); }
else
    echo "FAIL (good run): exit status non-zero"; failures=$((failures + 1))
fi

if "$render" --sound "First Ignition" --pattern 5 --bars 1 --tail 0.2 --export-midi "$work/clip.mid" -o "$work/pattern.wav" >/dev/null; then
    [ -s "$work/pattern.wav" ] || { echo "FAIL (pattern): no WAV written"; failures=$((failures + 1)); }
    head -c 4 "$work/clip.mid" | grep -q MThd || { echo "FAIL (pattern): no MIDI clip"; failures=$((failures + 1)); }
else
    echo "FAIL (pattern): exit status non-zero"; failures=$((failures + 1))
fi
"$render" --pad 3 --set chordGap2=0.05 --tail 0.1 -o "$work/pad.wav" >/dev/null && [ -s "$work/pad.wav" ] \
    || { echo "FAIL (pad): no WAV written"; failures=$((failures + 1)); }
"$render" --list-sounds | grep -q "Outbound Carrier" || { echo "FAIL (list): sound 0 missing"; failures=$((failures + 1)); }

[ $failures -eq 0 ] && echo "renderer command line: all cases behave"
exit $failures
