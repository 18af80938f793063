// The voices' per-sample loop: foundation, spectral carriers, struck overtone, noise, envelopes and the
// two-stage filter, several voices side by side, one per vector lane, each lane with exactly one voice's
// arithmetic; only the table reads are done lane by lane. This file is built twice (see VoiceLanes.h):
// everything but its one entry point has internal linkage, so neither build's code can stand in for the
// other's, and it calls nothing inline from other headers.
#include "VoiceLanes.h"

#include <cstddef>
#include <cstring>

#if defined(CELVANE_EIGHT_LANES) && defined(__AVX2__) && defined(__FMA__)
    #define CELVANE_LANES_WIDTH 8
    #include <immintrin.h>
#elif ! defined(CELVANE_EIGHT_LANES)
    #define CELVANE_LANES_WIDTH 4
    #if defined(__SSE2__)
        #include <emmintrin.h>
    #endif
#endif

namespace celvane::voicelanes
{
#if defined(CELVANE_LANES_WIDTH)
namespace
{
    constexpr float tableScale = 2048.0f;  // samples per table period
    constexpr std::uint32_t tableMask = 2047;
    constexpr float noiseScale = 4.656612873077393e-10f; // 2^-31
    constexpr int maxChunk = 32;
    constexpr std::uint32_t noiseMultiplier = 1664525u, noiseIncrement = 1013904223u;

    // The noise generator's jumps of 0..32 steps (unsigned arithmetic wraps modulo 2^32, as each step does).
    struct NoiseJumps
    {
        std::uint32_t multiplier[maxChunk + 1] {}, increment[maxChunk + 1] {};
        constexpr NoiseJumps()
        {
            multiplier[0] = 1u;
            for (int k = 1; k <= maxChunk; ++k)
            {
                multiplier[k] = multiplier[k - 1] * noiseMultiplier;
                increment[k] = increment[k - 1] * noiseMultiplier + noiseIncrement;
            }
        }
    };
    constexpr NoiseJumps noiseJumps;
    constexpr int numLevels = 7;      // band limits per shape: 1 to 64 harmonics
    constexpr int tableSize = 2048;   // entries per shape pair table, besides the repeated first

    template <int width>
    struct Lanes;

    template <>
    struct Lanes<4>
    {
        using Vec = float __attribute__ ((vector_size (16)));
        using IntVec = std::int32_t __attribute__ ((vector_size (16)));
        using UintVec = std::uint32_t __attribute__ ((vector_size (16)));
    };

    #if CELVANE_LANES_WIDTH == 8
    template <>
    struct Lanes<8>
    {
        using Vec = float __attribute__ ((vector_size (32)));
        using IntVec = std::int32_t __attribute__ ((vector_size (32)));
        using UintVec = std::uint32_t __attribute__ ((vector_size (32)));
    };
    #endif

    template <int width>
    struct Kernel
    {
        using Vec = typename Lanes<width>::Vec;
        using IntVec = typename Lanes<width>::IntVec;
        using UintVec = typename Lanes<width>::UintVec;

        static Vec broadcast (float x) noexcept { return Vec {} + x; }
        static IntVec truncate (Vec x) noexcept { return __builtin_convertvector (x, IntVec); }
        static Vec toFloat (IntVec x) noexcept { return __builtin_convertvector (x, Vec); }
        // Drops the integer part of non-negative phases.
        static Vec wrap (Vec phase) noexcept { return phase - toFloat (truncate (phase)); }
        // As std::min (a, b): b < a ? b : a.
        static Vec minimum (Vec a, Vec b) noexcept { return b < a ? b : a; }

        template <typename T, typename V>
        static V load (const T* p) noexcept
        {
            V v;
            std::memcpy (&v, p, sizeof (v));
            return v;
        }
        static Vec loadFloats (const float* p) noexcept { return load<float, Vec> (p); }
        template <typename T, typename V>
        static void store (T* p, V v) noexcept { std::memcpy (p, &v, sizeof (v)); }

        // The lanes' table indices, moved to integer registers two at a time (one move per pair of
        // lanes instead of one per lane).
        struct Indices
        {
            std::uint64_t pairs[(std::size_t) width / 2];
            explicit Indices (UintVec i) noexcept
            {
            #if CELVANE_LANES_WIDTH == 8
                if constexpr (width == 8)
                {
                    const __m256i all = (__m256i) i;
                    const __m128i low = _mm256_castsi256_si128 (all), high = _mm256_extracti128_si256 (all, 1);
                    pairs[0] = (std::uint64_t) _mm_cvtsi128_si64 (low);
                    pairs[1] = (std::uint64_t) _mm_extract_epi64 (low, 1);
                    pairs[2] = (std::uint64_t) _mm_cvtsi128_si64 (high);
                    pairs[3] = (std::uint64_t) _mm_extract_epi64 (high, 1);
                    return;
                }
            #endif
                std::memcpy (pairs, &i, sizeof (pairs));
            }
            std::uint32_t operator[] (int lane) const noexcept
            {
                const std::uint64_t pair = pairs[lane / 2];
                return (std::uint32_t) (lane % 2 == 0 ? pair : pair >> 32);
            }
        };

        // Interpolated sine of phases that are never negative: one eight-byte load per lane fetches both
        // neighbours from the plain table (its entry 2048 repeats entry 0).
        // Inlined by force (as carrierOf and addVoices): with the many variants of the group loop the
        // compiler's budget would otherwise turn them into calls inside the per-sample loop.
        [[gnu::always_inline]] static Vec sineAt (const float* sine, Vec p) noexcept
        {
            const Vec x = p * broadcast (tableScale);
            const IntVec whole = truncate (x);
            const Vec fraction = x - toFloat (whole);
            const Indices i ((UintVec) whole & tableMask);
            Vec a, b;
            if constexpr (width == 8)
            {
            #if CELVANE_LANES_WIDTH == 8
                auto pairsOf = [sine] (std::uint32_t first, std::uint32_t second)
                {
                    double lowPair, highPair; // two floats each, moved as one
                    std::memcpy (&lowPair, sine + first, sizeof (lowPair));
                    std::memcpy (&highPair, sine + second, sizeof (highPair));
                    return _mm_castpd_ps (_mm_set_pd (highPair, lowPair));
                };
                const __m256 low = _mm256_set_m128 (pairsOf (i[4], i[5]), pairsOf (i[0], i[1]));
                const __m256 high = _mm256_set_m128 (pairsOf (i[6], i[7]), pairsOf (i[2], i[3]));
                a = (Vec) _mm256_shuffle_ps (low, high, _MM_SHUFFLE (2, 0, 2, 0));
                b = (Vec) _mm256_shuffle_ps (low, high, _MM_SHUFFLE (3, 1, 3, 1));
            #endif
            }
            else
            {
                using Pair = float __attribute__ ((vector_size (8)));
                const auto pair = [sine] (std::uint32_t at) { return load<float, Pair> (sine + at); };
                const Vec low = __builtin_shufflevector (pair (i[0]), pair (i[1]), 0, 1, 2, 3);
                const Vec high = __builtin_shufflevector (pair (i[2]), pair (i[3]), 0, 1, 2, 3);
                a = __builtin_shufflevector (low, high, 0, 2, 4, 6);
                b = __builtin_shufflevector (low, high, 1, 3, 5, 7);
            }
            return a + (b - a) * fraction;
        }

        // The carrier's two neighbouring shapes read at one phase (0..1) and morphed; one load per lane
        // fetches both neighbours of both shapes. Each lane's table starts at its offset from the first.
        [[gnu::always_inline]] static Vec carrierOf (const float* tablesStart, UintVec offsets, Vec p, Vec morph) noexcept
        {
            const Vec x = p * broadcast (tableScale);
            const IntVec whole = truncate (x);
            const Vec fraction = x - toFloat (whole);
            const Indices i (offsets + ((UintVec) whole << 1)); // two floats per entry
            Vec lower0, lower1, upper0, upper1;
            if constexpr (width == 8)
            {
            #if CELVANE_LANES_WIDTH == 8
                auto quad = [&] (int l) { return _mm_loadu_ps (tablesStart + i[l]); };
                const __m256 r0 = _mm256_set_m128 (quad (4), quad (0));
                const __m256 r1 = _mm256_set_m128 (quad (5), quad (1));
                const __m256 r2 = _mm256_set_m128 (quad (6), quad (2));
                const __m256 r3 = _mm256_set_m128 (quad (7), quad (3));
                const __m256 here01 = _mm256_unpacklo_ps (r0, r1), next01 = _mm256_unpackhi_ps (r0, r1);
                const __m256 here23 = _mm256_unpacklo_ps (r2, r3), next23 = _mm256_unpackhi_ps (r2, r3);
                lower0 = (Vec) _mm256_shuffle_ps (here01, here23, _MM_SHUFFLE (1, 0, 1, 0));
                upper0 = (Vec) _mm256_shuffle_ps (here01, here23, _MM_SHUFFLE (3, 2, 3, 2));
                lower1 = (Vec) _mm256_shuffle_ps (next01, next23, _MM_SHUFFLE (1, 0, 1, 0));
                upper1 = (Vec) _mm256_shuffle_ps (next01, next23, _MM_SHUFFLE (3, 2, 3, 2));
            #endif
            }
            else
            {
                const Vec q0 = loadFloats (tablesStart + i[0]), q1 = loadFloats (tablesStart + i[1]);
                const Vec q2 = loadFloats (tablesStart + i[2]), q3 = loadFloats (tablesStart + i[3]);
                const Vec here01 = __builtin_shufflevector (q0, q1, 0, 4, 1, 5);
                const Vec here23 = __builtin_shufflevector (q2, q3, 0, 4, 1, 5);
                const Vec next01 = __builtin_shufflevector (q0, q1, 2, 6, 3, 7);
                const Vec next23 = __builtin_shufflevector (q2, q3, 2, 6, 3, 7);
                lower0 = __builtin_shufflevector (here01, here23, 0, 1, 4, 5);
                upper0 = __builtin_shufflevector (here01, here23, 2, 3, 6, 7);
                lower1 = __builtin_shufflevector (next01, next23, 0, 1, 4, 5);
                upper1 = __builtin_shufflevector (next01, next23, 2, 3, 6, 7);
            }
            const Vec lowerValue = lower0 + (lower1 - lower0) * fraction;
            const Vec upperValue = upper0 + (upper1 - upper0) * fraction;
            return lowerValue + (upperValue - lowerValue) * morph;
        }

        // Rows of samples (one lane per voice) become rows of voices, a whole vector of samples each.
        static void transpose (Vec (&r)[(std::size_t) width]) noexcept
        {
            if constexpr (width == 8)
            {
                Vec t[8];
                for (int j = 0; j < 8; j += 2)
                {
                    t[j] = __builtin_shufflevector (r[j], r[j + 1], 0, 8, 1, 9, 4, 12, 5, 13);
                    t[j + 1] = __builtin_shufflevector (r[j], r[j + 1], 2, 10, 3, 11, 6, 14, 7, 15);
                }
                Vec u[8];
                for (int j = 0; j < 8; j += 4)
                    for (int h = 0; h < 2; ++h)
                    {
                        u[j + h] = __builtin_shufflevector (t[j + h], t[j + h + 2], 0, 1, 8, 9, 4, 5, 12, 13);
                        u[j + h + 2] = __builtin_shufflevector (t[j + h], t[j + h + 2], 2, 3, 10, 11, 6, 7, 14, 15);
                    }
                // u[0..3] hold lanes 0, 2, 1, 3 of the first four samples in each half; pair the halves.
                constexpr int order[4] { 0, 2, 1, 3 };
                for (int j = 0; j < 4; ++j)
                {
                    r[order[j]] = __builtin_shufflevector (u[j], u[j + 4], 0, 1, 2, 3, 8, 9, 10, 11);
                    r[order[j] + 4] = __builtin_shufflevector (u[j], u[j + 4], 4, 5, 6, 7, 12, 13, 14, 15);
                }
            }
            else
            {
                const Vec ab0 = __builtin_shufflevector (r[0], r[1], 0, 4, 1, 5), ab1 = __builtin_shufflevector (r[0], r[1], 2, 6, 3, 7);
                const Vec cd0 = __builtin_shufflevector (r[2], r[3], 0, 4, 1, 5), cd1 = __builtin_shufflevector (r[2], r[3], 2, 6, 3, 7);
                r[0] = __builtin_shufflevector (ab0, cd0, 0, 1, 4, 5);
                r[1] = __builtin_shufflevector (ab0, cd0, 2, 3, 6, 7);
                r[2] = __builtin_shufflevector (ab1, cd1, 0, 1, 4, 5);
                r[3] = __builtin_shufflevector (ab1, cd1, 2, 3, 6, 7);
            }
        }

        // Adds the group's voices to the output voice by voice, in column order, as if each had been
        // added on its own: whole vectors of samples after a transpose, the chunk's last few one by one.
        [[gnu::always_inline]] static void addVoices (const Vec* lanes, float* __restrict out, int inGroup, int n) noexcept
        {
            int i = 0;
            for (; i + width <= n; i += width)
            {
                Vec rows[(std::size_t) width];
                for (int j = 0; j < width; ++j)
                    rows[j] = lanes[i + j];
                transpose (rows);
                Vec sum = loadFloats (out + i);
                for (int l = 0; l < inGroup; ++l)
                    sum += rows[l];
                store (out + i, sum);
            }
            for (int l = 0; l < inGroup; ++l)
                for (int k = i; k < n; ++k)
                    out[k] += lanes[k][l];
        }

        // 2^x per lane within a few units in the last place of std::exp2, for |x| below 126 (larger
        // arguments are clamped there): rounded to the nearest integer by the float grid at 1.5 x 2^23,
        // the remainder in -0.5..0.5 by eight Taylor terms.
        static Vec exponent2 (Vec x) noexcept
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

        // The chunk's constants of the columns first .. first + width - 1.
        static void prepare (Columns& c, const VoiceInputs& in, const ChunkInputs& k, const float* sine, int v) noexcept
        {
            const Vec one = broadcast (1.0f), zero = broadcast (0.0f), rate = broadcast (k.rate);
            // Fades a layer out as its frequency (a fraction of the rate) approaches 0.48: no aliasing.
            auto fade = [one, zero] (Vec x)
            {
                const Vec y = (broadcast (0.48f) - x) * broadcast (25.0f);
                return y < zero ? zero : (one < y ? one : y);
            };
            auto keep = [v] (float* p, Vec x) { store (p + v, x); };

            // Both slow oscillators' phases stay below 3, so the reads need no floor of their own.
            const Vec seed = loadFloats (in.seed + v);
            const Vec r = sineAt (sine, broadcast (k.orbitPhase) + seed);
            const Vec q = sineAt (sine, broadcast (k.tidePhase + 0.37f) + seed * broadcast (0.79f));
            const Vec modulation = loadFloats (in.modulation + v), pressure = loadFloats (in.pressure + v);
            const Vec motion = minimum (modulation * broadcast (0.48f) + broadcast (k.motionBase), broadcast (1.3f));

            const Vec f = loadFloats (in.frequency + v);
            const Vec detuneHalf = broadcast (k.detune * 0.5f);
            const Vec fA = f * exponent2 ((broadcast (7.0f) * motion * r - detuneHalf) / broadcast (1200.0f));
            const Vec fB = f * exponent2 ((broadcast (9.0f) * motion * q + detuneHalf) / broadcast (1200.0f));
            const Vec highest = broadcast (k.cutoffLimit);
            Vec fc = broadcast (k.cutoff) * exponent2 (broadcast (0.7f) * modulation + broadcast (1.8f) * pressure + broadcast (k.sweep) * r);
            fc = fc < broadcast (35.0f) ? broadcast (35.0f) : (highest < fc ? highest : fc);
            const Vec fs = highest < broadcast (k.strikeOctaves) * fc ? highest : broadcast (k.strikeOctaves) * fc;
            const Vec toExponent = broadcast (-6.2831855f / k.rate * 1.44269504f); // -2 pi / sr, in powers of two
            keep (c.base, one - exponent2 (toExponent * fc));
            keep (c.bright, one - exponent2 (toExponent * fs));

            // The spectral position picks the shape pair and the morph between them; the band limit picks
            // the richest level whose top harmonic stays below the limit (the levels that fit run from 1
            // up, so counting them gives the highest).
            const Vec fMax = fA < fB ? fB : fA;
            Vec position = pressure * broadcast (0.45f) + (broadcast (0.25f) * q + broadcast (0.63f) * r) * motion + broadcast (k.spectrumBase);
            position = position < zero ? zero : (broadcast (3.0f) < position ? broadcast (3.0f) : position);
            IntVec shape = truncate (position);
            shape = shape > 2 ? IntVec {} + 2 : shape;
            keep (c.morph, position - toFloat (shape));
            const Vec drop = one + loadFloats (c.strike + v) * broadcast (k.dropRange);
            IntVec level {};
            for (int j = 1; j < numLevels; ++j)
                level -= (IntVec) (broadcast (k.nyquistLimit) > fMax * broadcast ((float) (1 << j)) * drop); // true is -1
            store (c.shapeOffset + v, (UintVec) ((shape * numLevels + level) * ((tableSize + 1) * 2)));

            const Vec fo = broadcast (k.haloTune) * f, fm = f * broadcast (k.fmRatio);
            keep (c.carrierLevel, fade (fMax / rate) * broadcast (k.cloud) * broadcast (0.0067f));
            keep (c.overtoneLevel, fade (fo / rate) * broadcast (k.halo) * broadcast (0.0055f));
            keep (c.partnerLevel, fade (broadcast (1.503f) * fo / rate) * broadcast (0.34f));
            keep (c.foundationLevel, fade (broadcast (0.5f) * f / rate) * broadcast (k.foundation) * broadcast (0.008f));
            keep (c.dropFade, fade (broadcast (k.dropRange + 1.0f) * f / rate));
            // At full depth the strike's sidebands still matter at the fifth order, so its fade looks there.
            keep (c.modulationIndex, fade ((fo + broadcast (5.0f) * fm) / rate) * broadcast (k.fmDepth) * broadcast (0.0038f));
            keep (c.noiseLevel, broadcast (k.air * 0.007f));

            const Vec w = broadcast (k.wander * 0.0026f) * q;
            keep (c.near, broadcast (0.75f) + w);
            keep (c.far, broadcast (0.25f) - w);
            keep (c.overtoneLeft, broadcast (0.87f) - w);
            keep (c.overtoneRight, broadcast (0.87f) + w);
            keep (c.gain, loadFloats (in.gain + v) * (one - broadcast (0.0048f * k.tide) * (one - q)));

            keep (c.incrementA, fA / rate);
            keep (c.incrementB, fB / rate);
            keep (c.incrementFoundation, broadcast (0.5f) * f / rate);
            keep (c.incrementPartner, broadcast (1.503f) * fo / rate);
            keep (c.incrementOvertone, fo / rate);
            keep (c.incrementModulator, fm / rate);
        }

        // Which envelope rule the lanes of a group follow; a group of one kind skips the other's arithmetic.
        enum class Envelopes { attack, release, mixed };
        // Whether a group's levels stay put over the chunk, glide, or glide with a lane fading out.
        enum class Glide { held, levels, fading };

        // The voices of columns first .. first + inGroup - 1 over one chunk, added to the outputs in order.
        // struck: whether any lane's strike envelope is still above zero. Once it has decayed to zero (it
        // only ever falls), the pitch drop is exactly 1, the phase strike adds exactly 0 and the filter
        // sits at its base coefficient, so the modulator's table read can be left out.
        // settled: every lane's overtone has bloomed (1 stays 1), its noise envelope has decayed to zero (the
        // noise adds nothing, so its generator is moved on once per chunk) and, for attack groups, its
        // attack has completed (the envelope stays exactly 1): what a held note spends most of its time in.
        // glide: whether some lane's levels or stereo positions differ from the previous chunk's, so that they
        // glide from those to these sample by sample along the chunk's smoothing (otherwise they stay put),
        // and whether some lane is fading out after a steal.
        template <Envelopes kind, bool struck, bool settled, Glide glide>
        static void group (Columns& c, int first, int inGroup, const ChunkValues& shared, const float* sine,
                           float* __restrict left, float* __restrict right, int n) noexcept
        {
            auto column = [first] (const float* p) { return loadFloats (p + first); };
            const float* const tablesStart = c.shapePairs;
            const UintVec shapeOffsets = load<std::uint32_t, UintVec> (c.shapeOffset + first);
            const IntVec releasing = load<std::int32_t, IntVec> (c.releasing + first);

            const Vec morph = column (c.morph), base = column (c.base), bright = column (c.bright);
            const Vec carrierLevel = column (c.carrierLevel), overtoneLevel = column (c.overtoneLevel);
            const Vec partnerLevel = column (c.partnerLevel), foundationLevel = column (c.foundationLevel);
            const Vec dropFade = column (c.dropFade), modulationIndex = column (c.modulationIndex);
            const Vec noiseLevel = column (c.noiseLevel), near = column (c.near), far = column (c.far);
            const Vec overtoneLeft = column (c.overtoneLeft), overtoneRight = column (c.overtoneRight);
            const Vec gain = column (c.gain);
            const Vec incrementA = column (c.incrementA), incrementB = column (c.incrementB);
            const Vec incrementFoundation = column (c.incrementFoundation), incrementPartner = column (c.incrementPartner);
            const Vec incrementOvertone = column (c.incrementOvertone), incrementModulator = column (c.incrementModulator);

            Vec envelope = column (c.envelope), attackProgress = column (c.attackProgress);
            Vec bloomProgress = column (c.bloomProgress), strike = column (c.strike), body = column (c.body);
            Vec noiseEnvelope = column (c.noiseEnvelope), lastNoise = column (c.lastNoise);
            Vec phaseA = column (c.phaseA), phaseB = column (c.phaseB), phaseFoundation = column (c.phaseFoundation);
            Vec phaseOvertone = column (c.phaseOvertone), phasePartner = column (c.phasePartner);
            Vec phaseModulator = column (c.phaseModulator);
            UintVec noiseState = load<std::uint32_t, UintVec> (c.noiseState + first);
            Vec firstLeft = column (c.firstLeft), firstRight = column (c.firstRight);
            Vec secondLeft = column (c.secondLeft), secondRight = column (c.secondRight);
            // Each glide: from the previous chunk's value by a share of the difference, sample by sample. The
            // carriers' and the overtone's levels glide together with their stereo positions, as products.
            constexpr bool gliding = glide != Glide::held;
            const Vec carrierFrom = column (c.carrierFrom), overtoneFrom = column (c.overtoneFrom);
            const Vec carrierNear = carrierLevel * near, carrierFar = carrierLevel * far;
            const Vec overtoneLeftLevel = overtoneLevel * overtoneLeft, overtoneRightLevel = overtoneLevel * overtoneRight;
            const Vec carrierNearFrom = carrierFrom * column (c.nearFrom), carrierNearMove = carrierNear - carrierNearFrom;
            const Vec carrierFarFrom = carrierFrom * column (c.farFrom), carrierFarMove = carrierFar - carrierFarFrom;
            const Vec overtoneLeftFrom = overtoneFrom * column (c.overtoneLeftFrom), overtoneLeftMove = overtoneLeftLevel - overtoneLeftFrom;
            const Vec overtoneRightFrom = overtoneFrom * column (c.overtoneRightFrom), overtoneRightMove = overtoneRightLevel - overtoneRightFrom;
            const Vec foundationFrom = column (c.foundationFrom), foundationMove = foundationLevel - foundationFrom;
            const Vec noiseFrom = column (c.noiseFrom), noiseMove = noiseLevel - noiseFrom;
            const Vec gainFrom = column (c.gainFrom), gainMove = gain - gainFrom;
            Vec fade = column (c.fade);
            const Vec fadeStep = column (c.fadeStep);
            Vec pitch = column (c.pitchFrom);
            const Vec pitchStep = column (c.pitchStep);
            const float* const rampShape = shared.rampShape;

            const Vec one = broadcast (1.0f), zero = broadcast (0.0f);
            const Vec attackStep = broadcast (shared.attackStep), releaseFactor = broadcast (shared.releaseFactor);
            const Vec bloomStep = broadcast (shared.bloomStep), dropRange = broadcast (shared.dropRange);
            const Vec hold = broadcast (shared.hold), oneMinusHold = broadcast (1.0f - shared.hold);
            const Vec holdFrom = broadcast (shared.holdFrom), holdMove = hold - holdFrom;
            const Vec strikeFactor = broadcast (shared.strikeFactor), bodyFactor = broadcast (shared.bodyFactor);
            const Vec noiseFactor = broadcast (shared.noiseFactor);
            const Vec brightRange = bright - base;

            // Two passes keep fewer values live at once: the oscillators and envelopes first, then the filters.
            Vec filterInLeft[maxChunk], filterInRight[maxChunk], foundations[maxChunk], amplitudes[maxChunk], coefficients[maxChunk];
            for (int i = 0; i < n; ++i)
            {
                // The carriers' and the overtone's levels ride on their stereo positions.
                Vec nearNow = carrierNear, farNow = carrierFar, foundationNow = foundationLevel;
                Vec noiseNow = noiseLevel, overtoneLeftNow = overtoneLeftLevel, overtoneRightNow = overtoneRightLevel;
                Vec holdNow = hold, oneMinusHoldNow = oneMinusHold;
                if constexpr (gliding)
                {
                    const Vec share = broadcast (rampShape[i]);
                    holdNow = holdFrom + holdMove * share;
                    oneMinusHoldNow = one - holdNow;
                    nearNow = carrierNearFrom + carrierNearMove * share;
                    farNow = carrierFarFrom + carrierFarMove * share;
                    overtoneLeftNow = overtoneLeftFrom + overtoneLeftMove * share;
                    overtoneRightNow = overtoneRightFrom + overtoneRightMove * share;
                    foundationNow = foundationFrom + foundationMove * share;
                    noiseNow = noiseFrom + noiseMove * share;
                }

                // Envelope: release lanes fall, the others follow the S-shaped attack.
                if constexpr (kind == Envelopes::release)
                {
                    envelope *= releaseFactor;
                }
                else if constexpr (kind == Envelopes::attack && settled)
                {
                    // (3 - 2 x 1) x 1^2 = 1 once the attack has completed.
                }
                else
                {
                    const Vec advanced = minimum (attackProgress + attackStep, one);
                    const Vec attackEnvelope = (broadcast (3.0f) - broadcast (2.0f) * advanced) * (advanced * advanced);
                    if constexpr (kind == Envelopes::attack)
                    {
                        envelope = attackEnvelope;
                        attackProgress = advanced;
                    }
                    else
                    {
                        envelope = releasing ? envelope * releaseFactor : attackEnvelope;
                        attackProgress = releasing ? attackProgress : advanced;
                    }
                }
                if constexpr (! settled)
                    bloomProgress = minimum (bloomProgress + bloomStep, one);

                Vec pitchDrop = struck ? one + dropRange * strike * dropFade : one;
                // Held groups never glide in pitch (their every lane's pitch is 1), so they skip the multiplies.
                Vec pitchNow = one;
                if constexpr (gliding)
                {
                    pitch *= pitchStep;
                    pitchNow = pitch;
                    pitchDrop *= pitch;
                }

                const Vec modulator = struck ? sineAt (sine, phaseModulator) : zero;
                // Above the rate the modulator is faded out; wrapping fully keeps its phase bounded there.
                phaseModulator = wrap (phaseModulator + incrementModulator * pitchNow);

                const Vec carrierA = carrierOf (tablesStart, shapeOffsets, phaseA, morph);
                const Vec carrierB = carrierOf (tablesStart, shapeOffsets, phaseB, morph);
                const Vec foundation = sineAt (sine, phaseFoundation) * foundationNow;
                const Vec partner = sineAt (sine, phasePartner);

                phaseA = wrap (phaseA + incrementA * pitchDrop);
                phaseB = wrap (phaseB + incrementB * pitchDrop);
                phaseFoundation = wrap (phaseFoundation + incrementFoundation * pitchDrop);
                phasePartner = wrap (phasePartner + incrementPartner * pitchNow);

                Vec struckPhase = phaseOvertone;
                if constexpr (struck)
                {
                    struckPhase += modulationIndex * strike * modulator;
                    struckPhase = struckPhase < zero ? struckPhase + one : (struckPhase >= one ? struckPhase - one : struckPhase);
                }
                const Vec overtone = bloomProgress * (sineAt (sine, struckPhase) + partnerLevel * partner);
                phaseOvertone = wrap (phaseOvertone + incrementOvertone * pitchNow);

                // Settled, the noise is the silent envelope itself: a zero the compiler cannot see, so the
                // filter inputs below are formed exactly as while the noise sounds.
                Vec noise = noiseEnvelope;
                if constexpr (! settled)
                {
                    noiseState = noiseState * noiseMultiplier + noiseIncrement;
                    const Vec white = toFloat ((IntVec) noiseState) * broadcast (noiseScale);
                    noise = (white - lastNoise) * noiseNow * noiseEnvelope;
                    lastNoise = white;
                }

                const Vec amplitude = (body * oneMinusHoldNow + holdNow) * envelope;
                const Vec k = struck ? base + brightRange * strike : base;

                if constexpr (struck)
                    strike *= strikeFactor;
                body *= bodyFactor;
                if constexpr (! settled)
                    noiseEnvelope *= noiseFactor;

                filterInLeft[i] = noise + overtone * overtoneLeftNow + carrierA * nearNow + carrierB * farNow;
                filterInRight[i] = broadcast (-0.48f) * noise + overtone * overtoneRightNow + carrierB * nearNow + carrierA * farNow;
                foundations[i] = foundation;
                amplitudes[i] = amplitude;
                coefficients[i] = k;
            }

            if constexpr (settled)
            {
                // The generator's n steps at once: state x a^n + c x (a^(n-1) + ... + 1), modulo 2^32.
                noiseState = noiseState * noiseJumps.multiplier[n] + noiseJumps.increment[n];
                if (n > 0)
                    lastNoise = toFloat ((IntVec) noiseState) * broadcast (noiseScale);
            }

            Vec laneLeft[maxChunk], laneRight[maxChunk];
            for (int i = 0; i < n; ++i)
            {
                const Vec k = coefficients[i];
                firstLeft += (filterInLeft[i] - firstLeft) * k;
                secondLeft += (firstLeft - secondLeft) * k;
                firstRight += (filterInRight[i] - firstRight) * k;
                secondRight += (firstRight - secondRight) * k;

                Vec gainNow = gain;
                if constexpr (gliding)
                    gainNow = gainFrom + gainMove * broadcast (rampShape[i]);
                if constexpr (glide == Glide::fading)
                {
                    fade -= fadeStep;
                    fade = fade < zero ? zero : fade;
                    gainNow *= (broadcast (3.0f) - broadcast (2.0f) * fade) * (fade * fade);
                }
                laneLeft[i] = (foundations[i] + secondLeft) * gainNow * amplitudes[i];
                laneRight[i] = (foundations[i] + secondRight) * gainNow * amplitudes[i];
            }

            addVoices (laneLeft, left, inGroup, n);
            addVoices (laneRight, right, inGroup, n);

            auto keep = [first] (float* p, Vec v) { store (p + first, v); };
            keep (c.envelope, envelope);
            keep (c.attackProgress, attackProgress);
            keep (c.bloomProgress, bloomProgress);
            keep (c.strike, strike);
            keep (c.body, body);
            keep (c.noiseEnvelope, noiseEnvelope);
            keep (c.lastNoise, lastNoise);
            keep (c.phaseA, phaseA);
            keep (c.phaseB, phaseB);
            keep (c.phaseFoundation, phaseFoundation);
            keep (c.phaseOvertone, phaseOvertone);
            keep (c.phasePartner, phasePartner);
            keep (c.phaseModulator, phaseModulator);
            store (c.noiseState + first, noiseState);
            keep (c.firstLeft, firstLeft);
            keep (c.firstRight, firstRight);
            keep (c.secondLeft, secondLeft);
            keep (c.secondRight, secondRight);
            // The next chunk glides from where this one ended (a held chunk ends where it is).
            {
                keep (c.carrierFrom, carrierLevel);
                keep (c.overtoneFrom, overtoneLevel);
                keep (c.foundationFrom, foundationLevel);
                keep (c.noiseFrom, noiseLevel);
                keep (c.nearFrom, near);
                keep (c.farFrom, far);
                keep (c.overtoneLeftFrom, overtoneLeft);
                keep (c.overtoneRightFrom, overtoneRight);
                keep (c.gainFrom, gain);
                keep (c.fade, fade);
            }
        }

        template <Envelopes kind>
        static void groupOf (Columns& c, int first, int inGroup, const ChunkValues& shared, const float* sine,
                             float* left, float* right, int n) noexcept
        {
            bool struck = false, settled = kind != Envelopes::mixed;
            for (int l = first; l < first + inGroup; ++l)
            {
                struck = struck || c.strike[l] != 0.0f;
                settled = settled && c.bloomProgress[l] == 1.0f && c.noiseEnvelope[l] == 0.0f
                          && (kind != Envelopes::attack || c.attackProgress[l] == 1.0f);
            }
            bool moved = shared.levelsMoving && shared.holdFrom != shared.hold, fading = false;
            for (int l = first; l < first + inGroup; ++l)
            {
                fading = fading || c.fadeStep[l] != 0.0f;
                moved = moved || c.pitchFrom[l] != 1.0f;
                if (! shared.levelsMoving)
                    continue;
                moved = moved || c.carrierFrom[l] != c.carrierLevel[l] || c.overtoneFrom[l] != c.overtoneLevel[l]
                        || c.foundationFrom[l] != c.foundationLevel[l] || c.noiseFrom[l] != c.noiseLevel[l]
                        || c.nearFrom[l] != c.near[l] || c.farFrom[l] != c.far[l]
                        || c.overtoneLeftFrom[l] != c.overtoneLeft[l] || c.overtoneRightFrom[l] != c.overtoneRight[l]
                        || c.gainFrom[l] != c.gain[l];
            }
            if (fading)
                variantOf<kind, Glide::fading> (c, first, inGroup, struck, settled, shared, sine, left, right, n);
            else if (moved)
                variantOf<kind, Glide::levels> (c, first, inGroup, struck, settled, shared, sine, left, right, n);
            else
                variantOf<kind, Glide::held> (c, first, inGroup, struck, settled, shared, sine, left, right, n);
        }

        template <Envelopes kind, Glide glide>
        static void variantOf (Columns& c, int first, int inGroup, bool struck, bool settled, const ChunkValues& shared,
                             const float* sine, float* left, float* right, int n) noexcept
        {
            if (struck)
                group<kind, true, false, glide> (c, first, inGroup, shared, sine, left, right, n);
            else if (! settled)
                group<kind, false, false, glide> (c, first, inGroup, shared, sine, left, right, n);
            else if constexpr (kind != Envelopes::mixed)
                group<kind, false, true, glide> (c, first, inGroup, shared, sine, left, right, n);
        }

        static void groupOf (Columns& c, int first, int inGroup, const ChunkValues& shared, const float* sine,
                             float* left, float* right, int n) noexcept
        {
            int releasingVoices = 0;
            for (int l = 0; l < inGroup; ++l)
                releasingVoices += c.releasing[first + l] != 0 ? 1 : 0;
            if (releasingVoices == 0)
                groupOf<Envelopes::attack> (c, first, inGroup, shared, sine, left, right, n);
            else if (releasingVoices == inGroup)
                groupOf<Envelopes::release> (c, first, inGroup, shared, sine, left, right, n);
            else
                groupOf<Envelopes::mixed> (c, first, inGroup, shared, sine, left, right, n);
        }
    };

    void prepareColumns (Columns& c, const VoiceInputs& in, const ChunkInputs& k, const float* sine) noexcept
    {
        for (int first = 0; first < c.count;)
        {
            const int remaining = c.count - first;
            // As the loop below groups them; the columns past the last voice are cleared afterwards.
            const int width = remaining > 4 ? CELVANE_LANES_WIDTH : 4;
            if (width == 4)
                Kernel<4>::prepare (c, in, k, sine, first);
            else
                Kernel<CELVANE_LANES_WIDTH>::prepare (c, in, k, sine, first);
            first += width;
        }
    }

    void renderColumns (Columns& c, const ChunkValues& shared, const float* sine,
                        float* left, float* right, int n) noexcept
    {
        for (int first = 0; first < c.count;)
        {
            const int remaining = c.count - first;
            // A group of four or fewer runs four lanes wide, so no lane is computed for nothing.
            const int width = remaining > 4 ? CELVANE_LANES_WIDTH : 4;
            const int inGroup = remaining < width ? remaining : width;
            if (width == 4)
                Kernel<4>::groupOf (c, first, inGroup, shared, sine, left, right, n);
            else
                Kernel<CELVANE_LANES_WIDTH>::groupOf (c, first, inGroup, shared, sine, left, right, n);
            first += inGroup;
        }
    }
} // namespace
#endif

#if ! defined(CELVANE_EIGHT_LANES)
void prepareFourLanes (Columns& voices, const VoiceInputs& inputs, const ChunkInputs& chunk, const float* sine)
{
    prepareColumns (voices, inputs, chunk, sine);
}

void renderFourLanes (Columns& voices, const ChunkValues& shared, const float* sine, float* left, float* right, int n)
{
    renderColumns (voices, shared, sine, left, right, n);
}
#elif CELVANE_LANES_WIDTH == 8
extern const bool eightLanesBuilt = true;
void prepareEightLanes (Columns& voices, const VoiceInputs& inputs, const ChunkInputs& chunk, const float* sine)
{
    prepareColumns (voices, inputs, chunk, sine);
}

void renderEightLanes (Columns& voices, const ChunkValues& shared, const float* sine, float* left, float* right, int n)
{
    renderColumns (voices, shared, sine, left, right, n);
}
#else
// Built without AVX2 (another processor family): the four-lane loop stands in.
extern const bool eightLanesBuilt = false;
void prepareEightLanes (Columns& voices, const VoiceInputs& inputs, const ChunkInputs& chunk, const float* sine)
{
    prepareFourLanes (voices, inputs, chunk, sine);
}

void renderEightLanes (Columns& voices, const ChunkValues& shared, const float* sine, float* left, float* right, int n)
{
    renderFourLanes (voices, shared, sine, left, right, n);
}
#endif
} // namespace celvane::voicelanes
