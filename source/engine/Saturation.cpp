// The saturation stage of the colour modules: a soft clip run at twice the rate in its antiderivative
// form, then the tone low-pass and a DC blocker. The blend with the dry signal is the chain's.
#include "Engine.h"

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

    // The saturation stage's filters at twice the rate, Kaiser-windowed sinc designs (beta 7: about 70 dB
    // down in the stop band). The upsampler is a half-band of 23 taps: its odd phase is the input itself
    // 5 samples back, its even phase 12 taps. The decimator's 27 taps cut off at 0.4 of the base rate, so
    // what the clipper makes just above the base rate's Nyquist frequency is already 35 dB down there
    // instead of folding back at full level: flat to about 0.23 of the base rate (10 kHz at 44.1 kHz).
    // Together they delay by 24 samples at twice the rate, Engine::latencySamples at the base rate.
    struct Oversampling
    {
        static constexpr int upTaps = 23, downTaps = 27; // the even phase's 12 taps and these pair up symmetrically
        static constexpr int evenPhaseTaps = (upTaps + 1) / 2, oddPhaseDelay = (upTaps - 1) / 4;
        float evenPhase[evenPhaseTaps] {};
        float down[downTaps] {};

        Oversampling()
        {
            double up[upTaps] {}, evenSum = 0.0, downSum = 0.0;
            for (int k = 0; k < upTaps; ++k)
            {
                up[k] = windowedSinc (k, upTaps, 0.25);
                if (k % 2 == 0)
                    evenSum += up[k];
            }
            // Each phase passes DC at exactly unit gain, so a steady input comes out steady.
            for (int j = 0; j < evenPhaseTaps; ++j)
                evenPhase[j] = (float) (up[2 * j] / evenSum);
            double taps[downTaps] {};
            for (int k = 0; k < downTaps; ++k)
                downSum += taps[k] = windowedSinc (k, downTaps, 0.2);
            for (int k = 0; k < downTaps; ++k)
                down[k] = (float) (taps[k] / downSum);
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
    static_assert (Oversampling::evenPhaseTaps - 1 == upsamplerHistory);
    static_assert (Oversampling::downTaps - 1 == decimatorHistory);
    static_assert ((Oversampling::upTaps - 1) / 2 + (Oversampling::downTaps - 1) / 2 == 2 * latencySamples);
    (void) oversampling();
    blockerCoefficient = std::exp (-twoPi * dcBlockerHz / sampleRate);
}

void Engine::clearSaturation() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        std::fill (std::begin (saturationUp[c]), std::end (saturationUp[c]), 0.0f);
        std::fill (std::begin (saturationDown[c]), std::end (saturationDown[c]), 0.0f);
        saturationLast[c] = saturationFilter[c] = 0.0f;
        blockerIn[0][c] = blockerIn[1][c] = blockerOut[0][c] = blockerOut[1][c] = 0.0f;
    }
}

void Engine::saturate (float* const (&inputs)[2], float (&branch)[2][maxChunkSamples], int n) noexcept
{
    using namespace sound;
    using namespace lanes;
    const Oversampling& filters = oversampling();
    const int vectorEnd = (n + laneCount - 1) / laneCount * laneCount;

    // Drive, its level compensation and the bias glide through the chunk with the smoothing; the drive
    // in decibels, as it is smoothed.
    alignas (16) float drive[maxChunkSamples], compensation[maxChunkSamples];
    alignas (16) float bias[maxChunkSamples], biasAlone[maxChunkSamples];
    {
        const Vec driveFrom = broadcast (previousValues[satDrive] / 6.0206f);
        const Vec driveMove = broadcast (values[satDrive] / 6.0206f) - driveFrom;
        const Vec biasFrom = broadcast (previousValues[satBias] * 0.009f);
        const Vec biasMove = broadcast (values[satBias] * 0.009f) - biasFrom;
        const Vec one = broadcast (1.0f), minusHalf = broadcast (-0.5f);
        for (int i = 0; i < vectorEnd; i += laneCount)
        {
            const Vec share = load (rampShape + i);
            const Vec powerOfTwo = driveFrom + driveMove * share;
            store (drive + i, exponent2 (powerOfTwo));
            store (compensation + i, exponent2 (powerOfTwo * minusHalf)); // 1 / sqrt (drive)
            const Vec h = biasFrom + biasMove * share;
            store (bias + i, h);
            store (biasAlone + i, h / squareRoot (h * h + one)); // removed again after the clip: no DC of its own
        }
    }
    const float tone = 1.0f - std::exp (-twoPi * values[satTone] / sampleRate);

    // Every loop below runs four outputs side by side (padding computed and dropped): the filters as
    // sums of shifted blocks, the decimator as its even and odd taps over the even and odd samples.
    constexpr int padded = maxChunkSamples + laneCount;
    alignas (16) float downsampled[2][padded];
    for (int c = 0; c < 2; ++c)
    {
        const float* __restrict x = inputs[c];

        // Upsampled by two: the even phase through the half-band's 12 taps, the odd one the input itself.
        alignas (16) float driven[upsamplerHistory + padded] {};
        std::copy (saturationUp[c], saturationUp[c] + upsamplerHistory, driven);
        for (int i = 0; i < n; ++i)
            driven[upsamplerHistory + i] = x[i] * drive[i];
        std::copy (driven + n, driven + n + upsamplerHistory, saturationUp[c]);

        alignas (16) float even[padded], odd[padded];
        for (int i = 0; i < vectorEnd; i += laneCount)
        {
            const float* newest = driven + upsamplerHistory + i;
            // Both filters are symmetric: the samples sharing a tap are added first.
            constexpr int last = Oversampling::evenPhaseTaps - 1;
            Vec sum = broadcast (filters.evenPhase[0]) * (load (newest) + load (newest - last));
            for (int j = 1; j < Oversampling::evenPhaseTaps / 2; ++j)
                sum += broadcast (filters.evenPhase[j]) * (load (newest - j) + load (newest - (last - j)));
            store (even + i, sum);
            store (odd + i, load (newest - Oversampling::oddPhaseDelay));
        }

        // The soft clip z / sqrt (z^2 + 1) averaged over each sample interval of the linearly interpolated
        // input: its antiderivative sqrt (z^2 + 1) differenced, in the form (a + b) / (sqrt (a^2 + 1) +
        // sqrt (b^2 + 1)), which stays exact where a and b meet and needs no special case. The even
        // sample's neighbour is the odd one before it; the bias alone is taken off before the decimator,
        // so silence in is exactly silence in its memory.
        constexpr int half = decimatorHistory / 2;
        alignas (16) float clippedEven[half + padded], clippedOdd[half + padded];
        std::copy (saturationDown[c], saturationDown[c] + half, clippedEven);
        std::copy (saturationDown[c] + half, saturationDown[c] + decimatorHistory, clippedOdd);
        {
            // The odd samples biased, with their roots, one place later: the even samples' neighbours.
            alignas (16) float oddBefore[padded + 1], rootBefore[padded + 1];
            const Vec one = broadcast (1.0f);
            oddBefore[0] = saturationLast[c] + bias[0];
            rootBefore[0] = std::sqrt (oddBefore[0] * oddBefore[0] + 1.0f);
            for (int i = 0; i < vectorEnd; i += laneCount)
            {
                const Vec o = load (odd + i) + load (bias + i);
                store (oddBefore + 1 + i, o);
                store (rootBefore + 1 + i, squareRoot (o * o + one));
            }
            for (int i = 0; i < vectorEnd; i += laneCount)
            {
                const Vec e = load (even + i) + load (bias + i), alone = load (biasAlone + i);
                const Vec o = load (oddBefore + 1 + i), rootO = load (rootBefore + 1 + i);
                const Vec rootE = squareRoot (e * e + one);
                store (clippedEven + half + i, (e + load (oddBefore + i)) / (rootE + load (rootBefore + i)) - alone);
                store (clippedOdd + half + i, (o + e) / (rootO + rootE) - alone);
            }
            saturationLast[c] = odd[n - 1];
        }
        std::copy (clippedEven + n, clippedEven + n + half, saturationDown[c]);
        std::copy (clippedOdd + n, clippedOdd + n + half, saturationDown[c] + half);

        // Back to the base rate: output i is sum over k of down[k] x clipped[2i - k], that is the even
        // taps over the even samples and the odd taps over the odd samples one earlier.
        float* const decimated = downsampled[c];
        for (int i = 0; i < vectorEnd; i += laneCount)
        {
            const float* evenNewest = clippedEven + half + i;
            const float* oddNewest = clippedOdd + half + i - 1;
            // Tap k equals tap 26 - k: even tap 2q pairs with 2 (13 - q), odd tap 2q + 1 with 2 (12 - q) + 1,
            // and the centre tap 13 stands alone.
            Vec sum = broadcast (filters.down[half]) * load (oddNewest - half / 2);
            for (int q = 0; q <= half / 2; ++q)
                sum += broadcast (filters.down[2 * q]) * (load (evenNewest - q) + load (evenNewest - (half - q)));
            for (int q = 0; q < half / 2; ++q)
                sum += broadcast (filters.down[2 * q + 1]) * (load (oddNewest - q) + load (oddNewest - (half - 1 - q)));
            store (decimated + i, sum * load (compensation + i));
        }

    }

    // The tone low-pass and the DC blocker at the base rate, both channels in one loop so that their
    // recursions overlap.
    const float blocker = blockerCoefficient;
    float filterLeft = saturationFilter[0], filterRight = saturationFilter[1];
    float firstInLeft = blockerIn[0][0], firstInRight = blockerIn[0][1], firstLeft = blockerOut[0][0], firstRight = blockerOut[0][1];
    float secondInLeft = blockerIn[1][0], secondInRight = blockerIn[1][1], secondLeft = blockerOut[1][0], secondRight = blockerOut[1][1];
    for (int i = 0; i < n; ++i)
    {
        filterLeft += (downsampled[0][i] - filterLeft) * tone;
        filterRight += (downsampled[1][i] - filterRight) * tone;
        const float oneLeft = filterLeft - firstInLeft + blocker * firstLeft;
        const float oneRight = filterRight - firstInRight + blocker * firstRight;
        firstInLeft = filterLeft, firstInRight = filterRight, firstLeft = oneLeft, firstRight = oneRight;
        const float twoLeft = oneLeft - secondInLeft + blocker * secondLeft;
        const float twoRight = oneRight - secondInRight + blocker * secondRight;
        secondInLeft = oneLeft, secondInRight = oneRight, secondLeft = twoLeft, secondRight = twoRight;
        branch[0][i] = twoLeft;
        branch[1][i] = twoRight;
    }
    saturationFilter[0] = filterLeft, saturationFilter[1] = filterRight;
    blockerIn[0][0] = firstInLeft, blockerIn[0][1] = firstInRight, blockerOut[0][0] = firstLeft, blockerOut[0][1] = firstRight;
    blockerIn[1][0] = secondInLeft, blockerIn[1][1] = secondInRight, blockerOut[1][0] = secondLeft, blockerOut[1][1] = secondRight;
}
} // namespace celvane
