// The monophonic step sequencer: its pattern lives in the shared parameter state; this object reads it,
// plays it block by block, captures played keys into steps, and moves it in and out of files.
// It owns no pattern data besides the captured keys; the processor owns the parameter state.
#pragma once

#include "Patterns.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

namespace celvane
{
/** Whether text is a valid value of the parameter: a plain decimal number (digits, point, sign, exponent)
    with nothing left over, finite, inside the range, and whole when the range steps by 1.
    Parsed the same way whatever the process locale. Any thread. */
bool accepts (const juce::RangedAudioParameter& parameter, const juce::String& text);

/** A plain decimal number (digits, point, sign, exponent) read exactly as the C library reads it in the
    "C" locale, whatever the process locale (a host may have set one with a decimal comma); empty when
    anything is left over. Any thread. */
std::optional<double> parseNumber (const juce::String& text);

class Sequence
{
public:
    using ParameterLayout = juce::AudioProcessorValueTreeState::ParameterLayout;
    using PositionInfo = juce::AudioPlayHead::PositionInfo;

    enum Clock : int { off = 0, internal = 1, host = 2 };
    enum Field : int { pitchField, velocityField, gateField, repeatsField, octaveField, numFields };

    static constexpr std::array<const char*, numFields> fieldIds { "pitch", "velocity", "gate", "repeats", "octave" };

    /** Length of one step in beats (quarter notes), by "seqDivision" index. */
    static constexpr std::array<double, 8> lengths { 1.0, 0.5, 0.25, 0.125, 1.0 / 3.0, 1.0 / 6.0, 0.75, 0.375 };

    /** Largest pattern file that read() will look at. */
    static constexpr juce::int64 maxFileBytes = 65536;

    /** Appends the 166 sequencer parameters, in host order, to the processor's layout. */
    static void layout (ParameterLayout& layout);

    /** Parameter id of one step field: step 0..31, field 0..4 ("step1pitch" ... "step32octave"). */
    static juce::String id (int step, int field);

    /** The eight division labels in choice order. */
    static juce::StringArray divisions();

    /** Folders under the user's application data directory: pattern files and dragged clips. */
    static juce::File patternFolder();
    static juce::File clipFolder();

    /** Looks up the live values of all sequencer parameters; they must be in state's layout. */
    explicit Sequence (juce::AudioProcessorValueTreeState& state);

    /** The shared parameter state the pattern lives in (for the editor's attachments). */
    juce::AudioProcessorValueTreeState& parameterState() const noexcept { return state; }

    //==============================================================================
    // Message thread: the pattern as parameters.

    /** The step's five values, each the truncated live parameter value. step 0..31. Any thread. */
    Step getStep (int step) const;

    /** Sets any parameter of the shared state, in its own units, as one host gesture. Unknown ids are ignored. */
    void set (const juce::String& parameterId, float value);

    /** Loads factory pattern index (clock and tempo untouched); out-of-range indices change nothing. */
    void load (int index);

    /** Index of the first factory pattern equal to the live pattern, or -1. */
    int match() const;

    /** Whether every sequencer value in a saved parameter state (APVTS tree) is valid. */
    bool validState (const juce::ValueTree& state) const;

    /** Clears the playback state; sends nothing. Call while audio is not being processed. */
    void reset();

    //==============================================================================
    // Audio thread: playback and key capture. No allocation (out must be reserved), no locks.

    /** Clears out, then adds this block's note-ons and note-offs (channel 1) at offsets 0..numSamples-1.
        position is the host's play position of this block, or null when none was fetched. */
    void generate (juce::MidiBuffer& out, int numSamples, double sampleRate, const PositionInfo* position);

    /** Offers a host or on-screen note-on (key 0..127, velocity 1..127) to the step named by captureStep. */
    void captureInput (int key, int velocity);

    //==============================================================================
    // Captured keys, message thread.

    /** Moves every captured key into its step's pitch and octave (and a rest step's velocity). */
    void applyCaptured();

    /** Drops all unapplied captured keys. Any thread. */
    void clearCaptured();

    /** Writes the unapplied captured keys into a parameter-state copy about to be saved; slots are kept. */
    void snapshotCaptured (juce::ValueTree& state) const;

    //==============================================================================
    // Files, message thread. Failures are results; a failed read changes nothing.

    bool write (const juce::File& file) const;
    bool read (const juce::File& file);
    bool exportMidi (const juce::File& file) const;

    /** Makes (or reuses) a clip file named after the pattern and its content in folder; empty on failure. */
    juce::File makeDragClip (const juce::File& folder) const;

    //==============================================================================
    std::atomic<int32_t> playingStep { -1 };               // step under the play position, -1 when stopped
    std::atomic<int32_t> captureStep { -1 };               // step receiving played keys, -1 when capture is off
    std::array<std::atomic<int32_t>, maxSteps> captured {}; // packed ((key - root + 127) << 8) | velocity, 0 empty

private:
    juce::AudioProcessorValueTreeState& state;
    std::atomic<float>* clock = nullptr;
    std::atomic<float>* tempo = nullptr;
    std::atomic<float>* division = nullptr;
    std::atomic<float>* length = nullptr;
    std::atomic<float>* root = nullptr;
    std::atomic<float>* swing = nullptr;
    std::array<std::array<std::atomic<float>*, numFields>, maxSteps> stepValues {};

public:
    std::atomic<double> hostTempo { 96.0 }; // tempo last taken on the host clock path; used by exportMidi

private:
    // Audio thread only (and reset).
    double lastBeat = 0.0;
    double noteEnd = 0.0;
    double claimedUntil = 0.0; // beat up to which hits were handled; the next running block starts there
    int32_t note = -1;
    int32_t lastClock = 0;
    bool running = false;

    int integer (const std::atomic<float>* value) const;
    double stepBeats() const;
    void stop (juce::MidiBuffer& out);
    void noteOff (juce::MidiBuffer& out, int sample);
};
} // namespace celvane
