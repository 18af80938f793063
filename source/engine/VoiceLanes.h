// The voices' per-sample loop, handed its voices as plain arrays. It is compiled twice: four lanes for any
// x86-64 (SSE2) and eight lanes for processors with AVX2 and FMA, chosen once at prepare. This header
// stays free of the framework, so the eight-lane file contains nothing but its own loop.
#pragma once

#include <cstdint>

namespace celvane::voicelanes
{
inline constexpr int capacity = 32; // 24 voices, padded to whole eight-lane groups and beyond

/** Values shared by all voices of one chunk. */
struct ChunkValues
{
    float attackStep, releaseFactor, bodyFactor, strikeFactor, noiseFactor;
    float hold, dropRange, bloomStep, motionBase, spectrumBase;
    float holdFrom; // the hold level the last chunk ended on, which this one glides from
    // rampShape[i]: the share of the chunk's move a smoothed value has made after sample i (the last is 1),
    // so a level that moved from one chunk to the next glides there sample by sample.
    const float* rampShape;
    // Whether anything the voices' levels follow moved in this chunk; if not, every group holds them.
    bool levelsMoving;
};

/** The active voices of one chunk, in voice order, one column per voice: their constants for the chunk
    and the state the loop carries on. Columns from count to the next multiple of eight hold a silent
    voice (zero levels and state, a valid table), so whole vectors can be loaded and stored. */
struct Columns
{
    int count = 0;
    const float* shapePairs = nullptr; // every shape pair table, one after another
    std::uint32_t shapeOffset[capacity] {}; // where this chunk's table (2049 x 2 floats) starts, in floats
    std::int32_t releasing[capacity] {}; // -1 for a releasing voice, 0 otherwise

    float morph[capacity], base[capacity], bright[capacity];
    float carrierLevel[capacity], overtoneLevel[capacity], partnerLevel[capacity], foundationLevel[capacity];
    float dropFade[capacity], modulationIndex[capacity], noiseLevel[capacity];
    float near[capacity], far[capacity], overtoneLeft[capacity], overtoneRight[capacity], gain[capacity];
    float incrementA[capacity], incrementB[capacity], incrementFoundation[capacity];
    float incrementPartner[capacity], incrementOvertone[capacity], incrementModulator[capacity];

    float envelope[capacity], attackProgress[capacity], bloomProgress[capacity];
    float strike[capacity], body[capacity], noiseEnvelope[capacity], lastNoise[capacity];
    float phaseA[capacity], phaseB[capacity], phaseFoundation[capacity];
    float phaseOvertone[capacity], phasePartner[capacity], phaseModulator[capacity];
    std::uint32_t noiseState[capacity];
    float firstLeft[capacity], firstRight[capacity], secondLeft[capacity], secondRight[capacity];

    // The levels and stereo positions as the previous chunk ended, which this chunk's glide from; equal
    // to the chunk's own values for a voice that has just started.
    float carrierFrom[capacity], overtoneFrom[capacity], foundationFrom[capacity], noiseFrom[capacity];
    float nearFrom[capacity], farFrom[capacity], overtoneLeftFrom[capacity], overtoneRightFrom[capacity];
    float gainFrom[capacity];
    // A voice taken over by a new note fades out along an S-curve: fade runs from 1 down to 0 by fadeStep
    // per sample and scales its gain by (3 - 2 fade) fade^2. For every other voice fade is 1 and fadeStep 0.
    float fade[capacity], fadeStep[capacity];
    // A gliding voice's pitch over the chunk: its phase increments are scaled by pitchFrom x pitchStep^(i + 1)
    // at sample i, from where the last chunk ended to exactly the chunk's own (1 at the last sample). Both
    // are 1 for a voice that does not glide.
    float pitchFrom[capacity], pitchStep[capacity];
};

/** What the chunk's preparation of the columns needs besides the voices: the sound's values and the
    slow oscillators' phases, with the constants derived from the rate. */
struct ChunkInputs
{
    float orbitPhase, tidePhase, motionBase, spectrumBase, detune, sweep, cutoff, cutoffLimit;
    float strikeOctaves, rate, haloTune, fmRatio, cloud, halo, foundation, fmDepth, air, wander, tide;
    float dropRange, nyquistLimit;
};

/** What each sounding voice brings to the chunk, in column order: its frequency (bend applied), seed,
    its channel's wheel and pressure, and its gain before the tide. */
struct VoiceInputs
{
    float frequency[capacity] {}, seed[capacity] {}, modulation[capacity] {}, pressure[capacity] {}, gain[capacity] {};
};

/** Fills the columns' constants for the chunk (table choice, morph, filter coefficients, levels, gains and
    increments) from the inputs and the columns' strike envelopes; the first columns.count columns. */
using Preparer = void (*) (Columns& voices, const VoiceInputs& inputs, const ChunkInputs& chunk, const float* sine);

void prepareFourLanes (Columns& voices, const VoiceInputs& inputs, const ChunkInputs& chunk, const float* sine);
void prepareEightLanes (Columns& voices, const VoiceInputs& inputs, const ChunkInputs& chunk, const float* sine);

/** Renders the columns' voices over n samples (n <= 32) and adds them to the outputs voice by voice, in
    column order; sine is the plain sine table. Audio thread. */
using Renderer = void (*) (Columns& voices, const ChunkValues& shared, const float* sine,
                           float* left, float* right, int n);

void renderFourLanes (Columns& voices, const ChunkValues& shared, const float* sine, float* left, float* right, int n);

/** Eight lanes with AVX2 and FMA; only where wideAvailable says so. */
void renderEightLanes (Columns& voices, const ChunkValues& shared, const float* sine, float* left, float* right, int n);

/** Whether the eight-lane file was built with AVX2 and FMA (false on other processor families). */
extern const bool eightLanesBuilt;

/** True when this build has the eight-lane loop and this processor (and its system) can run it. */
bool wideAvailable() noexcept;
} // namespace celvane::voicelanes
