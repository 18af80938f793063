// Signal quality on rendered audio, as a sound engineer hears exposed material: automated levels move
// without zipper noise at any block size, a stolen voice fades without a burst, held notes carry no DC,
// and the saturation stage does not alias while sounding as it did below the aliasing band.
#include "EngineTestSupport.h"

#include "content/Bank.h"

#include <gtest/gtest.h>

#include <complex>
#include <functional>
#include <string>

namespace celvane::testing
{
namespace
{
    constexpr double twoPi = 6.283185307179586;

    // In-place radix-2 FFT; the size is a power of two.
    void fft (std::vector<std::complex<double>>& data)
    {
        const std::size_t n = data.size();
        for (std::size_t i = 1, j = 0; i < n; ++i)
        {
            std::size_t bit = n >> 1;
            for (; (j & bit) != 0; bit >>= 1)
                j ^= bit;
            j ^= bit;
            if (i < j)
                std::swap (data[i], data[j]);
        }
        for (std::size_t length = 2; length <= n; length <<= 1)
        {
            const double angle = -twoPi / (double) length;
            for (std::size_t start = 0; start < n; start += length)
                for (std::size_t k = 0; k < length / 2; ++k)
                {
                    const auto w = std::polar (1.0, angle * (double) k);
                    const auto u = data[start + k];
                    const auto v = data[start + k + length / 2] * w;
                    data[start + k] = u + v;
                    data[start + k + length / 2] = u - v;
                }
        }
    }

    // Four-term Blackman-Harris: sidelobes below -92 dB, so a loud tone leaks nothing measurable far away.
    double blackmanHarris (std::size_t i, std::size_t length)
    {
        const double x = twoPi * (double) i / (double) length;
        return 0.35875 - 0.48829 * std::cos (x) + 0.14128 * std::cos (2.0 * x) - 0.01168 * std::cos (3.0 * x);
    }

    // Power spectrum of x[begin, begin + length), windowed and zero-padded to a power of two, scaled so
    // that the bins sum to the window-weighted mean square of the segment.
    std::vector<double> powerSpectrum (const std::vector<float>& x, std::size_t begin, std::size_t length)
    {
        std::size_t size = 1;
        while (size < length)
            size <<= 1;
        std::vector<std::complex<double>> data (size);
        double weight = 0.0;
        for (std::size_t i = 0; i < length; ++i)
        {
            const double w = blackmanHarris (i, length);
            data[i] = w * (double) x[begin + i];
            weight += w * w;
        }
        fft (data);
        std::vector<double> power (size / 2 + 1);
        for (std::size_t k = 0; k <= size / 2; ++k)
            power[k] = std::norm (data[k]) * (k == 0 || k == size / 2 ? 1.0 : 2.0) / (weight * (double) size);
        return power;
    }

    double decibels (double power) { return 10.0 * std::log10 (std::max (power, 1.0e-30)); }

    // Mean power above hz in both channels of the segment, in dB relative to full scale.
    double energyAboveDb (const Stereo& s, std::size_t begin, std::size_t length, double hz, double rate)
    {
        double sum = 0.0;
        for (const auto* channel : { &s.left, &s.right })
        {
            const auto power = powerSpectrum (*channel, begin, length);
            const double binHz = rate / (double) (2 * (power.size() - 1));
            for (std::size_t k = (std::size_t) std::ceil (hz / binHz); k < power.size(); ++k)
                sum += power[k];
        }
        return decibels (0.5 * sum);
    }

    // ---- Zipper noise ------------------------------------------------------------------------------

    // A value a user moves: set to "at" (0 at the start of the move, 1 at its end) through the sound or
    // a controller, as a host's automation reaches the engine once per block.
    struct Move
    {
        const char* name;
        SoundValues sound;
        std::function<void (Engine&, SoundValues&, double at)> set;
        double measureSeconds; // from the start of the move: long enough to take in delayed paths
        int key = 69;
        // What a move may add above the held value's own content. A filter's steps are quieter than
        // a level's, so its case asks for less.
        double allowedDb = 20.0;
    };

    std::function<void (Engine&, SoundValues&, double)> valueMove (sound::Index index, float from, float to)
    {
        return [=] (Engine&, SoundValues& v, double at) { v[(std::size_t) index] = from + (to - from) * (float) at; };
    }

    // A pure tone: the foundation sine of A4 (220 Hz), far from the band above 8 kHz.
    SoundValues pureTone() { return foundationOnly(); }

    // The two carriers travelling across the field, the low-pass open, so that it hides no steps. Played on A2
    // (its tables hold at most 64 harmonics of 110 Hz), it has nothing above 8 kHz.
    constexpr int darkKey = 45;
    SoundValues darkStereo()
    {
        auto v = foundationOnly();
        v[sound::foundation] = 0.0f;
        v[sound::cloud] = 100.0f;
        v[sound::wander] = 100.0f;
        v[sound::cutoff] = 16000.0f;
        return v;
    }

    SoundValues withValue (SoundValues v, sound::Index index, float value)
    {
        v[(std::size_t) index] = value;
        return v;
    }

    // Energy above 8 kHz while the value moves over 50 ms, and with the value held at its end instead.
    std::pair<double, double> zipper (const Move& move, int block)
    {
        constexpr double rate = 48000.0;
        const int moveSamples = (int) (0.05 * rate), lead = (int) (0.4 * rate);
        const int measured = (int) (move.measureSeconds * rate);
        double results[2] {};
        for (int moving = 0; moving < 2; ++moving)
        {
            auto values = move.sound;
            auto engine = makeEngine (values, rate);
            move.set (*engine, values, moving == 1 ? 0.0 : 1.0);
            engine->parameters (values, 0.0f);
            render (*engine, lead); // the start value settles before the note
            engine->noteOn (0, move.key, 0.9f, move.key, 1);
            render (*engine, lead);

            Stereo out { std::vector<float> ((std::size_t) measured), std::vector<float> ((std::size_t) measured) };
            for (int start = 0; start < measured; start += block)
            {
                const int n = std::min (block, measured - start);
                if (moving == 1)
                {
                    move.set (*engine, values, std::min (1.0, (double) start / (double) moveSamples));
                    engine->parameters (values, 0.0f);
                }
                engine->render (out.left.data() + start, out.right.data() + start, n);
            }
            results[moving] = energyAboveDb (out, 0, (std::size_t) measured, 8000.0, rate);
        }
        return { results[1], results[0] };
    }
} // namespace

TEST (EngineSignalQuality, AutomatedLevelsMoveWithoutZipperNoiseAtAnyBlockSize)
{
    using namespace sound;
    auto echoOnly = withValue (withValue (pureTone(), echoTime, 60.0f), feedback, 0.0f);
    auto spaceOnly = withValue (pureTone(), decay, 0.5f);
    // The tone and its chorus copy in opposite phase across the field: a loud side signal.
    auto wideTone = withValue (withValue (pureTone(), chorusMix, 100.0f), chorusSpread, 180.0f);
    const std::vector<Move> moves {
        { "Output", pureTone(), valueMove (master, -48.0f, 6.0f), 0.25 },
        { "Foundation level", pureTone(), valueMove (foundation, 0.0f, 100.0f), 0.25 },
        { "Expression", pureTone(), [] (Engine& e, SoundValues&, double at) { e.controller (0, 11, (int) std::lround (at * 127.0)); }, 0.25 },
        { "Hold level", withValue (pureTone(), bodyDecay, 0.02f), valueMove (holdLevel, 5.0f, 100.0f), 0.25 },
        { "Carrier level", darkStereo(), valueMove (cloud, 0.0f, 100.0f), 0.25, darkKey },
        { "Stereo travel", darkStereo(), valueMove (wander, 0.0f, 100.0f), 0.25, darkKey },
        { "Field width", wideTone, valueMove (width, 0.0f, 140.0f), 0.25 },
        { "Echo send", echoOnly, valueMove (echo, 0.0f, 100.0f), 0.4 },
        { "Repeats", withValue (withValue (echoOnly, echo, 100.0f), feedback, 0.0f), valueMove (feedback, 0.0f, 82.0f), 0.4 },
        { "Diffuse send", spaceOnly, valueMove (space, 0.0f, 100.0f), 0.4 },
        { "Saturation mix", withValue (withValue (pureTone(), satDrive, 0.0f), satMix, 0.001f), valueMove (satMix, 0.001f, 100.0f), 0.25 },
        { "Chorus mix", withValue (pureTone(), chorusMix, 0.001f), valueMove (chorusMix, 0.001f, 100.0f), 0.25 },
        { "Flanger mix", withValue (pureTone(), flangerMix, 0.001f), valueMove (flangerMix, 0.001f, 100.0f), 0.25 },
        { "Reverb mix", withValue (pureTone(), roomMix, 0.001f), valueMove (roomMix, 0.001f, 100.0f), 0.25 },
        { "Reverb width", withValue (pureTone(), roomMix, 100.0f), valueMove (roomWidth, 0.0f, 100.0f), 0.4 },
        // The modules' shapes: their delays, phase and filters move as the levels do, not per chunk.
        { "Chorus depth", withValue (pureTone(), chorusMix, 100.0f), valueMove (chorusDepth, 0.1f, 10.0f), 0.25 },
        { "Stereo phase", withValue (pureTone(), chorusMix, 100.0f), valueMove (chorusSpread, 0.0f, 180.0f), 0.25 },
        { "Excursion", withValue (pureTone(), flangerMix, 100.0f), valueMove (flangerDepth, 0.15f, 9.0f), 0.25 },
        // Within one side: across zero the clip's own harmonics change more than any step would add.
        { "Asymmetry", withValue (pureTone(), satMix, 100.0f), valueMove (satBias, 40.0f, 75.0f), 0.25 },
        { "Saturation tone", withValue (withValue (pureTone(), satMix, 100.0f), satDrive, 0.0f), valueMove (satTone, 300.0f, 18000.0f), 0.25, 69, 10.0 },
    };
    for (const auto& move : moves)
    {
        double worst = -300.0, worstMoving = 0.0, worstStatic = 0.0;
        for (int block : { 1, 17, 32, 64, 256, 1024 })
        {
            const auto [movingDb, staticDb] = zipper (move, block);
            // The static tone's own content above 8 kHz is next to nothing; a move may add a trace of
            // its own (the smoothing's corners) but no steps.
            EXPECT_LE (movingDb - staticDb, move.allowedDb) << move.name << ", blocks of " << block << ": moving " << movingDb
                                                   << " dBFS, static " << staticDb << " dBFS";
            if (movingDb - staticDb > worst)
                worst = movingDb - staticDb, worstMoving = movingDb, worstStatic = staticDb;
        }
        std::printf ("%-17s above 8 kHz: moving %.1f dBFS, static %.1f dBFS at the worst block size\n", move.name, worstMoving, worstStatic);
    }
}

namespace
{
    // ---- Voice stealing ----------------------------------------------------------------------------

    // A sine pad of 24 voices (C6 first, so the oldest voice is a loud, high sine), and the energy above
    // 8 kHz around one more note: one that steals the oldest voice, or, with one voice fewer held, one
    // that starts in a free voice, the ordinary onset.
    double onsetEnergyAboveDb (double rate, bool steal)
    {
        auto sound = foundationOnly();
        sound[sound::master] = -18.0f; // 24 sines stay below the limiter's knee
        auto engine = makeEngine (sound, rate);
        const int held = steal ? Engine::numVoices : Engine::numVoices - 1;
        engine->noteOn (0, 84, 0.5f, 84, 1);
        for (int i = 1; i < held; ++i)
            engine->noteOn (0, 59 + i, 0.5f, 59 + i, (unsigned long long) (i + 1));
        render (*engine, samplesFor (*engine, 0.5), 64);

        constexpr std::size_t before = 874, length = 2048; // the onset in the window's middle, give or take its fade
        Stereo out = render (*engine, (int) before, 64);
        engine->noteOn (0, 59, 0.5f, 59, 100);
        out.append (render (*engine, (int) (length - before), 64));
        return energyAboveDb (out, 0, length, 8000.0, rate);
    }
} // namespace

TEST (EngineSignalQuality, AStolenVoiceFadesWithoutABurstAboveAnOrdinaryOnset)
{
    for (double rate : { 44100.0, 48000.0, 96000.0 })
    {
        const double onset = onsetEnergyAboveDb (rate, false), stolen = onsetEnergyAboveDb (rate, true);
        EXPECT_LE (stolen - onset, 12.0) << rate << " Hz: steal " << stolen << " dBFS, onset " << onset << " dBFS";
        std::printf ("steal at %.0f Hz: %.1f dBFS, onset %.1f dBFS\n", rate, stolen, onset);
    }
}

namespace
{
    // ---- DC ----------------------------------------------------------------------------------------

    // The mean of a held segment, weighted by a Blackman-Harris window so the notes' own tones leak
    // nothing into it.
    double windowedMean (const std::vector<float>& x, std::size_t begin, std::size_t length)
    {
        double sum = 0.0, weight = 0.0;
        for (std::size_t i = 0; i < length; ++i)
        {
            const double w = blackmanHarris (i, length);
            sum += w * (double) x[begin + i];
            weight += w;
        }
        return sum / weight;
    }
} // namespace

TEST (EngineSignalQuality, HeldNotesOfEveryFactorySoundCarryNoDirectCurrent)
{
    // Without the sound's trim: the limit holds for the sound itself, whatever its level correction.
    constexpr double rate = 32000.0;
    double worst = -300.0;
    std::string worstName;
    for (const auto& factory : bank())
    {
        auto engine = makeEngine (factory.values, rate);
        engine->noteOn (0, 48, 0.9f, 48, 1);
        engine->noteOn (0, 60, 0.9f, 60, 2);
        const auto out = render (*engine, (int) (2.5 * rate), 512);
        const auto begin = (std::size_t) (1.0 * rate), length = (std::size_t) (1.5 * rate);
        const double dc = std::max (std::abs (windowedMean (out.left, begin, length)), std::abs (windowedMean (out.right, begin, length)));
        const double dcDb = 20.0 * std::log10 (std::max (dc, 1.0e-15));
        EXPECT_LT (dcDb, -80.0) << factory.name;
        if (dcDb > worst)
        {
            worst = dcDb;
            worstName = factory.name;
        }
    }
    std::printf ("largest DC of a held note: %.1f dBFS (%s)\n", worst, worstName.c_str());
}

namespace
{
    // ---- Saturation --------------------------------------------------------------------------------

    // The foundation sine alone through the saturation stage, fully mixed.
    SoundValues saturatedTone (float driveDb)
    {
        auto v = foundationOnly();
        v[sound::satMix] = 100.0f;
        v[sound::satDrive] = driveDb;
        return v;
    }

    struct Harmonics
    {
        std::vector<double> power; // power of each multiple of the fundamental below the Nyquist frequency; [0] is DC
        double rest = 0.0;         // everything else
    };

    // The held note's spectrum split into its harmonics and the rest, from 0.4 s on. The foundation
    // sounds an octave below the key.
    Harmonics harmonicsOf (const std::vector<float>& x, int key, double rate, double startSeconds = 0.4,
                           std::size_t length = 32768, double f0 = 0.0)
    {
        const auto power = powerSpectrum (x, (std::size_t) (startSeconds * rate), length);
        const double binHz = rate / (double) length;
        if (f0 <= 0.0)
            f0 = 220.0 * std::exp2 ((key - 69) / 12.0);
        constexpr int halfWidth = 6; // the window's main lobe and a little of the voice's slow drift
        Harmonics h;
        std::vector<bool> taken (power.size(), false);
        for (int k = 0; (double) k * f0 < rate * 0.5; ++k)
        {
            const auto centre = (long) std::lround ((double) k * f0 / binHz);
            double sum = 0.0;
            for (long b = std::max (centre - halfWidth, 0L); b <= std::min (centre + halfWidth, (long) power.size() - 1); ++b)
                if (! taken[(std::size_t) b])
                {
                    sum += power[(std::size_t) b];
                    taken[(std::size_t) b] = true;
                }
            h.power.push_back (sum);
        }
        for (std::size_t b = 0; b < power.size(); ++b)
            if (! taken[b])
                h.rest += power[b];
        return h;
    }

    std::vector<float> renderHeld (const SoundValues& sound, int key, double rate)
    {
        auto engine = makeEngine (sound, rate);
        engine->noteOn (0, key, 0.9f, key, 1);
        return render (*engine, (int) (0.4 * rate) + 32768).left;
    }

    // The stage as it was: a soft clip of the driven sample and of the half-sample point before it, their
    // mean, then the tone low-pass; what the new stage must still sound like below the aliasing band.
    std::vector<float> earlierStage (std::vector<float> x, const SoundValues& v, double rate)
    {
        const float drive = std::exp2 (v[sound::satDrive] / 6.0206f);
        const float h = v[sound::satBias] * 0.009f, h0 = h / std::sqrt (h * h + 1.0f);
        const float tone = 1.0f - std::exp (-6.2831855f * v[sound::satTone] / (float) rate);
        auto clip = [] (float z) { return z / std::sqrt (z * z + 1.0f); };
        float previous = 0.0f, filter = 0.0f;
        for (auto& sample : x)
        {
            const float u = sample * drive, m = (previous + u) * 0.5f;
            previous = u;
            filter += (((clip (u + h) + clip (m + h)) * 0.5f - h0) / std::sqrt (drive) - filter) * tone;
            sample = filter;
        }
        return x;
    }
} // namespace

TEST (EngineSignalQuality, HardDrivenSaturationKeepsItsAliasesSixtyDecibelsDown)
{
    struct Case
    {
        int key;
        double rate;
        float toneHz;
    };
    // Every key from MIDI 100 at 44.1 and 48 kHz (the top ones run the clip at four times the rate, the
    // ones below it at twice, and MIDI 112 and 113 either side of the switch), the top keys at 88.2 and
    // 96 kHz, a dark tone and a middle key.
    std::vector<Case> cases { { 102, 44100.0, 6800.0f }, { 90, 44100.0, 18000.0f } };
    for (double rate : { 44100.0, 48000.0 })
        for (int key = 100; key <= 127; ++key)
            cases.push_back ({ key, rate, 18000.0f });
    for (double rate : { 88200.0, 96000.0 })
        for (int key = 120; key <= 127; ++key)
            cases.push_back ({ key, rate, 18000.0f });
    double worst = -300.0;
    Case worstCase {};
    for (const auto& c : cases)
    {
        auto sound = saturatedTone (30.0f);
        sound[sound::satTone] = c.toneHz;
        const auto h = harmonicsOf (renderHeld (sound, c.key, c.rate), c.key, c.rate);
        double harmonic = 0.0;
        for (double p : h.power)
            harmonic += p;
        const double ratioDb = decibels (h.rest) - decibels (harmonic);
        EXPECT_LE (ratioDb, -60.0) << "key " << c.key << " at " << c.rate << " Hz, tone " << c.toneHz << " Hz";
        if (ratioDb > worst)
        {
            worst = ratioDb;
            worstCase = c;
        }
    }
    std::printf ("non-harmonic content at most %.1f dB (key %d at %.0f Hz, tone %.0f Hz)\n", worst, worstCase.key,
                 worstCase.rate, worstCase.toneHz);
}

TEST (EngineSignalQuality, ThePhaseStrikeFadesBeforeItsSidebandsFold)
{
    // The overtone alone at full phase strike, its strike held long: the sidebands of the keys whose
    // fourth order crosses the Nyquist frequency (MIDI 93 to 100) once folded back at -47 dBc, and the
    // fifth order's at -58 dBc around MIDI 96 at 48 kHz until the fade covered it too. With the
    // overtone and the modulator on whole ratios every sideband is a harmonic of the key, so whatever
    // lies between the harmonics came back from above.
    double worst = -300.0;
    for (double rate : { 44100.0, 48000.0 })
        for (int key = 90; key <= 100; ++key)
        {
            auto v = foundationOnly();
            v[sound::foundation] = 0.0f;
            v[sound::halo] = 100.0f;
            v[sound::bloom] = 0.001f;
            v[sound::fmDepth] = 100.0f;
            v[sound::strikeTime] = 950.0f;
            auto engine = makeEngine (v, rate);
            engine->noteOn (0, key, 0.9f, key, 1);
            const auto x = render (*engine, 8192).left;
            const auto h = harmonicsOf (x, key, rate, 0.0, 8192, 440.0 * std::exp2 ((key - 69) / 12.0));
            double harmonic = 0.0;
            for (double p : h.power)
                harmonic += p;
            const double ratioDb = decibels (h.rest) - decibels (harmonic);
            EXPECT_LE (ratioDb, -60.0) << "key " << key << " at " << rate << " Hz";
            worst = std::max (worst, ratioDb);
        }
    std::printf ("phase strike, MIDI 90 to 100 at 44.1 and 48 kHz: non-harmonic content at most %.1f dB\n", worst);
}

TEST (EngineSignalQuality, SaturationSoundsAsBeforeBelowTheAliasingBand)
{
    struct Case
    {
        int key;
        float driveDb, biasPercent;
    };
    const Case cases[] { { 36, 9.0f, 12.0f }, { 36, 30.0f, 12.0f }, { 48, 30.0f, -60.0f }, { 57, 18.0f, 40.0f } };
    constexpr double rate = 44100.0, highestHz = 8000.0;
    double largest = 0.0;
    for (const auto& c : cases)
    {
        auto sound = saturatedTone (c.driveDb);
        sound[sound::satBias] = c.biasPercent;
        auto dry = sound;
        dry[sound::satMix] = 0.0f;
        const auto now = harmonicsOf (renderHeld (sound, c.key, rate), c.key, rate);
        const auto before = harmonicsOf (earlierStage (renderHeld (dry, c.key, rate), sound, rate), c.key, rate);
        const double loudest = *std::max_element (before.power.begin() + 1, before.power.end());
        const double f0 = 220.0 * std::exp2 ((c.key - 69) / 12.0);
        for (std::size_t k = 1; k < before.power.size() && (double) k * f0 < highestHz; ++k)
        {
            if (before.power[k] < loudest * 1.0e-5) // harmonics 50 dB down are not compared
                continue;
            EXPECT_NEAR (decibels (now.power[k]), decibels (before.power[k]), 0.5)
                << "key " << c.key << ", drive " << c.driveDb << " dB, bias " << c.biasPercent << " %, harmonic " << k;
            largest = std::max (largest, std::abs (decibels (now.power[k]) - decibels (before.power[k])));
        }
    }
    std::printf ("largest change of a harmonic below %.0f Hz: %.2f dB\n", highestHz, largest);
}

TEST (EngineSignalQuality, SaturationLoopsOfFourAndEightLanesAgree)
{
    if (! Engine::wideLanesAvailable())
        GTEST_SKIP() << "this processor runs only the four-lane loops";
    // A chord through a hard, biased drive that moves while it sounds, in blocks that end mid-vector; its
    // top key takes the clip to four times the rate whenever the drive is hard, and back.
    auto sound = saturatedTone (24.0f);
    sound[sound::satBias] = 35.0f;
    for (int block : { 7, 32, 100 })
    {
        Stereo outputs[2];
        for (int wide = 0; wide < 2; ++wide)
        {
            auto values = sound;
            auto engine = makeEngine (values, 44100.0);
            engine->useWideLanes (wide == 1);
            for (int key : { 45, 52, 57, 61, 120 })
                engine->noteOn (0, key, 0.8f, key, (unsigned long long) key);
            for (int part = 0; part < 8; ++part)
            {
                values[sound::satDrive] = part % 2 == 0 ? 6.0f : 30.0f;
                engine->parameters (values, 0.0f);
                outputs[wide].append (render (*engine, 2205, block));
            }
        }
        float largest = 0.0f, peakLevel = 0.0f;
        for (std::size_t i = 0; i < outputs[0].size(); ++i)
        {
            largest = std::max ({ largest, std::abs (outputs[0].left[i] - outputs[1].left[i]), std::abs (outputs[0].right[i] - outputs[1].right[i]) });
            peakLevel = std::max (peakLevel, std::abs (outputs[0].left[i]));
        }
        ASSERT_GT (peakLevel, 0.01f);
        // The wide loop fuses multiplies and adds; only rounding may differ.
        EXPECT_LT (largest, 1.0e-5f * peakLevel) << "blocks of " << block;
    }
}
} // namespace celvane::testing


namespace celvane::testing
{
TEST (EngineSignalQuality, SaturationMovesBetweenItsRatesWithoutAClick)
{
    // A held key driven hard; a silent voice (its channel's expression at 0) high on the keyboard comes
    // and goes, moving the clip to four times the rate and back. The held key may change only by what the
    // two rates make differently (the finer clip is a little brighter at the top), smoothly, never by a
    // step or a burst from a memory that was not filled; once the top voice has gone it is as before.
    constexpr int before = 22050, held = 11025, after = 44100;
    for (int block : { 1, 7, 256 })
    {
        Stereo outputs[2];
        for (int withTopKey = 0; withTopKey < 2; ++withTopKey)
        {
            auto engine = makeEngine (saturatedTone (30.0f), 44100.0);
            engine->controller (1, 11, 0);
            engine->noteOn (0, 100, 0.9f, 100, 1);
            outputs[withTopKey].append (render (*engine, before, block));
            if (withTopKey == 1)
                engine->noteOn (1, 127, 0.9f, 127, 2);
            outputs[withTopKey].append (render (*engine, held, block));
            if (withTopKey == 1)
                engine->releaseTrigger (1, 127, 2);
            outputs[withTopKey].append (render (*engine, after, block));
        }
        auto largestChange = [&] (std::size_t from, std::size_t to)
        {
            float largest = 0.0f;
            for (std::size_t i = from; i < to; ++i)
                largest = std::max ({ largest, std::abs (outputs[0].left[i] - outputs[1].left[i]), std::abs (outputs[0].right[i] - outputs[1].right[i]) });
            return largest;
        };
        const float peakLevel = peak (outputs[0].left, 0);
        ASSERT_GT (peakLevel, 0.01f);
        // Well inside the top voice's time, both blends are over.
        const float steady = largestChange (before + 2000, before + held - 500);
        EXPECT_LT (steady, 0.01f * peakLevel) << "blocks of " << block;
        EXPECT_LT (largestChange (0, outputs[0].size()), 1.12f * steady) << "blocks of " << block;
        EXPECT_LT (largestChange ((std::size_t) (before + held + after / 2), outputs[0].size()), 1.0e-5f * peakLevel) << "blocks of " << block;
    }
}
} // namespace celvane::testing
