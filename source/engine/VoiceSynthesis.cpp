// What one voice computes: per-chunk preparation (frequencies, table choice, filter coefficients, levels)
// and the per-sample loop of foundation, spectral carriers, struck overtone and noise; also the slow
// orbit and tide oscillators and the editor's static waveform preview.
#include "Engine.h"

#include "Tables.h"

#include <algorithm>
#include <cmath>

namespace celvane
{
namespace
{
    constexpr float twoPi = 6.2831855f;
    constexpr float sixtyDecibels = 6.9077549f; // ln (1000)
    constexpr float fortyDecibels = 4.60517f;   // ln (100)
    constexpr float freeThreshold = 0.0001f;    // 80 dB below full level
    constexpr float noiseScale = 4.656612873077393e-10f; // 2^-31

    // Fades a layer out as its frequency (a fraction of the rate) approaches 0.48: no aliasing.
    inline float aliasFade (float x) noexcept { return std::clamp ((0.48f - x) * 25.0f, 0.0f, 1.0f); }

    // Values shared by all voices of one chunk.
    struct ChunkValues
    {
        float attackStep, releaseFactor, bodyFactor, strikeFactor, noiseFactor;
        float hold, dropRange, bloomStep, motionBase, spectrumBase;
    };

    // One voice's constants for one chunk.
    struct VoiceChunk
    {
        const float* lowerTable;
        const float* upperTable;
        float morph;
        float base, bright;
        float carrierLevel, overtoneLevel, partnerLevel, foundationLevel, dropFade, modulationIndex, noiseLevel;
        float near, far, overtoneLeft, overtoneRight;
        float gain;
        float incrementA, incrementB, incrementFoundation, incrementPartner, incrementOvertone, incrementModulator;
    };

    inline float wrap (float phase) noexcept { return phase - (float) (int) phase; }

    // Interpolated sine for a phase that is never negative: the same value as sineAt without its floor.
    inline float sineOfPositive (const float* sine, float p) noexcept
    {
        const float x = p * Tables::scale;
        const int whole = (int) x;
        const float fraction = x - (float) whole;
        const int i = whole & (Tables::size - 1);
        return sine[i] + (sine[i + 1] - sine[i]) * fraction;
    }

    // Per-sample values of one voice over one chunk, filled pass by pass.
    struct VoiceFrame
    {
        float amplitude[Engine::maxChunkSamples];
        float coefficient[Engine::maxChunkSamples];
        float strikeDepth[Engine::maxChunkSamples];
        float bloom[Engine::maxChunkSamples];
        float noise[Engine::maxChunkSamples];
        float phaseA[Engine::maxChunkSamples], phaseB[Engine::maxChunkSamples];
        float phaseFoundation[Engine::maxChunkSamples], phasePartner[Engine::maxChunkSamples];
        float phaseOvertone[Engine::maxChunkSamples], phaseModulator[Engine::maxChunkSamples];
        float inLeft[Engine::maxChunkSamples], inRight[Engine::maxChunkSamples];
        float foundation[Engine::maxChunkSamples];
    };

    // The per-sample synthesis, split into passes so that each loop carries only short dependency chains
    // (envelopes, then phases, then table reads with no chain at all, then the filters). Every sample
    // still sees exactly the arithmetic of one fused loop. The releasing flag only changes between
    // chunks, so it is a template argument.
    template <bool releasing>
    void renderVoice (Engine::Voice& voice, const ChunkValues& shared, const VoiceChunk& c, const float* sine,
                      float declickCoefficient, float* __restrict left, float* __restrict right, int n) noexcept
    {
        VoiceFrame frame;

        // Envelopes and the noise generator; the strike-driven values use the strike before its decay.
        {
            float envelope = voice.envelope, attackProgress = voice.attackProgress, bloomProgress = voice.bloomProgress;
            float strike = voice.strikeEnvelope, body = voice.bodyEnvelope, noiseEnvelope = voice.noiseEnvelope;
            std::uint32_t noiseState = voice.noiseState;
            float lastNoise = voice.lastNoise;
            const float oneMinusHold = 1.0f - shared.hold;
            float pitchDrop[Engine::maxChunkSamples];
            for (int i = 0; i < n; ++i)
            {
                if constexpr (releasing)
                {
                    envelope *= shared.releaseFactor;
                }
                else
                {
                    attackProgress = std::min (attackProgress + shared.attackStep, 1.0f);
                    envelope = (3.0f - 2.0f * attackProgress) * (attackProgress * attackProgress);
                }
                bloomProgress = std::min (bloomProgress + shared.bloomStep, 1.0f);
                frame.bloom[i] = bloomProgress;
                pitchDrop[i] = 1.0f + shared.dropRange * strike * c.dropFade;
                frame.strikeDepth[i] = c.modulationIndex * strike;

                noiseState = noiseState * 1664525u + 1013904223u;
                const float white = (float) (std::int32_t) noiseState * noiseScale;
                frame.noise[i] = (white - lastNoise) * c.noiseLevel * noiseEnvelope;
                lastNoise = white;

                frame.amplitude[i] = (body * oneMinusHold + shared.hold) * envelope;
                frame.coefficient[i] = c.base + (c.bright - c.base) * strike;

                strike *= shared.strikeFactor;
                body *= shared.bodyFactor;
                noiseEnvelope *= shared.noiseFactor;
            }
            voice.envelope = envelope;
            voice.attackProgress = attackProgress;
            voice.bloomProgress = bloomProgress;
            voice.strikeEnvelope = strike;
            voice.bodyEnvelope = body;
            voice.noiseEnvelope = noiseEnvelope;
            voice.noiseState = noiseState;
            voice.lastNoise = lastNoise;

            // Phases as read at each sample, then advanced (the carriers and foundation by the pitch drop).
            float phaseA = voice.carrierPhaseA, phaseB = voice.carrierPhaseB, phaseFoundation = voice.foundationPhase;
            float phaseOvertone = voice.overtonePhase, phasePartner = voice.partnerPhase, phaseModulator = voice.modulatorPhase;
            for (int i = 0; i < n; ++i)
            {
                frame.phaseA[i] = phaseA;
                frame.phaseB[i] = phaseB;
                frame.phaseFoundation[i] = phaseFoundation;
                frame.phasePartner[i] = phasePartner;
                frame.phaseOvertone[i] = phaseOvertone;
                frame.phaseModulator[i] = phaseModulator;
                phaseA = wrap (phaseA + c.incrementA * pitchDrop[i]);
                phaseB = wrap (phaseB + c.incrementB * pitchDrop[i]);
                phaseFoundation = wrap (phaseFoundation + c.incrementFoundation * pitchDrop[i]);
                phasePartner = wrap (phasePartner + c.incrementPartner);
                phaseOvertone = wrap (phaseOvertone + c.incrementOvertone);
                // Above the rate the modulator is faded out; wrapping fully keeps its phase bounded there.
                phaseModulator = wrap (phaseModulator + c.incrementModulator);
            }
            voice.carrierPhaseA = phaseA;
            voice.carrierPhaseB = phaseB;
            voice.foundationPhase = phaseFoundation;
            voice.overtonePhase = phaseOvertone;
            voice.partnerPhase = phasePartner;
            voice.modulatorPhase = phaseModulator;
        }

        // Oscillator reads: independent from sample to sample.
        const float* __restrict lowerTable = c.lowerTable;
        const float* __restrict upperTable = c.upperTable;
        for (int i = 0; i < n; ++i)
        {
            const float xA = frame.phaseA[i] * Tables::scale;
            const int iA = (int) xA;
            const float fA = xA - (float) iA;
            const float lowerA = lowerTable[iA] + (lowerTable[iA + 1] - lowerTable[iA]) * fA;
            const float upperA = upperTable[iA] + (upperTable[iA + 1] - upperTable[iA]) * fA;
            const float xB = frame.phaseB[i] * Tables::scale;
            const int iB = (int) xB;
            const float fB = xB - (float) iB;
            const float lowerB = lowerTable[iB] + (lowerTable[iB + 1] - lowerTable[iB]) * fB;
            const float upperB = upperTable[iB] + (upperTable[iB + 1] - upperTable[iB]) * fB;
            const float carrierA = (lowerA + (upperA - lowerA) * c.morph) * c.carrierLevel;
            const float carrierB = (lowerB + (upperB - lowerB) * c.morph) * c.carrierLevel;

            frame.foundation[i] = sineOfPositive (sine, frame.phaseFoundation[i]) * c.foundationLevel;
            const float partner = sineOfPositive (sine, frame.phasePartner[i]);
            const float modulator = sineOfPositive (sine, frame.phaseModulator[i]);

            float struck = frame.phaseOvertone[i] + frame.strikeDepth[i] * modulator;
            struck = struck < 0.0f ? struck + 1.0f : (struck >= 1.0f ? struck - 1.0f : struck);
            const float overtone = frame.bloom[i] * (sineOfPositive (sine, struck) + c.partnerLevel * partner) * c.overtoneLevel;

            const float noise = frame.noise[i];
            frame.inLeft[i] = noise + overtone * c.overtoneLeft + carrierA * c.near + carrierB * c.far;
            frame.inRight[i] = -0.48f * noise + overtone * c.overtoneRight + carrierB * c.near + carrierA * c.far;
        }

        // The two low-pass stages and the output, with the fading copy of a stolen voice.
        float firstLeft = voice.filterFirst[0], firstRight = voice.filterFirst[1];
        float secondLeft = voice.filterSecond[0], secondRight = voice.filterSecond[1];
        float declickLeft = voice.declick[0], declickRight = voice.declick[1];
        float outLeft = voice.lastOutput[0], outRight = voice.lastOutput[1];
        const float gain = c.gain;
        for (int i = 0; i < n; ++i)
        {
            const float k = frame.coefficient[i];
            firstLeft += (frame.inLeft[i] - firstLeft) * k;
            secondLeft += (firstLeft - secondLeft) * k;
            firstRight += (frame.inRight[i] - firstRight) * k;
            secondRight += (firstRight - secondRight) * k;

            outLeft = (frame.foundation[i] + secondLeft) * gain * frame.amplitude[i] + declickLeft;
            outRight = (frame.foundation[i] + secondRight) * gain * frame.amplitude[i] + declickRight;
            declickLeft *= declickCoefficient;
            declickRight *= declickCoefficient;
            left[i] += outLeft;
            right[i] += outRight;
        }
        voice.filterFirst[0] = firstLeft;
        voice.filterFirst[1] = firstRight;
        voice.filterSecond[0] = secondLeft;
        voice.filterSecond[1] = secondRight;
        voice.declick[0] = declickLeft;
        voice.declick[1] = declickRight;
        voice.lastOutput[0] = outLeft;
        voice.lastOutput[1] = outRight;
    }
} // namespace

void Engine::renderVoices (float* left, float* right, int n)
{
    using namespace sound;
    const Tables& table = tables();
    const float* sine = table.sine;
    const float sr = sampleRate;

    ChunkValues shared;
    shared.attackStep = 1.0f / (values[rise] * sr);
    shared.releaseFactor = std::exp (-sixtyDecibels / (values[fall] * sr));
    shared.bodyFactor = std::exp (-fortyDecibels / (values[bodyDecay] * sr));
    shared.strikeFactor = std::exp (-fortyDecibels / (values[strikeTime] * 0.001f * sr));
    shared.noiseFactor = std::exp (-fortyDecibels / (values[noiseTime] * 0.001f * sr));
    shared.hold = values[holdLevel] * 0.01f;
    shared.dropRange = std::exp2 (values[bendDepth] / 12.0f) - 1.0f;
    shared.bloomStep = 1.0f / (sr * values[bloom]);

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

    const float nyquistLimit = 0.46f * sr; // the highest table harmonic stays below this
    const float cutoffLimit = 0.43f * sr;
    const float strikeOctaves = std::exp2 (values[filterStrike]);

    for (auto& voice : voices)
    {
        if (! voice.active)
            continue;

        const ChannelState& ch = smoothedChannels[voice.channel];
        const float r = sineAt (sine, orbitPhase + voice.seed);
        const float q = sineAt (sine, tidePhase + 0.37f + voice.seed * 0.79f);

        float f = voice.frequency;
        if (ch.bend != 0.0f)
            f *= std::exp2 (ch.bend / 6.0f);

        const float motion = std::min (ch.modulation * 0.48f + shared.motionBase, 1.3f);
        const float fA = f * std::exp2 ((7.0f * motion * r - values[detune] * 0.5f) / 1200.0f);
        const float fB = f * std::exp2 ((9.0f * motion * q + values[detune] * 0.5f) / 1200.0f);
        const float fMax = std::max (fA, fB);

        const float position = std::clamp (ch.pressure * 0.45f + (0.25f * q + 0.63f * r) * motion + shared.spectrumBase, 0.0f, 3.0f);
        const int shape = std::min ((int) position, 2);

        const float drop = 1.0f + voice.strikeEnvelope * shared.dropRange;
        int level = 0;
        for (int j = 1; j < Tables::numLevels; ++j)
        {
            if (nyquistLimit > fMax * (float) (1 << j) * drop)
                level = j;
            else
                break;
        }

        VoiceChunk c;
        c.lowerTable = table.spectra[shape][level];
        c.upperTable = table.spectra[shape + 1][level];
        c.morph = position - (float) shape;

        float fc = values[cutoff] * std::exp2 (0.7f * ch.modulation + 1.8f * ch.pressure + values[sweep] * r);
        fc = fc < 35.0f ? 35.0f : std::min (fc, cutoffLimit);
        c.base = 1.0f - std::exp (-twoPi * fc / sr);
        const float fs = std::min (strikeOctaves * fc, cutoffLimit);
        c.bright = 1.0f - std::exp (-twoPi * fs / sr);

        const float fo = values[haloTune] * f;
        const float fm = f * values[fmRatio];

        c.carrierLevel = aliasFade (fMax / sr) * values[cloud] * 0.0067f;
        c.overtoneLevel = aliasFade (fo / sr) * values[halo] * 0.0055f;
        c.partnerLevel = aliasFade (1.503f * fo / sr) * 0.34f;
        c.foundationLevel = aliasFade (0.5f * f / sr) * values[foundation] * 0.008f;
        c.dropFade = aliasFade ((shared.dropRange + 1.0f) * f / sr);
        c.modulationIndex = aliasFade ((fo + 3.0f * fm) / sr) * values[fmDepth] * 0.0038f;
        c.noiseLevel = values[air] * 0.007f;

        const float w = values[wander] * 0.0026f * q;
        c.near = 0.75f + w;
        c.far = 0.25f - w;
        c.overtoneLeft = 0.87f - w;
        c.overtoneRight = 0.87f + w;

        c.gain = 0.26f * voice.velocityGain * ch.expression * (1.0f - 0.0048f * values[tide] * (1.0f - q));

        c.incrementA = fA / sr;
        c.incrementB = fB / sr;
        c.incrementFoundation = 0.5f * f / sr;
        c.incrementPartner = 1.503f * fo / sr;
        c.incrementOvertone = fo / sr;
        c.incrementModulator = fm / sr;

        if (voice.releasing)
            renderVoice<true> (voice, shared, c, sine, declickCoefficient, left, right, n);
        else
            renderVoice<false> (voice, shared, c, sine, declickCoefficient, left, right, n);

        if (voice.releasing && voice.envelope < freeThreshold)
            voice = Voice {};
    }

    orbitPhase += (float) n / (values[period] * sr);
    orbitPhase -= (float) (int) orbitPhase;
    tidePhase += (float) n / ((1.637f * values[period] + 1.3f) * sr);
    tidePhase -= (float) (int) tidePhase;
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
