// The saturation stage's oversampled loop (upsampler, clipper, decimator) over one channel of a chunk.
// Like the voices' loop it is compiled twice: four lanes for any x86-64 and eight lanes for processors with
// AVX2 and FMA, chosen once at prepare. Free of the framework, so the eight-lane file holds only its loop.
#pragma once

namespace celvane::saturationlanes
{
inline constexpr int maxChunk = 32;
inline constexpr int evenPhaseTaps = 12, downTaps = 27;
inline constexpr int upHistory = evenPhaseTaps - 1, downHistory = downTaps - 1;

/** The filters at twice the rate: the half-band upsampler's even phase (its odd phase is the input
    itself, oddPhaseDelay samples back) and the decimator, both symmetric. */
struct Filters
{
    float evenPhase[evenPhaseTaps] {};
    float down[downTaps] {};
};
inline constexpr int oddPhaseDelay = 5;

/** One channel's memory between chunks. */
struct History
{
    float up[upHistory] {};     // the driven input's last samples
    float down[downHistory] {}; // the clipped samples, even ones then odd ones
    float last = 0.0f;          // the last odd (upsampled) sample, the next even sample's neighbour
};

/** Per-sample settings over the chunk, padded to a whole number of eight-lane vectors. */
struct Settings
{
    alignas (32) float drive[maxChunk], compensation[maxChunk], bias[maxChunk], biasAlone[maxChunk];
};

/** Saturates n samples (n <= 32) of x into out at the base rate: x driven, upsampled by two, clipped in
    its antiderivative form, decimated and compensated. Audio thread. */
using Kernel = void (*) (const Filters& filters, const Settings& settings, const float* x, History& history,
                         float* out, int n);

void saturateFourLanes (const Filters&, const Settings&, const float* x, History&, float* out, int n) noexcept;

/** Eight lanes with AVX2 and FMA; only where eightLanesBuilt and the processor allow. */
void saturateEightLanes (const Filters&, const Settings&, const float* x, History&, float* out, int n) noexcept;
} // namespace celvane::saturationlanes
