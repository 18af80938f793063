// What descriptions promise, and the measurement each promise is held to.
#pragma once

#include "Measure.h"

#include "content/Bank.h"

#include <string_view>
#include <vector>

namespace audit
{
/** One note of a sound measured for its description: on its reference key, held a second (drums hit). */
struct Measured
{
    double rise = 0.0;        // s to within 3 dB of the loudest 5 ms
    double decay = 0.0;       // s from the loudest 10 ms to 40 dB below, echoes and space included
    double dryDecay = 0.0;    // the same with the echo off
    double ringDecay = 0.0;   // the decay of a drum hit held a second, so its release cannot cut the ring short
                              // (the decay itself for pitched sounds, whose note is held that long already)
    double centroid = 0.0;    // Hz
    double shareAbove2k = 0.0; // of the energy of both channels
    double echoDb = -200.0;   // echo energy against the rest of the sound
    double echoTail = 0.0;    // s the echo alone rings, to 40 dB below its loudest
    Wobble wobble;            // of the partial at the note's pitch, held 4 s (only when a claim needs it)
    Wobble stillWobble;       // the same with drift, orbit, chorus and flanger off: what the timbre alone reads
};

Measured measureNote (const celvane::Sound& sound, double sampleRate);

struct Claim
{
    const char* words;    // as they stand in a description, lower case, punctuation as spaces
    const char* property; // what is measured
    bool atLeast;         // the measurement must reach the threshold (else stay at or below it)
    double threshold;     // absolute, or a factor of the family's median of the same measurement
    bool relativeToFamily;
    double plainly;       // for family-relative words: a value that holds whatever the family (0: none)
    double (*measure) (const Measured&);
};

/** The claims table: every phrase a description may use to promise something measurable. */
const std::vector<Claim>& claims();

struct Check
{
    const Claim* claim;
    double threshold; // in the property's unit
    double measured;
    bool holds;
};

/** The claims the description makes, each measured; family holds the notes of every sound of the
    sound's family, which family-relative claims take their median from. A phrase inside a longer matched
    phrase ("short" in "short echo") is judged by the longer one only. */
std::vector<Check> checkClaims (std::string_view description, const Measured& note,
                                const std::vector<const Measured*>& family);
} // namespace audit
