// The thirty factory step patterns shipped with the instrument, and the step record they share
// with the sequencer. Pure data: loading and matching are the sequencer's business.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace celvane
{
/** One sequencer step, in the order of Sequence::fieldIds. */
struct Step
{
    int32_t pitch = 0;     // semitones above the pattern root, -24..24
    int32_t velocity = 0;  // MIDI velocity, 0 makes the step a rest
    int32_t gate = 60;     // percent of one hit's span, 5..99
    int32_t repeats = 1;   // evenly spaced hits inside the step, 1..4
    int32_t octave = 0;    // octave offset, -9..9

    bool operator== (const Step&) const = default;
};

inline constexpr int maxSteps = 32;

/** One factory pattern. Steps at or beyond length hold the rest values { 0, 0, 60, 1, 0 }. */
struct Pattern
{
    const char* name;
    int length;   // 1..32
    int division; // index into Sequence::lengths
    int root;     // MIDI note that pitch 0, octave 0 plays
    int swing;    // percent of a step by which odd steps are delayed
    std::array<Step, maxSteps> steps;
};

/** The factory bank in its fixed order, built once on first use; safe from any thread. */
const std::vector<Pattern>& patterns();
} // namespace celvane
