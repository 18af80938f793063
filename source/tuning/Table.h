// The tuning as the voices use it: one frequency per MIDI key, built from a scale and a keyboard map
// on the message thread, and the lock-free hand-over of a new table to the audio thread.
#pragma once

#include <array>
#include <atomic>

#include "KeyboardMap.h"
#include "Scale.h"

namespace tuning
{
/** Frequencies in Hz of MIDI keys 0..127; 0 marks a key that stays silent. */
struct Table
{
    static constexpr int numKeys = 128;
    // Any tuning's keys are kept within these: far outside them a key is no pitch, only a risk to the voices.
    static constexpr float lowestHz = 1.0f;
    static constexpr float highestHz = 20000.0f;

    std::array<float, numKeys> hz {};

    bool operator== (const Table& other) const noexcept { return hz == other.hz; }
};

/** 440 Hz x 2^((key - 69) / 12), computed exactly as the voices always have, so key 69 is 440 Hz. */
Table equalTable() noexcept;

/** The scale played through the map: each mapped key at referenceHz x 2^((its cents - the reference
    key's cents) / 1200), limited to lowestHz..highestHz; keys outside firstKey..lastKey keep their
    equal-tempered frequency, unmapped keys are 0. Message thread (any thread; it does not allocate). */
Table buildTable (const Scale& scale, const KeyboardMap& map) noexcept;

/** Hands tables from one writer thread to one reader thread without locks or waiting: three slots,
    the writer fills its own and swaps it with the middle one, the reader swaps its own with the middle
    one when that holds a table it has not seen. Holds the equal table until the first publish. */
class TableExchange
{
public:
    TableExchange() noexcept;

    /** Offers a new table; a table the reader has not fetched yet is replaced. One writer thread at a
        time (the message thread). */
    void publish (const Table& table) noexcept;

    /** Copies the newest table into out when one arrived since the last fetch; false (out untouched)
        otherwise. Reader thread only (the audio thread): no lock, no allocation, no waiting. */
    bool fetch (Table& out) noexcept;

private:
    static constexpr int freshBit = 4;

    Table slots[3];
    int writing = 0, reading = 1;
    std::atomic<int> middle { 2 }; // slot index, with freshBit while the reader has not taken it
};
} // namespace tuning
