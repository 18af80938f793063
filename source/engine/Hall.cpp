// The hall reverb of the colour stage: the framework reverb's arithmetic, run comb by comb in blocks
// (every comb and allpass is longer than a chunk, so a chunk's reads never see its own writes).
#include "Engine.h"

#include "Lanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace celvane
{
namespace
{
    // The framework's tunings at 44100 Hz; the right channel's filters are 23 samples longer.
    constexpr int combTunings[Engine::Hall::numCombs] { 1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617 };
    constexpr int allPassTunings[Engine::Hall::numAllPasses] { 556, 441, 341, 225 };
    constexpr int stereoSpread = 23;
    constexpr double rampSeconds = 0.01;
    constexpr float allPassFeedback = 0.5f;
    constexpr float frozen = 0.5f; // freezeMode at or above this holds the tail for ever
} // namespace

void Engine::Hall::Ramp::jump (float value) noexcept
{
    current = target = value;
    countdown = 0;
}

void Engine::Hall::Ramp::aim (float value) noexcept
{
    if (value == target)
        return;
    if (length <= 0)
    {
        jump (value);
        return;
    }
    target = value;
    countdown = length;
    step = (target - current) / (float) countdown;
}

float Engine::Hall::Ramp::next() noexcept
{
    if (countdown <= 0)
        return target;
    --countdown;
    current = countdown > 0 ? current + step : target;
    return current;
}

Engine::Hall::Hall()
{
    // As the framework's reverb: its default parameters, taken at once, then prepared for 44100 Hz.
    setParameters (juce::Reverb::Parameters());
    setSampleRate (44100.0);
}

void Engine::Hall::setSampleRate (double rate)
{
    const int wholeRate = (int) rate;
    shortestLine = maxChunkSamples;
    for (int c = 0; c < 2; ++c)
    {
        const int spread = c == 0 ? 0 : stereoSpread;
        for (int j = 0; j < numCombs; ++j)
        {
            combs[c][j].size ((wholeRate * (combTunings[j] + spread)) / 44100);
            shortestLine = std::min (shortestLine, combs[c][j].length());
        }
        for (int j = 0; j < numAllPasses; ++j)
        {
            allPasses[c][j].size ((wholeRate * (allPassTunings[j] + spread)) / 44100);
            shortestLine = std::min (shortestLine, allPasses[c][j].length());
        }
    }
    reset();

    const int rampLength = (int) std::floor (rampSeconds * rate);
    for (Ramp* ramp : { &damping, &feedback, &dryGain, &wetGainSame, &wetGainOther })
    {
        ramp->length = rampLength;
        ramp->jump (ramp->target);
    }
}

void Engine::Hall::setParameters (const juce::Reverb::Parameters& p) noexcept
{
    const float wet = p.wetLevel * 3.0f;
    dryGain.aim (p.dryLevel * 2.0f);
    wetGainSame.aim (0.5f * wet * (1.0f + p.width));
    wetGainOther.aim (0.5f * wet * (1.0f - p.width));
    const bool freeze = p.freezeMode >= frozen;
    inputGain = freeze ? 0.0f : 0.015f;
    damping.aim (freeze ? 0.0f : p.damping * 0.4f);
    feedback.aim (freeze ? 1.0f : p.roomSize * 0.28f + 0.7f);
}

void Engine::Hall::reset() noexcept
{
    for (auto& channel : combs)
        for (auto& line : channel)
            line.clear();
    for (auto& channel : allPasses)
        for (auto& line : channel)
            line.clear();
    std::memset (combMemory, 0, sizeof (combMemory));
}

void Engine::Hall::processStereo (float* left, float* right, int n) noexcept
{
    // A piece may not be longer than the shortest filter, or its reads would meet its own writes.
    for (int start = 0; start < n;)
    {
        const int piece = std::min (n - start, shortestLine);
        processPiece (left + start, right + start, piece);
        start += piece;
    }
}

void Engine::Hall::processPiece (float* left, float* right, int n) noexcept
{
    using namespace lanes;
    float damp[maxChunkSamples], keep[maxChunkSamples], feed[maxChunkSamples], input[maxChunkSamples];
    // Once a ramp has arrived it returns its target: settled ramps are constants for the piece.
    const bool filtersSettled = damping.countdown <= 0 && feedback.countdown <= 0;
    if (filtersSettled)
    {
        const float dampNow = damping.target, keepNow = 1.0f - dampNow, feedNow = feedback.target;
        for (int i = 0; i < n; ++i)
        {
            input[i] = (left[i] + right[i]) * inputGain;
            damp[i] = dampNow;
            keep[i] = keepNow;
            feed[i] = feedNow;
        }
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            input[i] = (left[i] + right[i]) * inputGain;
            damp[i] = damping.next();
            keep[i] = 1.0f - damp[i];
            feed[i] = feedback.next();
        }
    }

    // Work rows are padded to whole vectors; the padding is computed and thrown away.
    const int vectorEnd = (n + laneCount - 1) / laneCount * laneCount;
    float sum[2][maxChunkSamples];

    // Comb outputs, one row per comb, then the same samples side by side for the recursions; both
    // channels' recursions run in one loop so that they overlap.
    alignas (16) float outputs[2][numCombs][maxChunkSamples];
    alignas (16) float across[2][maxChunkSamples][numCombs];
    for (int c = 0; c < 2; ++c)
    {
        for (int j = 0; j < numCombs; ++j)
        {
            combs[c][j].readOldest (outputs[c][j], n);
            std::fill (outputs[c][j] + n, outputs[c][j] + vectorEnd, 0.0f);
        }
        transposeBlocks (outputs[c], across[c], numCombs, vectorEnd);
    }
    {
        Vec lowLeft = load (combMemory[0]), highLeft = load (combMemory[0] + laneCount);
        Vec lowRight = load (combMemory[1]), highRight = load (combMemory[1] + laneCount);
        for (int i = 0; i < n; ++i)
        {
            const Vec keepNow = broadcast (keep[i]), dampNow = broadcast (damp[i]);
            const Vec feedNow = broadcast (feed[i]), inNow = broadcast (input[i]);
            lowLeft = load (across[0][i]) * keepNow + lowLeft * dampNow;
            highLeft = load (across[0][i] + laneCount) * keepNow + highLeft * dampNow;
            lowRight = load (across[1][i]) * keepNow + lowRight * dampNow;
            highRight = load (across[1][i] + laneCount) * keepNow + highRight * dampNow;
            store (across[0][i], inNow + lowLeft * feedNow);
            store (across[0][i] + laneCount, inNow + highLeft * feedNow);
            store (across[1][i], inNow + lowRight * feedNow);
            store (across[1][i] + laneCount, inNow + highRight * feedNow);
        }
        store (combMemory[0], lowLeft);
        store (combMemory[0] + laneCount, highLeft);
        store (combMemory[1], lowRight);
        store (combMemory[1] + laneCount, highRight);
    }

    for (int c = 0; c < 2; ++c)
    {
        alignas (16) float written[numCombs][maxChunkSamples];
        transposeBlocks (across[c], written, vectorEnd, numCombs);
        for (int j = 0; j < numCombs; ++j)
            combs[c][j].pushBlock (written[j], n);

        // The combs are summed in their order, as the framework does.
        float* __restrict x = sum[c];
        for (int i = 0; i < n; ++i)
            x[i] = outputs[c][0][i];
        for (int j = 1; j < numCombs; ++j)
            for (int i = 0; i < n; ++i)
                x[i] += outputs[c][j][i];

        // The allpasses in series; each depends only on its input block and its own older samples.
        for (auto& line : allPasses[c])
        {
            float buffered[maxChunkSamples], stored[maxChunkSamples];
            line.readOldest (buffered, n);
            for (int i = 0; i < n; ++i)
            {
                const float in = x[i];
                stored[i] = in + buffered[i] * allPassFeedback;
                x[i] = buffered[i] - in;
            }
            line.pushBlock (stored, n);
        }
    }

    if (dryGain.countdown <= 0 && wetGainSame.countdown <= 0 && wetGainOther.countdown <= 0)
    {
        const float dry = dryGain.target, same = wetGainSame.target, other = wetGainOther.target;
        for (int i = 0; i < n; ++i)
        {
            left[i] = sum[0][i] * same + sum[1][i] * other + left[i] * dry;
            right[i] = sum[1][i] * same + sum[0][i] * other + right[i] * dry;
        }
        return;
    }
    for (int i = 0; i < n; ++i)
    {
        const float dry = dryGain.next();
        const float same = wetGainSame.next();
        const float other = wetGainOther.next();
        left[i] = sum[0][i] * same + sum[1][i] * other + left[i] * dry;
        right[i] = sum[1][i] * same + sum[0][i] * other + right[i] * dry;
    }
}
} // namespace celvane
