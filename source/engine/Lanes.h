// Four-lane float vectors for the engine's hot loops (GCC and Clang vector extensions: SSE2 on x86-64,
// NEON on ARM). Every lane gets exactly the scalar arithmetic; only the engine's own source files use this.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
    #include <emmintrin.h>
#elif defined(__ARM_NEON)
    #include <arm_neon.h>
#endif

namespace celvane::lanes
{
inline constexpr int laneCount = 4;
using Vec = float __attribute__ ((vector_size (16)));
using IntVec = std::int32_t __attribute__ ((vector_size (16)));
using UintVec = std::uint32_t __attribute__ ((vector_size (16)));
using PairVec = float __attribute__ ((vector_size (8)));

inline Vec broadcast (float x) noexcept { return Vec { x, x, x, x }; }
inline IntVec truncate (Vec x) noexcept { return __builtin_convertvector (x, IntVec); }
inline Vec toFloat (IntVec x) noexcept { return __builtin_convertvector (x, Vec); }

/** Drops the integer part of non-negative phases. */
inline Vec wrap (Vec phase) noexcept { return phase - toFloat (truncate (phase)); }

/** Lane by lane std::min (a, b), that is b < a ? b : a. */
inline Vec minimum (Vec a, Vec b) noexcept
{
#if defined(__SSE2__)
    return (Vec) _mm_min_ps ((__m128) b, (__m128) a); // minps returns its second operand unless the first is smaller
#else
    return b < a ? b : a;
#endif
}

/** Correctly rounded square root per lane, as std::sqrt. */
inline Vec squareRoot (Vec x) noexcept
{
#if defined(__SSE2__)
    return (Vec) _mm_sqrt_ps ((__m128) x);
#elif defined(__ARM_NEON) && defined(__aarch64__)
    return (Vec) vsqrtq_f32 ((float32x4_t) x);
#else
    return Vec { __builtin_sqrtf (x[0]), __builtin_sqrtf (x[1]), __builtin_sqrtf (x[2]), __builtin_sqrtf (x[3]) };
#endif
}

inline Vec load (const float* p) noexcept
{
    Vec v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}

inline void store (float* p, Vec v) noexcept { std::memcpy (p, &v, sizeof (v)); }

/** Transposes four vectors as the rows of a 4 x 4 matrix. */
inline void transpose (Vec& a, Vec& b, Vec& c, Vec& d) noexcept
{
    const Vec ab0 = __builtin_shufflevector (a, b, 0, 4, 1, 5), ab1 = __builtin_shufflevector (a, b, 2, 6, 3, 7);
    const Vec cd0 = __builtin_shufflevector (c, d, 0, 4, 1, 5), cd1 = __builtin_shufflevector (c, d, 2, 6, 3, 7);
    a = __builtin_shufflevector (ab0, cd0, 0, 1, 4, 5);
    b = __builtin_shufflevector (ab0, cd0, 2, 3, 6, 7);
    c = __builtin_shufflevector (ab1, cd1, 0, 1, 4, 5);
    d = __builtin_shufflevector (ab1, cd1, 2, 3, 6, 7);
}

/** out[c][r] = in[r][c] for the first rowsUsed rows and columnsUsed columns (both whole multiples of
    four): eight lines' samples side by side for a recursion run across the lines, and back. */
template <std::size_t rows, std::size_t columns>
inline void transposeBlocks (const float (&in)[rows][columns], float (&out)[columns][rows], int rowsUsed, int columnsUsed) noexcept
{
    for (int r = 0; r < rowsUsed; r += laneCount)
        for (int c = 0; c < columnsUsed; c += laneCount)
        {
            Vec a = load (in[r] + c), b = load (in[r + 1] + c), d = load (in[r + 2] + c), e = load (in[r + 3] + c);
            transpose (a, b, d, e);
            store (out[c] + r, a);
            store (out[c + 1] + r, b);
            store (out[c + 2] + r, d);
            store (out[c + 3] + r, e);
        }
}

/** 2^x per lane within a few units in the last place of std::exp2, for |x| below 126 (larger arguments
    are clamped there): rounded to the nearest integer by the float grid at 1.5 x 2^23, the remainder in
    -0.5..0.5 by eight Taylor terms. */
inline Vec exponent2 (Vec x) noexcept
{
    const Vec limit = broadcast (126.0f);
    x = x > limit ? limit : (x < -limit ? -limit : x);
    const Vec magic = broadcast (12582912.0f);
    const Vec whole = (x + magic) - magic;
    const Vec f = x - whole;
    Vec p = broadcast (1.5252734e-5f);
    p = p * f + broadcast (1.5403530e-4f);
    p = p * f + broadcast (1.3333558e-3f);
    p = p * f + broadcast (9.6181291e-3f);
    p = p * f + broadcast (5.5504109e-2f);
    p = p * f + broadcast (2.4022651e-1f);
    p = p * f + broadcast (6.9314718e-1f);
    p = p * f + broadcast (1.0f);
    const IntVec scale = (truncate (whole) + 127) << 23;
    return p * (Vec) scale;
}

inline PairVec loadPair (const float* p) noexcept
{
    PairVec v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}
} // namespace celvane::lanes
