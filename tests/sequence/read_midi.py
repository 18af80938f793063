#!/usr/bin/env python3
"""Prints a Standard MIDI File as plain lines, read by mido, so the sequencer's clip export is checked
by a reader that shares no code with the writer. One line per item:
  type N / ticks N / tracks N / tempo TICK USPQ / name TICK TEXT / on TICK CH KEY VEL / off TICK CH KEY VEL / end TICK
Channels are printed one-based. Exit status 3 when mido is missing."""
import sys

try:
    import mido
except ImportError:
    print("mido is not importable by " + sys.executable, file=sys.stderr)
    sys.exit(3)

midi = mido.MidiFile(sys.argv[1])
print(f"type {midi.type}")
print(f"ticks {midi.ticks_per_beat}")
print(f"tracks {len(midi.tracks)}")
for track in midi.tracks:
    tick = 0
    for message in track:
        tick += message.time
        if message.type == "set_tempo":
            print(f"tempo {tick} {message.tempo}")
        elif message.type == "track_name":
            print(f"name {tick} {message.name}")
        elif message.type == "note_on":
            print(f"on {tick} {message.channel + 1} {message.note} {message.velocity}")
        elif message.type == "note_off":
            print(f"off {tick} {message.channel + 1} {message.note} {message.velocity}")
        elif message.type == "end_of_track":
            print(f"end {tick}")
        else:
            print(f"other {tick} {message.type}")
