// Four-lane float vectors for the engine's hot loops (GCC and Clang vector extensions: SSE2 on x86-64,
// NEON on ARM). Every lane gets exactly the scalar arithmetic; only the engine's own source files use this.
#pragma once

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

inline PairVec loadPair (const float* p) noexcept
{
    PairVec v;
    std::memcpy (&v, p, sizeof (v));
    return v;
}
} // namespace celvane::lanes
