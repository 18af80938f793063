// The engine's shared lookup tables (a sine and the band-limited spectral wavetables) and their readers.
// Built once per process; only the engine's own source files include this header.
#pragma once

#include "Lanes.h"

namespace celvane
{
/** One immutable block: spectra[shape][level] holds one period of a shape with 2^level harmonics. */
struct Tables
{
    static constexpr int size = 2048;          // samples per period; entry [size] repeats entry 0
    static constexpr int numShapes = 4;        // soft silk, strings, reeds, hollow choir
    static constexpr int numLevels = 7;        // 1 to 64 harmonics
    static constexpr float scale = (float) size;

    float spectra[numShapes][numLevels][size + 1];
    float sine[size + 1];

    // The same values regrouped so that one load fetches everything an interpolated read needs:
    // shapePairs[s][l][n] = { spectra[s][l][n], spectra[s + 1][l][n] } (s = 0..2, n = 0..size), so the
    // four floats from entry n on hold both neighbours of both shapes; and sinePairs[n] = { sine[n], sine[n + 1] }.
    alignas (16) float shapePairs[numShapes - 1][numLevels][size + 1][2];
    alignas (8) float sinePairs[size][2];

    Tables();
};

/** The one table block, built on first use in a thread-safe way and never changed. */
const Tables& tables();

/** Floor for the bounded phases the engine uses (|p| < 2^31), without a library call per sample. */
inline float phaseFloor (float p) noexcept
{
    const auto t = (float) (int) p;
    return t > p ? t - 1.0f : t;
}

/** Interpolated sine of a phase in cycles; any phase, wrapped into one period. */
inline float sineAt (const float* sine, float p) noexcept
{
    const float x = (p - phaseFloor (p)) * Tables::scale;
    const int whole = (int) x;
    // The fraction comes from the unmasked index, so a phase that rounds up to a full cycle reads entry 0.
    const float fraction = x - (float) whole;
    const int i = whole & (Tables::size - 1);
    return sine[i] + (sine[i + 1] - sine[i]) * fraction;
}

/** Interpolated sines of four phases that are never negative, from the neighbouring pairs: per lane the
    same value as sineAt. */
inline lanes::Vec sineAt (const float (*pairs)[2], lanes::Vec p) noexcept
{
    using namespace lanes;
    const Vec x = p * broadcast (Tables::scale);
    const IntVec whole = truncate (x);
    const Vec fraction = x - toFloat (whole);
    // Unsigned indices need no sign extension for the address arithmetic.
    std::uint32_t i[laneCount];
    const UintVec masked = (UintVec) whole & (Tables::size - 1);
    std::memcpy (i, &masked, sizeof (i));
    const Vec low = __builtin_shufflevector (loadPair (pairs[i[0]]), loadPair (pairs[i[1]]), 0, 1, 2, 3);
    const Vec high = __builtin_shufflevector (loadPair (pairs[i[2]]), loadPair (pairs[i[3]]), 0, 1, 2, 3);
    const Vec a = __builtin_shufflevector (low, high, 0, 2, 4, 6);
    const Vec b = __builtin_shufflevector (low, high, 1, 3, 5, 7);
    return a + (b - a) * fraction;
}

} // namespace celvane
