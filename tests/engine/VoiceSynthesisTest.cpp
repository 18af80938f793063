// One voice's sound: the lookup tables against their exact functions, the band limit, envelope timings,
// the body's hold level, alias fades, per-voice variation and the editor's preview.
#include "EngineTestSupport.h"

#include "engine/Tables.h"

#include <gtest/gtest.h>

namespace celvane::testing
{
namespace
{
    // Only the two spectral carriers, steady and centred: no drift, detune, filter travel or stereo travel.
    SoundValues carriersOnly (float spectrumPercent)
    {
        auto v = drySound();
        v[sound::foundation] = 0.0f;
        v[sound::halo] = 0.0f;
        v[sound::air] = 0.0f;
        v[sound::cloud] = 100.0f;
        v[sound::spectrum] = spectrumPercent;
        v[sound::drift] = 0.0f;
        v[sound::detune] = 0.0f;
        v[sound::sweep] = 0.0f;
        v[sound::wander] = 0.0f;
        v[sound::tide] = 0.0f;
        v[sound::holdLevel] = 100.0f;
        v[sound::bendDepth] = 0.0f;
        v[sound::cutoff] = 16000.0f;
        v[sound::filterStrike] = 0.0f;
        return v;
    }

    // The harmonic amplitudes, written independently of the engine's table builder.
    double exactShape (int shape, int harmonics, int n)
    {
        double sum = 0.0;
        for (int k = 1; k <= harmonics; ++k)
        {
            double a = 0.0;
            if (shape == 0)
                a = std::pow (0.35, k - 1) / k;
            else if (shape == 1)
                a = std::pow (k, -1.21);
            else if (shape == 2)
                a = (k % 2 == 1 ? 1.0 : 0.045) * std::pow (k, -0.98);
            else
                a = (1.5 * std::exp (-std::pow ((k - 4.1) / 1.45, 2.0)) + 0.26 + 0.95 * std::exp (-std::pow ((k - 9.2) * 0.5, 2.0)))
                    * std::pow (k, -1.15);
            const double phase = k == 1 ? 0.0 : 0.22 * std::sin (1.7 * k);
            sum += a * std::sin (6.2831854820251465 * k * n / 2048.0 + phase); // the single-precision 2 pi
        }
        return sum;
    }
} // namespace

TEST (EngineTables, MatchTheirExactFunctions)
{
    const Tables& t = tables();
    EXPECT_EQ (t.sine[2048], t.sine[0]);
    for (int n = 0; n < 2048; ++n)
        ASSERT_NEAR (t.sine[n], std::sin (2.0 * M_PI * n / 2048.0), 1.0e-6) << n;

    for (int shape = 0; shape < Tables::numShapes; ++shape)
    {
        for (int level = 0; level < Tables::numLevels; ++level)
        {
            SCOPED_TRACE (::testing::Message() << "shape " << shape << " level " << level);
            const float* table = t.spectra[shape][level];
            EXPECT_EQ (table[2048], table[0]);
            float largest = 0.0f;
            for (int n = 0; n < 2048; ++n)
                largest = std::max (largest, std::abs (table[n]));
            EXPECT_EQ (largest, 1.0f) << "every table peaks at exactly 1";

            double exactPeak = 0.0;
            for (int n = 0; n < 2048; ++n)
                exactPeak = std::max (exactPeak, std::abs (exactShape (shape, 1 << level, n)));
            for (int n = 0; n < 2048; n += 7)
                ASSERT_NEAR (table[n], exactShape (shape, 1 << level, n) / exactPeak, 2.0e-6) << n;
        }
    }
}

TEST (EngineTables, RegroupedTablesAndLaneReadsGiveTheSameValues)
{
    const Tables& t = tables();
    for (int shape = 0; shape + 1 < Tables::numShapes; ++shape)
        for (int level = 0; level < Tables::numLevels; ++level)
            for (int n = 0; n < Tables::size; n += 5)
            {
                const float* quad = t.shapePairs[shape][level][n];
                ASSERT_EQ (quad[0], t.spectra[shape][level][n]);
                ASSERT_EQ (quad[1], t.spectra[shape + 1][level][n]);
                ASSERT_EQ (quad[2], t.spectra[shape][level][n + 1]);
                ASSERT_EQ (quad[3], t.spectra[shape + 1][level][n + 1]);
            }

    // Four lanes at once read exactly what one phase at a time reads, wrap included.
    for (int k = 0; k < 4000; ++k)
    {
        const float base = (float) k * 0.00197f;
        const lanes::Vec p { base, base + 0.25f, base * 3.0f, 1.0f - base * 0.0001f };
        const lanes::Vec s = sineAt (t.sinePairs, p);
        for (int l = 0; l < lanes::laneCount; ++l)
            ASSERT_EQ (s[l], sineAt (t.sine, p[l])) << p[l];
    }
}

TEST (EngineTables, InterpolatedReadsWrapAndInterpolate)
{
    const float* sine = tables().sine;
    for (float p : { 0.0f, 0.1f, 0.25f, 0.5f, 0.999f, 1.0f, 1.25f, 7.75f, -0.25f })
        EXPECT_NEAR (sineAt (sine, p), std::sin (2.0 * M_PI * p), 1.0e-5) << p;
    // A phase just below zero rounds up to a full cycle and must still read the start of the table.
    EXPECT_NEAR (sineAt (sine, -1.0e-9f), 0.0f, 1.0e-5);
}

// The carriers use the richest table whose highest harmonic stays below 0.46 x rate; measured as the
// harmonics present in the rendered tone.
TEST (EngineVoiceSynthesis, CarriersUseTheRichestTableBelowTheBandLimit)
{
    struct Case
    {
        double rate;
        int key;
        int expectedHarmonics;
    };
    const Case cases[] {
        { 48000.0, 69, 32 },  // 440 Hz: 32 x 440 = 14080 < 22080, 64 x 440 is not
        { 48000.0, 45, 64 },  // 110 Hz: every level fits
        { 48000.0, 93, 8 },   // 1760 Hz: 8 x 1760 = 14080 < 22080
        { 44100.0, 81, 16 },  // 880 Hz: 16 x 880 = 14080 < 20286
        { 8000.0, 57, 16 },   // 220 Hz: 16 x 220 = 3520 < 3680
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.rate << " Hz, key " << c.key);
        auto engine = makeEngine (carriersOnly (34.0f), c.rate); // shape 1 (strings), all harmonics present
        engine->noteOn (0, c.key, 1.0f, c.key, 1);
        renderSeconds (*engine, 0.3);
        const auto out = renderSeconds (*engine, 0.4);
        const double f = 440.0 * std::pow (2.0, (c.key - 69) / 12.0);
        const auto length = (std::size_t) samplesFor (*engine, 0.25);
        const double top = toneAmplitude (out.left, 0, length, f * c.expectedHarmonics, c.rate);
        EXPECT_GT (top, 1.0e-5) << "the highest harmonic of the chosen table sounds";
        if (f * (c.expectedHarmonics + 1) < 0.5 * c.rate)
        {
            const double above = toneAmplitude (out.left, 0, length, f * (c.expectedHarmonics + 1), c.rate);
            EXPECT_LT (above, 1.0e-3 * top + 1.0e-7) << "nothing above it";
        }
    }
}

TEST (EngineVoiceSynthesis, ReleaseFromFullLevelFreesTheVoiceAfterFourThirdsOfTheFall)
{
    for (double rate : { 44100.0, 192000.0 })
    {
        for (float fall : { 0.012f, 0.37f, 2.5f })
        {
            SCOPED_TRACE (::testing::Message() << rate << " Hz, fall " << fall);
            auto v = foundationOnly();
            v[sound::fall] = fall;
            auto engine = makeEngine (v, rate);
            engine->noteOn (0, 60, 1.0f, 60, 1);
            render (*engine, samplesFor (*engine, 0.05), 32);
            engine->releaseTrigger (0, 60, 1);
            long samples = 0;
            float left[32], right[32];
            while (engine->voicesInUse() > 0 && samples < (long) (rate * 10))
            {
                engine->render (left, right, 32);
                samples += 32;
            }
            // 80 dB at 60 dB per fall; the voice is freed at the end of a chunk. The per-sample factor is
            // single precision, which at 192 kHz and long falls is good to a few parts in a thousand.
            EXPECT_NEAR ((double) samples / rate, 4.0 / 3.0 * fall, 0.005 * fall + 32.0 / rate);
        }
    }
}

TEST (EngineVoiceSynthesis, AttackRisesSmoothlyToFullLevelInTheRiseTime)
{
    auto v = foundationOnly();
    v[sound::rise] = 0.4f;
    auto engine = makeEngine (v);
    engine->noteOn (0, 69, 1.0f, 69, 1);
    const auto out = renderSeconds (*engine, 0.6);
    // A 220 Hz sine: windows of 10 periods around the measured times.
    auto levelAt = [&] (double seconds) { return toneAmplitude (out.left, (std::size_t) (seconds * 48000) - 1090, 2181, 220.0, 48000.0); };
    const double full = levelAt (0.55);
    EXPECT_NEAR (levelAt (0.2) / full, 0.5, 0.02) << "the S-curve passes half level at half the rise";
    EXPECT_LT (levelAt (0.05) / full, 0.06);
    EXPECT_NEAR (levelAt (0.45) / full, 1.0, 0.01);
}

TEST (EngineVoiceSynthesis, BodyDecaysFortyDecibelsInItsTimeTowardTheHoldLevel)
{
    auto bodySound = [] (float holdPercent)
    {
        auto v = foundationOnly();
        v[sound::rise] = 0.001f;
        v[sound::bodyDecay] = 0.2f;
        v[sound::holdLevel] = holdPercent;
        return v;
    };
    auto renderHeld = [] (const SoundValues& v)
    {
        auto engine = makeEngine (v);
        engine->noteOn (0, 69, 1.0f, 69, 1);
        auto out = renderSeconds (*engine, 2.0);
        EXPECT_EQ (engine->voicesInUse(), 1) << "a held voice stays until released, even when silent";
        return out;
    };
    // Ten periods of the 220 Hz foundation.
    auto levelAt = [] (const Stereo& s, double seconds) { return toneAmplitude (s.left, (std::size_t) (seconds * 48000), 2181, 220.0, 48000.0); };

    const auto full = renderHeld (bodySound (100.0f));
    const double fullLevel = levelAt (full, 1.9);
    EXPECT_NEAR (levelAt (full, 0.05) / fullLevel, 1.0, 0.01) << "hold 100: no decay at all";

    for (float hold : { 0.0f, 25.0f, 50.0f })
    {
        SCOPED_TRACE (hold);
        const auto out = renderHeld (bodySound (hold));
        EXPECT_NEAR (levelAt (out, 1.9) / fullLevel, hold * 0.01, 0.005);
    }

    // With no hold the body falls 40 dB per bodyDecay: two windows 0.2 s apart differ a hundredfold.
    const auto bare = renderHeld (bodySound (0.0f));
    EXPECT_NEAR (levelAt (bare, 0.3) / levelAt (bare, 0.1), 0.01, 0.0005);
}

TEST (EngineVoiceSynthesis, TopKeysFadeTheirCarriersAndFoundationAgainstAliasing)
{
    // At 8000 Hz key 108 (4186 Hz) is above 0.48 x rate: no carrier; its foundation (2093 Hz) still sounds.
    auto v = carriersOnly (50.0f);
    auto engine = makeEngine (v, 8000.0);
    engine->noteOn (0, 108, 1.0f, 108, 1);
    EXPECT_LT (peak (renderSeconds (*engine, 0.3).left), 1.0e-6f);

    v[sound::foundation] = 100.0f;
    engine = makeEngine (v, 8000.0);
    engine->noteOn (0, 108, 1.0f, 108, 1);
    const auto out = renderSeconds (*engine, 0.3);
    EXPECT_NEAR (strongestFrequency (out.left, 800, 1600, 1900.0, 2300.0, 8000.0), 2093.0, 3.0);
}

TEST (EngineVoiceSynthesis, TwoVoicesOfOneKeyDriftDifferently)
{
    auto engine = makeEngine (drySound());
    engine->noteOn (0, 60, 1.0f, 60, 1);
    auto first = renderSeconds (*engine, 0.5);
    engine->reset();
    engine->noteOn (0, 62, 1.0f, 62, 1); // moves the serial on: the next voice of key 60 has another seed
    engine->noteOn (0, 60, 1.0f, 60, 2);
    EXPECT_NE (engine->voice (0).seed, engine->voice (1).seed);
    engine->controller (0, 120, 0);

    engine->noteOn (0, 60, 1.0f, 60, 3);
    auto second = renderSeconds (*engine, 0.5);
    EXPECT_NE (first.left, second.left);
    EXPECT_NEAR (rms (first.left), rms (second.left), 0.3 * rms (first.left)) << "the same note, only its drift differs";
}

TEST (EngineVoiceSynthesis, OrbitMovesTheDisplayOnlyWhenItHasDepth)
{
    auto v = drySound();
    v[sound::period] = 1.0f;
    auto engine = makeEngine (v);
    engine->noteOn (0, 60, 1.0f, 60, 1);
    renderSeconds (*engine, 0.3);
    EXPECT_EQ (engine->orbitDisplay.load(), 0.0f);

    v[sound::orbitDepth] = 50.0f;
    engine->parameters (v, 0.0f);
    renderSeconds (*engine, 0.2);
    const float a = engine->orbitDisplay.load();
    renderSeconds (*engine, 0.2);
    const float b = engine->orbitDisplay.load();
    EXPECT_GT (a, 0.4f);
    EXPECT_NEAR (b - a, 0.2f, 0.01f) << "one cycle per period of 1 s";
}

TEST (EngineVoiceSynthesis, PreviewDrawsTheStaticWaveform)
{
    auto onlyFoundation = defaultValues();
    onlyFoundation[sound::cloud] = 0.0f;
    onlyFoundation[sound::halo] = 0.0f;
    onlyFoundation[sound::foundation] = 50.0f;
    EXPECT_EQ (Engine::preview (onlyFoundation, 0.0f), 0.0f);
    EXPECT_NEAR (Engine::preview (onlyFoundation, 0.25f), 0.006f * 50.0f, 1.0e-6f);
    EXPECT_NEAR (Engine::preview (onlyFoundation, 0.75f), -0.006f * 50.0f, 1.0e-6f);

    // The carrier runs at twice the rate: with spectrum 100 it is the pure hollow-choir shape.
    auto onlyCarrier = onlyFoundation;
    onlyCarrier[sound::foundation] = 0.0f;
    onlyCarrier[sound::cloud] = 100.0f;
    onlyCarrier[sound::spectrum] = 100.0f;
    const float* choir = tables().spectra[3][6];
    for (int n : { 0, 100, 512, 1000 })
        EXPECT_NEAR (Engine::preview (onlyCarrier, (float) n / 4096.0f), 0.7f * choir[n], 1.0e-5f) << n;
    EXPECT_NEAR (Engine::preview (onlyCarrier, 0.3f), Engine::preview (onlyCarrier, 0.8f), 1.0e-5f);

    // Every factory-range value gives a finite, bounded trace.
    auto loud = defaultValues();
    for (auto i : { sound::foundation, sound::cloud, sound::halo })
        loud[(size_t) i] = 100.0f;
    loud[sound::haloTune] = 5.0f;
    for (int n = 0; n <= 64; ++n)
    {
        const float y = Engine::preview (loud, (float) n / 64.0f);
        EXPECT_TRUE (std::isfinite (y));
        EXPECT_LE (std::abs (y), 0.6f + 0.7f + 0.402f + 1.0e-4f);
    }
}
} // namespace celvane::testing
