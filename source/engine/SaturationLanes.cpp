// The saturation stage's oversampled loop, four or eight outputs side by side (padding computed and
// dropped). This file is built twice (see SaturationLanes.h): everything but its entry point has internal
// linkage, so neither build's code can stand in for the other's.
#include "SaturationLanes.h"

#include <algorithm>
#include <cstring>

#if defined(CELVANE_EIGHT_LANES) && defined(__AVX2__) && defined(__FMA__)
    #define CELVANE_SATURATION_WIDTH 8
    #include <immintrin.h>
#elif ! defined(CELVANE_EIGHT_LANES)
    #define CELVANE_SATURATION_WIDTH 4
    #if defined(__SSE2__)
        #include <emmintrin.h>
    #elif defined(__ARM_NEON)
        #include <arm_neon.h>
    #endif
#endif

namespace celvane::saturationlanes
{
#if defined(CELVANE_SATURATION_WIDTH)
namespace
{
    constexpr int width = CELVANE_SATURATION_WIDTH;
    using Vec = float __attribute__ ((vector_size (width * sizeof (float))));

    Vec broadcast (float x) noexcept { return Vec {} + x; }

    Vec load (const float* p) noexcept
    {
        Vec v;
        std::memcpy (&v, p, sizeof (v));
        return v;
    }

    void store (float* p, Vec v) noexcept { std::memcpy (p, &v, sizeof (v)); }

    // Correctly rounded, as std::sqrt.
    Vec squareRoot (Vec x) noexcept
    {
    #if CELVANE_SATURATION_WIDTH == 8
        return (Vec) _mm256_sqrt_ps ((__m256) x);
    #elif defined(__SSE2__)
        return (Vec) _mm_sqrt_ps ((__m128) x);
    #elif defined(__ARM_NEON) && defined(__aarch64__)
        return (Vec) vsqrtq_f32 ((float32x4_t) x);
    #else
        for (int k = 0; k < width; ++k)
            x[k] = __builtin_sqrtf (x[k]);
        return x;
    #endif
    }

    void saturate (const Filters& filters, const Settings& settings, const float* __restrict x, History& history,
                   float* __restrict out, int n, bool quad) noexcept
    {
        constexpr int padded = maxChunk + width;
        const int vectorEnd = (n + width - 1) / width * width;

        // Upsampled by two: the even phase through the half-band's taps, the odd one the input itself.
        alignas (32) float driven[upHistory + padded] {};
        std::copy (history.up, history.up + upHistory, driven);
        for (int i = 0; i < n; ++i)
            driven[upHistory + i] = x[i] * settings.drive[i];
        std::copy (driven + n, driven + n + upHistory, history.up);

        // The even and odd samples behind what the last chunks left (kept: keptPhase of each).
        constexpr int keptPhase = doubleHistory / 2;
        alignas (32) float evenAll[keptPhase + padded], oddAll[keptPhase + padded];
        std::copy (history.even, history.even + keptPhase, evenAll);
        std::copy (history.odd, history.odd + keptPhase, oddAll);
        float* const even = evenAll + keptPhase;
        float* const odd = oddAll + keptPhase;
        for (int i = 0; i < vectorEnd; i += width)
        {
            const float* newest = driven + upHistory + i;
            // Both filters are symmetric: the samples sharing a tap are added first.
            constexpr int last = evenPhaseTaps - 1;
            Vec sum = broadcast (filters.evenPhase[0]) * (load (newest) + load (newest - last));
            for (int j = 1; j < evenPhaseTaps / 2; ++j)
                sum += broadcast (filters.evenPhase[j]) * (load (newest - j) + load (newest - (last - j)));
            store (even + i, sum);
            store (odd + i, load (newest - oddPhaseDelay));
        }
        std::copy (evenAll + n, evenAll + n + keptPhase, history.even);
        std::copy (oddAll + n, oddAll + n + keptPhase, history.odd);

        // Which clip runs: the blend moves once the second stage has filled its memory.
        const bool fadeInProgress = quad ? history.blend < 1.0f : history.blend > 0.0f;
        const bool doubleNeeded = ! quad || history.blend < 1.0f;
        const bool quadNeeded = quad || history.blend > 0.0f;

        constexpr int half = downHistory / 2;
        alignas (32) float clippedEven[half + padded], clippedOdd[half + padded];
        std::copy (history.down, history.down + half, clippedEven);
        std::copy (history.down + half, history.down + downHistory, clippedOdd);

        if (doubleNeeded)
        {
            // The soft clip z / sqrt (z^2 + 1) averaged over each sample interval of the linearly
            // interpolated input: its antiderivative sqrt (z^2 + 1) differenced, in the form (a + b) /
            // (sqrt (a^2 + 1) + sqrt (b^2 + 1)), which stays exact where a and b meet and needs no special
            // case. At twice the rate it runs on the signal doubleDelay (5) samples back: even sample i is the
            // odd one 3 before, odd sample i the even one 2 before. The bias alone is taken off before the
            // decimator, so silence in is exactly silence in its memory. The even sample's neighbour is the
            // odd one before it.
            static_assert (doubleDelay == 5);
            const float* const evenLate = odd - 3;
            const float* const oddLate = even - 2;
            // The odd samples biased, with their roots, one place later: the even samples' neighbours.
            alignas (32) float oddBefore[padded + 1], rootBefore[padded + 1];
            const Vec one = broadcast (1.0f);
            oddBefore[0] = oddLate[-1] + settings.bias[0];
            rootBefore[0] = __builtin_sqrtf (oddBefore[0] * oddBefore[0] + 1.0f);
            for (int i = 0; i < vectorEnd; i += width)
            {
                const Vec o = load (oddLate + i) + load (settings.bias + i);
                store (oddBefore + 1 + i, o);
                store (rootBefore + 1 + i, squareRoot (o * o + one));
            }
            for (int i = 0; i < vectorEnd; i += width)
            {
                const Vec e = load (evenLate + i) + load (settings.bias + i), alone = load (settings.biasAlone + i);
                const Vec o = load (oddBefore + 1 + i), rootO = load (rootBefore + 1 + i);
                const Vec rootE = squareRoot (e * e + one);
                store (clippedEven + half + i, (e + load (oddBefore + i)) / (rootE + load (rootBefore + i)) - alone);
                store (clippedOdd + half + i, (o + e) / (rootO + rootE) - alone);
            }
        }

        if (quadNeeded)
        {
            // The signal in time order at twice the rate, now[m] sample m of this chunk (padding included).
            const int quadEnd = (2 * n + width - 1) / width * width;
            constexpr int quadPadded = 2 * maxChunk + width;
            float upsampled[doubleHistory + 2 * padded];
            for (int i = -keptPhase; i < vectorEnd; ++i)
            {
                upsampled[doubleHistory + 2 * i] = even[i];
                upsampled[doubleHistory + 2 * i + 1] = odd[i];
            }
            const float* const now = upsampled + doubleHistory;
            alignas (32) float bias[quadPadded], alone[quadPadded];
            for (int m = 0; m < quadEnd; ++m)
            {
                bias[m] = settings.bias[m / 2];
                alone[m] = settings.biasAlone[m / 2];
            }

            // The second stage: up to four times the rate (the odd phase the signal itself quadOddDelay
            // back), the clip there, split into its even and odd samples, each even one's neighbour the
            // odd one before it.
            const Vec one = broadcast (1.0f);
            alignas (32) float oddBefore[quadPadded + 1], rootBefore[quadPadded + 1];
            oddBefore[0] = history.quadLast + bias[0];
            rootBefore[0] = __builtin_sqrtf (oddBefore[0] * oddBefore[0] + 1.0f);
            for (int m = 0; m < quadEnd; m += width)
            {
                const Vec o = load (now + m - quadOddDelay) + load (bias + m);
                store (oddBefore + 1 + m, o);
                store (rootBefore + 1 + m, squareRoot (o * o + one));
            }
            history.quadLast = now[2 * n - 1 - quadOddDelay];
            constexpr int evenKept = quadDownTaps / 2 - 1, oddKept = quadDownTaps / 2;
            static_assert (quadEvenTaps == 6 && evenKept == 5);
            alignas (32) float evenAllClipped[evenKept + quadPadded], oddAllClipped[oddKept + quadPadded];
            std::copy (history.quadEven, history.quadEven + evenKept, evenAllClipped);
            std::copy (history.quadOdd, history.quadOdd + oddKept, oddAllClipped);
            float* const evenClipped = evenAllClipped + evenKept;
            float* const oddClipped = oddAllClipped + oddKept;
            for (int m = 0; m < quadEnd; m += width)
            {
                const float* newest = now + m;
                const Vec e = broadcast (filters.quadEven[0]) * (load (newest) + load (newest - 5))
                            + broadcast (filters.quadEven[1]) * (load (newest - 1) + load (newest - 4))
                            + broadcast (filters.quadEven[2]) * (load (newest - 2) + load (newest - 3))
                            + load (bias + m);
                const Vec rootE = squareRoot (e * e + one), a = load (alone + m);
                store (evenClipped + m, (load (oddBefore + m) + e) / (load (rootBefore + m) + rootE) - a);
                store (oddClipped + m, (e + load (oddBefore + 1 + m)) / (rootE + load (rootBefore + 1 + m)) - a);
            }
            std::copy (evenAllClipped + 2 * n, evenAllClipped + 2 * n + evenKept, history.quadEven);
            std::copy (oddAllClipped + 2 * n, oddAllClipped + 2 * n + oddKept, history.quadOdd);

            // Back to twice the rate: sample m is sum over k of quadDown[k] x clipped[2m - k], that is even
            // tap 2p over the even samples p back and, equal to it, odd tap 11 - 2p over the odd ones 6 - p back.
            alignas (32) float decimated[quadPadded];
            for (int m = 0; m < quadEnd; m += width)
            {
                Vec sum = broadcast (filters.quadDown[0]) * (load (evenClipped + m) + load (oddClipped + m - 6));
                for (int p = 1; p < quadDownTaps / 2; ++p)
                    sum += broadcast (filters.quadDown[2 * p]) * (load (evenClipped + m - p) + load (oddClipped + m - 6 + p));
                store (decimated + m, sum);
            }

            // Back to twice the rate, blended with the clip at twice the rate.
            float blend = history.blend;
            int run = history.quadRun;
            constexpr float step = 1.0f / (float) quadFade;
            for (int m = 0; m < 2 * n; ++m)
            {
                const float sum = decimated[m];
                if (fadeInProgress)
                {
                    if (quad)
                    {
                        if (run >= quadWarmUp)
                            blend = std::min (blend + step, 1.0f);
                        else
                            ++run;
                    }
                    else
                        blend = std::max (blend - step, 0.0f);
                }
                float& target = (m % 2 == 0 ? clippedEven : clippedOdd)[half + m / 2];
                target = doubleNeeded ? target + (sum - target) * blend : sum;
            }
            history.blend = blend;
            history.quadRun = quad ? run : 0;
        }
        else
            history.quadRun = 0;
        std::copy (clippedEven + n, clippedEven + n + half, history.down);
        std::copy (clippedOdd + n, clippedOdd + n + half, history.down + half);

        // Back to the base rate: output i is sum over k of down[k] x clipped[2i - k], that is the even
        // taps over the even samples and the odd taps over the odd samples one earlier.
        for (int i = 0; i < vectorEnd; i += width)
        {
            const float* evenNewest = clippedEven + half + i;
            const float* oddNewest = clippedOdd + half + i - 1;
            // Tap k equals tap 24 - k: even tap 2q pairs with 2 (12 - q), odd tap 2q + 1 with 2 (11 - q) + 1,
            // and the centre tap 12 stands alone.
            Vec sum = broadcast (filters.down[half]) * load (evenNewest - half / 2);
            for (int q = 0; q < half / 2; ++q)
                sum += broadcast (filters.down[2 * q]) * (load (evenNewest - q) + load (evenNewest - (half - q)));
            for (int q = 0; q < half / 2; ++q)
                sum += broadcast (filters.down[2 * q + 1]) * (load (oddNewest - q) + load (oddNewest - (half - 1 - q)));
            store (out + i, sum * load (settings.compensation + i));
        }
    }
} // namespace
#endif

#if CELVANE_SATURATION_WIDTH == 4
void saturateFourLanes (const Filters& filters, const Settings& settings, const float* x, History& history, float* out, int n, bool quad) noexcept
{
    saturate (filters, settings, x, history, out, n, quad);
}
#elif CELVANE_SATURATION_WIDTH == 8
void saturateEightLanes (const Filters& filters, const Settings& settings, const float* x, History& history, float* out, int n, bool quad) noexcept
{
    saturate (filters, settings, x, history, out, n, quad);
}
#else
// Built without AVX2 (another processor family): the four-lane loop stands in.
void saturateEightLanes (const Filters& filters, const Settings& settings, const float* x, History& history, float* out, int n, bool quad) noexcept
{
    saturateFourLanes (filters, settings, x, history, out, n, quad);
}
#endif
} // namespace celvane::saturationlanes
