// The effect-module table: its shape, the presets exactly as they were voiced, ranges, and the
// dial-group captions that share names with the first module pair.
#include "content/Effects.h"

#include "parameters/Specs.h"

#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

namespace
{
using celvane::effects;

// Checks the effect modules and their presets against literal copies kept here. The modules table
// ties each module to a stretch of the sound parameters, and the presets table lists the preset
// values row by row. The tests walk both beside effects, taking ids and limits from specs and
// division labels from echoClock. A preset row finds its counterpart by module number and by its
// place among that module's rows, so those rows must keep the order of the real table.
struct ModuleCase
{
    const char* name;
    // Index into specs of the module's first parameter; parameter k is firstParam + k. The
    // stretches do not touch everywhere: 19 and 24 belong to none of the six modules.
    int firstParam;
    // Three for the echo and four for the others; the loops stop at count, so the echo's nullptr
    // id is not compared.
    int count;
    std::array<const char*, 4> parameterIds; // the ids a preset sets, in order
};

// The rows stand in the order of effects, since the test below uses one index for both.
const ModuleCase modules[] {
    { "Stereo echo", 16, 3, { "echo", "echoTime", "feedback", nullptr } },
    { "Diffuse space", 20, 4, { "space", "decay", "damping", "predelay" } },
    { "Reverb", 25, 4, { "roomMix", "roomSize", "roomTone", "roomWidth" } },
    { "Chorus", 29, 4, { "chorusMix", "chorusRate", "chorusDepth", "chorusSpread" } },
    { "Saturation", 33, 4, { "satMix", "satDrive", "satTone", "satBias" } },
    { "Flanger", 37, 4, { "flangerMix", "flangerRate", "flangerDepth", "flangerFeedback" } },
};

struct PresetCase
{
    // Index into effects, 0 for the echo up to 5 for the flanger.
    int module;
    const char* name;
    // In parameter order, padded to four; the echo's unused fourth value is 0.
    std::array<float, 4> values;
    // Row of echoClock::times, and 0 for presets outside the echo. "Dotted relay" has 10, the row
    // labelled "1/8 D".
    int division;
};

// clang-format off
const PresetCase presets[] {
    { 0, "Hull slap",             { 19, 83, 9, 0 },          0 },
    { 0, "Double beacon",         { 27, 180, 17, 0 },        0 },
    { 0, "Telemetry eighths",     { 33, 312, 34, 0 },        8 },
    { 0, "Dotted relay",          { 39, 469, 43, 0 },       10 },
    { 0, "Slow flyby",            { 24, 710, 49, 0 },        0 },
    { 0, "Crossing signals",      { 42, 375, 60, 0 },        9 },
    { 0, "Distant reply",         { 21, 1120, 29, 0 },       0 },
    { 0, "Long-range ping",       { 32, 1320, 72, 0 },      14 },
    { 1, "Cabin lining",          { 13, 0.78f, 81, 2 },      0 },
    { 1, "Dust chamber",          { 25, 2.4f, 73, 9 },       0 },
    { 1, "Silver wake",           { 29, 4.1f, 26, 22 },      0 },
    { 1, "Terminator haze",       { 34, 6.8f, 82, 44 },      0 },
    { 1, "Auroral veil",          { 45, 9.5f, 39, 66 },      0 },
    { 1, "Ice cavern",            { 37, 12.4f, 20, 102 },    0 },
    { 1, "Dark matter",           { 50, 19, 90, 37 },        0 },
    { 1, "Beyond the heliopause", { 54, 25, 58, 145 },       0 },
    { 2, "Probe cabin",           { 11, 16, 68, 34 },        0 },
    { 2, "Landing bay",           { 19, 36, 54, 65 },        0 },
    { 2, "Copper plate",          { 23, 48, 23, 86 },        0 },
    { 2, "Shadow hall",           { 29, 67, 82, 76 },        0 },
    { 2, "Glass observatory",     { 34, 72, 32, 98 },        0 },
    { 2, "Lunar cathedral",       { 42, 88, 52, 100 },       0 },
    { 2, "Narrow shaft",          { 31, 78, 71, 16 },        0 },
    { 2, "Event horizon",         { 51, 97, 88, 94 },        0 },
    { 3, "Fine double",           { 15, 0.31f, 0.72f, 68 },  0 },
    { 3, "Slow parallax",         { 24, 0.085f, 2.4f, 145 }, 0 },
    { 3, "Twin carriers",         { 28, 0.42f, 1.8f, 180 },  0 },
    { 3, "Mercury ensemble",      { 37, 0.63f, 3.4f, 112 },  0 },
    { 3, "Worn transmission",     { 32, 0.82f, 4.1f, 18 },   0 },
    { 3, "Ice ribbons",           { 36, 0.19f, 5.2f, 156 },  0 },
    { 3, "Liquid orbit",          { 44, 0.12f, 7.5f, 100 },  0 },
    { 3, "Beacon tremble",        { 22, 1.65f, 1.3f, 80 },   0 },
    { 4, "Console warmth",        { 27, 4.5f, 12400, 3 },    0 },
    { 4, "Copper winding",        { 43, 9, 7100, 22 },       0 },
    { 4, "Sub ballast",           { 55, 12, 1250, 0 },       0 },
    { 4, "Soft telemetry",        { 49, 13, 4200, -26 },     0 },
    { 4, "Crater punch",          { 62, 18, 3200, 10 },      0 },
    { 4, "Broken antenna",        { 71, 23, 8600, -46 },     0 },
    { 4, "Magnetic core",         { 83, 19, 1850, 34 },      0 },
    { 4, "Redline parallel",      { 42, 29, 5600, 0 },       0 },
    { 5, "Hull shimmer",          { 14, 0.09f, 0.85f, 13 },  0 },
    { 5, "Solar foil",            { 25, 0.16f, 2.15f, 36 },  0 },
    { 5, "Retrograde comb",       { 29, 0.13f, 2.9f, -43 },  0 },
    { 5, "Gravity well",          { 34, 0.042f, 5.2f, 57 },  0 },
    { 5, "Ring crossing",         { 31, 0.48f, 2.4f, -36 },  0 },
    { 5, "Plasma arc",            { 40, 0.31f, 4.6f, 66 },   0 },
    { 5, "Slow eclipse",          { 36, 0.025f, 7.8f, -60 }, 0 },
    { 5, "Ion flutter",           { 20, 1.14f, 1.7f, 28 },   0 },
};
// clang-format on
} // namespace

TEST (Effects, ModulesCoverTheirNamedParameterRuns)
{
    // Has to be an ASSERT: the loop runs to effects.size() but also reads modules, which has six
    // rows.
    ASSERT_EQ (effects.size(), 6u);
    for (size_t m = 0; m < effects.size(); ++m)
    {
        const auto& module = effects[m];
        const auto& expected = modules[m];
        EXPECT_STREQ (module.name, expected.name);
        EXPECT_EQ (module.firstParam, expected.firstParam) << expected.name;
        // Stops the test before the id loop, which would run past the four ids if a module claimed
        // more.
        ASSERT_EQ (module.count, expected.count) << expected.name;
        // The sum is one past the module's last parameter, so equality is allowed; the flanger
        // ends at 37 + 4 = 41.
        ASSERT_LE (module.firstParam + module.count, celvane::numSoundValues);
        for (int k = 0; k < module.count; ++k)
            EXPECT_STREQ (celvane::specs[(size_t) (module.firstParam + k)].id, expected.parameterIds[(size_t) k])
                << expected.name;
        // The next test relies on this number when it indexes the presets of a module from 0 to 7.
        EXPECT_EQ (module.presets.size(), 8u);
    }
}

TEST (Effects, PresetsAreExactAndInRange)
{
    // Six modules with eight presets each; together with the slot counters this makes the table
    // cover the presets completely.
    ASSERT_EQ (std::size (presets), 48u);
    // slot[m] counts the rows of module m met so far. The first row with module 1, "Cabin lining",
    // is compared with that module's preset 0, the next, "Dust chamber", with preset 1.
    int slot[6] {};
    for (const auto& expected : presets)
    {
        const auto& module = effects[(size_t) expected.module];
        const auto& preset = module.presets[(size_t) slot[expected.module]++];
        EXPECT_STREQ (preset.name, expected.name);
        EXPECT_EQ (preset.division, expected.division) << expected.name;
        // Runs to four, not to count, so the padding value of the echo presets is compared as
        // well.
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ (preset.values[(size_t) k], expected.values[(size_t) k]) << expected.name << " value " << k;
            // A padding value has no parameter: for the echo, 16 + 3 = 19 lies outside the module,
            // and its limits would say nothing about the value.
            if (k >= module.count)
                continue;
            const auto& spec = celvane::specs[(size_t) (module.firstParam + k)];
            EXPECT_GE (preset.values[(size_t) k], spec.minimum) << expected.name << " " << spec.id;
            EXPECT_LE (preset.values[(size_t) k], spec.maximum) << expected.name << " " << spec.id;
        }
    }
}

TEST (Effects, OnlyTheEchoCarriesDivisionsAndTheyNameClockRows)
{
    // Declared outside both loops, so a preset name must be unique across all modules and not just
    // within its own.
    std::set<std::string> names;
    for (const auto& module : effects)
        for (const auto& preset : module.presets)
        {
            EXPECT_TRUE (names.insert (preset.name).second) << "repeated preset name " << preset.name;
            ASSERT_GE (preset.division, 0);
            // A division is used as an index into the clock times, so it must be below numTimes;
            // the last check of this test does such a lookup.
            ASSERT_LT (preset.division, celvane::echoClock::numTimes);
            // The echo is recognised by its first parameter rather than its position, so this rule
            // does not depend on the order of the modules.
            if (module.firstParam != celvane::sound::echo)
            {
                EXPECT_EQ (preset.division, 0) << preset.name;
            }
        }
    // Confirms which preset sits in place 3 before the next line looks up its division, so a
    // reordered table is reported by name.
    EXPECT_STREQ (effects[0].presets[3].name, "Dotted relay");
    EXPECT_STREQ (celvane::echoClock::times[(size_t) effects[0].presets[3].division].label, "1/8 D");
}

TEST (Effects, GroupCaptionsEndWithTheFirstModulePair)
{
    const char* expected[] { "Source mix", "Spectral colour", "Envelope & orbit", "Modulation depths", "Stereo echo",
                             "Diffuse space" };
    for (size_t g = 0; g < 6; ++g)
        EXPECT_STREQ (celvane::groupNames[g], expected[g]);
    // Groups 4 and 5 correspond to modules 0 and 1. Comparing the two tables directly means a
    // module cannot be renamed without its caption.
    EXPECT_STREQ (celvane::groupNames[4], effects[0].name);
    EXPECT_STREQ (celvane::groupNames[5], effects[1].name);
}
