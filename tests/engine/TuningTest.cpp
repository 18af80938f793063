// The engine's key frequencies: notes start on the table's frequency, a silent key starts no voice,
// and a sounding voice glides to a retuned key but keeps its pitch when the new table silences it.
#include <gtest/gtest.h>

#include <array>
#include <limits>

#include "EngineTestSupport.h"

namespace
{
using namespace celvane::testing;

std::array<float, 128> equalHz()
{
    std::array<float, 128> hz {};
    for (int key = 0; key < 128; ++key)
        hz[(size_t) key] = 440.0f * std::exp2 ((float) (key - 69) / 12.0f);
    return hz;
}

TEST (EngineTuning, NotesStartOnTheTablesFrequencyAndSilentKeysStartNothing)
{
    auto engine = makeEngine (foundationOnly());
    engine->noteOn (0, 69, 1.0f, 69, 1);
    EXPECT_EQ (engine->voice (0).frequency, 440.0f) << "untuned, key 69 is 440 Hz exactly";

    auto table = equalHz();
    table[60] = 250.0f;
    table[61] = 0.0f;
    engine->tune (table);
    engine->noteOn (0, 60, 1.0f, 60, 1);
    EXPECT_EQ (engine->voice (1).frequency, 250.0f);
    engine->noteOn (0, 61, 1.0f, 61, 1);
    EXPECT_EQ (engine->voicesInUse(), 2) << "an unmapped key starts no voice";
}

TEST (EngineTuning, SoundingVoicesGlideToARetunedKeyAndKeepTheirPitchWhenItIsSilenced)
{
    auto engine = makeEngine (foundationOnly());
    engine->noteOn (0, 60, 1.0f, 60, 1);
    engine->noteOn (0, 64, 1.0f, 64, 1);
    const float before64 = engine->voice (1).frequency;

    auto table = equalHz();
    table[60] = 300.0f;
    table[64] = 0.0f;
    engine->tune (table);
    render (*engine, 32);
    const float early = engine->voice (0).frequency;
    EXPECT_GT (early, equalHz()[60]);
    EXPECT_LT (early, 300.0f) << "one chunk moves only part of the way";

    renderSeconds (*engine, 0.3);
    EXPECT_NEAR (engine->voice (0).frequency, 300.0f, 0.01f);
    EXPECT_EQ (engine->voice (1).frequency, before64);

    // Frequencies that are not numbers or not positive count as silent keys, never as pitches.
    table[60] = std::numeric_limits<float>::quiet_NaN();
    table[62] = -5.0f;
    engine->tune (table);
    engine->noteOn (0, 62, 1.0f, 62, 1);
    renderSeconds (*engine, 0.1);
    EXPECT_NEAR (engine->voice (0).frequency, 300.0f, 0.01f);
    EXPECT_EQ (engine->voicesInUse(), 2);
}
} // namespace
