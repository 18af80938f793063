// The effect chain measured on its own: echo taps and their alternation, width, the limiter's curve,
// modules that restart from silence, the diffuse network's decay and send.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace celvane::testing
{
namespace
{
    // Runs input through the chain in chunks of 32, as render does, and takes the chain's fixed latency
    // out, so each output sample lines up with the input sample it comes from.
    Stereo runEffects (Engine& engine, Stereo signal)
    {
        const std::size_t length = signal.size(), latency = (std::size_t) Engine::latencySamples;
        signal.left.resize (length + latency, 0.0f);
        signal.right.resize (length + latency, 0.0f);
        for (std::size_t start = 0; start < signal.size(); start += 32)
        {
            const int n = (int) std::min<std::size_t> (32, signal.size() - start);
            engine.effects (signal.left.data() + start, signal.right.data() + start, n);
        }
        signal.left.erase (signal.left.begin(), signal.left.begin() + (long) latency);
        signal.right.erase (signal.right.begin(), signal.right.begin() + (long) latency);
        return signal;
    }

    Stereo silence (std::size_t n) { return { std::vector<float> (n), std::vector<float> (n) }; }

    Stereo impulse (std::size_t n, float leftValue, float rightValue)
    {
        auto s = silence (n);
        s.left[0] = leftValue;
        s.right[0] = rightValue;
        return s;
    }

    Stereo noise (std::size_t n, unsigned seed, float amplitude = 0.3f)
    {
        std::mt19937 random (seed);
        std::uniform_real_distribution<float> u (-amplitude, amplitude);
        auto s = silence (n);
        for (std::size_t i = 0; i < n; ++i)
        {
            s.left[i] = u (random);
            s.right[i] = u (random);
        }
        return s;
    }

    std::size_t loudest (const std::vector<float>& x, std::size_t begin, std::size_t end)
    {
        std::size_t best = begin;
        for (auto i = begin; i < end; ++i)
            if (std::abs (x[i]) > std::abs (x[best]))
                best = i;
        return best;
    }

    double energy (const std::vector<float>& x, std::size_t begin, std::size_t end)
    {
        double e = 0.0;
        for (auto i = begin; i < end && i < x.size(); ++i)
            e += (double) x[i] * x[i];
        return e;
    }

    SoundValues echoSound (float echoTimeMs, float feedbackPercent)
    {
        auto v = drySound();
        v[sound::echo] = 100.0f;
        v[sound::echoTime] = echoTimeMs;
        v[sound::feedback] = feedbackPercent;
        return v;
    }
} // namespace

TEST (EngineEffects, EchoTapsSitAtTheEchoTimeAndThreeQuartersOfIt)
{
    struct Case
    {
        double rate;
        float echoTimeMs;
        std::size_t leftTap, rightTap;
        bool wholeRightTap;
    };
    const Case cases[] {
        { 48000.0, 530.0f, 25440, 19080, true },
        { 44100.0, 100.0f, 4410, 3307, false }, // 3307.5: the right tap interpolates between two samples
        { 8000.0, 12000.0f, 96000, 72000, true }, // the longest synchronised echo fits its 12 s and 9 s lines
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.rate << " Hz, " << c.echoTimeMs << " ms");
        auto engine = makeEngine (echoSound (c.echoTimeMs, 0.0f), c.rate);
        const auto length = c.leftTap + 2000;
        const auto out = runEffects (*engine, impulse (length, 0.5f, 0.25f));

        EXPECT_FLOAT_EQ (out.left[0], 0.5f) << "the dry impulse passes at unity";
        EXPECT_EQ (loudest (out.left, 1, length), c.leftTap);
        EXPECT_EQ (loudest (out.right, 1, length), c.rightTap);

        // One echo per side without feedback: 0.75 x 0.009 x echo, less the slight low cut of the input.
        const double lowCut = 1.0 - std::exp (-2.0 * M_PI * 115.0 / c.rate);
        const double level = 0.75 * 0.009 * 100.0 * (1.0 - 0.86 * lowCut);
        if (c.wholeRightTap)
        {
            EXPECT_NEAR (out.right[c.rightTap], 0.25 * level, 1.0e-4);
        }
        else
        {
            EXPECT_NEAR (out.right[c.rightTap], 0.5 * 0.25 * level, 1.0e-3);
            EXPECT_NEAR (out.right[c.rightTap + 1], 0.5 * 0.25 * level, 2.0e-3); // plus the low cut's tail
        }
        EXPECT_NEAR (out.left[c.leftTap], 0.5 * level, 1.0e-4);
        EXPECT_LT (energy (out.left, c.leftTap + 200, length), 1.0e-4 * energy (out.left, c.leftTap, c.leftTap + 1)) << "no second repeat";
    }
}

TEST (EngineEffects, RepeatsWithFeedbackAlternateSides)
{
    auto engine = makeEngine (echoSound (530.0f, 60.0f));
    const std::size_t left1 = 25440, right2 = 25440 + 19080, left3 = right2 + 25440;
    const auto out = runEffects (*engine, impulse (left3 + 2000, 0.5f, 0.0f));
    auto around = [] (const std::vector<float>& x, std::size_t centre) { return energy (x, centre - 20, centre + 80); };

    EXPECT_GT (around (out.left, left1), 0.01);
    EXPECT_LT (around (out.right, left1), 1.0e-12);
    EXPECT_GT (around (out.right, right2), 1.0e-3) << "the left echo feeds the right line";
    EXPECT_LT (around (out.left, right2), 1.0e-12);
    EXPECT_GT (around (out.left, left3), 1.0e-4) << "and the right echo feeds the left line";
    EXPECT_LT (around (out.right, left3), 1.0e-12);
    EXPECT_LT (around (out.left, left3), around (out.right, right2)) << "each repeat is softer";
}

TEST (EngineEffects, WidthScalesTheSideSignalOnly)
{
    const auto input = noise (2048, 3);
    for (float width : { 0.0f, 100.0f, 140.0f })
    {
        SCOPED_TRACE (width);
        auto v = drySound();
        v[sound::width] = width;
        auto engine = makeEngine (v);
        const auto out = runEffects (*engine, input);
        for (std::size_t i = 0; i < input.size(); ++i)
        {
            const float mid = (input.left[i] + input.right[i]) * 0.5f;
            const float side = (input.left[i] - input.right[i]) * 0.5f;
            ASSERT_NEAR ((out.left[i] + out.right[i]) * 0.5f, mid, 1.0e-6f) << i;
            ASSERT_NEAR ((out.left[i] - out.right[i]) * 0.5f, side * width * 0.01f, 1.0e-6f) << i;
        }
        if (width == 0.0f)
        {
            EXPECT_EQ (out.left, out.right) << "width 0 is mono";
        }
        if (width == 100.0f)
        {
            for (std::size_t i = 0; i < input.size(); ++i)
                ASSERT_NEAR (out.left[i], input.left[i], 1.0e-7f) << "width 100 and 0 dB leave the signal alone";
        }
    }
}

TEST (EngineEffects, LimiterIsTransparentBelowItsKneeAndNeverExceedsItsCeiling)
{
    auto engine = makeEngine (drySound());
    const std::size_t n = 4096;
    auto ramp = silence (n);
    for (std::size_t i = 0; i < n; ++i)
        ramp.left[i] = ramp.right[i] = -8.0f + 16.0f * (float) i / (float) (n - 1);
    const auto out = runEffects (*engine, ramp);

    for (std::size_t i = 0; i < n; ++i)
    {
        const float x = ramp.left[i], y = out.left[i];
        ASSERT_LT (std::abs (y), 0.98f);
        ASSERT_EQ (std::signbit (x), std::signbit (y));
        if (std::abs (x) <= 0.78f)
        {
            ASSERT_EQ (y, x) << "unchanged up to the knee";
        }
        if (i > 0)
        {
            ASSERT_GE (y, out.left[i - 1]) << "monotonic";
        }
    }

    auto one = silence (32);
    one.left[0] = 1.0f;
    one.left[1] = -1.0f;
    one.left[2] = 1000.0f;
    const auto limited = runEffects (*makeEngine (drySound()), one);
    EXPECT_NEAR (limited.left[0], 0.8848f, 1.0e-4f);
    EXPECT_NEAR (limited.left[1], -0.8848f, 1.0e-4f);
    EXPECT_NEAR (limited.left[2], 0.98f, 1.0e-4f);
}

TEST (EngineEffects, OutputLevelAndTrimApplyAsDecibels)
{
    auto v = drySound();
    v[sound::master] = -12.0412f; // a quarter
    auto engine = makeEngine (v, 48000.0, 6.0206f); // trim doubles
    const auto input = noise (512, 5);
    const auto out = runEffects (*engine, input);
    for (std::size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR (out.left[i], 0.5f * input.left[i], 1.0e-6f);
}

TEST (EngineEffects, ModulesSwitchedOffRestartFromSilence)
{
    struct Case
    {
        const char* name;
        Index mix;
    };
    const Case cases[] {
        { "saturation", sound::satMix }, { "chorus", sound::chorusMix }, { "flanger", sound::flangerMix }, { "hall", sound::roomMix },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto on = drySound();
        on[(size_t) c.mix] = 100.0f;
        auto off = on;
        off[(size_t) c.mix] = 0.0f;

        // Without switching off, the module's memory rings on into silence: the test can see stale state.
        auto ringing = makeEngine (on);
        runEffects (*ringing, noise (24000, 11));
        EXPECT_GT (peak (runEffects (*ringing, silence (64)).left), 1.0e-4f);

        auto engine = makeEngine (on);
        runEffects (*engine, noise (24000, 11));
        settle (*engine, off);
        runEffects (*engine, silence (32)); // the module sees its mix at 0 and forgets
        settle (*engine, on);
        const auto out = runEffects (*engine, silence (4800));
        EXPECT_EQ (peak (out.left), 0.0f);
        EXPECT_EQ (peak (out.right), 0.0f);
    }
}

TEST (EngineEffects, DecayChangeReachesAllEightLines)
{
    auto v = drySound();
    v[sound::space] = 100.0f;
    v[sound::decay] = 30.0f;
    v[sound::damping] = 0.0f;
    v[sound::predelay] = 0.0f;
    auto engine = makeEngine (v);
    runEffects (*engine, noise (4800, 17));
    const auto before = runEffects (*engine, silence (9600));
    const double ringing = rms (before.left, 4800) + rms (before.right, 4800);
    ASSERT_GT (ringing, 1.0e-3);

    v[sound::decay] = 0.5f;
    settle (*engine, v);
    const auto after = runEffects (*engine, silence (48000));
    // 60 dB per 0.5 s on every line: 0.9 s later the field is more than 100 dB down. A line left at 30 s
    // would still ring at a large fraction of its level.
    const double late = rms (after.left, 43200) + rms (after.right, 43200);
    EXPECT_LT (late, 1.0e-5 * ringing);
    EXPECT_GT (late, 0.0);
}

TEST (EngineEffects, SpaceAtZeroStopsFeedingTheNetworkButItsTailDecays)
{
    auto v = drySound();
    v[sound::space] = 80.0f;
    auto withSilence = makeEngine (v);
    auto withNoise = makeEngine (v);
    for (Engine* e : { withSilence.get(), withNoise.get() })
    {
        runEffects (*e, noise (9600, 21));
        auto closed = v;
        closed[sound::space] = 0.0f;
        settle (*e, closed);
    }

    const auto tail = runEffects (*withSilence, silence (24000));
    const auto input = noise (24000, 23, 0.1f);
    const auto mixed = runEffects (*withNoise, input);
    EXPECT_GT (rms (tail.left, 0, 2400), 1.0e-3) << "the existing tail still sounds";
    EXPECT_LT (rms (tail.left, 21600), rms (tail.left, 0, 2400)) << "and decays";
    for (std::size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR (mixed.left[i] - input.left[i], tail.left[i], 1.0e-6f) << "new input does not enter the network: " << i;
}
} // namespace celvane::testing

namespace celvane::testing
{
TEST (EngineEffects, HallFollowsTheFrameworkReverb)
{
    // The engine's hall keeps the framework reverb's arithmetic; only that reverb's rounding of its
    // states to steps of about 7.5e-9 is left out, so the two agree far below audibility, parameter
    // ramps, odd chunk lengths and pieces longer than the shortest filter included.
    std::mt19937 random (11);
    std::uniform_real_distribution<float> noise (-0.4f, 0.4f), unit (0.0f, 1.0f);
    for (double rate : { 8000.0, 44100.0, 96000.0 })
    {
        Engine::Hall hall;
        juce::Reverb framework;
        hall.setSampleRate (rate);
        framework.setSampleRate (rate);
        double worst = 0.0;
        for (int block = 0; block < 400; ++block)
        {
            if (block % 100 == 0)
            {
                juce::Reverb::Parameters p;
                p.roomSize = unit (random);
                p.damping = unit (random);
                p.wetLevel = unit (random);
                p.dryLevel = unit (random);
                p.width = unit (random);
                hall.setParameters (p);
                framework.setParameters (p);
            }
            const int n = 1 + (block * 37) % 96;
            std::vector<float> left ((std::size_t) n), right ((std::size_t) n);
            for (int i = 0; i < n && block < 300; ++i)
            {
                left[(std::size_t) i] = noise (random);
                right[(std::size_t) i] = noise (random);
            }
            auto expectedLeft = left, expectedRight = right;
            hall.processStereo (left.data(), right.data(), n);
            framework.processStereo (expectedLeft.data(), expectedRight.data(), n);
            for (std::size_t i = 0; i < (std::size_t) n; ++i)
                worst = std::max ({ worst, (double) std::abs (left[i] - expectedLeft[i]), (double) std::abs (right[i] - expectedRight[i]) });
        }
        EXPECT_LT (worst, 1.0e-5) << rate << " Hz";
    }
}
} // namespace celvane::testing

namespace celvane::testing
{
namespace
{
    // A plain delay history for the references below: read (d) as the engine's lines, d samples back,
    // interpolating toward the older sample; nothing before the first push.
    struct History
    {
        std::vector<float> samples;
        float at (long back) const
        {
            const long i = (long) samples.size() - back;
            return i >= 0 ? samples[(std::size_t) i] : 0.0f;
        }
        float read (float d) const
        {
            const int whole = (int) d;
            const float newer = at (whole), older = at (whole + 1);
            return newer + (older - newer) * (d - (float) whole);
        }
    };
} // namespace

// The echo, written out sample by sample as its formulas read, against the engine's chunked echo: the
// times include taps shorter than a chunk at low rates (the engine's sample-by-sample path) and long
// ones (read for the whole chunk before it is written).
TEST (EngineEffects, EchoMatchesItsFormulasSampleBySample)
{
    struct Case
    {
        double rate;
        float echoTimeMs, feedbackPercent;
    };
    const Case cases[] { { 8000.0, 1.0f, 80.0f }, { 8000.0, 3.0f, 50.0f }, { 11025.0, 2.5f, 82.0f },
                         { 22050.0, 1.0f, 60.0f }, { 44100.0, 1.0f, 70.0f }, { 48000.0, 530.0f, 50.0f },
                         { 96000.0, 2.0f, 82.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.rate << " Hz, " << c.echoTimeMs << " ms");
        auto values = echoSound (c.echoTimeMs, c.feedbackPercent);
        auto engine = makeEngine (values, c.rate);
        const auto input = noise (4000, 11, 0.2f);
        const auto out = runEffects (*engine, input);

        const float sr = (float) c.rate;
        const float echoTone = 1.0f - std::exp (-23247.787f / sr);
        const float lowCut = 1.0f - std::exp (-722.56635f / sr);
        const auto delayLeft = (float) ((double) c.echoTimeMs * (double) sr * 0.001);
        const auto delayRight = (float) (0.75 * (double) c.echoTimeMs * (double) sr * 0.001);
        const float send = 0.009f * values[sound::echo], feedback = 0.01f * c.feedbackPercent;
        History lineLeft, lineRight;
        float filterLeft = 0.0f, filterRight = 0.0f, lowLeft = 0.0f, lowRight = 0.0f;
        float worst = 0.0f;
        for (std::size_t i = 0; i < input.size(); ++i)
        {
            const float inLeft = input.left[i], inRight = input.right[i];
            const float tapLeft = lineLeft.read (delayLeft), tapRight = lineRight.read (delayRight);
            filterLeft += (tapLeft - filterLeft) * echoTone;
            filterRight += (tapRight - filterRight) * echoTone;
            lowLeft += (inLeft - lowLeft) * lowCut;
            lowRight += (inRight - lowRight) * lowCut;
            lineLeft.samples.push_back (send * (inLeft - 0.86f * lowLeft) + feedback * filterRight);
            lineRight.samples.push_back (send * (inRight - 0.86f * lowRight) + feedback * filterLeft);
            // Unity width and level, no space: the output is the dry sound plus the taps.
            const float wetLeft = inLeft + 0.75f * tapLeft, wetRight = inRight + 0.75f * tapRight;
            const float mid = (wetLeft + wetRight) * 0.5f, side = (wetLeft - wetRight) * 0.5f;
            worst = std::max ({ worst, std::abs (out.left[i] - (mid + side)), std::abs (out.right[i] - (mid - side)) });
        }
        EXPECT_LT (worst, 1.0e-6f);
    }
}

// Every block path (echo and pre-delay read before their chunk is written, the flanger's block part)
// has to give exactly what the same chain gives one sample per call, where every read necessarily
// precedes the write. The cases glide the echo and pre-delay from beyond a chunk to below one, and
// sweep the flanger's delay under a chunk at low rates.
TEST (EngineEffects, ChunkedChainEqualsTheChainSampleBySample)
{
    struct Case
    {
        double rate;
        float fromEchoMs, toEchoMs, fromPredelayMs, toPredelayMs, flangerDepthMs;
    };
    const Case cases[] { { 8000.0, 12.0f, 1.0f, 12.0f, 0.0f, 0.15f }, { 11025.0, 1.0f, 9.0f, 0.0f, 8.0f, 9.0f },
                         { 22050.0, 6.0f, 1.0f, 4.0f, 0.5f, 0.15f }, { 48000.0, 530.0f, 1.0f, 41.0f, 0.0f, 0.15f },
                         { 48000.0, 1.0f, 900.0f, 0.0f, 210.0f, 9.0f }, { 96000.0, 1.0f, 1.0f, 0.0f, 0.0f, 3.6f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.rate << " Hz, echo " << c.fromEchoMs << " to " << c.toEchoMs
                                         << " ms, pre-delay " << c.fromPredelayMs << " to " << c.toPredelayMs << " ms");
        auto from = allEffectsSound();
        from[sound::echoTime] = c.fromEchoMs;
        from[sound::predelay] = c.fromPredelayMs;
        from[sound::flangerDepth] = c.flangerDepthMs;
        from[sound::flangerFeedback] = -82.0f;
        auto to = from;
        to[sound::echoTime] = c.toEchoMs;
        to[sound::predelay] = c.toPredelayMs;

        // Two engines with the same history: a note, then the new times, rendered for 30 ms so that the
        // smoothed values have moved and the delays are gliding.
        std::unique_ptr<Engine> engines[2];
        for (auto& engine : engines)
        {
            engine = makeEngine (from, c.rate);
            engine->noteOn (0, 60, 0.8f, 60, 1);
            render (*engine, samplesFor (*engine, 0.01));
            engine->parameters (to, 0.0f);
            render (*engine, samplesFor (*engine, 0.03), 32);
        }

        const auto input = noise ((std::size_t) (c.rate * 0.25), 5);
        auto chunked = input;
        for (std::size_t start = 0; start < chunked.size(); start += 32)
            engines[0]->effects (chunked.left.data() + start, chunked.right.data() + start,
                                 (int) std::min<std::size_t> (32, chunked.size() - start));
        auto single = input;
        for (std::size_t i = 0; i < single.size(); ++i)
            engines[1]->effects (single.left.data() + i, single.right.data() + i, 1);

        std::size_t mismatches = 0;
        for (std::size_t i = 0; i < input.size(); ++i)
            mismatches += (chunked.left[i] != single.left[i] || chunked.right[i] != single.right[i]) ? 1u : 0u;
        EXPECT_EQ (mismatches, 0u);
    }
}
} // namespace celvane::testing
