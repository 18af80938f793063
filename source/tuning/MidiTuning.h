// MIDI Tuning Standard system-exclusive messages applied to a frequency table as they arrive: the
// single-note change (real-time 08 02), the bulk dump (08 01) and the scale/octave tunings (08 08, 08 09).
#pragma once

#include <cstdint>

#include "Table.h"

namespace tuning
{
/** Applies one whole system-exclusive message (F0 ... F7) to table and returns true when it was a
    valid tuning message; anything else, a message of the wrong length, a data byte above 7F, a bad
    bulk-dump checksum or a scale/octave message addressed to no channel leaves table untouched and
    returns false. Any device id and tuning program are accepted: the instrument keeps one tuning for
    all channels. Audio thread safe: no allocation, no lock. */
bool applyMidiTuning (const std::uint8_t* data, int size, Table& table) noexcept;

/** Whether applyMidiTuning would take this message, without applying it. Audio thread safe. */
bool isMidiTuning (const std::uint8_t* data, int size) noexcept;
} // namespace tuning
