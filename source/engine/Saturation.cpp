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
    // The DC blocker, a second-order Butterworth high-pass at 5 Hz: the asymmetric clip's offset follows
    // the level, which the slow oscillators move at well under a hertz, so it falls 12 dB per octave below
    // its corner; the lowest foundation (an octave below A0, 13.75 Hz) loses less than 0.1 dB.
    constexpr float dcBlockerHz = 5.0f;
    constexpr float butterworthDamping = 1.4142135f; // 1 / Q

    // The saturation stage's filters at twice the rate, Kaiser-windowed sinc designs (beta 7: about 70 dB
    // down in the stop band). The upsampler is a half-band of 23 taps: its odd phase is the input itself
    // 5 samples back, its even phase 12 taps. The decimator's 27 taps cut off at 0.4 of the base rate, so
    // what the clipper makes just above the base rate's Nyquist frequency is already 35 dB down there
    // instead of folding back at full level: flat to about 0.23 of the base rate (10 kHz at 44.1 kHz).
    // Together they delay by 24 samples at twice the rate, Engine::latencySamples at the base rate.
    struct Oversampling
    {
        static constexpr int upTaps = 23, downTaps = 27;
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
    // The trapezoidal state-variable form stays exact in single precision this far below the rate.
    blockerGain = (float) std::tan (3.141592653589793 * (double) dcBlockerHz / (double) sampleRate);
}

void Engine::clearSaturation() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        std::fill (std::begin (saturationUp[c]), std::end (saturationUp[c]), 0.0f);
        std::fill (std::begin (saturationDown[c]), std::end (saturationDown[c]), 0.0f);
        saturationLast[c] = saturationFilter[c] = blockerBand[c] = blockerLow[c] = 0.0f;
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
    float drive[maxChunkSamples + laneCount], compensation[maxChunkSamples + laneCount];
    float bias[maxChunkSamples], biasAlone[maxChunkSamples];
    {
        const float driveFrom = previousValues[satDrive], driveMove = values[satDrive] - driveFrom;
        const float biasFrom = previousValues[satBias] * 0.009f, biasMove = values[satBias] * 0.009f - biasFrom;
        for (int i = 0; i < n; ++i)
        {
            drive[i] = (driveFrom + driveMove * rampShape[i]) / 6.0206f;
            bias[i] = biasFrom + biasMove * rampShape[i];
            biasAlone[i] = bias[i] / std::sqrt (bias[i] * bias[i] + 1.0f); // removed again after the clip: no DC of its own
        }
        std::fill (drive + n, drive + vectorEnd, 0.0f);
        for (int i = 0; i < vectorEnd; i += laneCount)
        {
            const Vec powerOfTwo = load (drive + i);
            store (drive + i, exponent2 (powerOfTwo));
            store (compensation + i, exponent2 (powerOfTwo * broadcast (-0.5f))); // 1 / sqrt (drive)
        }
    }
    const float tone = 1.0f - std::exp (-twoPi * values[satTone] / sampleRate);

    for (int c = 0; c < 2; ++c)
    {
        const float* __restrict x = inputs[c];

        // Upsampled by two: the even phase through the half-band's 12 taps, the odd one the input itself.
        float driven[upsamplerHistory + maxChunkSamples];
        std::copy (saturationUp[c], saturationUp[c] + upsamplerHistory, driven);
        for (int i = 0; i < n; ++i)
            driven[upsamplerHistory + i] = x[i] * drive[i];
        std::copy (driven + n, driven + n + upsamplerHistory, saturationUp[c]);

        float doubled[2 * maxChunkSamples];
        for (int i = 0; i < n; ++i)
        {
            const float* newest = driven + upsamplerHistory + i;
            float sum = 0.0f;
            for (int j = 0; j < Oversampling::evenPhaseTaps; ++j)
                sum += filters.evenPhase[j] * newest[-j];
            doubled[2 * i] = sum;
            doubled[2 * i + 1] = newest[-Oversampling::oddPhaseDelay];
        }

        // The soft clip z / sqrt (z^2 + 1) averaged over each sample interval of the linearly interpolated
        // input: its antiderivative sqrt (z^2 + 1) differenced, in the form (a + b) / (sqrt (a^2 + 1) +
        // sqrt (b^2 + 1)), which stays exact where a and b meet and needs no special case.
        float clipped[decimatorHistory + 2 * maxChunkSamples];
        std::copy (saturationDown[c], saturationDown[c] + decimatorHistory, clipped);
        float* const fresh = clipped + decimatorHistory;
        // The bias alone is taken off before the decimator, so silence in is exactly silence in its memory.
        float last = saturationLast[c] + bias[0];
        float lastRoot = std::sqrt (last * last + 1.0f);
        for (int m = 0; m < 2 * n; ++m)
        {
            const float a = doubled[m] + bias[m / 2];
            const float root = std::sqrt (a * a + 1.0f);
            fresh[m] = (a + last) / (root + lastRoot) - biasAlone[m / 2];
            last = a;
            lastRoot = root;
        }
        saturationLast[c] = doubled[2 * n - 1];
        std::copy (clipped + 2 * n, clipped + 2 * n + decimatorHistory, saturationDown[c]);

        // Back to the base rate, then the compensation, the tone low-pass and the DC blocker.
        float filter = saturationFilter[c], band = blockerBand[c], low = blockerLow[c];
        const float g = blockerGain, damping = butterworthDamping + g, normal = 1.0f / (1.0f + g * damping);
        for (int i = 0; i < n; ++i)
        {
            const float* newest = fresh + 2 * i;
            float sum = 0.0f;
            for (int k = 0; k < Oversampling::downTaps; ++k)
                sum += filters.down[k] * newest[-k];
            const float y = sum * compensation[i];
            filter += (y - filter) * tone;
            const float high = (filter - damping * band - low) * normal;
            const float bandNow = g * high + band;
            const float lowNow = g * bandNow + low;
            band = bandNow + g * high;
            low = lowNow + g * bandNow;
            branch[c][i] = high;
        }
        saturationFilter[c] = filter;
        blockerBand[c] = band;
        blockerLow[c] = low;
    }
}
} // namespace celvane
