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
                   float* __restrict out, int n) noexcept
    {
        constexpr int padded = maxChunk + width;
        const int vectorEnd = (n + width - 1) / width * width;

        // Upsampled by two: the even phase through the half-band's 12 taps, the odd one the input itself.
        alignas (32) float driven[upHistory + padded] {};
        std::copy (history.up, history.up + upHistory, driven);
        for (int i = 0; i < n; ++i)
            driven[upHistory + i] = x[i] * settings.drive[i];
        std::copy (driven + n, driven + n + upHistory, history.up);

        alignas (32) float even[padded], odd[padded];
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

        // The soft clip z / sqrt (z^2 + 1) averaged over each sample interval of the linearly interpolated
        // input: its antiderivative sqrt (z^2 + 1) differenced, in the form (a + b) / (sqrt (a^2 + 1) +
        // sqrt (b^2 + 1)), which stays exact where a and b meet and needs no special case. The even
        // sample's neighbour is the odd one before it; the bias alone is taken off before the decimator,
        // so silence in is exactly silence in its memory.
        constexpr int half = downHistory / 2;
        alignas (32) float clippedEven[half + padded], clippedOdd[half + padded];
        std::copy (history.down, history.down + half, clippedEven);
        std::copy (history.down + half, history.down + downHistory, clippedOdd);
        {
            // The odd samples biased, with their roots, one place later: the even samples' neighbours.
            alignas (32) float oddBefore[padded + 1], rootBefore[padded + 1];
            const Vec one = broadcast (1.0f);
            oddBefore[0] = history.last + settings.bias[0];
            rootBefore[0] = __builtin_sqrtf (oddBefore[0] * oddBefore[0] + 1.0f);
            for (int i = 0; i < vectorEnd; i += width)
            {
                const Vec o = load (odd + i) + load (settings.bias + i);
                store (oddBefore + 1 + i, o);
                store (rootBefore + 1 + i, squareRoot (o * o + one));
            }
            for (int i = 0; i < vectorEnd; i += width)
            {
                const Vec e = load (even + i) + load (settings.bias + i), alone = load (settings.biasAlone + i);
                const Vec o = load (oddBefore + 1 + i), rootO = load (rootBefore + 1 + i);
                const Vec rootE = squareRoot (e * e + one);
                store (clippedEven + half + i, (e + load (oddBefore + i)) / (rootE + load (rootBefore + i)) - alone);
                store (clippedOdd + half + i, (o + e) / (rootO + rootE) - alone);
            }
            history.last = odd[n - 1];
        }
        std::copy (clippedEven + n, clippedEven + n + half, history.down);
        std::copy (clippedOdd + n, clippedOdd + n + half, history.down + half);

        // Back to the base rate: output i is sum over k of down[k] x clipped[2i - k], that is the even
        // taps over the even samples and the odd taps over the odd samples one earlier.
        for (int i = 0; i < vectorEnd; i += width)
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
            store (out + i, sum * load (settings.compensation + i));
        }
    }
} // namespace
#endif

#if CELVANE_SATURATION_WIDTH == 4
void saturateFourLanes (const Filters& filters, const Settings& settings, const float* x, History& history, float* out, int n) noexcept
{
    saturate (filters, settings, x, history, out, n);
}
#elif CELVANE_SATURATION_WIDTH == 8
void saturateEightLanes (const Filters& filters, const Settings& settings, const float* x, History& history, float* out, int n) noexcept
{
    saturate (filters, settings, x, history, out, n);
}
#else
// Built without AVX2 (another processor family): the four-lane loop stands in.
void saturateEightLanes (const Filters& filters, const Settings& settings, const float* x, History& history, float* out, int n) noexcept
{
    saturateFourLanes (filters, settings, x, history, out, n);
}
#endif
} // namespace celvane::saturationlanes
