// The play settings as the engine plays them: the mono modes' one voice and note priority, glides measured
// sample by sample on the rendered pitch, the voice count's stealing, velocity curves and the master tune.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

namespace celvane::testing
{
namespace
{
    using VoiceMode = PlaySettings::VoiceMode;

    PlaySettings withMode (VoiceMode mode, float glideSeconds = 0.0f)
    {
        PlaySettings s;
        s.voiceMode = mode;
        s.glideSeconds = glideSeconds;
        return s;
    }

    int sounding (const Engine& engine)
    {
        int count = 0;
        for (int i = 0; i < Engine::numVoices; ++i)
            count += engine.voice (i).active && ! engine.voice (i).releasing ? 1 : 0;
        return count;
    }

    double keyHz (int key) { return 440.0 * std::exp2 ((key - 69) / 12.0); }

} // namespace

TEST (EnginePlayModes, MonoModesSoundOneVoiceAndReturnToTheHeldKey)
{
    for (const auto mode : { VoiceMode::mono, VoiceMode::legato })
    {
        SCOPED_TRACE ((int) mode);
        auto engine = makeEngine (drySound());
        engine->play (withMode (mode));
        const int keys[] { 60, 64, 67, 71, 74 };
        unsigned long long id = 0;
        for (int key : keys)
        {
            engine->noteOn (0, key, 0.8f, key, ++id);
            render (*engine, 512);
            EXPECT_EQ (sounding (*engine), 1);
            EXPECT_EQ (engine->voice (0).key, key); // the last key wins
        }
        // Releasing a key that does not sound changes nothing; releasing the sounding one goes back to the
        // most recent key still held (71, as 74 leaves), then past the released 67 to 64.
        engine->releaseTrigger (0, 67, 3);
        EXPECT_EQ (engine->voice (0).key, 74);
        engine->releaseTrigger (0, 74, 5);
        EXPECT_EQ (engine->voice (0).key, 71);
        EXPECT_TRUE (engine->voice (0).held);
        engine->releaseTrigger (0, 71, 4);
        EXPECT_EQ (engine->voice (0).key, 64);
        render (*engine, 512);
        EXPECT_EQ (sounding (*engine), 1);
        engine->releaseTrigger (0, 64, 2);
        engine->releaseTrigger (0, 60, 1);
        EXPECT_TRUE (engine->voice (0).releasing);
        EXPECT_EQ (sounding (*engine), 0);
    }
}

TEST (EnginePlayModes, LegatoKeepsTheEnvelopeAndMonoRestartsIt)
{
    struct Case
    {
        VoiceMode mode;
        bool restarts;
    };
    for (const auto& c : { Case { VoiceMode::mono, true }, Case { VoiceMode::legato, false } })
    {
        SCOPED_TRACE ((int) c.mode);
        auto values = drySound();
        values[sound::rise] = 0.2f;
        auto engine = makeEngine (values);
        engine->play (withMode (c.mode));
        engine->noteOn (0, 60, 1.0f, 60, 1);
        renderSeconds (*engine, 0.5);
        ASSERT_FLOAT_EQ (engine->voice (0).attackProgress, 1.0f);
        engine->noteOn (0, 67, 1.0f, 67, 2);
        renderSeconds (*engine, 0.05);
        // A quarter of the way into the 0.2 s rise again, or still at full level.
        EXPECT_EQ (engine->voice (0).attackProgress < 0.5f, c.restarts);
        // A key pressed after every key is up starts afresh in both modes.
        engine->releaseTrigger (0, 67, 2);
        engine->releaseTrigger (0, 60, 1);
        renderSeconds (*engine, 0.01);
        engine->noteOn (0, 62, 1.0f, 62, 3);
        renderSeconds (*engine, 0.05);
        EXPECT_LT (engine->voice (0).attackProgress, 0.5f);
    }
}

TEST (EnginePlayModes, GlidesArriveInTheSetTimeExactlyOnTheKeyWithoutSteps)
{
    struct Case
    {
        double rate;
        float seconds;
        int from, to;
        int block;
    };
    const Case cases[] { { 48000.0, 0.2f, 81, 93, 256 }, { 44100.0, 0.5f, 93, 86, 37 }, { 96000.0, 0.05f, 76, 88, 512 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        auto engine = makeEngine (foundationOnly(), c.rate);
        engine->play (withMode (VoiceMode::legato, c.seconds));
        engine->noteOn (0, c.from, 1.0f, c.from, 1);
        renderSeconds (*engine, 0.3, c.block);
        engine->noteOn (0, c.to, 1.0f, c.to, 2);
        const auto out = renderSeconds (*engine, c.seconds + 1.2, c.block);

        // The foundation sounds an octave below the key.
        const double fromHz = keyHz (c.from) / 2.0;
        const auto pitch = pitchTrack (out.left, c.rate, fromHz);
        const double distance = c.to - c.from;
        const auto glideSamples = (std::size_t) (c.seconds * c.rate);

        // Straight in pitch at a constant rate, with no step on the way. Each run of estimates around one peak
        // of the sine is averaged (the estimate's error while the pitch moves is odd about the peak, so the
        // average cancels it): each stays within two samples' movement of the straight line from the key
        // press (which the output follows by the engine's latency). A pitch held over each 32-sample chunk would lead it by half a chunk's movement on average.
        const double perSample = distance / (double) glideSamples;
        double farthest = 0.0;
        int runs = 0;
        for (std::size_t i = 0; i < glideSamples;)
        {
            if (std::isnan (pitch[i]))
            {
                ++i;
                continue;
            }
            const std::size_t first = i;
            double sum = 0.0;
            int valid = 0;
            for (; i < glideSamples && ! std::isnan (pitch[i]); ++i, ++valid)
                sum += pitch[i] - perSample * ((double) i - (double) Engine::latencySamples + 0.5);
            if (first <= (std::size_t) Engine::latencySamples || i == glideSamples)
                continue; // a run the glide's start or end cuts through
            farthest = std::max (farthest, std::abs (sum / valid));
            ++runs;
        }
        EXPECT_GT (runs, 20);
        EXPECT_LT (farthest, 2.0 * std::abs (perSample) + 0.001);

        // Arrived: within a tenth of a cent of the key over the second after the glide.
        const double measured = preciseFrequency (out.left, glideSamples + 64, (std::size_t) c.rate, keyHz (c.to) / 2.0, c.rate);
        EXPECT_NEAR (centsBetween (measured, keyHz (c.to) / 2.0), 0.0, 0.1);
    }
}

TEST (EnginePlayModes, GlideModesAndPolyGlideFromTheLastKey)
{
    struct Case
    {
        VoiceMode mode;
        PlaySettings::GlideMode glideMode;
        bool overlapping;
        bool glides;
    };
    const Case cases[] {
        { VoiceMode::poly, PlaySettings::GlideMode::always, false, true },
        { VoiceMode::poly, PlaySettings::GlideMode::legato, false, false },
        { VoiceMode::poly, PlaySettings::GlideMode::legato, true, true },
        { VoiceMode::mono, PlaySettings::GlideMode::always, false, true },
        { VoiceMode::mono, PlaySettings::GlideMode::legato, false, false },
        { VoiceMode::mono, PlaySettings::GlideMode::legato, true, true },
        { VoiceMode::legato, PlaySettings::GlideMode::legato, true, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << (int) c.mode << " " << (int) c.glideMode << " " << c.overlapping);
        auto engine = makeEngine (drySound());
        auto settings = withMode (c.mode, 1.0f);
        settings.glideMode = c.glideMode;
        engine->play (settings);
        engine->noteOn (0, 60, 1.0f, 60, 1);
        render (*engine, 256);
        if (! c.overlapping)
            engine->releaseTrigger (0, 60, 1);
        engine->noteOn (0, 72, 1.0f, 72, 2);
        render (*engine, 64);
        // The new note's voice: the last one started in poly, the one voice otherwise.
        const Engine::Voice* latest = &engine->voice (0);
        for (int i = 0; i < Engine::numVoices; ++i)
            if (engine->voice (i).active && engine->voice (i).serial > latest->serial)
                latest = &engine->voice (i);
        EXPECT_EQ (latest->key, 72);
        // A second into a one-second glide the voice still lies an octave below, less 64 samples' worth.
        EXPECT_NEAR (latest->glideSemitones, c.glides ? -12.0f * (1.0f - 64.0f / 48000.0f) : 0.0f, 0.01f);
    }
}

TEST (EnginePlayModes, TheVoiceCountLimitsThePoolAndStealsPastIt)
{
    auto engine = makeEngine (drySound());
    PlaySettings six;
    six.voices = 6;
    engine->play (six);
    for (int n = 0; n < 7; ++n)
    {
        engine->noteOn (0, 60 + n, 1.0f, 60 + n, (unsigned long long) n + 1);
        render (*engine, 64);
    }
    EXPECT_EQ (engine->voicesInUse(), 6);
    EXPECT_FALSE (engine->soundingKeys().has (60)); // the oldest gave its voice to the seventh
    EXPECT_TRUE (engine->soundingKeys().has (66));

    // A lower count releases the voices past it; the rest play on.
    six.voices = 2;
    engine->play (six);
    EXPECT_EQ (sounding (*engine), 2);
    // Out of range counts are bounded: zero means one voice, a hundred the whole pool.
    six.voices = 0;
    engine->play (six);
    EXPECT_EQ (engine->playing().voices, 1);
    six.voices = 100;
    engine->play (six);
    EXPECT_EQ (engine->playing().voices, 24);
}

TEST (EnginePlayModes, VelocityCurvesShapeTheLevel)
{
    struct Case
    {
        PlaySettings::VelocityCurve curve;
        float curvedHalf; // what a half-way key becomes
        bool keyMatters;
    };
    const Case cases[] {
        { PlaySettings::VelocityCurve::soft, 0.70710678f, true },
        { PlaySettings::VelocityCurve::linear, 0.5f, true },
        { PlaySettings::VelocityCurve::hard, 0.25f, true },
        { PlaySettings::VelocityCurve::fixed, 64.0f / 127.0f, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.curve);
        auto level = [&] (float velocity)
        {
            auto engine = makeEngine (foundationOnly());
            PlaySettings s;
            s.velocityCurve = c.curve;
            s.fixedVelocity = 64;
            engine->play (s);
            engine->noteOn (0, 69, velocity, 69, 1);
            renderSeconds (*engine, 0.3);
            return rms (renderSeconds (*engine, 0.2).left);
        };
        const double half = level (0.5f), full = level (1.0f), soft = level (0.1f);
        // The level follows 0.84 v + 0.16 of the curved velocity; full velocity is the reference.
        const double fullGain = c.keyMatters ? 1.0 : 0.84 * c.curvedHalf + 0.16;
        EXPECT_NEAR (half / full, (0.84 * c.curvedHalf + 0.16) / fullGain, 0.01);
        EXPECT_EQ (std::abs (soft - half) < 1.0e-6 * full, ! c.keyMatters);
    }
}

TEST (EnginePlayModes, MasterTuneMovesEveryTuning)
{
    for (const bool stretched : { false, true })
    {
        SCOPED_TRACE (stretched);
        auto engine = makeEngine (foundationOnly());
        std::array<float, 128> table {};
        for (int key = 0; key < 128; ++key)
            table[(std::size_t) key] = (float) keyHz (key) * (stretched ? (key == 69 ? 1.0f : 1.01f) : 1.0f);
        engine->tune (table);
        PlaySettings s;
        s.a4Hz = 432.0f;
        engine->play (s);
        for (const int key : { 69, 57 })
        {
            engine->noteOn (0, key, 1.0f, key, (unsigned long long) key);
            renderSeconds (*engine, 0.2);
            const auto out = renderSeconds (*engine, 1.0);
            const double expected = table[(std::size_t) key] * (432.0 / 440.0) / 2.0;
            EXPECT_NEAR (centsBetween (preciseFrequency (out.left, 0, out.size(), expected, 48000.0), expected), 0.0, 0.1);
            engine->releaseTrigger (0, key, (unsigned long long) key);
            renderSeconds (*engine, 3.0);
        }
    }
}

TEST (EnginePlayModes, AnotherVoiceModeReleasesEveryVoiceAndAVoiceCountKeepsTheHeldKeys)
{
    auto engine = makeEngine (drySound());
    for (int key : { 60, 64, 67 })
        engine->noteOn (0, key, 1.0f, key, (unsigned long long) key);
    ASSERT_EQ (engine->voicesInUse(), 3);
    PlaySettings mono;
    mono.voiceMode = PlaySettings::VoiceMode::mono;
    engine->play (mono);
    EXPECT_TRUE (engine->soundingKeys().empty()) << "the poly notes are released";

    for (int key : { 48, 52 })
        engine->noteOn (0, key, 1.0f, key, (unsigned long long) key);
    mono.voices = 3; // means nothing to one voice, and forgets no held key
    engine->play (mono);
    engine->releaseTrigger (0, 52, 52);
    EXPECT_EQ (engine->voice (0).key, 48);
    EXPECT_TRUE (engine->voice (0).held);
}
} // namespace celvane::testing
