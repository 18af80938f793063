// The factory sound record and the bank of 138 factory sounds in their fixed order.
// Data only: loading a sound into the parameters, Inspire and Evolve are the processor's work.
#pragma once

#include "../parameters/Specs.h"

#include <array>
#include <vector>

namespace celvane
{
/** One factory sound: values in real units, one per row of specs, master (index 24) always -6. */
struct Sound
{
    const char* family;      // sounds of one family form one sub-menu
    const char* name;        // unique in the bank
    const char* description; // one sentence
    SoundValues values;
    float trimDb; // output level correction, applied by the engine as 2^(trimDb / 6.0206)
};

inline constexpr int numFactorySounds = 138;

/** The constant table behind bank(), in bank order; the index is a sound's identity. */
extern const std::array<Sound, numFactorySounds> factorySounds;

/** The 138 factory sounds in bank order, built once (thread-safe) and never changed; any thread. */
const std::vector<Sound>& bank();
} // namespace celvane
