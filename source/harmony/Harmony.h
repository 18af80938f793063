// The harmony section's model: its parameters, what one key or pad sounds, the pad labels, the pad
// progressions and the chord bank file. Timing the tones of a chord is left to the processor.
#pragma once

#include <array>
#include <atomic>

#include <juce_audio_processors/juce_audio_processors.h>

#include "../theory/KeySet.h"
#include "../theory/Theory.h"

namespace celvane
{
class Harmony
{
public:
    static constexpr int numChoices = 10; // the choice parameters of ids, names and initial
    static constexpr int numPads = 8;
    static constexpr int numGaps = 7;     // gaps before chord tones 2..8
    static constexpr int firstGapTone = 2;
    static constexpr int lastGapTone = 8;
    static constexpr int numDegrees = 12; // pad degree choices
    static constexpr float maxGapSeconds = 30.0f;

    /** Positions of the choice parameters in ids, names, initial and choices(). */
    enum Index : int
    {
        playMode = 0,
        tonic,
        scale,
        chordShape,
        chordTones,
        chordVoicing,
        chordInversion,
        outsideScale,
        keyboardKeys,
        keyboardOctave
    };

    /** Values of the "playMode" parameter. */
    enum PlayMode : int
    {
        singleNotes = 0,
        scaleNotes,
        fixedChord,
        scaleChords,
        padBank
    };

    static constexpr std::array<const char*, numChoices> ids {
        "playMode", "tonic", "scale", "chordShape", "chordTones",
        "chordVoicing", "chordInversion", "outsideScale", "keyboardKeys", "keyboardOctave"
    };
    static constexpr std::array<const char*, numChoices> names {
        "Play mode", "Tonic", "Scale", "Chord formula", "Chord tones",
        "Voicing", "Inversion", "Outside scale", "Keyboard size", "Keyboard octave"
    };
    static constexpr std::array<int, numChoices> initial { 0, 2, 1, 0, 2, 0, 0, 2, 2, 2 };

    /** Number of keys of the on-screen keyboard for each "keyboardKeys" value. */
    static constexpr std::array<int, 8> keyCounts { 25, 37, 49, 61, 73, 76, 88, 128 };

    struct Progression
    {
        const char* name;
        std::array<int, numPads> degrees; // pad degree values, 0 = first scale degree
    };

    static constexpr int numProgressions = 12;
    static const std::array<Progression, numProgressions> progressions;

    /** Caches the raw values of the 33 harmony parameters, which must exist in state. */
    explicit Harmony (juce::AudioProcessorValueTreeState& state);

    /** Appends the 33 harmony parameters to the layout being built. */
    static void layout (juce::AudioProcessorValueTreeState::ParameterLayout& layout);

    /** Choice texts of choice parameter index (0..9); empty for any other index. */
    static juce::StringArray choices (int index);

    /** "padShape" or "padDegree" followed by pad + 1. */
    static juce::String padId (bool shape, int pad);

    /** Sets choice parameter index (0..9) to value as one host gesture. Message thread. */
    void set (int index, int value);

    /** Sets a pad's shape (0 = from scale, k = chord k - 1) or degree (0..11) as one host gesture.
        Message thread. */
    void setPad (bool shape, int pad, int value);

    /** Keys to sound for one incoming key; pad is the pad index 0..7 for pad events, else -1.
        Audio thread: no allocation, no locks. */
    theory::KeySet notes (int key, int pad) const;

    /** Label of a pad: root name and chord symbol, e.g. "Dm", or the tone count of a stacked chord. */
    juce::String padName (int pad) const;

    /** Sets the pads to progression index (0..11) with "From scale" chords; other indices do nothing.
        Message thread. */
    void loadProgression (int index);

    /** Index of the progression the pads currently hold, or -1 for a custom bank. */
    int currentProgression() const;

    /** Raw value of the strum gap before chord tone 2..8, in seconds; nullptr for any other tone.
        Safe to read on the audio thread. */
    const std::atomic<float>* gap (int tone) const;

    /** Writes the chord setup as a bank file through a temporary file beside it. Message thread. */
    bool writeBank (const juce::File& file) const;

    /** Reads a bank file; applies it only when the whole file is valid. Message thread. */
    bool readBank (const juce::File& file);

private:
    int choice (int index) const noexcept;
    int padDegree (int pad) const noexcept;
    int padShape (int pad) const noexcept;
    const theory::Scale& currentScale() const noexcept;
    int toneArgument() const noexcept;
    int padRoot (int pad) const noexcept;
    void write (const juce::String& id, float value);

    juce::AudioProcessorValueTreeState& state;
    std::array<const std::atomic<float>*, numGaps> gaps {};
    std::array<const std::atomic<float>*, numChoices> values {};
    std::array<const std::atomic<float>*, numPads> degrees {};
    std::array<const std::atomic<float>*, numPads> shapes {};
};
} // namespace celvane
