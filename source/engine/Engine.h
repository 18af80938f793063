// The synthesis engine: a pool of 24 voices, per-channel controller state, smoothed sound values
// and the effect chain. It sees only SoundValues and MIDI-like calls; parameters and hosts are the processor's.
#pragma once

#include "../parameters/Specs.h"
#include "../theory/KeySet.h"
#include "PlaySettings.h"
#include "SaturationLanes.h"
#include "VoiceLanes.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

namespace celvane
{
/** Everything except construction and destruction runs on the audio thread. The constructor leaves the
    engine ready to render at 48000 Hz with the default sound, so a host may render before prepare;
    after construction or prepare nothing allocates. */
class Engine
{
public:
    static constexpr int numVoices = 24;
    static constexpr int numChannels = 16;
    static constexpr int maxChunkSamples = 32;
    static constexpr int numNetworkLines = 8;
    /** Voices taken over by new notes that are still fading out (beside the 24 of the pool). */
    static constexpr int numFadingVoices = 8;
    /** Samples by which the output follows the input: the saturation stage's oversampling filters, whose
        delay the dry signal matches at every setting, so it never changes. */
    static constexpr int latencySamples = 12;

    /** A circular delay line; read (1) returns the most recently pushed sample. */
    class Delay
    {
    public:
        /** n zero samples, write index 0 (allocates: prepare only). */
        void size (int n);
        /** All samples 0, write index 0. */
        void clear() noexcept;
        int length() const noexcept { return (int) buffer.size(); }

        void push (float x) noexcept
        {
            buffer[(std::size_t) writeIndex] = x;
            if (++writeIndex == length())
                writeIndex = 0;
        }

        /** The sample d pushes ago (1 <= d <= length), interpolating linearly toward the older one. */
        float read (float d) const noexcept
        {
            const int whole = (int) d;
            int i = writeIndex - whole;
            if (i < 0)
                i += length();
            const int j = i == 0 ? length() - 1 : i - 1;
            const float* data = buffer.data();
            return data[i] + (data[j] - data[i]) * (d - (float) whole);
        }

        /** What read (d) will return after ahead more pushes, for a delay longer than those pushes
            (d > ahead), so the sample read was stored before them. */
        float readAhead (float d, int ahead) const noexcept
        {
            const int whole = (int) d;
            int i = writeIndex + ahead - whole;
            if (i < 0)
                i += length();
            else if (i >= length())
                i -= length();
            const int j = i == 0 ? length() - 1 : i - 1;
            const float* data = buffer.data();
            return data[i] + (data[j] - data[i]) * (d - (float) whole);
        }

        /** out[k] = readAhead (d[k], k) for k < n: each delay longer than the pushes before it (d[k] > k). */
        void readAheadBlock (const float* d, float* out, int n) const noexcept;

        /** The sample the next push overwrites: the line's full delay. */
        float oldest() const noexcept { return buffer[(std::size_t) writeIndex]; }

        /** The n samples the next n pushes overwrite, oldest first (n at most the length). */
        void readOldest (float* out, int n) const noexcept
        {
            // A whole chunk clear of the buffer's end, the common case, is one fixed-size copy.
            if (n == maxChunkSamples && writeIndex + maxChunkSamples <= length())
                std::memcpy (out, buffer.data() + writeIndex, maxChunkSamples * sizeof (float));
            else
                readOldestAnywhere (out, n);
        }

        /** n consecutive reads at the fixed delay d (the read position advances while nothing is pushed),
            each through the one-pole low-pass state += (read - state) x coefficient. */
        void dampedRead (float d, float coefficient, float& state, float* out, int n) const noexcept;

        /** The same n reads without the low-pass: out[k] is read (d) taken k samples later. */
        void readBlock (float d, float* out, int n) const noexcept;

        /** Pushes n samples in order (n at most the length). */
        void pushBlock (const float* in, int n) noexcept
        {
            if (n == maxChunkSamples && writeIndex + maxChunkSamples < length())
            {
                std::memcpy (buffer.data() + writeIndex, in, maxChunkSamples * sizeof (float));
                writeIndex += maxChunkSamples;
            }
            else
            {
                pushBlockAnywhere (in, n);
            }
        }

    private:
        void readOldestAnywhere (float* out, int n) const noexcept;
        void pushBlockAnywhere (const float* in, int n) noexcept;

        std::vector<float> buffer;
        int writeIndex = 0;
    };

    /** The hall reverb: the framework's comb-and-allpass design (eight combs and four allpasses per
        channel, the same tunings, parameter mapping and 10 ms parameter ramps), with the eight combs of a
        channel run side by side over a chunk and the allpasses block by block. Unlike the framework's, it
        rounds no state to the framework's denormal guard grid (the flushed-denormal mode of the audio
        thread is the guard), so a dying tail decays to silence instead of settling into a faint steady tone. */
    class Hall
    {
    public:
        static constexpr int numCombs = 8;
        static constexpr int numAllPasses = 4;

        Hall();
        /** Sizes the filters for the rate (allocates: prepare only) and clears them. */
        void setSampleRate (double rate);
        /** New targets; damping, feedback and the gains ramp to them over 10 ms. */
        void setParameters (const juce::Reverb::Parameters& newParameters) noexcept;
        /** Clears every filter memory; the parameter ramps are kept. */
        void reset() noexcept;
        /** In place over n samples of both channels. */
        void processStereo (float* left, float* right, int n) noexcept;

    private:
        // The framework's linear ramp: countdown steps of equal size, then the target exactly.
        struct Ramp
        {
            float current = 0.0f, target = 0.0f, step = 0.0f;
            int countdown = 0, length = 0;
            void jump (float value) noexcept;
            void aim (float value) noexcept;
            float next() noexcept;
        };

        void processPiece (float* left, float* right, int n) noexcept;

        Delay combs[2][numCombs];
        Delay allPasses[2][numAllPasses];
        alignas (16) float combMemory[2][numCombs] {}; // each comb's low-pass state
        Ramp damping, feedback, dryGain, wetGainSame, wetGainOther;
        float inputGain = 0.015f;
        int shortestLine = 1;
    };

    /** Controller state of one MIDI channel. */
    struct ChannelState
    {
        bool sustain = false;
        float bend = 0.0f;       // -1..1 of the channel's bend range
        float modulation = 0.0f; // controller 1, 0..1
        float pressure = 0.0f;   // 0..1
        float expression = 1.0f; // controller 11, 0..1
        float slide = 0.5f;      // per-note timbre (controller 74 of an expressive zone), 0..1, centre neutral
    };

    /** The controllers as one voice hears them: its channel's, with its zone manager's added. */
    struct Controls
    {
        float bendSemitones = 0.0f;
        float modulation = 0.0f;
        float pressure = 0.0f;
        float slide = 0.0f; // -0.5..0.5 around the neutral centre
        float expression = 1.0f;
    };

    /** One voice record; the default state is a free voice. */
    struct Voice
    {
        bool active = false;
        bool held = false;
        bool sustained = false;
        bool releasing = false;
        int channel = 0;
        int key = 0;
        std::uint64_t serial = 0;
        unsigned long long noteId = 0;
        int keyIndex = -1;
        float velocityGain = 0.0f;
        float envelope = 0.0f;
        float attackProgress = 0.0f;
        float bloomProgress = 0.0f;
        float frequency = 0.0f;
        float seed = 0.0f;
        float lastNoise = 0.0f;
        float strikeEnvelope = 1.0f;
        float bodyEnvelope = 1.0f;
        float noiseEnvelope = 1.0f;
        float modulatorPhase = 0.0f;
        std::uint32_t noiseState = 1;
        float carrierPhaseA = 0.0f, carrierPhaseB = 0.0f;
        float foundationPhase = 0.0f;
        float overtonePhase = 0.0f, partnerPhase = 0.0f;
        float filterFirst[2] {}, filterSecond[2] {}; // left, right
        // Taken from the channel at the start (no glide), then smoothed toward it while the voice follows it.
        Controls controls {};
        bool followsChannel = true;
        bool expressionMoved = false; // whether the smoothed expression moved in this chunk
        // The levels and stereo positions the last chunk ended on (carrier, overtone, foundation, noise,
        // near, far, overtone left and right, gain), which the next chunk glides from; none before the first.
        float levelsFrom[9] {};
        bool levelsKnown = false;
        // Samples left of the fade of a voice taken over by a new note, while it goes on sounding; 0 otherwise.
        int stealFadeLeft = 0;
        // A glide: semitones from the key's pitch where the last chunk ended, moving to 0 by glidePerSample.
        float glideSemitones = 0.0f;
        float glidePerSample = 0.0f;
    };

    Engine();

    /** Sets the rate (at least 8000 Hz), sizes every delay line, jumps to the values without a glide
        and clears all voices and memories. trimDb is the sound's level correction. */
    void prepare (double sampleRate, const SoundValues& soundValues, float trimDb);
    /** Once per block before rendering it: new targets, reached through the 18 ms smoothing. Values
        outside their row's range are limited to it (the echo time to 1..12000 ms) and a value that is
        not a number keeps the previous one; a chunk that still comes out non-finite is silenced and
        the voices and effect memories are cleared. */
    void parameters (const SoundValues& soundValues, float trimDb);
    /** Frees every voice, neutralises the channels and clears the effect memories. */
    void reset();

    /** How notes are played (voice mode, glide, voice count, velocity curve, A4); bounded on entry. A lower
        voice count releases the voices past it; another voice mode releases every voice. Audio thread. */
    void play (const PlaySettings& settings) noexcept;
    const PlaySettings& playing() const noexcept { return playSettings; }

    /** Starts a voice (stealing one when every voice of the count sounds). channel 0..15, key 0..127,
        velocity 0..1 before the velocity curve. In the mono modes the one voice moves to the key. */
    void noteOn (int channel, int key, float velocity, int keyIndex, unsigned long long noteId);
    /** Releases every held voice of this channel started by this note; in the mono modes the voice
        returns to the most recent key still held, if any. */
    void releaseTrigger (int channel, int keyIndex, unsigned long long noteId);
    /** Controllers 1, 11, 64, 120, 121, 123; value 0..127; others are ignored. */
    void controller (int channel, int number, int value);
    /** 14-bit pitch-wheel position 0..16383; 8192 is the centre. */
    void bend (int channel, int value);
    /** Channel pressure 0..1. */
    void pressure (int channel, float value);
    /** Per-note timbre 0..1 (0.5 neutral) of a channel in an expressive zone. */
    void slide (int channel, float value);
    /** How a channel's bend and zone work: its wheel's full throw in semitones (0..96) and the channel of
        its zone's manager, whose bend, pressure, slide, wheels and pedal reach its notes too (-1: none).
        Configuration, not controller state: reset keeps it. */
    void route (int channel, int managerChannel, float bendRangeSemitones);
    /** The frequency in Hz of every key (0 keeps a key silent): new notes start on it and sounding
        ones glide to it over the 18 ms smoothing. Bends move a voice in semitones around it. Until
        called, 12-tone equal temperament at 440 Hz. */
    void tune (const std::array<float, 128>& keyHz) noexcept;

    /** Keys of the voices that are active and held or sustained. */
    theory::KeySet soundingKeys() const;
    /** Active voices, releasing ones included (0..24). */
    int voicesInUse() const;
    /** True when nothing runs: no active voice and no effect tail left. */
    bool idle() const noexcept;
    /** Read-only view of one voice record, index 0..23 (for displays and tests). */
    const Voice& voice (int index) const noexcept { return voices[index]; }
    float getSampleRate() const noexcept { return sampleRate; }

    /** Whether this processor can run the voices eight lanes wide (AVX2 and FMA); prepare then picks that
        loop, else the four-lane one that runs on any x86-64. */
    static bool wideLanesAvailable() noexcept;
    /** Picks the voices' and the saturation stage's loops until the next prepare: eight lanes where
        available, or four; for comparing the two. */
    void useWideLanes (bool wide) noexcept;

    /** Overwrites numSamples stereo samples, in chunks of at most 32; left and right must not overlap. */
    void render (float* left, float* right, int numSamples);

    /** The effect chain over one chunk (n <= 32) in place; render calls it after the voices. It is public
        so the chain can be measured on its own. effects runs colourEffects first. */
    void colourEffects (float* left, float* right, int n) noexcept;
    void effects (float* left, float* right, int n) noexcept;

    /** One sample of the sound's static waveform for the editor's trace; phase 0..1 is one foundation
        period. Any thread. */
    static float preview (const SoundValues& soundValues, float phase);

    /** The orbit phase 0..1, published while orbitDepth is above 0.0001; read by the editor. */
    std::atomic<float> orbitDisplay { 0.0f };

private:
    /** A key held in the mono modes, the note it started and its velocity (after the curve). */
    struct HeldNote
    {
        int channel = 0, key = 0, keyIndex = -1;
        unsigned long long noteId = 0;
        float velocity = 0.0f;
    };

    /** One chunk of at most 32 samples; false when the engine idled through it (the chunk is silent). */
    bool renderChunk (float* left, float* right, int n);
    void renderVoices (float* left, float* right, int n);
    void admit (const SoundValues& soundValues) noexcept;
    void recover() noexcept;
    void holdGlides() noexcept;
    /** The key's frequency times the master tune, for every key. */
    void applyMasterTune() noexcept;
    /** Starts voice v on a note, the voice it held fading out; glides from fromHz when above 0. */
    void start (Voice& v, int channel, int key, float velocity, int keyIndex, unsigned long long noteId, float fromHz) noexcept;
    /** Sets the glide of v from fromHz to its key's pitch (none when fromHz is 0 or glides are off). */
    void glideFrom (Voice& v, float fromHz) noexcept;
    /** The pitch v sounds at now, glide included, bend not. */
    static float pitchOf (const Voice& v) noexcept;
    void monoNoteOn (int channel, int key, float velocity, int keyIndex, unsigned long long noteId);
    void monoRelease (int channel, int keyIndex, unsigned long long noteId);
    /** Removes the held keys of this note. */
    void forgetNote (int channel, int keyIndex, unsigned long long noteId) noexcept;
    /** Legato: the sounding voice v takes note over without restarting, gliding there. */
    void moveTo (Voice& v, const HeldNote& note) noexcept;
    void releaseVoice (Voice& v) noexcept;
    /** The mono modes forget the held keys of channel (all notes off, all sound off). */
    void forgetHeld (int channel) noexcept;
    /** Before the columns are rebuilt (a voice starts, ends or changes): the voices take their glides'
        starting points back from the columns. */
    void retireColumns() noexcept;
    void applyTrim (float trimDb) noexcept;
    void setEchoDelays (float echoTimeMs) noexcept;
    void releaseSustained (int channel) noexcept;
    bool pedalDown (int channel) const noexcept;
    Controls heard (int channel) const noexcept;
    void prepareEffects();
    void clearEffects() noexcept;
    void prepareSaturation();
    void clearSaturation() noexcept;
    /** The saturated branch of both channels over the chunk, from the input as it arrives. */
    void saturate (float* const (&inputs)[2], float (&branch)[2][maxChunkSamples], int n) noexcept;

    Voice voices[numVoices];
    Voice fadingVoices[numFadingVoices];
    voicelanes::Columns columns {};
    // Whether the columns still hold the sounding voices' state as the last chunk left it: nothing has
    // started, released, freed or cleared a voice since. Then the next chunk need not copy it in again.
    bool columnsCurrent = false;
    // The voices in the columns, in column order, as the last chunk left them.
    Voice* columnVoices[numVoices + numFadingVoices] {};
    voicelanes::VoiceInputs voiceInputs {};
    voicelanes::Renderer renderLanes = voicelanes::renderFourLanes;
    voicelanes::Preparer prepareLanes = voicelanes::prepareFourLanes;
    ChannelState channels[numChannels];
    int managers[numChannels];
    float bendRanges[numChannels];
    SoundValues values {};
    SoundValues targetValues {};
    float sampleRate = 48000.0f;
    float orbitPhase = 0.0f, tidePhase = 0.0f;
    float trimGain = 1.0f, trimGainTarget = 1.0f;
    float lastTrimDb = 0.0f;
    int stealFadeSamples = 1;
    float smoothing[maxChunkSamples] {};
    // The chunk's glide: values and trim as the previous chunk left them, and the share of the move made
    // after each sample (smoothing[i] / smoothing[n - 1]), so levels move sample by sample within a chunk.
    SoundValues previousValues {};
    float previousTrimGain = 1.0f;
    float rampShape[maxChunkSamples] {};
    int rampShapeLength = 0; // the chunk length rampShape was made for; 0 while it holds every value
    std::int64_t tailSamples = 0;
    std::int64_t silentSamples = 0;
    std::uint64_t voiceSerial = 0;
    std::array<float, 128> keyFrequencies {}; // the tuning's, moved by the master tune
    std::array<float, 128> tunedFrequencies {}; // as the tuning gives them, at A4 = 440 Hz

    // Play settings and the note memory of the mono modes.
    PlaySettings playSettings {};
    int lastKey = -1; // the last key played, where a glide starts from
    static constexpr int mostHeldNotes = 32; // past this the oldest held key is forgotten
    HeldNote heldNotes[mostHeldNotes] {};
    int numHeldNotes = 0;
    double echoDelayLeft = 0.0, echoDelayRight = 0.0;

    // Effect chain.
    Delay network[numNetworkLines];
    float networkLength[numNetworkLines] {};
    float networkDamping[numNetworkLines] {};
    float networkGain[numNetworkLines] {};
    float lastDecay = -1.0f;
    Delay echoLeft, echoRight;
    Delay diffuserFirst, diffuserSecond;
    Delay predelay;
    Delay chorusLeft, chorusRight;
    Delay flangerLeft, flangerRight;
    Hall hall;
    bool hallActive = false, chorusActive = false, flangerActive = false, saturationActive = false;
    // The saturation stage runs at twice the rate (or four times): each channel's memory of its
    // upsamplers, clippers and decimators, the loop that runs them (four or eight lanes), then the tone
    // low-pass and the DC blocker's two stages at the base rate.
    saturationlanes::History saturationHistory[2] {};
    saturationlanes::Kernel saturateLanes = saturationlanes::saturateFourLanes;
    float saturationFilter[2] {}, blockerIn[2][2] {}, blockerOut[2][2] {}; // [stage][channel]
    // The highest frequency a voice sounded in the last chunk, bend included: where the clip runs at four
    // times the rate.
    float highestVoiceHz = 0.0f;
    float blockerCoefficient = 1.0f;
    // The signal entering the colour modules, delayed by latencySamples like the saturated branch.
    float dryDelay[2][latencySamples] {};
    float chorusPhase = 0.0f, flangerPhase = 0.0f;
    float predelaySamples = 1.0f;
    float echoFilter[2] {}, echoLowCut[2] {};
    float spaceLowCut = 0.0f;
    float echoTone = 0.0f, lowCut = 0.0f, glide = 0.0f;
};
} // namespace celvane
