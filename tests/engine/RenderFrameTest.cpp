// The render frame: chunking, chunk-independent smoothing, idle skipping, the effect tail's bookkeeping
// and when a new echo time takes effect.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace celvane::testing
{
namespace
{
    // A gliding sound: the engine renders a note while cutoff and output level move toward new targets.
    std::unique_ptr<Engine> glidingEngine()
    {
        auto engine = makeEngine (defaultValues());
        engine->noteOn (0, 60, 1.0f, 60, 1);
        engine->noteOn (0, 67, 0.7f, 67, 2);
        render (*engine, 1000);
        auto target = defaultValues();
        target[sound::cutoff] = 9000.0f;
        target[sound::master] = -20.0f;
        engine->parameters (target, 3.0f);
        return engine;
    }

    std::vector<int> blockSizes (std::initializer_list<int> sizes) { return sizes; }

    // The lag in [minLag, maxLag] at which x best repeats its segment [begin, begin + length).
    long bestLag (const std::vector<float>& x, std::size_t begin, std::size_t length, long minLag, long maxLag)
    {
        long best = minLag;
        double bestScore = -1.0e300;
        for (long lag = minLag; lag <= maxLag; ++lag)
        {
            double score = 0.0;
            for (std::size_t i = begin; i < begin + length && i + (std::size_t) lag < x.size(); ++i)
                score += (double) x[i] * x[i + (std::size_t) lag];
            if (score > bestScore)
            {
                bestScore = score;
                best = lag;
            }
        }
        return best;
    }

    // A short click: full level within 1 ms, gone within about 50 ms.
    SoundValues clickSound()
    {
        auto v = drySound();
        v[sound::rise] = 0.001f;
        v[sound::holdLevel] = 0.0f;
        v[sound::bodyDecay] = 0.015f;
        v[sound::fall] = 0.012f;
        v[sound::echo] = 100.0f;
        v[sound::feedback] = 0.0f;
        return v;
    }
} // namespace

TEST (EngineRenderFrame, RenderSplitsIntoChunksOfThirtyTwo)
{
    // One call of 100 samples is processed as 32, 32, 32 and 4.
    auto whole = glidingEngine();
    auto pieces = glidingEngine();
    auto halves = glidingEngine();
    const auto a = render (*whole, 100, 100);

    Stereo b { std::vector<float> (100), std::vector<float> (100) };
    int start = 0;
    for (int n : blockSizes ({ 32, 32, 32, 4 }))
    {
        pieces->render (b.left.data() + start, b.right.data() + start, n);
        start += n;
    }
    EXPECT_EQ (a.left, b.left);
    EXPECT_EQ (a.right, b.right);

    // Calls of 50 chunk differently (32, 18, 32, 18), which the smoothing can tell apart.
    const auto c = render (*halves, 100, 50);
    EXPECT_NE (a.left, c.left);
}

TEST (EngineRenderFrame, SmoothingRunsAtTheSameRateForAnyChunkLength)
{
    // The level glides 20 dB down (and the trim 3 dB up): its course must not depend on the host's block size.
    auto reference = glidingEngine();
    const auto expected = render (*reference, 9600, 32);
    for (int block : { 1, 5, 17, 31, 256 })
    {
        SCOPED_TRACE (block);
        auto engine = glidingEngine();
        const auto out = render (*engine, 9600, block);
        for (std::size_t w = 0; w + 480 <= out.size(); w += 480)
        {
            const double want = rms (expected.left, w, w + 480);
            EXPECT_NEAR (rms (out.left, w, w + 480), want, 0.02 * want) << "window at " << w;
        }
    }
}

TEST (EngineRenderFrame, IdleEngineRendersExactSilenceAndWakesOnANote)
{
    auto engine = makeEngine (defaultValues());
    EXPECT_TRUE (engine->idle());
    std::vector<float> left (300, 1.0f), right (300, -1.0f); // render overwrites, it does not add
    engine->render (left.data(), right.data(), 300);
    EXPECT_EQ (peak (left), 0.0f);
    EXPECT_EQ (peak (right), 0.0f);

    engine->noteOn (0, 60, 1.0f, 60, 1);
    EXPECT_FALSE (engine->idle());
    const auto out = render (*engine, 64);
    EXPECT_GT (peak (out.left), 0.0f);
}

TEST (EngineRenderFrame, TailRunsUntilSilentForLongerThanTheEcho)
{
    // limit = max (0.2 s + echo time, 1.6 s) of output below 1e-7 after the last voice has ended.
    struct Case
    {
        float echoTimeMs;
        double expectedSilentSeconds;
    };
    const Case cases[] { { 530.0f, 1.6 }, { 1400.0f, 1.6 }, { 3000.0f, 3.2 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.echoTimeMs);
        auto v = drySound();
        v[sound::fall] = 0.05f;
        v[sound::echoTime] = c.echoTimeMs; // a synchronised echo may exceed the dial's range
        auto engine = makeEngine (v, 8000.0);
        engine->noteOn (0, 60, 1.0f, 60, 1);
        render (*engine, 800);
        engine->releaseTrigger (0, 60, 1);

        // With no effect memory the output is exactly 0 once the voice is gone; count chunks until idle.
        long lastAudible = -1, idleAt = -1, time = 0;
        float left[32], right[32];
        while (idleAt < 0 && time < 8000 * 10)
        {
            engine->render (left, right, 32);
            if (peak (std::vector<float> (left, left + 32)) >= 1.0e-7f)
                lastAudible = time + 32;
            time += 32;
            if (engine->idle())
                idleAt = time;
        }
        ASSERT_GT (lastAudible, 0);
        ASSERT_GT (idleAt, 0);
        EXPECT_EQ (engine->voicesInUse(), 0);
        EXPECT_NEAR ((double) (idleAt - lastAudible) / 8000.0, c.expectedSilentSeconds, 0.01);
    }
}

TEST (EngineRenderFrame, AnyActiveVoiceKeepsTheTailBudgetFull)
{
    // A silent held voice (expression 0) is still a voice: the chain keeps running however quiet it is.
    auto engine = makeEngine (drySound(), 8000.0);
    engine->controller (0, 11, 0);
    engine->noteOn (0, 60, 1.0f, 60, 1);
    renderSeconds (*engine, 5.0);
    EXPECT_FALSE (engine->idle());
    engine->controller (0, 120, 0);
    renderSeconds (*engine, 1.5);
    EXPECT_FALSE (engine->idle());
    renderSeconds (*engine, 0.2);
    EXPECT_TRUE (engine->idle());
}

TEST (EngineRenderFrame, NewEchoTimeIsImmediateWhenSilentAndGlidesWhileSounding)
{
    auto sound = clickSound();
    const std::size_t clickLength = 2400; // 50 ms holds the whole click

    // Idle: the new time is taken at once; the echo of a click lands 300 ms (14400 samples) after it.
    {
        auto engine = makeEngine (sound);
        sound[sound::echoTime] = 300.0f;
        engine->parameters (sound, 0.0f);
        engine->noteOn (0, 72, 1.0f, 72, 1);
        const auto out = renderSeconds (*engine, 0.6);
        EXPECT_EQ (bestLag (out.left, 0, clickLength, 13000, 16000), 14400);
    }

    // Sounding: the delay glides from 530 ms toward 300 ms, so a click right after the change echoes
    // later than 300 ms; a click once the glide has settled echoes at 300 ms.
    {
        sound[sound::echoTime] = 530.0f;
        auto engine = makeEngine (sound);
        engine->controller (1, 11, 0);
        engine->noteOn (1, 40, 1.0f, 40, 1); // keeps the engine sounding without being heard
        renderSeconds (*engine, 0.5);
        sound[sound::echoTime] = 300.0f;
        engine->parameters (sound, 0.0f);
        engine->noteOn (0, 72, 1.0f, 72, 2);
        auto out = renderSeconds (*engine, 1.0);
        const long gliding = bestLag (out.left, 0, clickLength, 13000, 26000);
        EXPECT_GT (gliding, 14400 + 200);
        EXPECT_LT (gliding, 16000);

        renderSeconds (*engine, 1.0);
        engine->noteOn (0, 72, 1.0f, 72, 3);
        out = renderSeconds (*engine, 0.6);
        EXPECT_EQ (bestLag (out.left, 0, clickLength, 13000, 16000), 14400);
    }
}

TEST (EngineRenderFrame, EngineIsReadyWithoutPrepare)
{
    Engine engine;
    EXPECT_EQ (engine.getSampleRate(), 48000.0f);
    engine.noteOn (0, 60, 1.0f, 60, 1);
    const auto out = renderSeconds (engine, 0.5);
    EXPECT_TRUE (allFinite (out));
    EXPECT_GT (rms (out.left), 0.01);

    // The default sound rendered without prepare equals the default sound after prepare at 48 kHz.
    auto prepared = makeEngine (defaultValues(), 48000.0);
    prepared->noteOn (0, 60, 1.0f, 60, 1);
    const auto expected = renderSeconds (*prepared, 0.5);
    EXPECT_EQ (out.left, expected.left);
}

TEST (EngineRenderFrame, PrepareClampsTheRateAndResetClearsEverything)
{
    auto engine = makeEngine (defaultValues(), 100.0);
    EXPECT_EQ (engine->getSampleRate(), 8000.0f);

    engine->noteOn (0, 60, 1.0f, 60, 1);
    engine->controller (0, 64, 127);
    renderSeconds (*engine, 0.3);
    engine->reset();
    EXPECT_TRUE (engine->idle());
    EXPECT_EQ (engine->voicesInUse(), 0);
    EXPECT_EQ (peak (renderSeconds (*engine, 0.1).left), 0.0f);

    // The pedal was reset with the channels: a key up now releases.
    engine->noteOn (0, 60, 1.0f, 60, 2);
    engine->releaseTrigger (0, 60, 2);
    EXPECT_TRUE (engine->voice (0).releasing);
}

TEST (EngineRenderFrame, TrimScalesTheOutputAndANonNumberTrimCountsAsZero)
{
    auto make = [] (float trimDb)
    {
        auto engine = makeEngine (foundationOnly(), 48000.0, trimDb);
        engine->noteOn (0, 60, 0.3f, 60, 1);
        return renderSeconds (*engine, 0.3);
    };
    const auto flat = make (0.0f);
    const auto raised = make (6.0206f);
    EXPECT_NEAR (rms (raised.left) / rms (flat.left), 2.0, 1.0e-3);

    const auto notANumber = make (std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE (allFinite (notANumber));
    EXPECT_EQ (notANumber.left, flat.left);

    // A bad trim in a block does not poison later blocks.
    auto engine = makeEngine (foundationOnly());
    engine->noteOn (0, 60, 0.3f, 60, 1);
    engine->parameters (foundationOnly(), std::numeric_limits<float>::infinity());
    renderSeconds (*engine, 0.1);
    engine->parameters (foundationOnly(), 0.0f);
    EXPECT_TRUE (allFinite (renderSeconds (*engine, 0.1)));
}
} // namespace celvane::testing
