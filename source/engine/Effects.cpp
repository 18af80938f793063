// The effect chain after the voices: saturation, chorus, flanger and hall, then the cross-feedback echo,
// the diffuse space (pre-delay, two allpass diffusers, an eight-line feedback network), width, level, limiter.
#include "Engine.h"

#include "Tables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace celvane
{
namespace
{
    constexpr float twoPi = 6.2831855f;
    constexpr float sixtyDecibels = 6.9077549f;
    constexpr float moduleOn = 0.00001f; // a mix above this counts as on
    constexpr float lineSeconds[Engine::numNetworkLines] { 0.0371f, 0.0437f, 0.0523f, 0.0613f,
                                                            0.0719f, 0.0817f, 0.0937f, 0.1051f };
    constexpr float echoSeconds = 12.0f; // the longest synchronised echo
    constexpr float diffuserGain = 0.56f;
    constexpr float limiterKnee = 0.78f;
    constexpr float hadamardScale = 0.35355338f; // 1 / sqrt (8)

    // The chorus and flanger phases move on in every chunk in which any of the three colour modules runs
    // (they share one per-sample pass), one increment per sample, dropping the integer part at 1.
    void advancePhase (float& phase, float increment, int n) noexcept
    {
        for (int i = 0; i < n; ++i)
        {
            phase += increment;
            if (phase >= 1.0f)
                phase -= (float) (int) phase;
        }
    }

    // A value smoothed toward its target glides within the chunk as the smoothing itself would per
    // sample: out[i] = from + (to - from) x shape[i].
    void alongChunk (float from, float to, const float* shape, float* out, int n) noexcept
    {
        const float move = to - from;
        for (int i = 0; i < n; ++i)
            out[i] = from + move * shape[i];
    }

    // Approaches 0.98 and never exceeds it; per lane.
    inline lanes::Vec limitLanes (lanes::Vec y) noexcept
    {
        using namespace lanes;
        const IntVec signBit = (IntVec) broadcast (-0.0f);
        const Vec magnitude = (Vec) ((IntVec) y & ~signBit);
        const Vec a = magnitude - broadcast (limiterKnee);
        const Vec limited = broadcast (limiterKnee) + broadcast (0.2f) * a / (a + broadcast (0.2f));
        const Vec signedLimited = (Vec) ((IntVec) limited | ((IntVec) y & signBit));
        return a > broadcast (0.0f) ? signedLimited : y;
    }
} // namespace

void Engine::prepareEffects()
{
    const float sr = sampleRate;
    for (int k = 0; k < numNetworkLines; ++k)
    {
        networkLength[k] = std::round (sr * lineSeconds[k]);
        network[k].size ((int) networkLength[k] + (int) (sr * 0.0005f) + 16); // room for the 0.44 ms modulation
    }
    echoLeft.size ((int) (sr * echoSeconds) + 4);
    echoRight.size ((int) (sr * echoSeconds * 0.75f) + 4);
    diffuserFirst.size ((int) (sr * 0.0053f) + 1);
    diffuserSecond.size ((int) (sr * 0.0091f) + 1);
    predelay.size ((int) (sr * 0.211f) + 4);
    chorusLeft.size ((int) (sr * 0.052f) + 5);
    chorusRight.size ((int) (sr * 0.052f) + 5);
    flangerLeft.size ((int) (sr * 0.021f) + 5);
    flangerRight.size ((int) (sr * 0.021f) + 5);

    echoTone = 1.0f - std::exp (-23247.787f / sr); // 3700 Hz
    lowCut = 1.0f - std::exp (-722.56635f / sr);   // 115 Hz
    glide = 1.0f - std::exp (-1.0f / (0.085f * sr));
    lastDecay = -1.0f;
    hall.setSampleRate ((double) sr);
    prepareSaturation();
}

void Engine::clearEffects() noexcept
{
    for (auto& line : network)
        line.clear();
    for (Delay* line : { &echoLeft, &echoRight, &diffuserFirst, &diffuserSecond, &predelay,
                         &chorusLeft, &chorusRight, &flangerLeft, &flangerRight })
        line->clear();
    hall.reset();
    std::fill (std::begin (networkDamping), std::end (networkDamping), 0.0f);
    hallActive = chorusActive = flangerActive = saturationActive = false;
    clearSaturation();
    for (auto& channel : dryDelay)
        std::fill (std::begin (channel), std::end (channel), 0.0f);
    chorusPhase = flangerPhase = 0.0f;
    echoFilter[0] = echoFilter[1] = echoLowCut[0] = echoLowCut[1] = 0.0f;
    spaceLowCut = 0.0f;
    predelaySamples = std::max (values[sound::predelay] * sampleRate * 0.001f, 1.0f);
}

void Engine::colourEffects (float* left, float* right, int n) noexcept
{
    using namespace sound;
    const float sr = sampleRate;
    const float mixSaturation = values[satMix] * 0.01f;
    const float mixChorus = values[chorusMix] * 0.01f;
    const float mixFlanger = values[flangerMix] * 0.01f;
    const bool saturationOn = mixSaturation > moduleOn;
    const bool chorusOn = mixChorus > moduleOn;
    const bool flangerOn = mixFlanger > moduleOn;

    // A module switched off forgets its memory, so switching it on again starts from silence.
    if (saturationActive && ! saturationOn)
        clearSaturation();
    if (chorusActive && ! chorusOn)
    {
        chorusLeft.clear();
        chorusRight.clear();
    }
    if (flangerActive && ! flangerOn)
    {
        flangerLeft.clear();
        flangerRight.clear();
    }
    saturationActive = saturationOn;
    chorusActive = chorusOn;
    flangerActive = flangerOn;

    // Each module depends only on its own input up to the current sample, so running them one after
    // another over the chunk gives the same samples as interleaving them per sample.
    float* const channelData[2] { left, right };
    using namespace lanes;
    // Work arrays are padded to whole vectors; the padding is computed and thrown away.
    constexpr int padded = maxChunkSamples + laneCount;
    const int vectorEnd = (n + laneCount - 1) / laneCount * laneCount;

    // The saturated branch is computed from the input as it arrives; the input itself (the dry signal
    // of every blend below) is then delayed to match the branch's oversampling filters.
    float branch[2][maxChunkSamples];
    if (saturationOn)
        saturate (channelData, branch, n);

    for (int c = 0; c < 2; ++c)
    {
        float* const x = channelData[c];
        if (n == maxChunkSamples)
        {
            // A whole chunk, the common case: copies of fixed sizes.
            constexpr int kept = maxChunkSamples - latencySamples;
            float newest[latencySamples];
            std::memcpy (newest, x + kept, sizeof (newest));
            std::memmove (x + latencySamples, x, kept * sizeof (float));
            std::memcpy (x, dryDelay[c], sizeof (newest));
            std::memcpy (dryDelay[c], newest, sizeof (newest));
        }
        else
        {
            float joined[latencySamples + maxChunkSamples];
            std::copy (dryDelay[c], dryDelay[c] + latencySamples, joined);
            std::copy (x, x + n, joined + latencySamples);
            std::copy (joined, joined + n, x);
            std::copy (joined + n, joined + n + latencySamples, dryDelay[c]);
        }
    }

    if (saturationOn)
    {
        float mix[maxChunkSamples];
        alongChunk (previousValues[satMix] * 0.01f, mixSaturation, rampShape, mix, n);
        for (int c = 0; c < 2; ++c)
        {
            float* __restrict x = channelData[c];
            for (int i = 0; i < n; ++i)
                x[i] = x[i] + (branch[c][i] - x[i]) * mix[i];
        }
    }

    const bool anyColour = saturationOn || chorusOn || flangerOn;
    const auto& sinePairs = tables().sinePairs;

    // The modulation phase at each sample of the chunk (both channels read it), moving the phase on.
    auto phases = [n] (float& phase, float increment, float* out)
    {
        for (int i = 0; i < n; ++i)
        {
            out[i] = phase;
            phase += increment;
            if (phase >= 1.0f)
                phase -= (float) (int) phase;
        }
        for (int i = n; i < padded; ++i)
            out[i] = 0.0f;
    };

    const float chorusIncrement = values[chorusRate] / sr;
    if (chorusOn)
    {
        // Depth and stereo phase glide through the chunk as the levels do; held, they stay one value.
        const float depthTo = values[chorusDepth] * 0.001f * sr, spreadTo = values[chorusSpread] / 360.0f;
        const bool shapeMoves = previousValues[chorusDepth] != values[chorusDepth] || previousValues[chorusSpread] != values[chorusSpread];
        float depthAt[padded], spreadAt[padded];
        if (shapeMoves)
        {
            alongChunk (previousValues[chorusDepth] * 0.001f * sr, depthTo, rampShape, depthAt, n);
            alongChunk (previousValues[chorusSpread] / 360.0f, spreadTo, rampShape, spreadAt, n);
            std::fill (depthAt + n, depthAt + padded, depthTo);
            std::fill (spreadAt + n, spreadAt + padded, spreadTo);
        }
        const Vec depth = broadcast (depthTo);
        const Vec firstTap = broadcast (sr * 0.017f);
        const Vec secondTap = broadcast (sr * 0.028f);
        const Vec secondOffset = broadcast (0.37f);
        float phase[padded], mix[maxChunkSamples];
        phases (chorusPhase, chorusIncrement, phase);
        alongChunk (previousValues[chorusMix] * 0.01f, mixChorus, rampShape, mix, n);
        Delay* const lines[2] { &chorusLeft, &chorusRight };
        for (int c = 0; c < 2; ++c)
        {
            float* __restrict x = channelData[c];
            Delay& line = *lines[c];
            const Vec offset = broadcast (c == 0 ? 0.0f : spreadTo);
            float firstDelay[padded], secondDelay[padded];
            if (shapeMoves)
                for (int i = 0; i < vectorEnd; i += laneCount)
                {
                    const Vec d = load (depthAt + i);
                    const Vec p = load (phase + i) + (c == 0 ? broadcast (0.0f) : load (spreadAt + i));
                    store (firstDelay + i, firstTap + d * sineAt (sinePairs, p));
                    store (secondDelay + i, secondTap + d * sineAt (sinePairs, p + secondOffset));
                }
            else
                for (int i = 0; i < vectorEnd; i += laneCount)
                {
                    const Vec p = load (phase + i) + offset;
                    store (firstDelay + i, firstTap + depth * sineAt (sinePairs, p));
                    store (secondDelay + i, secondTap + depth * sineAt (sinePairs, p + secondOffset));
                }
            // The shortest tap (17 ms less 10 ms of depth) is longer than a chunk: every tap reads
            // samples stored before it, so the chunk is read first and pushed after.
            float first[padded], second[padded], taps[padded];
            line.readAheadBlock (firstDelay, first, n);
            line.readAheadBlock (secondDelay, second, n);
            for (int i = 0; i < n; ++i)
                taps[i] = 0.55f * first[i] + 0.45f * second[i];
            line.pushBlock (x, n);
            for (int i = 0; i < n; ++i)
                x[i] = x[i] + (taps[i] - x[i]) * 0.72f * mix[i];
        }
    }
    else if (anyColour)
        advancePhase (chorusPhase, chorusIncrement, n);

    const float flangerIncrement = values[flangerRate] / sr;
    if (flangerOn)
    {
        // The excursion glides through the chunk as the levels do; held, it stays one value.
        const float excursionTo = values[flangerDepth] * 0.0005f;
        const bool excursionMoves = previousValues[flangerDepth] != values[flangerDepth];
        float excursionAt[padded];
        if (excursionMoves)
        {
            alongChunk (previousValues[flangerDepth] * 0.0005f, excursionTo, rampShape, excursionAt, n);
            std::fill (excursionAt + n, excursionAt + padded, excursionTo);
        }
        const Vec excursion = broadcast (excursionTo);
        const Vec rate = broadcast (sr), one = broadcast (1.0f), minimumDelay = broadcast (0.00045f);
        float phase[padded], mix[maxChunkSamples], feedbackGain[maxChunkSamples];
        phases (flangerPhase, flangerIncrement, phase);
        alongChunk (previousValues[flangerMix] * 0.01f, mixFlanger, rampShape, mix, n);
        alongChunk (previousValues[flangerFeedback] * 0.01f, values[flangerFeedback] * 0.01f, rampShape, feedbackGain, n);
        Delay* const lines[2] { &flangerLeft, &flangerRight };
        for (int c = 0; c < 2; ++c)
        {
            float* __restrict x = channelData[c];
            Delay& line = *lines[c];
            const Vec offset = broadcast (c == 0 ? 0.0f : 0.22f);
            float delay[padded];
            if (excursionMoves)
                for (int i = 0; i < vectorEnd; i += laneCount)
                    store (delay + i, rate * (load (excursionAt + i) * (sineAt (sinePairs, load (phase + i) + offset) + one) + minimumDelay) + one);
            else
                for (int i = 0; i < vectorEnd; i += laneCount)
                    store (delay + i, rate * (excursion * (sineAt (sinePairs, load (phase + i) + offset) + one) + minimumDelay) + one);
            // While the delay reaches further back than the samples pushed so far in the chunk, the
            // reads see only older samples: that part is read first and pushed as a block. The rest
            // (short delays) feeds back within the chunk and runs sample by sample.
            int ahead = 0;
            while (ahead < n && (int) delay[ahead] > ahead)
                ++ahead;
            float tap[padded], pushed[padded];
            line.readAheadBlock (delay, tap, ahead);
            for (int i = 0; i < ahead; ++i)
                pushed[i] = x[i] + feedbackGain[i] * tap[i];
            line.pushBlock (pushed, ahead);
            for (int i = ahead; i < n; ++i)
            {
                tap[i] = line.read (delay[i]);
                line.push (x[i] + feedbackGain[i] * tap[i]);
            }
            for (int i = 0; i < n; ++i)
                x[i] = x[i] + (tap[i] - x[i]) * 0.54f * mix[i];
        }
    }
    else if (anyColour)
        advancePhase (flangerPhase, flangerIncrement, n);

    const float mixHall = values[roomMix] * 0.01f;
    if (mixHall > moduleOn)
    {
        juce::Reverb::Parameters p;
        p.roomSize = 0.12f + 0.0085f * values[roomSize];
        p.damping = 0.0098f * values[roomTone];
        p.wetLevel = 0.38f * mixHall;
        p.dryLevel = 0.5f * (1.0f - 0.65f * mixHall);
        p.width = values[roomWidth] * 0.01f;
        p.freezeMode = 0.0f;
        hall.setParameters (p);
        hall.processStereo (left, right, n);
        hallActive = true;
    }
    else if (hallActive)
    {
        hall.reset();
        hallActive = false;
    }
}

void Engine::effects (float* left, float* right, int n) noexcept
{
    using namespace sound;
    colourEffects (left, right, n);

    const float sr = sampleRate;
    const float* sine = tables().sine;

    const double echoGlide = (double) glide;
    // The sends, the field width and the output level glide within the chunk as the smoothing moves them.
    float echoSend[maxChunkSamples], echoFeedback[maxChunkSamples], spaceSend[maxChunkSamples];
    alongChunk (0.009f * previousValues[echo], 0.009f * values[echo], rampShape, echoSend, n);
    alongChunk (0.01f * previousValues[feedback], 0.01f * values[feedback], rampShape, echoFeedback, n);
    alongChunk (0.011f * previousValues[space], 0.011f * values[space], rampShape, spaceSend, n);

    // The chunk's work is mostly short recursions, each waiting on its own previous sample. They are
    // grouped so that independent ones share a loop and overlap, and everything else runs in blocks.
    using namespace lanes;
    const int vectorEnd = (n + laneCount - 1) / laneCount * laneCount; // padding computed, then dropped

    // Network outputs for the whole chunk: every line is far longer than a chunk. Each line's damped
    // read (as Delay::dampedRead) runs its eight one-pole recursions side by side.
    alignas (16) float lineOut[numNetworkLines][maxChunkSamples];
    alignas (16) float across[maxChunkSamples][numNetworkLines];
    const bool decayChanged = values[decay] != lastDecay;
    const float absorption = 1.0f - std::exp (-twoPi * 14500.0f * std::exp2 (-4.75f * values[damping] * 0.01f) / sr);
    for (int k = 0; k < numNetworkLines; ++k)
    {
        if (decayChanged)
            networkGain[k] = std::exp (networkLength[k] * (-sixtyDecibels) / (values[decay] * sr));
        const float d = networkLength[k] + sr * 0.00022f * (sineAt (sine, tidePhase + 0.173f * (float) k) + 1.0f);
        network[k].readBlock (d, lineOut[k], n);
        std::fill (lineOut[k] + n, lineOut[k] + vectorEnd, 0.0f);
    }
    lastDecay = values[decay];
    transposeBlocks (lineOut, across, numNetworkLines, vectorEnd);

    // A glide moves monotonically from where it is toward its target, so when both ends lie further back
    // than the chunk is long, every tap reads samples stored before the chunk: the line can be read for
    // the whole chunk before it is written (the margin covers rounding). Otherwise (very short times at
    // low rates) the line is read and written sample by sample.
    const double echoTargetLeft = (double) values[echoTime] * (double) sr * 0.001;
    const double echoTargetRight = 0.75 * (double) values[echoTime] * (double) sr * 0.001;
    const float predelayTarget = std::max (values[sound::predelay] * sr * 0.001f, 1.0f);
    const double chunkMargin = (double) n + 2.0;
    const bool echoAhead = std::min ({ echoDelayLeft, echoTargetLeft, echoDelayRight, echoTargetRight }) >= chunkMargin;
    const bool predelayAhead = (double) std::min (predelaySamples, predelayTarget) >= chunkMargin;

    // Every recursion of the chunk in one loop, so that they overlap instead of each waiting on its own
    // previous sample in turn: the glides, the echo's low cuts and feedback filters, the space send's
    // low cut and the network damping. Each echo side is fed back from the other side's filtered tap,
    // so repeats alternate.
    float predelayAt[maxChunkSamples], pushed[2][maxChunkSamples];
    alignas (16) float networkIn[maxChunkSamples];
    float delayed[maxChunkSamples], spaceIn[maxChunkSamples];
    alignas (16) float wet[2][maxChunkSamples]; // dry plus echo, before the network taps
    double delayLeft = echoDelayLeft, delayRight = echoDelayRight;
    float predelayLength = predelaySamples;
    float lowLeft = echoLowCut[0], lowRight = echoLowCut[1];
    float filterLeft = echoFilter[0], filterRight = echoFilter[1];
    float spaceLow = spaceLowCut;
    {
        const Vec coefficient = broadcast (absorption);
        Vec low = load (networkDamping), high = load (networkDamping + laneCount);
        for (int i = 0; i < n; ++i)
        {
            delayLeft += echoGlide * (echoTargetLeft - delayLeft);
            delayRight += echoGlide * (echoTargetRight - delayRight);
            predelayLength += (predelayTarget - predelayLength) * glide;
            predelayAt[i] = predelayLength;

            low += (load (across[i]) - low) * coefficient;
            high += (load (across[i] + laneCount) - high) * coefficient;
            store (across[i], low);
            store (across[i] + laneCount, high);

            float tapLeft, tapRight;
            if (echoAhead)
            {
                tapLeft = echoLeft.readAhead ((float) delayLeft, i);
                tapRight = echoRight.readAhead ((float) delayRight, i);
            }
            else
            {
                tapLeft = echoLeft.read ((float) delayLeft);
                tapRight = echoRight.read ((float) delayRight);
            }
            const float inLeft = left[i];
            const float inRight = right[i];
            filterLeft += (tapLeft - filterLeft) * echoTone;
            filterRight += (tapRight - filterRight) * echoTone;
            lowLeft += (inLeft - lowLeft) * lowCut;
            lowRight += (inRight - lowRight) * lowCut;
            pushed[0][i] = echoSend[i] * (inLeft - 0.86f * lowLeft) + echoFeedback[i] * filterRight;
            pushed[1][i] = echoSend[i] * (inRight - 0.86f * lowRight) + echoFeedback[i] * filterLeft;
            if (! echoAhead)
            {
                echoLeft.push (pushed[0][i]);
                echoRight.push (pushed[1][i]);
            }

            const float wetLeft = inLeft + 0.75f * tapLeft;
            const float wetRight = inRight + 0.75f * tapRight;
            const float send = (wetLeft + wetRight) * 0.5f;
            spaceLow += (send - spaceLow) * lowCut;
            spaceIn[i] = (send - 0.93f * spaceLow) * spaceSend[i];
            wet[0][i] = wetLeft;
            wet[1][i] = wetRight;
        }
        store (networkDamping, low);
        store (networkDamping + laneCount, high);
    }
    transposeBlocks (across, lineOut, vectorEnd, numNetworkLines);
    if (echoAhead)
    {
        echoLeft.pushBlock (pushed[0], n);
        echoRight.pushBlock (pushed[1], n);
    }

    if (predelayAhead)
    {
        predelay.readAheadBlock (predelayAt, delayed, n);
        predelay.pushBlock (spaceIn, n);
    }
    else
    {
        for (int i = 0; i < n; ++i)
        {
            delayed[i] = predelay.read (predelayAt[i]);
            predelay.push (spaceIn[i]);
        }
    }

    // The two allpass diffusers, block by block: each is longer than a chunk, so the samples a chunk
    // reads at their write positions were all stored before it.
    {
        float oldest[maxChunkSamples], stored[maxChunkSamples], diffused[maxChunkSamples];
        diffuserFirst.readOldest (oldest, n);
        for (int i = 0; i < n; ++i)
        {
            diffused[i] = oldest[i] - diffuserGain * delayed[i];
            stored[i] = delayed[i] + diffuserGain * diffused[i];
        }
        diffuserFirst.pushBlock (stored, n);
        diffuserSecond.readOldest (oldest, n);
        for (int i = 0; i < n; ++i)
        {
            const float q = oldest[i] - diffuserGain * diffused[i];
            stored[i] = diffused[i] + diffuserGain * q;
            networkIn[i] = 0.35f * q;
        }
        diffuserSecond.pushBlock (stored, n);
    }

    // Network taps, width, level and limiter depend on nothing but this sample: four samples at a time.
    {
        for (int c = 0; c < 2; ++c)
            std::fill (wet[c] + n, wet[c] + vectorEnd, 0.0f);
        const Vec tapGain = broadcast (0.54f), half = broadcast (0.5f);
        // Width and level per sample (a whole chunk of one value when neither moved).
        alignas (16) float widthAt[maxChunkSamples], gainAt[maxChunkSamples];
        const float widthFrom = previousValues[width] * 0.005f, widthTo = values[width] * 0.005f;
        const float masterFrom = previousValues[master], masterTo = values[master];
        const bool moving = widthFrom != widthTo || masterFrom != masterTo || previousTrimGain != trimGain;
        if (moving)
        {
            alongChunk (widthFrom, widthTo, rampShape, widthAt, n);
            float trimAt[maxChunkSamples];
            alongChunk (previousTrimGain, trimGain, rampShape, trimAt, n);
            alongChunk (masterFrom / 6.0206f, masterTo / 6.0206f, rampShape, gainAt, n);
            for (int i = n; i < vectorEnd; ++i)
                widthAt[i] = widthTo, gainAt[i] = masterTo / 6.0206f, trimAt[i] = trimGain;
            for (int i = 0; i < vectorEnd; i += laneCount)
                store (gainAt + i, exponent2 (load (gainAt + i)) * load (trimAt + i));
        }
        else
        {
            const Vec widthHeld = broadcast (widthTo), gainHeld = broadcast (std::exp2 (masterTo / 6.0206f) * trimGain);
            for (int i = 0; i < vectorEnd; i += laneCount)
            {
                store (widthAt + i, widthHeld);
                store (gainAt + i, gainHeld);
            }
        }
        float limited[2][maxChunkSamples];
        for (int i = 0; i < vectorEnd; i += laneCount)
        {
            auto out = [&lineOut, i] (int k) { return load (lineOut[k] + i); };
            const Vec l = load (wet[0] + i) + tapGain * (out (0) + out (2) - out (3) + out (7));
            const Vec r = load (wet[1] + i) + tapGain * (out (1) + out (4) - out (5) + out (6));
            const Vec widthNow = load (widthAt + i), gain = load (gainAt + i);
            const Vec mid = (l + r) * half;
            const Vec side = (l - r) * widthNow;
            store (limited[0] + i, limitLanes ((mid + side) * gain));
            store (limited[1] + i, limitLanes ((mid - side) * gain));
        }
        for (int i = 0; i < n; ++i)
        {
            left[i] = limited[0][i];
            right[i] = limited[1][i];
        }
    }

    echoDelayLeft = delayLeft;
    echoDelayRight = delayRight;
    predelaySamples = predelayLength;
    echoFilter[0] = filterLeft;
    echoFilter[1] = filterRight;
    echoLowCut[0] = lowLeft;
    echoLowCut[1] = lowRight;
    spaceLowCut = spaceLow;

    // Feedback through an unnormalised 8-point Walsh-Hadamard transform (24 additions per sample), four
    // samples at a time: lines (0,1), (2,3), (4,5), (6,7), then (0,2), (1,3), (4,6), (5,7), then (0,4),
    // (1,5), (2,6), (3,7); each butterfly a, b becomes a + b, a - b.
    std::fill (networkIn + n, networkIn + vectorEnd, 0.0f);
    {
        const Vec scale = broadcast (hadamardScale);
        Vec gains[numNetworkLines];
        for (int k = 0; k < numNetworkLines; ++k)
            gains[k] = broadcast (networkGain[k]);
        for (int i = 0; i < vectorEnd; i += laneCount)
        {
            Vec x[numNetworkLines];
            for (int k = 0; k < numNetworkLines; ++k)
                x[k] = load (lineOut[k] + i);
            auto butterfly = [&x] (int a, int b)
            {
                const Vec sum = x[a] + x[b];
                const Vec difference = x[a] - x[b];
                x[a] = sum;
                x[b] = difference;
            };
            butterfly (0, 1), butterfly (2, 3), butterfly (4, 5), butterfly (6, 7);
            butterfly (0, 2), butterfly (1, 3), butterfly (4, 6), butterfly (5, 7);
            butterfly (0, 4), butterfly (1, 5), butterfly (2, 6), butterfly (3, 7);
            const Vec u = load (networkIn + i);
            for (int k = 0; k < numNetworkLines; ++k)
                store (lineOut[k] + i, k % 2 == 0 ? x[k] * scale * gains[k] + u : x[k] * scale * gains[k] - u);
        }
    }
    for (int k = 0; k < numNetworkLines; ++k)
        network[k].pushBlock (lineOut[k], n);
}
} // namespace celvane
