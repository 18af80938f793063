// The saturation stage's oversampled loop (upsampler, clipper, decimator) over one channel of a chunk.
// Like the voices' loop it is compiled twice: four lanes for any x86-64 and eight lanes for processors with
// AVX2 and FMA, chosen once at prepare. Free of the framework, so the eight-lane file holds only its loop.
#pragma once

namespace celvane::saturationlanes
{
inline constexpr int maxChunk = 32;
inline constexpr int evenPhaseTaps = 8, downTaps = 25;
inline constexpr int upHistory = evenPhaseTaps - 1, downHistory = downTaps - 1;
inline constexpr int oddPhaseDelay = 3;
// The second stage, from twice to four times the rate and back: a half-band of 11 taps (its odd phase
// the input itself, quadOddDelay samples back) and a decimator of 12.
inline constexpr int quadEvenTaps = 6, quadOddDelay = 2, quadDownTaps = 12;
// The twice-rate path waits as long as the second stage's filters and its finer clip delay (5 + 0.5 +
// 5.5 samples at four times the rate against 1 for the clip at twice the rate), so both paths come out
// aligned and the decimator after them sees either, or a blend of both.
inline constexpr int doubleDelay = 5;
// The upsampled signal kept across chunks: the delayed path's reach and its clip's neighbour.
inline constexpr int doubleHistory = 8;
// Twice-rate samples the second stage runs before its blend leaves 0 (its decimator's memory filled),
// and those of the blend from one path to the other.
inline constexpr int quadWarmUp = 12, quadFade = 128;

/** The filters: at twice the rate the half-band upsampler's even phase (its odd phase is the input
    itself, oddPhaseDelay samples back) and the decimator; the second stage's two; all symmetric. */
struct Filters
{
    float evenPhase[evenPhaseTaps] {};
    float down[downTaps] {};
    float quadEven[quadEvenTaps] {};
    float quadDown[quadDownTaps] {};
};

/** One channel's memory between chunks. */
struct History
{
    float up[upHistory] {};              // the driven input's last samples
    float even[doubleHistory / 2] {};    // the signal at twice the rate, its even samples, oldest first
    float odd[doubleHistory / 2] {};     // and its odd ones
    float down[downHistory] {};          // the clipped samples, even ones then odd ones
    float quadEven[quadDownTaps / 2 - 1] {}; // the clipped samples at four times the rate, even ones
    float quadOdd[quadDownTaps / 2] {};      // and odd ones, oldest first
    float quadLast = 0.0f;                 // the last sample at four times the rate, the next one's neighbour
    float blend = 0.0f;                    // 0: the clip at twice the rate; 1: at four times
    int quadRun = 0;                       // twice-rate samples the second stage has run since it started
};

/** Per-sample settings over the chunk, padded to a whole number of eight-lane vectors. */
struct Settings
{
    alignas (32) float drive[maxChunk], compensation[maxChunk], bias[maxChunk], biasAlone[maxChunk];
};

/** Saturates n samples (n <= 32) of x into out at the base rate: x driven, upsampled by two, clipped in
    its antiderivative form (at twice the rate, or with quad at four times, blending between the two over
    quadFade samples), decimated and compensated. Audio thread. */
using Kernel = void (*) (const Filters& filters, const Settings& settings, const float* x, History& history,
                         float* out, int n, bool quad);

void saturateFourLanes (const Filters&, const Settings&, const float* x, History&, float* out, int n, bool quad) noexcept;

/** Eight lanes with AVX2 and FMA; only where eightLanesBuilt and the processor allow. */
void saturateEightLanes (const Filters&, const Settings&, const float* x, History&, float* out, int n, bool quad) noexcept;
} // namespace celvane::saturationlanes
