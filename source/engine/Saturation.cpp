// The saturation stage of the colour modules: a soft clip run at twice the rate (four times under a hard
// drive at the top of the keyboard) in its antiderivative form, then the tone low-pass and a DC blocker.
// The blend with the dry signal is the chain's.
#include "Engine.h"

#include "Lanes.h"
#include "SaturationLanes.h"
#include "Tables.h"

#include <algorithm>
#include <cmath>

namespace celvane
{
namespace
{
    constexpr float twoPi = 6.2831855f;
    // The DC blocker: two first-order high-passes at 3 Hz in a row. The asymmetric clip's offset follows
    // the level, which the slow oscillators move at well under a hertz, so it must fall 12 dB per octave
    // below the corner, not 6 (0.5 Hz comes out 31 dB down); the lowest foundation (an octave below A0,
    // 13.75 Hz) loses 0.4 dB, and only in the saturated branch. The first-order form stays exact in
    // single precision this far below the rate.
    constexpr float dcBlockerHz = 3.0f;

    // Where the clip runs at four times the rate (see saturate).
    constexpr float quadDriveDb = 18.0f, quadShareOfRate = 0.12f;

    // The saturation stage's filters, Kaiser-windowed sinc designs (beta 7: about 70 dB down in the stop
    // band). At twice the rate the upsampler is a half-band of 15 taps: its odd phase is the input itself
    // 3 samples back, its even phase 8 taps. The decimator's 25 taps cut off at 0.34 of the base rate, so
    // what the clipper makes just above the base rate's Nyquist frequency is 55 dB down there and 80 dB a
    // tenth above it, instead of folding back into the top octave: flat within 0.1 dB to 0.2 of the base
    // rate (9 kHz at 44.1 kHz), where the tone low-pass mostly rules anyway.
    // Driven hard, the top keys' harmonics reach past twice the rate and fold straight into the band
    // (MIDI 123 and up at 44.1 kHz came back at -53 dBc), which no decimator removes: there the clip runs
    // at four times the rate, through a second half-band of 11 taps and a decimator of 12 (5 + 5.5
    // samples at four times the rate). The clip at twice the rate waits as long, so the two paths are
    // aligned and blend without a click, and the delay is Engine::latencySamples either way.
    struct Oversampling : saturationlanes::Filters
    {
        static constexpr int upTaps = 15, downTaps = saturationlanes::downTaps;
        static constexpr int quadUpTaps = 11, quadDownTaps = saturationlanes::quadDownTaps;
        static constexpr double downCutoff = 0.17; // cycles per oversampled sample
        static_assert ((upTaps + 1) / 2 == saturationlanes::evenPhaseTaps && (upTaps - 1) / 4 == saturationlanes::oddPhaseDelay);
        static_assert ((quadUpTaps + 1) / 2 == saturationlanes::quadEvenTaps && (quadUpTaps - 1) / 4 == saturationlanes::quadOddDelay);
        // Both paths equally late at four times the rate: the second stage's filters and its clip's half
        // sample against the wait and the clip's half sample at twice the rate.
        static_assert ((quadUpTaps - 1) + (quadDownTaps - 1) + 1 == 2 * (2 * saturationlanes::doubleDelay + 1));

        Oversampling()
        {
            halfBand (upTaps, evenPhase);
            halfBand (quadUpTaps, quadEven);
            lowPass (downTaps, downCutoff, down);
            lowPass (quadDownTaps, 0.25, quadDown);
        }

        // The even phase of a half-band upsampler, which passes DC at exactly unit gain as its odd phase
        // does, so a steady input comes out steady.
        static void halfBand (int taps, float* evenPhaseOut)
        {
            double up[32] {}, evenSum = 0.0;
            for (int k = 0; k < taps; k += 2)
                evenSum += up[k] = windowedSinc (k, taps, 0.25);
            for (int k = 0; k < taps; k += 2)
                evenPhaseOut[k / 2] = (float) (up[k] / evenSum);
        }

        static void lowPass (int taps, double cutoff, float* out)
        {
            double h[32] {}, sum = 0.0;
            for (int k = 0; k < taps; ++k)
                sum += h[k] = windowedSinc (k, taps, cutoff);
            for (int k = 0; k < taps; ++k)
                out[k] = (float) (h[k] / sum);
        }

        // Tap k of a length-tap low-pass with its cutoff at cutoff cycles per sample.
        static double windowedSinc (int k, int length, double cutoff)
        {
            constexpr double beta = 7.0, pi = 3.141592653589793;
            const double centred = (double) k - 0.5 * (double) (length - 1);
            const double x = 2.0 * cutoff * centred;
            const double sinc = x == 0.0 ? 1.0 : std::sin (pi * x) / (pi * x);
            const double r = 2.0 * (double) k / (double) (length - 1) - 1.0;
            return sinc * besselI0 (beta * std::sqrt (std::max (1.0 - r * r, 0.0))) / besselI0 (beta);
        }

        static double besselI0 (double x)
        {
            double sum = 1.0, term = 1.0;
            for (int k = 1; k < 40; ++k)
            {
                term *= (x / (2.0 * (double) k)) * (x / (2.0 * (double) k));
                sum += term;
            }
            return sum;
        }
    };

    const Oversampling& oversampling()
    {
        static const Oversampling filters;
        return filters;
    }

} // namespace

void Engine::prepareSaturation()
{
    static_assert ((Oversampling::upTaps - 1) / 2 + saturationlanes::doubleDelay + (Oversampling::downTaps - 1) / 2 == 2 * latencySamples);
    (void) oversampling();
    blockerCoefficient = std::exp (-twoPi * dcBlockerHz / sampleRate);
}

void Engine::clearSaturation() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        saturationHistory[c] = saturationlanes::History {};
        saturationFilter[c] = 0.0f;
        blockerIn[0][c] = blockerIn[1][c] = blockerOut[0][c] = blockerOut[1][c] = 0.0f;
    }
}

void Engine::saturate (float* const (&inputs)[2], float (&branch)[2][maxChunkSamples], int n) noexcept
{
    using namespace sound;
    using namespace lanes;
    // Whole vectors of the widest loop.
    const int settingsEnd = (n + 7) / 8 * 8;

    // Drive, its level compensation and the bias glide through the chunk with the smoothing; the drive
    // in decibels, as it is smoothed.
    saturationlanes::Settings settings;
    {
        const Vec driveFrom = broadcast (previousValues[satDrive] / 6.0206f);
        const Vec driveMove = broadcast (values[satDrive] / 6.0206f) - driveFrom;
        const Vec biasFrom = broadcast (previousValues[satBias] * 0.009f);
        const Vec biasMove = broadcast (values[satBias] * 0.009f) - biasFrom;
        const Vec one = broadcast (1.0f), minusHalf = broadcast (-0.5f);
        auto at = [&] (int i, Vec share)
        {
            const Vec powerOfTwo = driveFrom + driveMove * share;
            store (settings.drive + i, exponent2 (powerOfTwo));
            store (settings.compensation + i, exponent2 (powerOfTwo * minusHalf)); // 1 / sqrt (drive)
            const Vec h = biasFrom + biasMove * share;
            store (settings.bias + i, h);
            store (settings.biasAlone + i, h / squareRoot (h * h + one)); // removed again after the clip: no DC of its own
        };
        if (previousValues[satDrive] != values[satDrive] || previousValues[satBias] != values[satBias])
            for (int i = 0; i < settingsEnd; i += laneCount)
                at (i, load (rampShape + i));
        else
        {
            // Held: computed once (with the same arithmetic, so a glide ends exactly where the hold begins).
            at (0, one);
            for (int i = laneCount; i < settingsEnd; i += laneCount)
            {
                store (settings.drive + i, load (settings.drive));
                store (settings.compensation + i, load (settings.compensation));
                store (settings.bias + i, load (settings.bias));
                store (settings.biasAlone + i, load (settings.biasAlone));
            }
        }
    }
    // The tone's coefficient glides through the chunk as the levels do (from the last chunk's own
    // coefficient to this one's, so a glide ends exactly where the hold begins); held, it is one value.
    const float tone = 1.0f - std::exp (-twoPi * values[satTone] / sampleRate);
    float toneAt[maxChunkSamples];
    const bool toneMoves = previousValues[satTone] != values[satTone];
    if (toneMoves)
    {
        const float toneFrom = 1.0f - std::exp (-twoPi * previousValues[satTone] / sampleRate);
        for (int i = 0; i < n; ++i)
            toneAt[i] = toneFrom + (tone - toneFrom) * rampShape[i];
    }

    // Four times the rate only where twice would fold: a hard drive under a key high in the rate's band
    // (its pitch as it sounds, tuned and bent).
    // Up to 18 dB of drive, or with every key below 0.12 of the rate, the clip at twice the rate keeps
    // what folds back more than 75 dB down (MIDI 112 at 44.1 kHz and 30 dB: -78 dBc).
    const bool quad = std::max (previousValues[satDrive], values[satDrive]) > quadDriveDb
                   && highestVoiceHz > quadShareOfRate * sampleRate;

    alignas (32) float downsampled[2][maxChunkSamples];
    for (int c = 0; c < 2; ++c)
        saturateLanes (oversampling(), settings, inputs[c], saturationHistory[c], downsampled[c], n, quad);

    // The tone low-pass and the DC blocker at the base rate, both channels in one loop so that their
    // recursions overlap.
    const float blocker = blockerCoefficient;
    float filterLeft = saturationFilter[0], filterRight = saturationFilter[1];
    float firstInLeft = blockerIn[0][0], firstInRight = blockerIn[0][1], firstLeft = blockerOut[0][0], firstRight = blockerOut[0][1];
    float secondInLeft = blockerIn[1][0], secondInRight = blockerIn[1][1], secondLeft = blockerOut[1][0], secondRight = blockerOut[1][1];
    // Held, the tone is one value in a register, as before the glide.
    auto filterAll = [&] (auto toneOf)
    {
        for (int i = 0; i < n; ++i)
        {
            filterLeft += (downsampled[0][i] - filterLeft) * toneOf (i);
            filterRight += (downsampled[1][i] - filterRight) * toneOf (i);
            const float oneLeft = filterLeft - firstInLeft + blocker * firstLeft;
            const float oneRight = filterRight - firstInRight + blocker * firstRight;
            firstInLeft = filterLeft, firstInRight = filterRight, firstLeft = oneLeft, firstRight = oneRight;
            const float twoLeft = oneLeft - secondInLeft + blocker * secondLeft;
            const float twoRight = oneRight - secondInRight + blocker * secondRight;
            secondInLeft = oneLeft, secondInRight = oneRight, secondLeft = twoLeft, secondRight = twoRight;
            branch[0][i] = twoLeft;
            branch[1][i] = twoRight;
        }
    };
    if (toneMoves)
        filterAll ([&toneAt] (int i) { return toneAt[i]; });
    else
        filterAll ([tone] (int) { return tone; });
    saturationFilter[0] = filterLeft, saturationFilter[1] = filterRight;
    blockerIn[0][0] = firstInLeft, blockerIn[0][1] = firstInRight, blockerOut[0][0] = firstLeft, blockerOut[0][1] = firstRight;
    blockerIn[1][0] = secondInLeft, blockerIn[1][1] = secondInRight, blockerOut[1][0] = secondLeft, blockerOut[1][1] = secondRight;
}
} // namespace celvane
