// Music theory: pitch-class masks, the fixed scale and chord catalogues, note names, and the building
// and voicing of chords. Knows nothing of the instrument; the harmony section decides what to call when.
#pragma once

#include <cstdint>
#include <vector>

#include <juce_core/juce_core.h>

#include "KeySet.h"

namespace theory
{
/** A set of pitch classes: bit p (0 = C ... 11 = B) of the low 12 bits. */
using PitchMask = std::uint16_t;

constexpr PitchMask allPitchClasses = 0xFFF;

/** note mod 12, made non-negative. */
constexpr int pitchClass (int note) noexcept { return ((note % 12) + 12) % 12; }

/** Transposes a pitch-class set up by k semitones (k taken mod 12). */
constexpr PitchMask rotate (PitchMask mask, int k) noexcept
{
    const auto shift = pitchClass (k);
    const auto bits = static_cast<unsigned> (mask & allPitchClasses);
    return static_cast<PitchMask> (((bits << shift) | (bits >> (12 - shift))) & allPitchClasses);
}

constexpr bool containsPitch (PitchMask mask, int note) noexcept
{
    return ((static_cast<unsigned> (mask) >> static_cast<unsigned> (pitchClass (note))) & 1u) != 0;
}

/** One scale of the catalogue. */
struct Scale
{
    juce::String name;       // display name, also the "scale" parameter's choice text
    std::vector<int> intervals; // semitones above the tonic, ascending, first 0

    /** Pitch classes of the scale relative to its tonic; 0 for an empty list. */
    PitchMask mask() const noexcept;
};

/** The 52 scales in their fixed order (indices are stored in parameters and files). Any thread. */
const std::vector<Scale>& scales();

/** Which name table basicName uses. */
enum class Spelling : int
{
    automatic = 0,
    sharp = 1,
    flat = 2
};

/** Plain pitch-class name of a note: flats for Spelling::flat, sharps otherwise. */
juce::String basicName (int note, Spelling spelling);

/** The spelling of a note in the key of tonic (any note of the tonic's pitch class): whichever of
    its sharp and flat names lies nearer the tonic on the circle of fifths, sharp when both are as
    near. A tonic on a black key counts by its flat name, as the key menus name it. So B♭ in F major
    and D minor, C♯ in D major, G♯ in A harmonic minor. */
Spelling spellingInKey (int note, int tonic);

/** One chord of the catalogue. */
struct Chord
{
    juce::String symbol;  // appended to the root name ("m7"); empty for the major triad
    juce::String name;    // long name, used as parameter choice text
    juce::String formula; // degree formula ("1 ♭3 5 ♭7")
    std::vector<int> intervals; // semitones above the root, one per formula token, ascending
    PitchMask mask = 0;         // pitch classes of intervals relative to the root

    int toneCount() const noexcept { return static_cast<int> (intervals.size()); }
};

/** The 77 chords in their fixed order (indices are stored in parameters and files). Any thread. */
const std::vector<Chord>& chords();

/** What a key outside the scale does; values are the "outsideScale" choice positions. */
enum class OutsideScale : int
{
    asPlayed = 0, // sounds as a single note, no chord
    mute = 1,     // nothing sounds
    nearest = 2,  // chord on the nearest scale note, the upper one on a tie
    up = 3,       // chord on the next scale note above
    down = 4      // chord on the next scale note below
};

/** Voicing flags for shapeVoicing. */
struct VoicingOptions
{
    bool spread = false;       // every second note from the bottom an octave up
    bool doubleLowest = false; // lowest note again an octave higher
    bool bassBelow = false;    // lowest note again an octave lower
    bool colour = false;       // one extra scale note above the chord
};

/** The result of generateChord. */
struct GeneratedChord
{
    KeySet notes;       // the voiced chord
    int root = -1;      // MIDI note the chord was built on, -1 when none
    int chord = -1;     // catalogue index, -1 when none or stacked from the scale
    bool muted = false; // nothing is to sound
};

/** A catalogue chord that fits the scale on note's degree, or -1. tones: 0 = any size of three or
    more ("Auto"), 2..7 = exactly that many tones. A fitting preferred chord wins. Any thread, no allocation. */
int chooseChord (int note, int tonic, const Scale& scale, int preferred, int tones);

/** A chord in close position on root, lowered by octaves until it fits below 128. */
KeySet voicing (const Chord& chord, int root);

/** Applies open spacing, added octaves and a colour tone from keyMask, then fits the result into
    0..127. Any thread, no allocation. */
KeySet shapeVoicing (const KeySet& chord, PitchMask keyMask, VoicingOptions options);

/** The chord one key plays in a scale: policy for keys outside the scale, catalogue choice, voicing,
    and stacked scale thirds when no catalogue chord fits. Any thread, no allocation. */
GeneratedChord generateChord (int note, int tonic, const Scale& scale, int preferred, int tones,
                              OutsideScale outside, VoicingOptions options);
} // namespace theory
