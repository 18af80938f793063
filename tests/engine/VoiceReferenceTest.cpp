// The engine's vectorised voices (four and eight lanes) against a plain reference written here: one voice
// at a time, one sample at a time, straight from the voice formulas, reading the plain sine and spectral
// tables. Random sounds, chords with releases, the pedal, notes off and sound off, the wheel, pressure and
// bend, at several rates; with every effect off, the engine's output is the plain voice sum.
#include "EngineTestSupport.h"

#include "engine/Tables.h"

#include <gtest/gtest.h>

#include <random>

namespace celvane::testing
{
namespace
{
    // Holds either the values a channel was last set to or their smoothed copies. The defaults are
    // neutral: nothing bent, no modulation or pressure, full expression.
    struct Channel
    {
        // A bend of 1 is two semitones, as the pitch is multiplied by exp2 (bend / 6). Wheel 12000
        // gives (12000 - 8192) / 8192 = 0.465, about 0.93 of a semitone.
        float bend = 0.0f, modulation = 0.0f, pressure = 0.0f, expression = 1.0f;
    };

    // A default-constructed record is a free slot. Starting and freeing a voice both assign one,
    // so no phase, filter state or level leaks into the next note. A voice is releasing or
    // sustained, not both at once.
    struct ReferenceVoice
    {
        bool active = false, releasing = false, sustained = false;
        int channel = 0;
        float velocityGain = 0.0f, frequency = 0.0f, seed = 0.0f;
        // The envelope is computed from attackProgress until release; from then on it is only
        // multiplied down.
        float envelope = 0.0f, attackProgress = 0.0f, bloomProgress = 0.0f;
        // The first three start at 1 and shrink by a constant factor per sample; lastNoise is the
        // previous white sample, needed for the noise difference.
        float strike = 1.0f, body = 1.0f, noiseEnvelope = 1.0f, lastNoise = 0.0f;
        // Phases count in turns and stay in 0 to 1, which plainTable relies on.
        float modulatorPhase = 0.0f, carrierPhaseA = 0.0f, carrierPhaseB = 0.0f, foundationPhase = 0.0f;
        float overtonePhase = 0.0f, partnerPhase = 0.0f;
        std::uint32_t noiseState = 1;
        // Two one-pole low-pass stages in series, index 0 for left and 1 for right.
        float first[2] {}, second[2] {};
        // The levels and positions the last chunk ended on, which the next one glides from.
        float from[9] {};
        // False until the voice's first chunk ends: before that there is no earlier level to glide
        // from.
        bool levelsKnown = false;
    };

    // Linear interpolation over 2048 steps per turn. The floor lets p be negative or above 1. For
    // a tiny negative p the difference can round to exactly 1, giving whole = 2048; the mask turns
    // that into index 0, with fraction 0. Index 2047 also reads sine[2048], so the table needs
    // that extra entry.
    float plainSine (float p)
    {
        const float* sine = tables().sine;
        const float x = (p - std::floor (p)) * 2048.0f;
        const int whole = (int) x;
        const int i = whole & 2047;
        return sine[i] + (sine[i + 1] - sine[i]) * (x - (float) whole);
    }

    // Unlike plainSine it does not wrap, so p must already lie in 0 to below 1; the carrier phases
    // do because advance wraps them. Here too the last step reads entry 2048.
    float plainTable (const float* table, float p)
    {
        const float x = p * 2048.0f;
        const int i = (int) x;
        return table[i] + (table[i + 1] - table[i]) * (x - (float) i);
    }

    // Takes a frequency as a fraction of the sample rate and silences it before half the rate:
    // full level up to 0.44, half at 0.46, nothing from 0.48.
    float fade (float x) { return std::clamp ((0.48f - x) * 25.0f, 0.0f, 1.0f); }

    // The voices of the engine with nothing else: no stealing (tests stay within 24 notes), no effects;
    // the sustain pedal, all notes off and all sound off as the engine's controllers treat them.
    class Reference
    {
    public:
        Reference (double rate, const SoundValues& soundValues) : sr ((float) rate), v (soundValues)
        {
            // Entry k - 1 is the share of the remaining distance a control covers in k samples,
            // with a time constant of 18 ms. At 48 kHz, 32 samples cover 1 - exp (-32 / 864),
            // about 3.6 %. Short chunks use their own entry, so the speed does not depend on how a
            // block is cut.
            for (int k = 1; k <= 32; ++k)
                smoothing[k - 1] = 1.0f - std::exp (-(float) k / (0.018f * sr));
        }

        // Takes the first free slot in index order, as the engine does, so that voices can later
        // be compared by index. With no slot free the note is dropped, which is why the test must
        // stay within 24.
        void noteOn (int channel, int key, float velocity)
        {
            for (auto& voice : voices)
            {
                if (voice.active)
                    continue;
                voice = ReferenceVoice {};
                voice.active = true;
                voice.channel = channel;
                // Counts started notes from 1. It feeds the seed and the noise state, so both
                // sides must start the same notes in the same order.
                ++serial;
                // Velocity 0 still sounds at 0.16; velocity 1 gives exactly full gain, 0.5 gives
                // 0.58.
                voice.velocityGain = 0.84f * velocity + 0.16f;
                voice.frequency = 440.0f * std::exp2 ((float) (key - 69) / 12.0f);
                // Keeps the fractional part: the first note on key 60 gives 0.167 + 8.22 = 8.387,
                // so a seed of 0.387.
                const float seedSum = (float) (serial % 97) * 0.167f + (float) key * 0.137f;
                voice.seed = seedSum - std::floor (seedSum);
                // Unsigned arithmetic wraps by design; the serial gives repeated notes on one key
                // different noise.
                voice.noiseState = (std::uint32_t) key + (std::uint32_t) serial * 0x9E3779B9u;
                voice.carrierPhaseA = voice.seed;
                voice.carrierPhaseB = voice.seed * 0.73f;
                voice.overtonePhase = 0.39f;
                voice.partnerPhase = 0.17f;
                keys[&voice - voices] = key;
                return;
            }
        }

        // A released key's voice fades, or waits for the pedal to come up.
        void release (int channel, int key)
        {
            // Matches without a note id. The test's chord notes share one id, so two of them on
            // the same key and channel end together on both sides. Voices already fading or
            // sustained are left alone.
            for (int i = 0; i < 24; ++i)
                if (voices[i].active && voices[i].channel == channel && keys[i] == key && ! voices[i].releasing && ! voices[i].sustained)
                    releaseVoice (voices[i]);
        }

        // Pressing the pedal only sets the flag and does not catch voices that are already fading.
        // Lifting it turns the channel's sustained voices into fading ones.
        void pedal (int channel, bool down)
        {
            sustain[channel] = down;
            if (! down)
                for (auto& voice : voices)
                    if (voice.active && voice.channel == channel && voice.sustained)
                    {
                        voice.sustained = false;
                        voice.releasing = true;
                    }
        }

        void allNotesOff (int channel)
        {
            // Fading voices must be skipped: with the pedal down releaseVoice would clear their
            // releasing flag, and the attack branch would bring them back to full level.
            for (auto& voice : voices)
                if (voice.active && voice.channel == channel && ! voice.releasing)
                    releaseVoice (voice);
        }

        // The channel's voices stop at once, without a fade.
        void allSoundOff (int channel)
        {
            for (auto& voice : voices)
                if (voice.active && voice.channel == channel)
                    voice = ReferenceVoice {};
        }

        // The targets, set directly by the test; chunk moves the smoothed copies towards them.
        Channel channels[16];

        const ReferenceVoice& voice (int index) const { return voices[index]; }

        // Chunks start afresh with each call, so the call length decides how they are cut: 77
        // samples become 32, 32 and 13. Controls and slow movements are updated once per chunk, so
        // the engine must be called with the same lengths.
        void render (float* left, float* right, int n)
        {
            for (int start = 0; start < n; start += 32)
                chunk (left + start, right + start, std::min (32, n - start));
        }

    private:
        void releaseVoice (ReferenceVoice& voice)
        {
            voice.sustained = sustain[voice.channel];
            voice.releasing = ! voice.sustained;
        }

        // Renders at most 32 samples, replacing what the buffers held. Controls are smoothed
        // first, then the voices are added one by one with the slow phases held still, and those
        // phases advance last.
        void chunk (float* left, float* right, int k)
        {
            std::fill (left, left + k, 0.0f);
            std::fill (right, right + k, 0.0f);
            // The sound stays put here, so a voice's levels glide only while its channel's expression moves.
            bool expressionMoved[16] {};
            for (int c = 0; c < 16; ++c)
            {
                Channel& s = smoothed[c];
                const Channel& t = channels[c];
                const float fraction = smoothing[k - 1];
                s.bend += (t.bend - s.bend) * fraction;
                s.modulation += (t.modulation - s.modulation) * fraction;
                s.pressure += (t.pressure - s.pressure) * fraction;
                const float before = s.expression;
                s.expression += (t.expression - s.expression) * fraction;
                // An exact comparison: the levels glide until a smoothing step no longer changes
                // the float.
                expressionMoved[c] = s.expression != before;
            }
            bool anyActive = false;
            for (const auto& voice : voices)
                anyActive = anyActive || voice.active;
            // Latches on with the first voice. Until then the slow phases stand still; afterwards
            // they run on even while no voice sounds. The control smoothing above runs in either
            // case.
            running = running || anyActive;
            if (! running)
                return;

            using namespace sound;
            // Per-sample steps and factors from times in seconds, or milliseconds where 0.001
            // appears. 6.9077549 is ln 1000, a fall of 60 dB over the release time; 4.60517 is ln
            // 100, a decay to one hundredth.
            const float attackStep = 1.0f / (v[rise] * sr);
            const float releaseFactor = std::exp (-6.9077549f / (v[fall] * sr));
            const float bodyFactor = std::exp (-4.60517f / (v[bodyDecay] * sr));
            const float strikeFactor = std::exp (-4.60517f / (v[strikeTime] * 0.001f * sr));
            const float noiseFactor = std::exp (-4.60517f / (v[noiseTime] * 0.001f * sr));
            const float hold = v[holdLevel] * 0.01f;
            // The extra pitch at the start of a note, as a ratio: a depth of 12 semitones gives 1,
            // so the note begins at twice its frequency.
            const float dropRange = std::exp2 (v[bendDepth] / 12.0f) - 1.0f;
            const float bloomStep = 1.0f / (sr * v[bloom]);
            const float motionBase = v[drift] * 0.01f, spectrumBase = v[spectrum] * 0.03f;

            for (auto& voice : voices)
            {
                if (! voice.active)
                    continue;
                const Channel& ch = smoothed[voice.channel];
                // Two slow sines, shifted by the seed so that voices do not move in step. They are
                // read once, so they are constant within the chunk.
                const float r = plainSine (orbitPhase + voice.seed);
                const float q = plainSine (tidePhase + 0.37f + voice.seed * 0.79f);
                float f = voice.frequency;
                if (ch.bend != 0.0f)
                    f *= std::exp2 (ch.bend / 6.0f);
                const float motion = std::min (ch.modulation * 0.48f + motionBase, 1.3f);
                // Offsets in cents. The detune is split evenly: a value of 10 puts A 5 cents down
                // and B 5 cents up.
                const float fA = f * std::exp2 ((7.0f * motion * r - v[detune] * 0.5f) / 1200.0f);
                const float fB = f * std::exp2 ((9.0f * motion * q + v[detune] * 0.5f) / 1200.0f);
                const float fMax = std::max (fA, fB);
                const float pos = std::clamp (ch.pressure * 0.45f + (0.25f * q + 0.63f * r) * motion + spectrumBase, 0.0f, 3.0f);
                // Capped at 2 because shape + 1 is read as well. Position 2.4 blends shapes 2 and
                // 3 with morph 0.4; position 3 gives shape 2 with morph 1, which is shape 3 alone.
                const int shape = std::min ((int) pos, 2);
                const float morph = pos - (float) shape;
                const float drop = 1.0f + voice.strike * dropRange;
                int level = 0;
                // Picks the highest level whose 2^j multiple of the pitch stays below 0.46 of the
                // rate, counting the current pitch drop. At 48 kHz the limit is 22080 Hz: 440 Hz
                // without a drop passes at 32 times (14080) and fails at 64 times (28160), so
                // level 5.
                for (int j = 1; j <= 6 && 0.46f * sr > fMax * (float) (1 << j) * drop; ++j)
                    level = j;
                float fc = v[cutoff] * std::exp2 (0.7f * ch.modulation + 1.8f * ch.pressure + v[sweep] * r);
                // Modulation, pressure and sweep move the cutoff by octaves, so it is held between
                // 35 Hz and 0.43 of the rate before the coefficient is derived.
                fc = fc < 35.0f ? 35.0f : std::min (fc, 0.43f * sr);
                const float base = 1.0f - std::exp (-6.2831855f * fc / sr);
                // The cutoff at full strike, filterStrike octaves higher and under the same upper
                // limit. The sample loop moves from this coefficient back to base as the strike
                // decays.
                const float fs = std::min (std::exp2 (v[filterStrike]) * fc, 0.43f * sr);
                const float bright = 1.0f - std::exp (-6.2831855f * fs / sr);
                const float fo = v[haloTune] * f, fm = f * v[fmRatio];
                // Each part fades by its own frequency: the carriers by the higher of the two, the
                // foundation by half the key's pitch, the partner by 1.503 times the overtone.
                const float carrierLevel = fade (fMax / sr) * v[cloud] * 0.0067f;
                const float overtoneLevel = fade (fo / sr) * v[halo] * 0.0055f;
                const float partnerLevel = fade (1.503f * fo / sr) * 0.34f;
                const float foundationLevel = fade (0.5f * f / sr) * v[foundation] * 0.008f;
                // Fades the pitch drop itself by the frequency it would start from. With dropRange
                // 1, a pitch of 0.22 of the rate keeps the full drop and one of 0.24 has none.
                const float dropFade = fade ((dropRange + 1.0f) * f / sr);
                // Judged by the overtone plus five times the modulator frequency, to leave room
                // for the sidebands that phase modulation adds.
                const float modulationIndex = fade ((fo + 5.0f * fm) / sr) * v[fmDepth] * 0.0038f;
                const float noiseLevel = v[air] * 0.007f;
                const float w = v[wander] * 0.0026f * q;
                // The two shares add up to 1 whatever w is, so wander shifts a carrier between the
                // sides without changing its sum.
                const float near = 0.75f + w, far = 0.25f - w;
                // Tide only lowers the gain: at q = 1 it has no effect, and a tide of 50 at q = -1
                // leaves 1 - 0.0048 * 50 * 2 = 0.52.
                const float gain = 0.26f * voice.velocityGain * ch.expression * (1.0f - 0.0048f * v[tide] * (1.0f - q));
                // Levels and positions glide from where the last chunk ended, along the smoothing's shape.
                const float to[9] { carrierLevel, overtoneLevel, foundationLevel, noiseLevel, near, far, 0.87f - w, 0.87f + w, gain };
                // A new voice starts on its targets; otherwise its first chunk could glide up from
                // the zeros in from.
                if (! voice.levelsKnown)
                    std::copy (to, to + 9, voice.from);
                auto levelAt = [&] (int j, int i)
                {
                    // The quotient reaches 1 at the chunk's last sample, so the glide lands on the
                    // target. With expression at rest the new levels hold for the whole chunk.
                    return expressionMoved[voice.channel] ? voice.from[j] + (to[j] - voice.from[j]) * (smoothing[i] / smoothing[k - 1]) : to[j];
                };
                const float* lower = tables().spectra[shape][level];
                const float* upper = tables().spectra[shape + 1][level];
                auto carrier = [&] (float p, int i)
                {
                    const float a = plainTable (lower, p), b = plainTable (upper, p);
                    return (a + (b - a) * morph) * levelAt (0, i);
                };
                // Dropping the whole part wraps correctly only for phases and increments that are
                // not negative, even if an increment exceeds one turn.
                auto advance = [] (float& phase, float increment) { phase += increment; phase -= (float) (int) phase; };

                for (int i = 0; i < k; ++i)
                {
                    // A release multiplies whatever level the attack had reached, so a note let go
                    // early fades from there without a jump.
                    if (voice.releasing)
                        voice.envelope *= releaseFactor;
                    else
                    {
                        voice.attackProgress = std::min (voice.attackProgress + attackStep, 1.0f);
                        const float p = voice.attackProgress;
                        voice.envelope = (3.0f - 2.0f * p) * p * p;
                    }
                    voice.bloomProgress = std::min (voice.bloomProgress + bloomStep, 1.0f);
                    const float pitchDrop = 1.0f + dropRange * voice.strike * dropFade;
                    const float m = plainSine (voice.modulatorPhase);
                    advance (voice.modulatorPhase, fm / sr);
                    // Phases are read before they advance, so the first sample sounds at the
                    // starting phase. Keep that order, or the voice runs one sample ahead.
                    const float a = carrier (voice.carrierPhaseA, i), b = carrier (voice.carrierPhaseB, i);
                    const float foundationSample = plainSine (voice.foundationPhase) * levelAt (2, i);
                    const float partner = plainSine (voice.partnerPhase);
                    advance (voice.carrierPhaseA, fA / sr * pitchDrop);
                    advance (voice.carrierPhaseB, fB / sr * pitchDrop);
                    advance (voice.foundationPhase, 0.5f * f / sr * pitchDrop);
                    advance (voice.partnerPhase, 1.503f * fo / sr);
                    float struck = voice.overtonePhase + modulationIndex * voice.strike * m;
                    struck = struck < 0.0f ? struck + 1.0f : (struck >= 1.0f ? struck - 1.0f : struck);
                    const float overtone = voice.bloomProgress * (plainSine (struck) + partnerLevel * partner) * levelAt (1, i);
                    advance (voice.overtonePhase, fo / sr);
                    // The state wraps at 32 bits; reading it as signed and scaling by 2^-31 gives
                    // white noise between -1 and 1.
                    voice.noiseState = voice.noiseState * 1664525u + 1013904223u;
                    const float white = (float) (std::int32_t) voice.noiseState * 4.656612873077393e-10f;
                    // The difference of neighbouring white samples weakens the low frequencies.
                    const float noise = (white - voice.lastNoise) * levelAt (3, i) * voice.noiseEnvelope;
                    voice.lastNoise = white;
                    // The body decays towards the hold level, not to zero: with hold 0.6 and body
                    // 0.5 it is 0.8.
                    const float amplitude = (voice.body * (1.0f - hold) + hold) * voice.envelope;
                    const float coefficient = base + (bright - base) * voice.strike;
                    // Decays come after their values are used, so the first sample has the full
                    // strike, body and noise.
                    voice.strike *= strikeFactor;
                    voice.body *= bodyFactor;
                    voice.noiseEnvelope *= noiseFactor;
                    // Carrier A leans left and B right by the same shares; the noise enters the
                    // right side inverted and weaker.
                    const float in[2] { noise + overtone * levelAt (6, i) + a * levelAt (4, i) + b * levelAt (5, i),
                                        -0.48f * noise + overtone * levelAt (7, i) + b * levelAt (4, i) + a * levelAt (5, i) };
                    float* out[2] { left, right };
                    for (int c = 0; c < 2; ++c)
                    {
                        voice.first[c] += (in[c] - voice.first[c]) * coefficient;
                        // The second stage takes the first one's value from this same sample;
                        // using the previous one would add a delay.
                        voice.second[c] += (voice.first[c] - voice.second[c]) * coefficient;
                        // The foundation bypasses the filter. Adding, not assigning, is what sums
                        // the voices.
                        out[c][i] += (foundationSample + voice.second[c]) * levelAt (8, i) * amplitude;
                    }
                }
                std::copy (to, to + 9, voice.from);
                voice.levelsKnown = true;
                // Tested once per chunk, after its samples are rendered. The limit is 80 dB down,
                // reached about 1.33 release times after a release from full level.
                if (voice.releasing && voice.envelope < 0.0001f)
                    voice = ReferenceVoice {};
            }
            orbitPhase += (float) k / (v[period] * sr);
            orbitPhase -= (float) (int) orbitPhase;
            // A second, slower cycle: with a period of 10 s it takes 17.67 s, so the two drift
            // against each other.
            tidePhase += (float) k / ((1.637f * v[period] + 1.3f) * sr);
            tidePhase -= (float) (int) tidePhase;
        }

        float sr;
        SoundValues v;
        float smoothing[32] {};
        ReferenceVoice voices[24];
        // Entries outlive their voice, so they mean something only while the slot is active.
        int keys[24] {};
        Channel smoothed[16];
        bool sustain[16] {};
        float orbitPhase = 0.0f, tidePhase = 0.0f;
        std::uint64_t serial = 0;
        bool running = false;
    };

    // A random sound of the voice parameters (the orbit stays off: it moves the display only), dry.
    SoundValues randomVoiceSound (std::mt19937& random)
    {
        auto v = drySound();
        const sound::Index voiceRows[] { sound::foundation, sound::cloud, sound::halo, sound::spectrum, sound::detune,
                                         sound::cutoff, sound::haloTune, sound::air, sound::rise, sound::fall,
                                         sound::period, sound::drift, sound::sweep, sound::tide, sound::bloom,
                                         sound::wander, sound::bodyDecay, sound::holdLevel, sound::strikeTime,
                                         sound::bendDepth, sound::fmDepth, sound::fmRatio, sound::noiseTime, sound::filterStrike };
        std::uniform_real_distribution<float> unit (0.0f, 1.0f);
        for (auto row : voiceRows)
        {
            const auto& spec = specs[(std::size_t) row];
            // Times spread over their range logarithmically, so short and long ones both occur.
            const float u = unit (random);
            // The logarithmic spread needs a minimum above 0: from 0.01 to 10, u = 0.5 gives
            // 0.316, the geometric middle. Other ranges are spread evenly.
            v[(std::size_t) row] = spec.minimum > 0.0f ? spec.minimum * std::pow (spec.maximum / spec.minimum, u)
                                                        : spec.minimum + (spec.maximum - spec.minimum) * u;
        }
        v[sound::master] = -12.0f; // the plain sum stays below the limiter
        return v;
    }
} // namespace

// Drives engine and reference through one script of notes and controllers, then compares the
// outputs shifted by the latency, and last the slots and noise states.
TEST (EngineVoiceReference, VectorisedVoicesMatchThePlainPerVoicePath)
{
    // The fixed seed repeats the same cases on each run.
    std::mt19937 random (20240613);
    int cases = 0;
    for (double rate : { 22050.0, 44100.0, 48000.0, 96000.0 })
    {
        for (int round = 0; round < 6; ++round)
        {
            const auto sound = randomVoiceSound (random);
            // 6.0206 dB is a factor of two, so this is about 0.251.
            const float masterGain = std::exp2 (-12.0f / 6.0206f);
            std::uniform_int_distribution<int> keyOf (21, 108), voicesOf (1, 22); // two more join later
            const int notes = voicesOf (random);
            std::vector<int> keys;
            for (int i = 0; i < notes; ++i)
                keys.push_back (keyOf (random));

            // Sound and keys are drawn outside this loop, so both lane widths face the same case.
            for (bool wide : { false, true })
            {
                if (wide && ! Engine::wideLanesAvailable())
                    continue;
                auto engine = makeEngine (sound, rate);
                engine->useWideLanes (wide);
                Reference reference (rate, sound);
                // Applies an event to both sides at the same point between renders; an event given
                // to one alone would make them drift apart.
                auto both = [&] (auto action) { action (*engine, reference); };

                Stereo got, expected;
                auto renderBoth = [&] (int samples, int block)
                {
                    auto part = render (*engine, samples, block);
                    got.append (part);
                    Stereo plain { std::vector<float> ((std::size_t) samples), std::vector<float> ((std::size_t) samples) };
                    for (int start = 0; start < samples; start += block)
                    {
                        const int n = std::min (block, samples - start);
                        // The engine renders in calls of this length; so does the reference, chunk for chunk.
                        reference.render (plain.left.data() + start, plain.right.data() + start, n);
                    }
                    for (std::size_t i = 0; i < plain.size(); ++i)
                    {
                        // The reference ends at the plain voice sum, so the master level is
                        // applied here.
                        plain.left[i] *= masterGain;
                        plain.right[i] *= masterGain;
                    }
                    expected.append (plain);
                };

                const int tenth = (int) (rate / 10.0);
                for (int i = 0; i < notes; ++i)
                {
                    both ([&] (Engine& e, Reference& r) {
                        // Velocities rise with the index and reach at most 0.93; the notes take
                        // turns on channels 0, 1 and 2.
                        e.noteOn (i % 3, keys[(std::size_t) i], 0.3f + 0.03f * (float) i, keys[(std::size_t) i], 1);
                        r.noteOn (i % 3, keys[(std::size_t) i], 0.3f + 0.03f * (float) i);
                    });
                    // A block of 97 is cut into 32, 32, 32 and 1, which also covers a chunk of one
                    // sample.
                    renderBoth (97, 97);
                }
                renderBoth (tenth, 77);
                both ([&] (Engine& e, Reference& r) {
                    e.controller (1, 1, 100);
                    r.channels[1].modulation = 100.0f / 127.0f;
                    e.pressure (0, 0.6f);
                    r.channels[0].pressure = 0.6f;
                    e.bend (2, 12000);
                    r.channels[2].bend = (12000.0f - 8192.0f) / 8192.0f;
                    e.controller (2, 11, 90);
                    r.channels[2].expression = 90.0f / 127.0f;
                });
                renderBoth (tenth * 2, 256);
                // Only the even notes are let go here; the odd ones are kept for the pedal step.
                for (int i = 0; i < notes; i += 2)
                    both ([&] (Engine& e, Reference& r) {
                        e.releaseTrigger (i % 3, keys[(std::size_t) i], 1);
                        r.release (i % 3, keys[(std::size_t) i]);
                    });
                renderBoth (tenth * 3, 32);

                // The pedal, notes off and sound off change which voices sound, and how, between chunks.
                both ([&] (Engine& e, Reference& r) {
                    // The pedal must go down before the releases: channel 0's notes are then
                    // sustained, while those on channels 1 and 2 fade.
                    e.controller (0, 64, 127);
                    r.pedal (0, true);
                    for (int i = 1; i < notes; i += 2)
                    {
                        e.releaseTrigger (i % 3, keys[(std::size_t) i], 1);
                        r.release (i % 3, keys[(std::size_t) i]);
                    }
                });
                renderBoth (tenth, 64);
                both ([&] (Engine& e, Reference& r) {
                    e.controller (0, 64, 0);
                    r.pedal (0, false);
                });
                renderBoth (tenth, 50);
                both ([&] (Engine& e, Reference& r) {
                    e.noteOn (1, 70, 0.8f, 70, 2);
                    r.noteOn (1, 70, 0.8f);
                });
                renderBoth (tenth, 50);
                both ([&] (Engine& e, Reference& r) {
                    e.noteOn (2, 52, 0.7f, 52, 3);
                    r.noteOn (2, 52, 0.7f);
                    e.controller (1, 123, 0);
                    r.allNotesOff (1);
                });
                renderBoth (tenth, 32);
                both ([&] (Engine& e, Reference& r) {
                    e.controller (2, 120, 0);
                    r.allSoundOff (2);
                });
                renderBoth (tenth, 128);

                // The engine's output follows the voices by its fixed latency.
                double worst = 0.0, loudest = 0.0;
                const auto latency = (std::size_t) Engine::latencySamples;
                // The last expected samples, as many as the latency, have no counterpart in the
                // engine's output and are left out.
                for (std::size_t i = 0; i + latency < got.size(); ++i)
                {
                    worst = std::max ({ worst, (double) std::abs (got.left[i + latency] - expected.left[i]),
                                        (double) std::abs (got.right[i + latency] - expected.right[i]) });
                    loudest = std::max ({ loudest, (double) std::abs (expected.left[i]), (double) std::abs (expected.right[i]) });
                }
                // The lanes may fuse multiplies and adds and take the chunk's powers of two by polynomial:
                // differences of a few units in the last place, far below the golden render's 1e-4.
                EXPECT_LT (worst, 1.0e-5) << rate << " Hz, round " << round << (wide ? ", eight lanes" : ", four lanes")
                                          << ", " << notes << " notes, loudest " << loudest;
                // Guards against a match of silence with silence.
                EXPECT_GT (loudest, 1.0e-4) << rate << " Hz, round " << round;
                // The noise generators run on exactly, also while their strike is silent and nothing of
                // them is heard.
                for (int i = 0; i < Engine::numVoices; ++i)
                {
                    // Stops the test on a mismatch, as the slots would no longer pair up for the
                    // noise comparison.
                    ASSERT_EQ (engine->voice (i).active, reference.voice (i).active) << i;
                    if (reference.voice (i).active)
                    {
                        EXPECT_EQ (engine->voice (i).noiseState, reference.voice (i).noiseState) << rate << " Hz, voice " << i;
                    }
                }
                ++cases;
            }
        }
    }
    // Four rates with six rounds each make 24 cases on four lanes alone, and 48 where eight lanes
    // are available.
    EXPECT_GE (cases, 24);
}
} // namespace celvane::testing
