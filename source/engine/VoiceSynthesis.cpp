// What one voice computes: per-chunk preparation (frequencies, table choice, filter coefficients, levels)
// and the per-sample loop of foundation, spectral carriers, struck overtone and noise; also the slow
// orbit and tide oscillators and the editor's static waveform preview.
#include "Engine.h"

#include "Tables.h"
#include "VoiceLanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace celvane
{
namespace
{
    constexpr float sixtyDecibels = 6.9077549f; // ln (1000)
    constexpr float fortyDecibels = 4.60517f;   // ln (100)
    constexpr float freeThreshold = 0.0001f;    // 80 dB below full level

    // Columns past the last voice, up to the end of its lane group, become silent voices on a valid table.
    void clearColumns (voicelanes::Columns& c, int count) noexcept
    {
        const int end = std::min ((count + 7) / 8 * 8, voicelanes::capacity);
        for (int v = count; v < end; ++v)
        {
            for (float* column : { c.morph, c.base, c.bright, c.carrierLevel, c.overtoneLevel, c.partnerLevel,
                                   c.foundationLevel, c.dropFade, c.modulationIndex, c.noiseLevel, c.near, c.far,
                                   c.overtoneLeft, c.overtoneRight, c.gain, c.incrementA, c.incrementB,
                                   c.incrementFoundation, c.incrementPartner, c.incrementOvertone, c.incrementModulator,
                                   c.envelope, c.attackProgress, c.bloomProgress, c.strike, c.body, c.noiseEnvelope,
                                   c.lastNoise, c.phaseA, c.phaseB, c.phaseFoundation, c.phaseOvertone, c.phasePartner,
                                   c.phaseModulator, c.firstLeft, c.firstRight, c.secondLeft, c.secondRight,
                                   c.carrierFrom, c.overtoneFrom, c.foundationFrom, c.noiseFrom, c.nearFrom,
                                   c.farFrom, c.overtoneLeftFrom, c.overtoneRightFrom, c.gainFrom, c.fade, c.fadeStep })
                column[v] = 0.0f;
            c.noiseState[v] = 0;
            c.releasing[v] = 0;
            c.pitchFrom[v] = c.pitchStep[v] = 1.0f;
            c.shapeOffset[v] = 0;
        }
    }
} // namespace

bool voicelanes::wideAvailable() noexcept
{
#if defined(__x86_64__) || defined(__i386__)
    // The check covers the system's support for the wide registers too.
    __builtin_cpu_init();
    return eightLanesBuilt && __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
#else
    return false;
#endif
}

bool Engine::wideLanesAvailable() noexcept
{
    static const bool available = voicelanes::wideAvailable();
    return available;
}

void Engine::useWideLanes (bool wide) noexcept
{
    const bool eight = wide && wideLanesAvailable();
    renderLanes = eight ? voicelanes::renderEightLanes : voicelanes::renderFourLanes;
    prepareLanes = eight ? voicelanes::prepareEightLanes : voicelanes::prepareFourLanes;
    saturateLanes = eight ? saturationlanes::saturateEightLanes : saturationlanes::saturateFourLanes;
}

void Engine::renderVoices (float* left, float* right, int n)
{
    using namespace sound;
    const Tables& table = tables();
    const float* sine = table.sine;
    const float sr = sampleRate;

    voicelanes::ChunkValues shared;
    shared.attackStep = 1.0f / (values[rise] * sr);
    shared.releaseFactor = std::exp (-sixtyDecibels / (values[fall] * sr));
    shared.bodyFactor = std::exp (-fortyDecibels / (values[bodyDecay] * sr));
    shared.strikeFactor = std::exp (-fortyDecibels / (values[strikeTime] * 0.001f * sr));
    shared.noiseFactor = std::exp (-fortyDecibels / (values[noiseTime] * 0.001f * sr));
    shared.hold = values[holdLevel] * 0.01f;
    shared.holdFrom = previousValues[holdLevel] * 0.01f;
    shared.dropRange = std::exp2 (values[bendDepth] / 12.0f) - 1.0f;
    shared.bloomStep = 1.0f / (sr * values[bloom]);
    shared.rampShape = rampShape;
    // Whether anything a user moves and the levels follow (the layer levels, the stereo travel, the tide's
    // depth, the hold level) moved in this chunk; the expression each voice follows is judged per voice below.
    bool soundMoved = false;
    for (auto row : { foundation, cloud, halo, air, wander, tide, holdLevel })
        soundMoved = soundMoved || values[(std::size_t) row] != previousValues[(std::size_t) row];
    shared.levelsMoving = soundMoved; // or a sounding voice's expression moved: below

    // The orbit circles the set (spectrum, drift) point, scaled to the room left toward each end.
    float spectrumValue = values[spectrum];
    float driftValue = values[drift];
    if (values[orbitDepth] > 0.0001f)
    {
        const float d = values[orbitDepth] * 0.01f;
        const float s = sineAt (sine, orbitPhase);
        float x = spectrumValue * 0.01f;
        x = x + d * s * (s < 0.0f ? x : 1.0f - x);
        spectrumValue = 100.0f * x;
        const float c = sineAt (sine, orbitPhase + 0.25f);
        float y = driftValue * 0.01f;
        y = y + d * c * (c < 0.0f ? y : 1.0f - y);
        driftValue = 100.0f * y;
        orbitDisplay.store (orbitPhase, std::memory_order_relaxed);
    }
    shared.motionBase = driftValue * 0.01f;
    shared.spectrumBase = spectrumValue * 0.03f;

    // The active voices become columns in voice order; the lanes' loops read and write them. First
    // what each voice brings (its state and its channel's controllers), then everything computed from
    // it, a lane group at a time.
    voicelanes::Columns& c = columns;
    Voice* sounding[numVoices + numFadingVoices];
    int count = 0;
    voicelanes::VoiceInputs& inputs = voiceInputs;
    const float glideFraction = smoothing[n - 1];
    // The pool's voices in order, then those fading out after a steal.
    auto each = [this] (auto&& action)
    {
        for (auto& voice : voices)
            if (voice.active)
                action (voice);
        for (auto& voice : fadingVoices)
            if (voice.active)
                action (voice);
    };
    highestVoiceHz = 0.0f;
    each ([&] (Voice& voice)
    {

        // A retuned key glides there at the parameters' rate; a key the new tuning silences keeps its pitch.
        const float keyHz = keyFrequencies[(std::size_t) voice.key];
        if (keyHz != voice.frequency && keyHz > 0.0f)
            voice.frequency += (keyHz - voice.frequency) * glideFraction;

        const Controls& ch = voice.controls;
        float f = voice.frequency;
        const int v = count;
        // A glide moves straight in pitch: the chunk ends at its point of the glide, and the lanes glide
        // their phase increments there sample by sample from where the last chunk ended, so nothing steps.
        float pitchFrom = 1.0f, pitchStep = 1.0f;
        if (voice.glideSemitones != 0.0f)
        {
            const float before = voice.glideSemitones;
            float after = before - voice.glidePerSample * (float) n;
            if ((after > 0.0f) != (before > 0.0f))
                after = 0.0f; // arrived: exactly on the key
            voice.glideSemitones = after;
            const float moved = (before - after) * (1.0f / 12.0f); // octaves in this chunk
            pitchFrom = std::exp2 (moved);
            pitchStep = std::exp2 (-moved / (float) n);
            if (after != 0.0f)
                f *= std::exp2 (after * (1.0f / 12.0f));
        }
        c.pitchFrom[v] = pitchFrom;
        c.pitchStep[v] = pitchStep;
        if (ch.bendSemitones != 0.0f)
            f *= std::exp2 (ch.bendSemitones / 12.0f);

        highestVoiceHz = std::max (highestVoiceHz, f);
        inputs.frequency[v] = f;
        inputs.seed[v] = voice.seed;
        inputs.modulation[v] = ch.modulation;
        // Slide brightens like pressure, around its centre: both open the low-pass and move the spectrum.
        inputs.pressure[v] = ch.pressure + ch.slide;
        inputs.gain[v] = 0.26f * voice.velocityGain * ch.expression;
        sounding[count++] = &voice;
        shared.levelsMoving = shared.levelsMoving || voice.expressionMoved;
        if (columnsCurrent)
            return;

        c.releasing[v] = voice.releasing ? -1 : 0;
        c.envelope[v] = voice.envelope;
        c.attackProgress[v] = voice.attackProgress;
        c.bloomProgress[v] = voice.bloomProgress;
        c.strike[v] = voice.strikeEnvelope;
        c.body[v] = voice.bodyEnvelope;
        c.noiseEnvelope[v] = voice.noiseEnvelope;
        c.lastNoise[v] = voice.lastNoise;
        c.phaseA[v] = voice.carrierPhaseA;
        c.phaseB[v] = voice.carrierPhaseB;
        c.phaseFoundation[v] = voice.foundationPhase;
        c.phaseOvertone[v] = voice.overtonePhase;
        c.phasePartner[v] = voice.partnerPhase;
        c.phaseModulator[v] = voice.modulatorPhase;
        c.noiseState[v] = voice.noiseState;
        c.firstLeft[v] = voice.filterFirst[0];
        c.firstRight[v] = voice.filterFirst[1];
        c.secondLeft[v] = voice.filterSecond[0];
        c.secondRight[v] = voice.filterSecond[1];
        float* const from[] { c.carrierFrom, c.overtoneFrom, c.foundationFrom, c.noiseFrom, c.nearFrom,
                              c.farFrom, c.overtoneLeftFrom, c.overtoneRightFrom, c.gainFrom };
        for (int j = 0; j < 9; ++j)
            from[j][v] = voice.levelsFrom[j];
        const bool fading = voice.stealFadeLeft > 0;
        c.fade[v] = fading ? (float) voice.stealFadeLeft / (float) stealFadeSamples : 1.0f;
        c.fadeStep[v] = fading ? 1.0f / (float) stealFadeSamples : 0.0f;
    });

    voicelanes::ChunkInputs chunk;
    chunk.orbitPhase = orbitPhase;
    chunk.tidePhase = tidePhase;
    chunk.motionBase = shared.motionBase;
    chunk.spectrumBase = shared.spectrumBase;
    chunk.detune = values[detune];
    chunk.sweep = values[sweep];
    chunk.cutoff = values[cutoff];
    chunk.cutoffLimit = 0.43f * sr;
    chunk.strikeOctaves = std::exp2 (values[filterStrike]);
    chunk.rate = sr;
    chunk.haloTune = values[haloTune];
    chunk.fmRatio = values[fmRatio];
    chunk.cloud = values[cloud];
    chunk.halo = values[halo];
    chunk.foundation = values[foundation];
    chunk.fmDepth = values[fmDepth];
    chunk.air = values[air];
    chunk.wander = values[wander];
    chunk.tide = values[tide];
    chunk.dropRange = shared.dropRange;
    chunk.nyquistLimit = 0.46f * sr; // the highest table harmonic stays below this
    c.count = count;
    prepareLanes (c, inputs, chunk, table.sine);
    c.shapePairs = &table.shapePairs[0][0][0][0];
    clearColumns (c, count);

    // A voice's first chunk starts at its own levels: there is nothing to glide from. Levels nobody moved
    // are held for the chunk too: what still changes them then is the slow tide oscillator, whose steps
    // from chunk to chunk lie far below hearing (under -90 dB), so a held note costs what it did. (In a
    // chunk where nothing moved, every group holds its levels whatever it glided from.)
    for (int v = 0; v < count; ++v)
    {
        if (sounding[v]->levelsKnown && (! shared.levelsMoving || soundMoved || sounding[v]->expressionMoved))
            continue;
        c.carrierFrom[v] = c.carrierLevel[v];
        c.overtoneFrom[v] = c.overtoneLevel[v];
        c.foundationFrom[v] = c.foundationLevel[v];
        c.noiseFrom[v] = c.noiseLevel[v];
        c.nearFrom[v] = c.near[v];
        c.farFrom[v] = c.far[v];
        c.overtoneLeftFrom[v] = c.overtoneLeft[v];
        c.overtoneRightFrom[v] = c.overtoneRight[v];
        c.gainFrom[v] = c.gain[v];
        sounding[v]->levelsKnown = true;
    }

    renderLanes (c, shared, table.sine, left, right, n);

    bool freed = false;
    for (int v = 0; v < count; ++v)
    {
        Voice& voice = *sounding[v];
        voice.envelope = c.envelope[v];
        voice.attackProgress = c.attackProgress[v];
        voice.bloomProgress = c.bloomProgress[v];
        voice.strikeEnvelope = c.strike[v];
        voice.bodyEnvelope = c.body[v];
        voice.noiseEnvelope = c.noiseEnvelope[v];
        voice.lastNoise = c.lastNoise[v];
        voice.carrierPhaseA = c.phaseA[v];
        voice.carrierPhaseB = c.phaseB[v];
        voice.foundationPhase = c.phaseFoundation[v];
        voice.overtonePhase = c.phaseOvertone[v];
        voice.partnerPhase = c.phasePartner[v];
        voice.modulatorPhase = c.phaseModulator[v];
        voice.noiseState = c.noiseState[v];
        voice.filterFirst[0] = c.firstLeft[v];
        voice.filterFirst[1] = c.firstRight[v];
        voice.filterSecond[0] = c.secondLeft[v];
        voice.filterSecond[1] = c.secondRight[v];
        bool done = voice.releasing && voice.envelope < freeThreshold;
        if (voice.stealFadeLeft > 0)
        {
            voice.stealFadeLeft = std::max (voice.stealFadeLeft - n, 0);
            done = done || voice.stealFadeLeft == 0;
        }
        if (done)
        {
            voice = Voice {};
            freed = true;
        }
    }
    // The glides' starting points stay in the columns while they are current, and go back to the voices
    // when the columns are rebuilt.
    for (int v = 0; v < count; ++v)
        columnVoices[v] = sounding[v];
    columnsCurrent = true;
    if (freed)
        retireColumns();

    orbitPhase += (float) n / (values[period] * sr);
    orbitPhase -= (float) (int) orbitPhase;
    tidePhase += (float) n / ((1.637f * values[period] + 1.3f) * sr);
    tidePhase -= (float) (int) tidePhase;
}

void Engine::retireColumns() noexcept
{
    if (columnsCurrent)
    {
        const voicelanes::Columns& c = columns;
        for (int v = 0; v < c.count; ++v)
        {
            Voice& voice = *columnVoices[v];
            if (! voice.active)
                continue; // freed in its last chunk
            const float from[] { c.carrierFrom[v], c.overtoneFrom[v], c.foundationFrom[v], c.noiseFrom[v], c.nearFrom[v],
                                 c.farFrom[v], c.overtoneLeftFrom[v], c.overtoneRightFrom[v], c.gainFrom[v] };
            std::copy (std::begin (from), std::end (from), voice.levelsFrom);
        }
    }
    columnsCurrent = false;
}

float Engine::preview (const SoundValues& v, float phase)
{
    using namespace sound;
    const Tables& table = tables();

    float y = 0.006f * v[foundation] * sineAt (table.sine, phase);

    // The carriers run at twice the foundation's rate, from the richest tables.
    const float position = 0.03f * v[spectrum];
    const int shape = std::clamp ((int) position, 0, 2);
    const float x = 2.0f * phase * Tables::scale;
    const int whole = (int) x;
    const float fraction = x - (float) whole;
    const int i = whole & (Tables::size - 1);
    const float* lower = table.spectra[shape][Tables::numLevels - 1];
    const float* upper = table.spectra[shape + 1][Tables::numLevels - 1];
    const float lowerValue = lower[i] + (lower[i + 1] - lower[i]) * fraction;
    const float upperValue = upper[i] + (upper[i + 1] - upper[i]) * fraction;
    y += 0.007f * v[cloud] * (lowerValue + (upperValue - lowerValue) * (position - (float) shape));

    const float h = v[haloTune] * 2.0f * phase;
    y += 0.003f * v[halo] * (sineAt (table.sine, h) + 0.34f * sineAt (table.sine, 1.503f * h));
    return y;
}
} // namespace celvane
