// Catalogue building, note names and chord building. Everything after the one-time catalogue build is
// allocation-free, because the harmony section calls it on the audio thread for every chord.
#include "Theory.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "Tables.h"

namespace theory
{
namespace
{
constexpr int lowestNote = 0;
constexpr int highestNote = 127;
constexpr int octave = 12;

constexpr juce::juce_wchar flatSign = 0x266D;
constexpr juce::juce_wchar sharpSign = 0x266F;

juce::String fromUtf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

/** Ceiling of a / 12 for a >= 0. */
constexpr int octavesToCover (int semitones) noexcept { return (semitones + octave - 1) / octave; }

std::vector<int> parseSemitoneList (const char* text)
{
    std::vector<int> values;
    int value = -1;
    for (const char* c = text;; ++c)
    {
        if (*c >= '0' && *c <= '9')
        {
            value = (value < 0 ? 0 : value * 10) + (*c - '0');
        }
        else
        {
            if (value >= 0)
                values.push_back (value);
            value = -1;
            if (*c == '\0')
                break;
        }
    }
    return values;
}

/** Semitones above the root of one formula token such as "♭♭7" or "♯11". */
int tokenSemitones (const juce::String& token)
{
    int degree = 0;
    for (auto c : token)
        if (c >= '0' && c <= '9')
            degree = degree * 10 + static_cast<int> (c - '0');

    // Every catalogue token carries a degree of 1 or more; guard the table lookup anyway.
    jassert (degree >= 1);
    degree = std::max (degree, 1);

    int semitones = ((degree - 1) / 7) * octave + tables::natural[static_cast<size_t> ((degree - 1) % 7)];
    for (auto c : token)
    {
        if (c == flatSign)
            --semitones;
        else if (c == sharpSign)
            ++semitones;
        else
            break;
    }
    return semitones;
}

Chord buildChord (const tables::ChordRow& row)
{
    Chord chord;
    chord.symbol = fromUtf8 (row.symbol);
    chord.name = fromUtf8 (row.name);
    chord.formula = fromUtf8 (row.formula);

    juce::StringArray tokens;
    tokens.addTokens (chord.formula, " ", "");
    for (const auto& token : tokens)
    {
        if (token.isEmpty())
            continue;
        const auto semitones = tokenSemitones (token);
        chord.intervals.push_back (semitones);
        chord.mask = static_cast<PitchMask> (chord.mask | (1u << pitchClass (semitones)));
    }
    return chord;
}

/** True when every pitch class of chordMask, moved to degree rel, is in scaleMask. */
constexpr bool fits (PitchMask chordMask, int rel, PitchMask scaleMask) noexcept
{
    return (rotate (chordMask, rel) & ~scaleMask & allPitchClasses) == 0;
}

/** The working list of shapeVoicing: the chord's notes plus at most three added ones. */
struct NoteList
{
    std::array<int, 128 + 3> values {};
    int count = 0;

    bool contains (int value) const noexcept
    {
        for (int i = 0; i < count; ++i)
            if (values[static_cast<size_t> (i)] == value)
                return true;
        return false;
    }

    /** Appends value, moved by step until it is not yet in the list. */
    void addFree (int value, int step) noexcept
    {
        while (contains (value))
            value += step;
        values[static_cast<size_t> (count++)] = value;
    }
};
} // namespace

PitchMask Scale::mask() const noexcept
{
    unsigned bits = 0;
    for (auto interval : intervals)
        bits |= 1u << pitchClass (interval);
    return static_cast<PitchMask> (bits);
}

const std::vector<Scale>& scales()
{
    static const std::vector<Scale> catalogue = [] {
        std::vector<Scale> result;
        result.reserve (tables::scaleRows.size());
        for (const auto& row : tables::scaleRows)
            result.push_back ({ fromUtf8 (row.name), parseSemitoneList (row.semitones) });
        return result;
    }();
    return catalogue;
}

const std::vector<Chord>& chords()
{
    static const std::vector<Chord> catalogue = [] {
        std::vector<Chord> result;
        result.reserve (tables::chordRows.size());
        for (const auto& row : tables::chordRows)
            result.push_back (buildChord (row));
        return result;
    }();
    return catalogue;
}

juce::String basicName (int note, Spelling spelling)
{
    const auto& names = spelling == Spelling::flat ? tables::flats : tables::sharps;
    return fromUtf8 (names[static_cast<size_t> (pitchClass (note))]);
}

namespace
{
// Places on the line of fifths, C at 0 and F at -1: a white key's one name lies at -1..5, a black
// key's sharp name at 6..10 and its flat name twelve fifths lower.
int sharpFifths (int note)
{
    const int steps = pitchClass (note) * 7 % 12;
    return steps == 11 ? -1 : steps;
}

bool isBlack (int note) { return sharpFifths (note) > 5; }
} // namespace

Spelling spellingInKey (int note, int tonic)
{
    if (! isBlack (note))
        return Spelling::sharp;
    const int home = isBlack (tonic) ? sharpFifths (tonic) - 12 : sharpFifths (tonic);
    const int sharp = sharpFifths (note);
    return std::abs (sharp - 12 - home) < std::abs (sharp - home) ? Spelling::flat : Spelling::sharp;
}

int chooseChord (int note, int tonic, const Scale& scale, int preferred, int tones)
{
    const auto scaleMask = scale.mask();
    const auto rel = pitchClass (note - tonic);
    if (! containsPitch (scaleMask, rel))
        return -1;

    const auto& catalogue = chords();
    const auto count = static_cast<int> (catalogue.size());

    if (preferred >= 0 && preferred < count)
    {
        const auto& chord = catalogue[static_cast<size_t> (preferred)];
        if ((tones == 0 || tones == chord.toneCount()) && fits (chord.mask, rel, scaleMask))
            return preferred;
    }

    for (int index = 0; index < count; ++index)
    {
        const auto& chord = catalogue[static_cast<size_t> (index)];
        const bool sized = tones == 0 ? chord.toneCount() >= 3 : chord.toneCount() == tones;
        if (sized && fits (chord.mask, rel, scaleMask))
            return index;
    }
    return -1;
}

KeySet voicing (const Chord& chord, int root)
{
    KeySet notes;
    if (chord.intervals.empty())
        return notes;

    const auto largest = *std::max_element (chord.intervals.begin(), chord.intervals.end());
    if (root + largest > highestNote)
        root -= octave * octavesToCover (root + largest - highestNote);

    for (auto interval : chord.intervals)
        notes.set (root + interval, true); // set ignores notes outside 0..127
    return notes;
}

KeySet shapeVoicing (const KeySet& chord, PitchMask keyMask, VoicingOptions options)
{
    const bool anyFlag = options.spread || options.doubleLowest || options.bassBelow || options.colour;
    const auto n = chord.size();
    if (! anyFlag || n < 2)
        return chord;

    const auto lowest = chord.lowest();
    NoteList list;

    int k = 0;
    for (int note = lowest; note >= 0; note = chord.above (note), ++k)
        list.addFree (options.spread && (k % 2) == 1 ? note + octave : note, octave);

    if (options.doubleLowest)
        list.addFree (lowest + octave, octave);

    if (options.bassBelow)
        list.addFree (lowest - octave, -octave);

    if (options.colour && (keyMask & allPitchClasses) != 0)
    {
        // The (2n + 2)-th scale note above the lowest: the ninth over a triad, the eleventh over a
        // four-note chord in a seven-note scale.
        const int wanted = 2 * n + 2;
        int found = 0;
        int note = lowest;
        while (found < wanted)
            if (containsPitch (keyMask, ++note))
                ++found;
        list.addFree (note, octave);
    }

    const auto* first = list.values.data();
    const auto* last = first + list.count;
    const auto lo = *std::min_element (first, last);
    const auto hi = *std::max_element (first, last);

    const auto down = octavesToCover (std::max (0, hi - highestNote));
    auto shift = -octave * down;
    if (lo + shift < lowestNote) // the low end wins when both ends cannot fit
        shift += octave * octavesToCover (octave * down - lo);

    KeySet result;
    for (auto value = first; value != last; ++value)
        result.set (*value + shift, true);
    return result;
}

GeneratedChord generateChord (int note, int tonic, const Scale& scale, int preferred, int tones,
                              OutsideScale outside, VoicingOptions options)
{
    const auto keyMask = rotate (scale.mask(), tonic);

    int root = -1;
    if (containsPitch (keyMask, note))
    {
        root = note;
    }
    else
    {
        switch (outside)
        {
            case OutsideScale::asPlayed:
            {
                GeneratedChord single;
                single.notes.set (note, true);
                return single;
            }
            case OutsideScale::mute:
                return { {}, -1, -1, true };
            case OutsideScale::nearest:
            case OutsideScale::up:
            case OutsideScale::down:
                break;
        }

        // Within the octave on either side; the upper candidate wins a tie.
        for (int distance = 1; distance < octave && root < 0; ++distance)
        {
            if (outside != OutsideScale::down && note + distance <= highestNote
                && containsPitch (keyMask, note + distance))
                root = note + distance;
            else if (outside != OutsideScale::up && note - distance >= lowestNote
                     && containsPitch (keyMask, note - distance))
                root = note - distance;
        }
        if (root < 0)
            return { {}, -1, -1, true };
    }

    const auto index = chooseChord (root, tonic, scale, preferred, tones);
    if (index >= 0)
        return { shapeVoicing (voicing (chords()[static_cast<size_t> (index)], root), keyMask, options), root, index, false };

    // No catalogue chord fits: stack every second scale note above the root.
    constexpr int maxTones = 7;
    const int toneCount = tones == 0 ? 3 : std::clamp (tones, 2, maxTones);
    std::array<int, maxTones> offsets {};
    for (int i = 1; i < toneCount; ++i)
    {
        int offset = offsets[static_cast<size_t> (i - 1)];
        for (int found = 0; found < 2;)
            if (containsPitch (keyMask, root + ++offset))
                ++found;
        offsets[static_cast<size_t> (i)] = offset;
    }

    auto base = root;
    const auto largest = offsets[static_cast<size_t> (toneCount - 1)];
    if (base + largest > highestNote)
        base -= octave * octavesToCover (base + largest - highestNote);

    KeySet stacked;
    for (int i = 0; i < toneCount; ++i)
        stacked.set (base + offsets[static_cast<size_t> (i)], true);

    return { shapeVoicing (stacked, keyMask, options), root, -1, false };
}
} // namespace theory
