// The six effect modules with their eight named presets each, and the captions of the editor's dial groups.
// Data only: applying a preset to the parameters is the editor's and processor's work.
#pragma once

#include <array>

namespace celvane
{
/** One named setting of an effect module, in real units. */
struct EffectPreset
{
    const char* name;
    std::array<float, 4> values; // in the order of the module's parameters; entries beyond count are 0
    int division;                // a row of echoClock::times; only the module starting at echo uses it
};

/** A run of consecutive sound parameters that its presets set together. */
struct EffectModule
{
    const char* name;
    int firstParam; // index in specs of the first parameter a preset sets
    int count;      // how many consecutive parameters a preset sets
    std::array<EffectPreset, 8> presets;
};

inline constexpr int numEffectModules = 6;

/** Indexed by module number; module pair p (0..2) is modules 2p and 2p + 1. */
extern const std::array<EffectModule, numEffectModules> effects;

/** Captions of the editor's dial groups: group g of page p is entry 2p + g. */
extern const std::array<const char*, 6> groupNames;
} // namespace celvane
