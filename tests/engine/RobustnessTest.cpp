// Bounds sweep: every sound parameter at its minimum and maximum, one at a time and all together at random,
// at 8000, 44100 and 192000 Hz, under hard playing (extreme keys, wheel, pressure, bend, a full pool).
// The output stays finite and within the limiter's ceiling, and the tail ends in exact silence.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace celvane::testing
{
namespace
{
    constexpr float ceiling = 0.98f;

    // Plays hard for 0.25 s, releases everything and lets it ring 0.25 s; checks every sample.
    void playHard (Engine& engine, const std::string& label)
    {
        engine.controller (0, 1, 127);
        engine.pressure (0, 1.0f);
        engine.bend (0, 16383);
        engine.bend (1, 0);
        for (int i = 0; i < 26; ++i) // two more than the pool: stealing included
            engine.noteOn (i % 2, i == 0 ? 0 : (i == 1 ? 127 : 20 + 4 * i), i % 3 == 0 ? 1.0f : 0.1f, i, (unsigned long long) i);

        auto out = renderSeconds (engine, 0.25, 97);
        for (int i = 0; i < 26; ++i)
            engine.releaseTrigger (i % 2, i, (unsigned long long) i);
        out.append (renderSeconds (engine, 0.25, 97));

        ASSERT_TRUE (allFinite (out)) << label;
        ASSERT_LE (peak (out.left), ceiling) << label;
        ASSERT_LE (peak (out.right), ceiling) << label;
    }

    SoundValues extremes (std::mt19937& random)
    {
        SoundValues v {};
        for (std::size_t i = 0; i < v.size(); ++i)
            v[i] = (random() & 1) != 0 ? specs[i].maximum : specs[i].minimum;
        return v;
    }
} // namespace

TEST (EngineRobustness, EveryParameterAtEachEndStaysFiniteAndBelowTheCeiling)
{
    for (double rate : { 8000.0, 44100.0, 192000.0 })
    {
        for (std::size_t p = 0; p < specs.size(); ++p)
        {
            for (bool maximum : { false, true })
            {
                auto v = defaultValues();
                v[p] = maximum ? specs[p].maximum : specs[p].minimum;
                auto engine = makeEngine (v, rate, 24.0f); // the loudest trim of the bank, roughly
                playHard (*engine, std::string (specs[p].id) + (maximum ? " max at " : " min at ") + std::to_string ((int) rate));
            }
        }
    }
}

TEST (EngineRobustness, RandomExtremesStayFiniteAndBelowTheCeiling)
{
    std::mt19937 random (2024);
    for (double rate : { 8000.0, 44100.0, 192000.0 })
    {
        for (int round = 0; round < 12; ++round)
        {
            auto engine = makeEngine (extremes (random), rate, 24.0f);
            playHard (*engine, "round " + std::to_string (round) + " at " + std::to_string ((int) rate));
        }
    }
}

TEST (EngineRobustness, SoundChangesWhilePlayingStayBounded)
{
    // Gliding between opposite extremes while voices sound, the way automation or a sound change does.
    std::mt19937 random (77);
    auto engine = makeEngine (extremes (random), 44100.0, 24.0f);
    engine->noteOn (0, 30, 1.0f, 30, 1);
    engine->noteOn (0, 100, 1.0f, 100, 2);
    for (int block = 0; block < 40; ++block)
    {
        engine->parameters (extremes (random), block % 2 == 0 ? 24.0f : -48.0f);
        const auto out = render (*engine, 441, 441);
        ASSERT_TRUE (allFinite (out));
        ASSERT_LE (std::max (peak (out.left), peak (out.right)), ceiling);
    }
}

TEST (EngineRobustness, TailsDecayToExactSilenceAndTheEngineGoesIdle)
{
    std::mt19937 random (99);
    struct Case
    {
        const char* name;
        SoundValues values;
    };
    auto longest = allEffectsSound();
    longest[sound::decay] = 30.0f;
    longest[sound::feedback] = 82.0f;
    longest[sound::echoTime] = 1400.0f;
    longest[sound::roomSize] = 100.0f;
    longest[sound::flangerFeedback] = 82.0f;
    const Case cases[] {
        { "default", defaultValues() },
        { "every effect on, longest tails", longest },
        { "random extremes", extremes (random) },
        { "random extremes again", extremes (random) },
    };
    for (double rate : { 8000.0, 44100.0 })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (::testing::Message() << c.name << " at " << rate);
            auto engine = makeEngine (c.values, rate);
            for (int key : { 36, 48, 60, 72 })
                engine->noteOn (0, key, 1.0f, key, (unsigned long long) key);
            renderSeconds (*engine, 0.5);
            for (int key : { 36, 48, 60, 72 })
                engine->releaseTrigger (0, key, (unsigned long long) key);

            // The tail budget is at least 94 s and 0.075 s per millisecond of echo: 105 s here at most.
            const int limit = samplesFor (*engine, 120.0);
            std::vector<float> left (1024), right (1024);
            int rendered = 0;
            while (! engine->idle() && rendered < limit)
            {
                engine->render (left.data(), right.data(), 1024);
                rendered += 1024;
            }
            EXPECT_TRUE (engine->idle());
            EXPECT_EQ (engine->voicesInUse(), 0);
            engine->render (left.data(), right.data(), 1024);
            EXPECT_EQ (peak (left), 0.0f);
            EXPECT_EQ (peak (right), 0.0f);
        }
    }
}

TEST (EngineRobustness, ValuesThatAreNotNumbersNeverReachTheSound)
{
    // Whatever hands the engine a non-finite value (a damaged state, automation, a fault of ours), at
    // the block's door or in prepare, the sound plays on with the value it had and stays finite.
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float infinity = std::numeric_limits<float>::infinity();
    const auto sound = allEffectsSound();
    for (std::size_t p = 0; p < specs.size(); ++p)
    {
        for (float bad : { nan, infinity, -infinity, 1.0e30f, -1.0e30f })
        {
            SCOPED_TRACE (::testing::Message() << specs[p].id << " = " << bad);
            auto engine = makeEngine (sound, 22050.0);
            engine->noteOn (0, 60, 1.0f, 60, 1);
            renderSeconds (*engine, 0.05);

            auto damaged = sound;
            damaged[p] = bad;
            engine->parameters (damaged, bad);
            auto out = renderSeconds (*engine, 0.3);
            engine->prepare (22050.0, damaged, bad);
            engine->noteOn (0, 64, 1.0f, 64, 2);
            out.append (renderSeconds (*engine, 0.3));

            ASSERT_TRUE (allFinite (out));
            EXPECT_LE (std::max (peak (out.left), peak (out.right)), ceiling);
            if (! std::isfinite (bad)) // kept out entirely, so the sound is the one it was
            {
                EXPECT_GT (rms (out.left, out.size() / 2), 1.0e-4) << "the note after prepare must sound";
            }
        }
    }

    auto engine = makeEngine (sound, nan);
    EXPECT_EQ (engine->getSampleRate(), 48000.0f) << "a rate that is not a number falls back to the engine's own";
    engine->pressure (0, nan);
    engine->noteOn (0, 60, 1.0f, 60, 1);
    EXPECT_TRUE (allFinite (renderSeconds (*engine, 0.1)));
}

TEST (EngineRobustness, AChunkThatComesOutNonFiniteIsSilencedAndClearsEveryMemory)
{
    // Not-a-number samples pushed straight into the effect chain stand for a fault inside the engine:
    // they sit in the echo, diffusion and hall memories and come back later. The chunk where they show
    // is silenced, the memories are cleared, and the engine plays cleanly from the next note on.
    auto engine = makeEngine (allEffectsSound(), 44100.0);
    engine->noteOn (0, 48, 1.0f, 48, 1);
    renderSeconds (*engine, 0.1);

    std::vector<float> poison (Engine::maxChunkSamples, std::numeric_limits<float>::quiet_NaN());
    auto poisonRight = poison;
    engine->effects (poison.data(), poisonRight.data(), Engine::maxChunkSamples);

    const auto afterFault = renderSeconds (*engine, 2.0);
    EXPECT_TRUE (allFinite (afterFault));
    EXPECT_EQ (engine->voicesInUse(), 0) << "the voices were cleared with the memories";
    EXPECT_EQ (peak (afterFault.left, afterFault.size() / 2), 0.0f) << "nothing of the fault rings on";

    engine->noteOn (0, 60, 1.0f, 60, 2);
    const auto next = renderSeconds (*engine, 1.0);
    EXPECT_TRUE (allFinite (next));
    EXPECT_GT (rms (next.left), 1.0e-3);
}
} // namespace celvane::testing
