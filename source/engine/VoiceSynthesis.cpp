// What one voice computes: per-chunk preparation (frequencies, table choice, filter coefficients, levels)
// and the per-sample loop of foundation, spectral carriers, struck overtone and noise; also the slow
// orbit and tide oscillators and the editor's static waveform preview.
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
        const float (*shapes)[4]; // the shape and the next one, at the chosen level
        float morph;
        float base, bright;
        float carrierLevel, overtoneLevel, partnerLevel, foundationLevel, dropFade, modulationIndex, noiseLevel;
        float near, far, overtoneLeft, overtoneRight;
        float gain;
        float incrementA, incrementB, incrementFoundation, incrementPartner, incrementOvertone, incrementModulator;
    };

    // Four voices are rendered side by side, one per vector lane, with the same arithmetic in every lane
    // as a single voice would get; only the table reads are done lane by lane.
    using namespace lanes;
    constexpr int numLanes = lanes::laneCount;

    // Lane indices as plain unsigned integers for the address arithmetic (no sign extension).
    struct LaneIndices
    {
        std::uint32_t at[numLanes];
        explicit LaneIndices (UintVec i) noexcept { std::memcpy (at, &i, sizeof (at)); }
    };

    inline const float* flat (const float (*entries)[4]) noexcept { return reinterpret_cast<const float*> (entries); }

    // The carrier's two neighbouring shapes read at one phase (0..1) and morphed; per lane one load.
    inline Vec carrierOf (const float (*const* quads)[4], Vec p, Vec morph) noexcept
    {
        const Vec x = p * broadcast (Tables::scale);
        const IntVec whole = truncate (x);
        const Vec fraction = x - toFloat (whole);
        const LaneIndices i ((UintVec) whole << 2); // in floats: four per entry
        // Offsets run across the whole table, so they start from its first float, not from one entry.
        const Vec q0 = load (flat (quads[0]) + i.at[0]), q1 = load (flat (quads[1]) + i.at[1]);
        const Vec q2 = load (flat (quads[2]) + i.at[2]), q3 = load (flat (quads[3]) + i.at[3]);
        const Vec lowerPairs01 = __builtin_shufflevector (q0, q1, 0, 4, 1, 5);
        const Vec lowerPairs23 = __builtin_shufflevector (q2, q3, 0, 4, 1, 5);
        const Vec upperPairs01 = __builtin_shufflevector (q0, q1, 2, 6, 3, 7);
        const Vec upperPairs23 = __builtin_shufflevector (q2, q3, 2, 6, 3, 7);
        const Vec lower0 = __builtin_shufflevector (lowerPairs01, lowerPairs23, 0, 1, 4, 5);
        const Vec lower1 = __builtin_shufflevector (lowerPairs01, lowerPairs23, 2, 3, 6, 7);
        const Vec upper0 = __builtin_shufflevector (upperPairs01, upperPairs23, 0, 1, 4, 5);
        const Vec upper1 = __builtin_shufflevector (upperPairs01, upperPairs23, 2, 3, 6, 7);
        const Vec lowerValue = lower0 + (lower1 - lower0) * fraction;
        const Vec upperValue = upper0 + (upper1 - upper0) * fraction;
        return lowerValue + (upperValue - lowerValue) * morph;
    }

    template <typename Field>
    Vec laneValues (const VoiceChunk* chunks, int count, Field field) noexcept
    {
        Vec v {}; // empty lanes hold zero
        for (int l = 0; l < count; ++l)
            v[l] = chunks[l].*field;
        return v;
    }

    template <typename Field>
    Vec laneState (Engine::Voice* const* voices, int count, Field field) noexcept
    {
        Vec v {};
        for (int l = 0; l < count; ++l)
            v[l] = voices[l]->*field;
        return v;
    }

    template <typename Field>
    void storeLanes (Engine::Voice* const* voices, int count, Field field, Vec v) noexcept
    {
        for (int l = 0; l < count; ++l)
            voices[l]->*field = v[l];
    }

    // Which envelope rule the lanes of a group follow; a group of one kind skips the other's arithmetic.
    enum class Envelopes { attack, release, mixed };

    // Renders up to four voices over one chunk and adds them to the outputs in voice order.
    template <Envelopes kind>
    void renderGroup (Engine::Voice* const* voices, const VoiceChunk* chunks, int count, const ChunkValues& shared,
                      const Tables& table, float declickCoefficient, float* __restrict left, float* __restrict right, int n) noexcept
    {
        using V = Engine::Voice;
        using C = VoiceChunk;

        // Empty lanes read a valid table with zero levels; their results are never stored.
        const float (*quads[numLanes])[4];
        IntVec releasing {};
        for (int l = 0; l < numLanes; ++l)
        {
            quads[l] = l < count ? chunks[l].shapes : table.shapePairs[0][0];
            releasing[l] = l < count && voices[l]->releasing ? -1 : 0;
        }
        const float (*sine)[2] = table.sinePairs;

        const Vec morph = laneValues (chunks, count, &C::morph);
        const Vec base = laneValues (chunks, count, &C::base);
        const Vec bright = laneValues (chunks, count, &C::bright);
        const Vec carrierLevel = laneValues (chunks, count, &C::carrierLevel);
        const Vec overtoneLevel = laneValues (chunks, count, &C::overtoneLevel);
        const Vec partnerLevel = laneValues (chunks, count, &C::partnerLevel);
        const Vec foundationLevel = laneValues (chunks, count, &C::foundationLevel);
        const Vec dropFade = laneValues (chunks, count, &C::dropFade);
        const Vec modulationIndex = laneValues (chunks, count, &C::modulationIndex);
        const Vec noiseLevel = laneValues (chunks, count, &C::noiseLevel);
        const Vec near = laneValues (chunks, count, &C::near);
        const Vec far = laneValues (chunks, count, &C::far);
        const Vec overtoneLeft = laneValues (chunks, count, &C::overtoneLeft);
        const Vec overtoneRight = laneValues (chunks, count, &C::overtoneRight);
        const Vec gain = laneValues (chunks, count, &C::gain);
        const Vec incrementA = laneValues (chunks, count, &C::incrementA);
        const Vec incrementB = laneValues (chunks, count, &C::incrementB);
        const Vec incrementFoundation = laneValues (chunks, count, &C::incrementFoundation);
        const Vec incrementPartner = laneValues (chunks, count, &C::incrementPartner);
        const Vec incrementOvertone = laneValues (chunks, count, &C::incrementOvertone);
        const Vec incrementModulator = laneValues (chunks, count, &C::incrementModulator);

        Vec envelope = laneState (voices, count, &V::envelope);
        Vec attackProgress = laneState (voices, count, &V::attackProgress);
        Vec bloomProgress = laneState (voices, count, &V::bloomProgress);
        Vec strike = laneState (voices, count, &V::strikeEnvelope);
        Vec body = laneState (voices, count, &V::bodyEnvelope);
        Vec noiseEnvelope = laneState (voices, count, &V::noiseEnvelope);
        Vec lastNoise = laneState (voices, count, &V::lastNoise);
        Vec phaseA = laneState (voices, count, &V::carrierPhaseA);
        Vec phaseB = laneState (voices, count, &V::carrierPhaseB);
        Vec phaseFoundation = laneState (voices, count, &V::foundationPhase);
        Vec phaseOvertone = laneState (voices, count, &V::overtonePhase);
        Vec phasePartner = laneState (voices, count, &V::partnerPhase);
        Vec phaseModulator = laneState (voices, count, &V::modulatorPhase);
        UintVec noiseState {};
        Vec firstLeft {}, firstRight {}, secondLeft {}, secondRight {}, declickLeft {}, declickRight {}, outLeft {}, outRight {};
        for (int l = 0; l < count; ++l)
        {
            const V& v = *voices[l];
            noiseState[l] = v.noiseState;
            firstLeft[l] = v.filterFirst[0];
            firstRight[l] = v.filterFirst[1];
            secondLeft[l] = v.filterSecond[0];
            secondRight[l] = v.filterSecond[1];
            declickLeft[l] = v.declick[0];
            declickRight[l] = v.declick[1];
            outLeft[l] = v.lastOutput[0];
            outRight[l] = v.lastOutput[1];
        }

        const Vec one = broadcast (1.0f);
        const Vec zero = broadcast (0.0f);
        const Vec attackStep = broadcast (shared.attackStep);
        const Vec releaseFactor = broadcast (shared.releaseFactor);
        const Vec bloomStep = broadcast (shared.bloomStep);
        const Vec dropRange = broadcast (shared.dropRange);
        const Vec hold = broadcast (shared.hold);
        const Vec oneMinusHold = broadcast (1.0f - shared.hold);
        const Vec strikeFactor = broadcast (shared.strikeFactor);
        const Vec bodyFactor = broadcast (shared.bodyFactor);
        const Vec noiseFactor = broadcast (shared.noiseFactor);
        const Vec declickFactor = broadcast (declickCoefficient);
        const Vec brightRange = bright - base;

        // Two passes keep fewer values live at once: the oscillators and envelopes first, then the filters.
        Vec filterInLeft[Engine::maxChunkSamples], filterInRight[Engine::maxChunkSamples];
        Vec foundations[Engine::maxChunkSamples], amplitudes[Engine::maxChunkSamples], coefficients[Engine::maxChunkSamples];
        for (int i = 0; i < n; ++i)
        {
            // Envelope: release lanes fall, the others follow the S-shaped attack.
            if constexpr (kind == Envelopes::release)
            {
                envelope *= releaseFactor;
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
            bloomProgress = minimum (bloomProgress + bloomStep, one);

            const Vec pitchDrop = one + dropRange * strike * dropFade;

            const Vec modulator = sineAt (sine, phaseModulator);
            // Above the rate the modulator is faded out; wrapping fully keeps its phase bounded there.
            phaseModulator = wrap (phaseModulator + incrementModulator);

            const Vec carrierA = carrierOf (quads, phaseA, morph) * carrierLevel;
            const Vec carrierB = carrierOf (quads, phaseB, morph) * carrierLevel;
            const Vec foundation = sineAt (sine, phaseFoundation) * foundationLevel;
            const Vec partner = sineAt (sine, phasePartner);

            phaseA = wrap (phaseA + incrementA * pitchDrop);
            phaseB = wrap (phaseB + incrementB * pitchDrop);
            phaseFoundation = wrap (phaseFoundation + incrementFoundation * pitchDrop);
            phasePartner = wrap (phasePartner + incrementPartner);

            Vec struck = phaseOvertone + modulationIndex * strike * modulator;
            struck = struck < zero ? struck + one : (struck >= one ? struck - one : struck);
            const Vec overtone = bloomProgress * (sineAt (sine, struck) + partnerLevel * partner) * overtoneLevel;
            phaseOvertone = wrap (phaseOvertone + incrementOvertone);

            noiseState = noiseState * 1664525u + 1013904223u;
            const Vec white = toFloat ((IntVec) noiseState) * broadcast (noiseScale);
            const Vec noise = (white - lastNoise) * noiseLevel * noiseEnvelope;
            lastNoise = white;

            const Vec amplitude = (body * oneMinusHold + hold) * envelope;
            const Vec k = base + brightRange * strike;

            strike *= strikeFactor;
            body *= bodyFactor;
            noiseEnvelope *= noiseFactor;

            filterInLeft[i] = noise + overtone * overtoneLeft + carrierA * near + carrierB * far;
            filterInRight[i] = broadcast (-0.48f) * noise + overtone * overtoneRight + carrierB * near + carrierA * far;
            foundations[i] = foundation;
            amplitudes[i] = amplitude;
            coefficients[i] = k;
        }

        Vec laneLeft[Engine::maxChunkSamples], laneRight[Engine::maxChunkSamples];
        for (int i = 0; i < n; ++i)
        {
            const Vec k = coefficients[i];
            const Vec inLeft = filterInLeft[i], inRight = filterInRight[i];
            const Vec foundation = foundations[i], amplitude = amplitudes[i];
            firstLeft += (inLeft - firstLeft) * k;
            secondLeft += (firstLeft - secondLeft) * k;
            firstRight += (inRight - firstRight) * k;
            secondRight += (firstRight - secondRight) * k;

            outLeft = (foundation + secondLeft) * gain * amplitude + declickLeft;
            outRight = (foundation + secondRight) * gain * amplitude + declickRight;
            declickLeft *= declickFactor;
            declickRight *= declickFactor;
            laneLeft[i] = outLeft;
            laneRight[i] = outRight;
        }

        // Voice by voice, in index order, as if each had been added on its own.
        for (int l = 0; l < count; ++l)
        {
            for (int i = 0; i < n; ++i)
            {
                left[i] += laneLeft[i][l];
                right[i] += laneRight[i][l];
            }
        }

        storeLanes (voices, count, &V::envelope, envelope);
        storeLanes (voices, count, &V::attackProgress, attackProgress);
        storeLanes (voices, count, &V::bloomProgress, bloomProgress);
        storeLanes (voices, count, &V::strikeEnvelope, strike);
        storeLanes (voices, count, &V::bodyEnvelope, body);
        storeLanes (voices, count, &V::noiseEnvelope, noiseEnvelope);
        storeLanes (voices, count, &V::lastNoise, lastNoise);
        storeLanes (voices, count, &V::carrierPhaseA, phaseA);
        storeLanes (voices, count, &V::carrierPhaseB, phaseB);
        storeLanes (voices, count, &V::foundationPhase, phaseFoundation);
        storeLanes (voices, count, &V::overtonePhase, phaseOvertone);
        storeLanes (voices, count, &V::partnerPhase, phasePartner);
        storeLanes (voices, count, &V::modulatorPhase, phaseModulator);
        for (int l = 0; l < count; ++l)
        {
            V& v = *voices[l];
            v.noiseState = noiseState[l];
            v.filterFirst[0] = firstLeft[l];
            v.filterFirst[1] = firstRight[l];
            v.filterSecond[0] = secondLeft[l];
            v.filterSecond[1] = secondRight[l];
            v.declick[0] = declickLeft[l];
            v.declick[1] = declickRight[l];
            v.lastOutput[0] = outLeft[l];
            v.lastOutput[1] = outRight[l];
        }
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

    VoiceChunk chunks[numVoices];
    Voice* sounding[numVoices];
    int count = 0;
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

        VoiceChunk& c = chunks[count];
        sounding[count++] = &voice;
        c.shapes = table.shapePairs[shape][level];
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
    }

    for (int first = 0; first < count; first += numLanes)
    {
        const int inGroup = std::min (numLanes, count - first);
        int releasingVoices = 0;
        for (int l = 0; l < inGroup; ++l)
            releasingVoices += sounding[first + l]->releasing ? 1 : 0;
        if (releasingVoices == 0)
            renderGroup<Envelopes::attack> (sounding + first, chunks + first, inGroup, shared, table, declickCoefficient, left, right, n);
        else if (releasingVoices == inGroup)
            renderGroup<Envelopes::release> (sounding + first, chunks + first, inGroup, shared, table, declickCoefficient, left, right, n);
        else
            renderGroup<Envelopes::mixed> (sounding + first, chunks + first, inGroup, shared, table, declickCoefficient, left, right, n);
    }

    for (int k = 0; k < count; ++k)
        if (sounding[k]->releasing && sounding[k]->envelope < freeThreshold)
            *sounding[k] = Voice {};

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
