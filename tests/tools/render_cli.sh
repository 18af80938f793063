#!/usr/bin/env bash
# The renderer's command line: good runs write a WAV, every kind of bad input fails with one line
# on stderr, a non-zero status and no output file; outputs never replace links, pipes or inputs.
set -u
render=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

expect_failure() {
    local what=$1; shift
    rm -f "$work/out.wav"
    # A time limit, so that a regression cannot fill the disk with a runaway render.
    if timeout 10 "$render" -o "$work/out.wav" "$@" >"$work/stdout" 2>"$work/stderr"; then
        echo "FAIL ($what): exit status 0"; failures=$((failures + 1)); return
    fi
    [ "$(wc -l <"$work/stderr")" -eq 1 ] || { echo "FAIL ($what): error is not one line"; cat "$work/stderr"; failures=$((failures + 1)); }
    [ ! -e "$work/out.wav" ] || { echo "FAIL ($what): left an output file"; failures=$((failures + 1)); }
    ls "$work" | grep -q '\.wav' && { echo "FAIL ($what): left a temporary file"; failures=$((failures + 1)); }
}

# Fails like expect_failure, and the one line says what is wrong.
expect_error() {
    local what=$1 says=$2; shift 2
    expect_failure "$what" "$@"
    grep -qF -- "$says" "$work/stderr" || { echo "FAIL ($what): error does not say \"$says\""; cat "$work/stderr"; failures=$((failures + 1)); }
}

# Tunings: a Scala scale and keyboard map change the render; a broken file names its line.
printf '! written by the test\n19-tone equal\n19\n' >"$work/equal19.scl"
for i in $(seq 1 18); do awk -v i="$i" 'BEGIN { printf "%.6f\n", 1200 * i / 19 }' >>"$work/equal19.scl"; done
echo "2/1" >>"$work/equal19.scl"
printf '0\r\n0\r\n127\r\n60\r\n69\r\n432.0\r\n0\r\n' >"$work/a432.kbm"
printf 'Broken\n2\n3/2\nfifth\n' >"$work/broken.scl"
"$render" --tail 0.2 -o "$work/equal.wav" >/dev/null 2>&1 || { echo "FAIL (tuning): plain render"; failures=$((failures + 1)); }
"$render" --tail 0.2 --tuning "$work/equal19.scl" -o "$work/tuned.wav" >/dev/null 2>&1 \
    || { echo "FAIL (tuning): --tuning render"; failures=$((failures + 1)); }
"$render" --tail 0.2 --tuning "$work/equal19.scl" --keymap "$work/a432.kbm" -o "$work/mapped.wav" >/dev/null 2>&1 \
    || { echo "FAIL (tuning): --keymap render"; failures=$((failures + 1)); }
if cmp -s "$work/equal.wav" "$work/tuned.wav" || cmp -s "$work/tuned.wav" "$work/mapped.wav"; then
    echo "FAIL (tuning): the scale or the map did not change the render"; failures=$((failures + 1))
fi
rm -f "$work/equal.wav" "$work/tuned.wav" "$work/mapped.wav"
expect_error "broken scale" "broken.scl, line 4:" --tuning "$work/broken.scl"
expect_error "missing scale" "absent.scl" --tuning "$work/absent.scl"
expect_error "keymap that is a folder" "is not a file" --keymap "$work"
# Tunings that once rendered silence with status 0: NaN keys from a huge period, an empty file.
tunings=$data/../tuning
expect_error "huge period, octave on degree 2" "period-1e308.scl, line 3:" --tuning "$tunings/period-1e308.scl" --keymap "$tunings/octave-degree-2.kbm"
expect_error "huge period, reference far from the middle" "period-1e308.scl, line 3:" --tuning "$tunings/period-1e308.scl" --keymap "$tunings/linear-reference-127.kbm"
expect_error "empty scale" "empty.scl, line 1: the file is empty" --tuning "$tunings/empty.scl"
expect_error "empty keyboard map" "empty.scl, line 1: the file is empty" --keymap "$tunings/empty.scl"

# A MIDI file's tempo map is the transport: the same note in files at 120 and 80 BPM, and after a
# change from 120 to 60, echoes a quarter note later at each file's tempo (500, 750 and 1000 ms),
# not at the sequencer's own 96 BPM (625 ms). The echo is what an echo send adds to a dry render.
midi_file() { # OUT.mid then "tick:microseconds per quarter" tempo events; one note at the last tempo's tick
    /usr/bin/python3 - "$@" <<'PYTHON'
import struct, sys
def number(n):
    out = [n & 0x7f]
    while n > 127:
        n >>= 7
        out.insert(0, (n & 0x7f) | 0x80)
    return bytes(out)
events, tick = b"", 0
tempos = [tuple(map(int, t.split(":"))) for t in sys.argv[2:]]
for at, micros in tempos:
    events += number(at - tick) + b"\xff\x51\x03" + micros.to_bytes(3, "big")
    tick = at
events += number(0) + b"\x90\x3c\x64" + number(48) + b"\x80\x3c\x00" + number(0) + b"\xff\x2f\x00"
open(sys.argv[1], "wb").write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 480) + b"MTrk" + struct.pack(">I", len(events)) + events)
PYTHON
}
echo_onset_ms() { # the first 5 ms window where the wet render's left channel departs from the dry one
    /usr/bin/python3 - "$1" "$2" <<'PYTHON'
import struct, sys, wave
def left(path):
    w = wave.open(path)
    raw = w.readframes(w.getnframes())
    return [int.from_bytes(raw[i:i + 3], "little", signed=True) for i in range(0, len(raw), 6)], w.getframerate()
dry, rate = left(sys.argv[1])
wet, _ = left(sys.argv[2])
window = rate // 200
energy = [sum((wet[j] - dry[j]) ** 2 for j in range(i, min(i + window, len(dry)))) for i in range(0, len(dry), window)]
peak = max(energy)
print(next(i for i, e in enumerate(energy) if e > 0.05 * peak) * 5)
PYTHON
}
dry_echo="--sound 0 --tail 1.6 --set space=0 --set chorusMix=0 --set satMix=0 --set feedback=0 --set echoSync=1/4"
for tempo in "120 0:500000 500" "80 0:750000 750" "120-to-60 0:500000,1920:1000000 3000"; do
    set -- $tempo
    midi_file "$work/tempo.mid" ${2//,/ }
    "$render" "$work/tempo.mid" $dry_echo --set echo=0 -o "$work/dry.wav" >/dev/null 2>&1 \
        && "$render" "$work/tempo.mid" $dry_echo --set echo=100 -o "$work/wet.wav" >/dev/null 2>&1 \
        || { echo "FAIL (tempo $1): render"; failures=$((failures + 1)); continue; }
    onset=$(echo_onset_ms "$work/dry.wav" "$work/wet.wav")
    # The first note of the last file sounds at 2 s (four quarters at 120), its echo a second later.
    [ "$onset" -ge $(($3 - 15)) ] && [ "$onset" -le $(($3 + 15)) ] \
        || { echo "FAIL (tempo $1): the echo comes at $onset ms, not $3 ms"; failures=$((failures + 1)); }
done
rm -f "$work/dry.wav" "$work/wet.wav" "$work/tempo.mid"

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

printf 'MThd\0\0\0\6\0\0\0\1\0\0MTrk\0\0\0\x0c\0\x90\x3c\x40\x60\x80\x3c\0\0\xff\x2f\0' >"$work/division-zero.mid"
mkdir "$work/folder.mid"
expect_error "SMPTE timing with 0 ticks per frame" "0 ticks per frame" "$data/smpte-zero-ticks.mid"
expect_error "a time division of 0" "time division of 0" "$work/division-zero.mid"
expect_error "last event 78 hours in" "--max-length" "$data/event-after-78-hours.mid"
expect_error "demo longer than a lowered limit" "limit of 0:00:01" --max-length 1
expect_error "folder as MIDI file" "is a folder" "$work/folder.mid"
expect_error "sound index names the range" "0..137" --sound 999
expect_error "sound name suggests" "did you mean First Ignition" --sound "First Ignitoin"
expect_error "a word of a sound name suggests it" "did you mean Tin Lantern" --sound "lantern"
expect_error "pattern index names the range" "0..29" --pattern 30
expect_error "bars without a pattern" "needs --pattern" --bars 4
expect_error "clip without a pattern" "needs --pattern" --export-midi "$work/clip.mid"
expect_error "missing sound file" "not found" --clv "$work/absent.clv"
expect_error "folder as sound file" "is a folder" --clv "$work/folder.mid"
expect_error "--user alone" "needs --list-sounds" --user
expect_error "unknown id suggests ids and names" "did you mean rise (Attack)" --set attack=0.5
expect_error "a value beyond the tolerance is still refused" "outside 0.001..8" --set rise=0.0008
expect_error "fractional choice index" "echoSync is a choice" --set echoSync=2.5
expect_error "unknown choice name" "no choice 1/5" --set echoSync=1/5
expect_error "fractional whole-number parameter" "whole number" --set seqLength=7.5
expect_error "output folder missing" "output folder does not exist" -o "$work/absent/out.wav"
expect_error "output is a folder" "is a folder" -o "$work/folder.mid"
# Beyond the stated limits a file is refused before anything is rendered.
/usr/bin/python3 -c '
import struct, sys
body = b"\x00\x90\x3c\x40" * 1000001 + b"\x00\xff\x2f\x00"
sys.stdout.buffer.write(b"MThd" + struct.pack(">IHHH", 6, 0, 1, 96) + b"MTrk" + struct.pack(">I", len(body)) + body)' >"$work/crowded.mid"
expect_error "more events than the limit" "more than 1000000 MIDI events" "$work/crowded.mid"
truncate -s 17M "$work/huge.mid"
expect_error "larger than the limit" "larger than the renderer's limit of 16 MB" "$work/huge.mid"
rm -f "$work/crowded.mid" "$work/huge.mid"

# Outputs that would overwrite what the same run reads, or each other: refused, inputs unchanged.
"$render" --tail 0 -o "$work/input.mid" --pattern 0 --bars 1 --export-midi "$work/input.mid" >/dev/null 2>&1
"$render" --pattern 0 --bars 1 --tail 0 --export-midi "$work/input.mid" -o "$work/unused.wav" >/dev/null 2>&1
cp "$work/input.mid" "$work/input.copy"
ln -s input.mid "$work/input-link.mid"
for output in "$work/input.mid" "$work/input-link.mid"; do
    if "$render" "$work/input.mid" --tail 0 -o "$output" 2>"$work/stderr" >/dev/null; then
        echo "FAIL (output over the MIDI input $output): exit status 0"; failures=$((failures + 1))
    fi
done
"$render" "$work/input.mid" --pattern 0 --export-midi "$work/input.mid" --tail 0 -o "$work/other.wav" 2>/dev/null >/dev/null \
    && { echo "FAIL (clip over the MIDI input): exit status 0"; failures=$((failures + 1)); }
cmp -s "$work/input.mid" "$work/input.copy" || { echo "FAIL (inputs): the MIDI input was overwritten"; failures=$((failures + 1)); }
rm -f "$work"/*.wav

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

# The user library: read from the data home (subfolders too), every file listed, the bad ones with why.
library="$work/data/Yelvo Audio/Celvane/Sounds"
mkdir -p "$library/Drums"
: >"$library/Empty.clv"
printf '<Celvane version="4"><PARAM id=' >"$library/Drums/Broken.clv"
printf '<Other/>' >"$library/Foreign.clv"
listing=$(HOME="$work/home" XDG_DATA_HOME="$work/data" "$render" --list-sounds --user)
for expected in "# $library" "Empty  (unreadable: an empty file)" "Broken  (unreadable: damaged" "Foreign  (unreadable: not a Celvane sound)"; do
    grep -qF -- "$expected" <<<"$listing" || { echo "FAIL (user list): no \"$expected\""; echo "$listing"; failures=$((failures + 1)); }
done
HOME="$work/home" XDG_DATA_HOME="$work/data" "$render" --list-sounds --user | grep -q "Outbound Carrier" \
    && { echo "FAIL (user list): lists the factory bank"; failures=$((failures + 1)); }
[ "$("$render" --list-params | tail -n +2 | grep -vc '^ ')" -eq 250 ] || { echo "FAIL (list-params): not 250 parameters"; failures=$((failures + 1)); }
"$render" --list-params | grep -q '^rise  *Attack  *0.001..8 s  *0.006  *0.003$' || { echo "FAIL (list-params): rise row"; failures=$((failures + 1)); }
"$render" --list-params | grep -q 'choices: 0 Free | 1 1/32 T' || { echo "FAIL (list-params): echoSync choices"; failures=$((failures + 1)); }
"$render" --list-params | grep -q '^cutoff  *Low-pass  *90..16000 Hz  *2200  *2700$' || { echo "FAIL (list-params): cutoff default and on sound 0"; failures=$((failures + 1)); }
"$render" --list-params | grep -q '^seqTempo  *Internal tempo  *30..240 BPM  *96  *96$' || { echo "FAIL (list-params): tempo unit"; failures=$((failures + 1)); }
"$render" --list-params | grep -q '^seqSwing  *Pattern swing  *0..65 % (whole)  *4  *4$' || { echo "FAIL (list-params): swing unit"; failures=$((failures + 1)); }
"$render" --list-patterns | grep -q '^ 0  Telemetry .* root A2 ' || { echo "FAIL (list-patterns): MIDI 45 is A2, as MIDI 60 is C4"; failures=$((failures + 1)); }

# Every range end, default and sound 0 value the listing prints is accepted as it is printed.
for column in 1 2 3 4; do
    settings=()
    while read -r id low high default start; do
        case $column in 1) value=$low ;; 2) value=$high ;; 3) value=$default ;; 4) value=$start ;; esac
        settings+=(--set "$id=$value")
    done < <("$render" --list-params | tail -n +2 | grep -v '^ ' \
             | sed -nE 's/^([A-Za-z0-9]+) .* (-?[0-9.]+)\.\.(-?[0-9.]+)( [^ ]+)?( \(whole\))? +(-?[0-9.]+) +(-?[0-9.]+)$/\1 \2 \3 \6 \7/p')
    [ "${#settings[@]}" -gt 400 ] || { echo "FAIL (range ends): only ${#settings[@]} settings read from the listing"; failures=$((failures + 1)); }
    "$render" --tail 0 "${settings[@]}" -o "$work/ends.wav" >/dev/null 2>"$work/stderr" \
        || { echo "FAIL (range ends, column $column): $(cat "$work/stderr")"; failures=$((failures + 1)); }
    rm -f "$work/ends.wav"
done

[ "$("$render" --list-patterns | wc -l)" -eq 30 ] || { echo "FAIL (list-patterns): not 30 patterns"; failures=$((failures + 1)); }
"$render" --version | grep -qx 'celvane-render [0-9]*\.[0-9]*\.[0-9]*' || { echo "FAIL (version)"; failures=$((failures + 1)); }

# A choice by name plays exactly what its index plays.
"$render" --tail 0.2 --set echoSync=1/4 -o "$work/by-name.wav" >/dev/null && "$render" --tail 0.2 --set echoSync=11 -o "$work/by-index.wav" >/dev/null \
    && cmp -s "$work/by-name.wav" "$work/by-index.wav" || { echo "FAIL (choice by name)"; failures=$((failures + 1)); }

# Streams: standard output and named pipes get the audio directly, with the lengths filled in;
# links are written through, never replaced.
wav_frames() { /usr/bin/python3 -c 'import sys, wave; w = wave.open(sys.argv[1]); print(w.getnframes(), w.getframerate())' "$1"; }
"$render" --tail 0.25 -o - >"$work/stdout.wav" 2>"$work/stderr" || { echo "FAIL (-o -): exit status non-zero"; failures=$((failures + 1)); }
[ "$(wav_frames "$work/stdout.wav")" = "$(wav_frames "$work/by-name.wav" | awk '{ print $1 + 2400, $2 }')" ] \
    || { echo "FAIL (-o -): the streamed WAV's length is wrong"; failures=$((failures + 1)); }
mkfifo "$work/pipe"
timeout 20 cat "$work/pipe" >"$work/from-pipe.wav" &
reader=$!
"$render" --tail 0.25 -o "$work/pipe" >/dev/null || { echo "FAIL (named pipe): exit status non-zero"; failures=$((failures + 1)); }
wait $reader
cmp -s "$work/stdout.wav" "$work/from-pipe.wav" && [ -p "$work/pipe" ] || { echo "FAIL (named pipe): not written through"; failures=$((failures + 1)); }
ln -s pipe "$work/pipe-link"
timeout 20 cat "$work/pipe-link" >/dev/null &
reader=$!
"$render" --tail 0.1 -o "$work/pipe-link" >/dev/null; wait $reader
[ -L "$work/pipe-link" ] && [ -p "$work/pipe" ] || { echo "FAIL (link to a pipe): replaced"; failures=$((failures + 1)); }
echo old >"$work/target.wav"
ln -s target.wav "$work/file-link.wav"
ln -s missing.wav "$work/dangling.wav"
for link in file-link dangling; do
    "$render" --tail 0.1 -o "$work/$link.wav" >/dev/null || { echo "FAIL ($link): exit status non-zero"; failures=$((failures + 1)); }
    [ -L "$work/$link.wav" ] || { echo "FAIL ($link): the link was replaced"; failures=$((failures + 1)); }
done
head -c 4 "$work/target.wav" | grep -q RIFF && head -c 4 "$work/missing.wav" | grep -q RIFF \
    || { echo "FAIL (links): targets not written"; failures=$((failures + 1)); }
"$render" --tail 0.1 -o /dev/null >/dev/null || { echo "FAIL (/dev/null)"; failures=$((failures + 1)); }

# Progress in a log: a line per tenth at most, never carriage-return runs.
"$render" --tail 25 -o "$work/long.wav" >/dev/null 2>"$work/progress" || { echo "FAIL (progress run)"; failures=$((failures + 1)); }
if grep -q $'\r' "$work/progress" || [ "$(wc -l <"$work/progress")" -gt 10 ]; then
    echo "FAIL (progress): not a line per tenth"; cat -A "$work/progress" | head -3; failures=$((failures + 1))
fi

# Many events at one instant: reading and rendering grew with the square of their number (this
# file took 7.7 s); the limit here only guards against a hang.
timeout 5 "$render" "$data/simultaneous-note-ons-40000.mid" --tail 0.5 -o "$work/simultaneous.wav" >/dev/null \
    && [ -s "$work/simultaneous.wav" ] || { echo "FAIL (simultaneous events): no WAV in time"; failures=$((failures + 1)); }
rm -f "$work/simultaneous.wav"

# A MIDI file may come through a named pipe.
mkfifo "$work/midi-pipe"
cat "$data/simultaneous-note-ons-40000.mid" >"$work/midi-pipe" &
timeout 5 "$render" "$work/midi-pipe" --tail 0.1 -o "$work/from-midi-pipe.wav" >/dev/null && [ -s "$work/from-midi-pipe.wav" ] \
    || { echo "FAIL (MIDI from a pipe): no WAV"; failures=$((failures + 1)); }
rm -f "$work/from-midi-pipe.wav"

# Interrupted renders take their temporary file with them, write no clip, and end as the signal says.
# Job control on, so the background render does not start with SIGINT ignored, as a script's jobs do.
set -m
for signal in INT TERM; do
    "$render" --rate 192000 --pattern 0 --bars 256 --export-midi "$work/interrupted.mid" -o "$work/interrupted.wav" >/dev/null 2>&1 &
    pid=$!
    for _ in $(seq 100); do ls "$work" | grep -q 'interrupted_temp' && break; sleep 0.05; done
    kill -s $signal $pid
    wait $pid 2>/dev/null
    status=$?
    [ $status -gt 128 ] || { echo "FAIL (SIG$signal): exit status $status"; failures=$((failures + 1)); }
    ls "$work" | grep -q interrupted && { echo "FAIL (SIG$signal): left a file"; ls "$work"; failures=$((failures + 1)); }
done

# A stop ends the renderer at once in every phase where it waits: on a MIDI pipe with no writer, on
# one whose writer stalls halfway, and on an output pipe nobody reads. Each was ignored until SIGKILL.
expect_stopped() {
    local what=$1 pid=$2
    sleep 0.5
    kill -s TERM $pid
    for _ in $(seq 40); do kill -0 $pid 2>/dev/null || break; sleep 0.05; done
    if kill -0 $pid 2>/dev/null; then
        echo "FAIL ($what): still running 2 s after SIGTERM"; failures=$((failures + 1)); kill -s KILL $pid
    fi
    wait $pid 2>/dev/null
    local status=$?
    [ $status -gt 128 ] || { echo "FAIL ($what): exit status $status"; failures=$((failures + 1)); }
    ls "$work" | grep -q stopped && { echo "FAIL ($what): left a file"; ls "$work"; failures=$((failures + 1)); }
}
"$render" "$work/midi-pipe" -o "$work/stopped.wav" >/dev/null 2>&1 &
expect_stopped "MIDI pipe without a writer" $!
(head -c 1000 "$data/simultaneous-note-ons-40000.mid"; sleep 10) >"$work/midi-pipe" &
writer=$!
"$render" "$work/midi-pipe" -o "$work/stopped.wav" >/dev/null 2>&1 &
expect_stopped "MIDI pipe that stalls" $!
kill $writer 2>/dev/null; wait $writer 2>/dev/null
sleep 10 <"$work/pipe" &
reader=$!
"$render" --tail 60 -o "$work/pipe" >/dev/null 2>&1 &
expect_stopped "output pipe nobody reads" $!
kill $reader 2>/dev/null; wait $reader 2>/dev/null
set +m

# The file is aligned for the instrument's latency, as a host's delay compensation aligns it: a note
# 0.1 s in starts sounding at sample 4800 of a 48 kHz render, not some samples later.
/usr/bin/python3 -c '
import mido
m = mido.MidiFile(ticks_per_beat=480); t = mido.MidiTrack(); m.tracks.append(t)
t.append(mido.MetaMessage("set_tempo", tempo=500000, time=0))
t.append(mido.Message("note_on", note=60, velocity=100, time=96))
t.append(mido.Message("note_off", note=60, velocity=0, time=480))
m.save("'"$work"'/onset.mid")'
"$render" "$work/onset.mid" --rate 48000 --tail 0.1 -o "$work/onset.wav" >/dev/null
onset=$(/usr/bin/python3 -c '
import sys, wave
w = wave.open(sys.argv[1]); data = w.readframes(w.getnframes())
left = (int.from_bytes(data[i:i + 3], "little", signed=True) for i in range(0, len(data), 6))
print(next((i for i, x in enumerate(left) if abs(x) > 8), -1))' "$work/onset.wav")
[ "$onset" = 4800 ] || { echo "FAIL (latency): the note starts at sample $onset, not 4800"; failures=$((failures + 1)); }

# Play settings: each option is in --help, changes the render, and refuses a value out of its range.
rm -f "$work"/*.wav
for option in --voice-mode --glide --glide-mode --voices --velocity-curve --fixed-velocity --a4; do
    "$render" --help | grep -q -- "^  $option " || { echo "FAIL (play): $option missing from --help"; failures=$((failures + 1)); }
done
"$render" --tail 0.2 -o "$work/poly.wav" >/dev/null 2>&1 || { echo "FAIL (play): plain render"; failures=$((failures + 1)); }
for options in "--voice-mode mono" "--voice-mode legato --glide 0.2" "--voices 1" "--velocity-curve hard" \
               "--velocity-curve fixed --fixed-velocity 30" "--a4 432"; do
    # shellcheck disable=SC2086
    "$render" --tail 0.2 $options -o "$work/played.wav" >/dev/null 2>&1 \
        || { echo "FAIL (play): render with $options"; failures=$((failures + 1)); continue; }
    cmp -s "$work/poly.wav" "$work/played.wav" && { echo "FAIL (play): $options did not change the render"; failures=$((failures + 1)); }
done
rm -f "$work/poly.wav" "$work/played.wav"
expect_error "unknown voice mode" "--voice-mode must be" --voice-mode duo
expect_error "glide too long" "--glide must be" --glide 5.5
expect_error "unknown glide mode" "--glide-mode must be" --glide-mode sometimes
expect_error "no voices" "--voices must be" --voices 0
expect_error "part of a voice" "--voices must be" --voices 2.5
expect_error "unknown curve" "--velocity-curve must be" --velocity-curve steep
expect_error "fixed velocity too high" "--fixed-velocity must be" --fixed-velocity 128
expect_error "A4 too low" "--a4 must be" --a4 400
expect_error "A4 not a number" "--a4 must be" --a4 four-forty
expect_error "A4 without a value" "missing value after --a4" --a4

[ $failures -eq 0 ] && echo "renderer command line: all cases behave"
exit $failures
