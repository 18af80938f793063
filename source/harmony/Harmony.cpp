// Harmony parameters, the notes one key or pad sounds, pad labels and progressions. The chord bank file
// lives in HarmonyBank.cpp.
#include "Harmony.h"

#include <algorithm>

#include "../theory/Tables.h"

namespace celvane
{
namespace
{
// Part of every ParameterID built here. JUCE orders Audio Unit parameters by it, so changing it
// for existing parameters can move them in hosts.
constexpr int versionHint = 2;

// Skew that puts 2 seconds at the middle of a gap control's travel: (2 / 30) ^ skew = 0.5.
constexpr float gapSkew = 0.25595802f;
// Gaps snap to steps of this size: 0.0004 s becomes 0 and 0.0006 s becomes 0.001 s.
constexpr float gapIntervalSeconds = 0.001f;

// The pads sit from C3 upward, degree 0 in the octave starting at MIDI 48.
constexpr int padBaseNote = 48;
constexpr int octave = 12;
constexpr int highestNote = 127;

// White keys C3..C4 trigger pads 1..8 in "Pad bank" mode.
constexpr std::array<int, Harmony::numPads> padKeys { 48, 50, 52, 53, 55, 57, 59, 60 };

// List lengths in the order of Harmony::Index. They must agree with what choices() returns;
// keeping them as constants lets the audio thread clamp a value without building a StringArray.
constexpr std::array<int, Harmony::numChoices> choiceCounts {
    5, 12, theory::tables::numScales, theory::tables::numChords, 7, 6, 4, 5,
    static_cast<int> (Harmony::keyCounts.size()), 5
};

// Must give the same text as gapAttribute() in HarmonyBank.cpp, because readBank() passes that
// attribute name to write() as a parameter ID, and write() ignores an ID it does not find.
juce::String gapId (int tone) { return "chordGap" + juce::String (tone); }

// Compares whole key numbers, not pitch classes: 48 is pad index 0 and 60 is pad index 7, while 51
// and 72 give -1.
int padForKey (int key) noexcept
{
    for (size_t pad = 0; pad < padKeys.size(); ++pad)
        if (padKeys[pad] == key)
            return static_cast<int> (pad);
    return -1;
}

/** Truncated choice value of a raw parameter, kept inside its list. */
int readChoice (const std::atomic<float>* value, int count) noexcept
{
    const auto index = static_cast<int> (value->load (std::memory_order_relaxed));
    return juce::jlimit (0, count - 1, index);
}

theory::KeySet single (int key) noexcept
{
    theory::KeySet keys;
    keys.set (key, true);
    return keys;
}

/** The key itself when in the scale, else the scale note the policy picks; empty when none. */
theory::KeySet snapToScale (int key, theory::PitchMask keyMask, theory::OutsideScale outside) noexcept
{
    using theory::OutsideScale;
    if (theory::containsPitch (keyMask, key))
        return single (key);

    switch (outside)
    {
        case OutsideScale::asPlayed: return single (key);
        case OutsideScale::mute:     return {};
        case OutsideScale::nearest:
        case OutsideScale::up:
        case OutsideScale::down:     break;
    }

    // Eleven steps reach every other pitch class, and the key's own class has already failed. The
    // upper neighbour is tested first, so "Nearest" settles a tie upward: in C major, key 61
    // becomes 62 and not 60.
    for (int distance = 1; distance < octave; ++distance)
    {
        if (outside != OutsideScale::down && key + distance <= highestNote
            && theory::containsPitch (keyMask, key + distance))
            return single (key + distance);
        if (outside != OutsideScale::up && key - distance >= 0 && theory::containsPitch (keyMask, key - distance))
            return single (key - distance);
    }
    // Reached when the scale notes in the allowed direction lie beyond 0..127, or when the mask
    // holds no pitch at all.
    return {};
}

/** Moves the lowest note up by octaves to the first free place, times steps; stops when it would
    leave the keyboard. */
theory::KeySet invert (theory::KeySet keys, int steps) noexcept
{
    // A single note has no inversion, so it stays in its octave.
    if (keys.size() < 2)
        return keys;

    for (int step = 0; step < steps; ++step)
    {
        const auto lowest = keys.lowest();
        auto raised = lowest + octave;
        // Skipping places already taken keeps the number of keys unchanged. One step turns 48 52
        // 55 into 52 55 60, but 48 52 55 60 into 52 55 60 72.
        while (raised <= highestNote && keys.has (raised))
            raised += octave;
        // Steps already made are kept; only this one and those after it are dropped.
        if (raised > highestNote)
            break;
        keys.set (lowest, false);
        keys.set (raised, true);
    }
    return keys;
}
} // namespace

// clang-format off
const std::array<Harmony::Progression, Harmony::numProgressions> Harmony::progressions {{
    { "Homeward signal",   { 0, 5, 3, 4, 0, 2, 3, 4 } },
    { "Lydian horizon",    { 0, 1, 0, 4, 1, 5, 3, 0 } },
    { "Descending orbit",  { 0, 6, 5, 4, 3, 2, 1, 0 } },
    { "Outer moons",       { 0, 3, 6, 2, 5, 1, 4, 0 } },
    { "Tidal mirror",      { 0, 2, 5, 3, 3, 5, 2, 0 } },
    { "Polar night",       { 0, 4, 5, 2, 3, 0, 3, 4 } },
    { "Slow conjunction",  { 0, 0, 3, 3, 5, 5, 4, 4 } },
    { "Solar wind",        { 0, 2, 4, 6, 1, 3, 5, 0 } },
    { "Distant beacon",    { 0, 6, 3, 0, 2, 5, 6, 0 } },
    { "Quiet binary",      { 0, 4, 1, 4, 2, 4, 3, 4 } },
    { "Long return",       { 5, 3, 0, 4, 1, 5, 4, 0 } },
    { "Scale degrees",     { 0, 1, 2, 3, 4, 5, 6, 7 } },
}};
// clang-format on

Harmony::Harmony (juce::AudioProcessorValueTreeState& parameters) : state (parameters)
{
    // Looks up the IDs once here, so that the audio thread later reads atomics through these
    // pointers without any string work.
    for (int tone = firstGapTone; tone <= lastGapTone; ++tone)
        gaps[static_cast<size_t> (tone - firstGapTone)] = state.getRawParameterValue (gapId (tone));
    for (size_t i = 0; i < ids.size(); ++i)
        values[i] = state.getRawParameterValue (ids[i]);
    for (int pad = 0; pad < numPads; ++pad)
    {
        degrees[static_cast<size_t> (pad)] = state.getRawParameterValue (padId (false, pad));
        shapes[static_cast<size_t> (pad)] = state.getRawParameterValue (padId (true, pad));
    }

    // These checks exist in debug builds only. readChoice() dereferences the pointers unchecked,
    // so state must have been built with the parameters that layout() adds.
    jassert (std::all_of (values.begin(), values.end(), [] (auto* p) { return p != nullptr; }));
    jassert (std::all_of (gaps.begin(), gaps.end(), [] (auto* p) { return p != nullptr; }));
    jassert (std::all_of (degrees.begin(), degrees.end(), [] (auto* p) { return p != nullptr; }));
    jassert (std::all_of (shapes.begin(), shapes.end(), [] (auto* p) { return p != nullptr; }));
}

void Harmony::layout (juce::AudioProcessorValueTreeState::ParameterLayout& layout)
{
    for (int i = 0; i < numChoices; ++i)
    {
        const auto index = static_cast<size_t> (i);
        layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { ids[index], versionHint },
                                                                  names[index], choices (i), initial[index]));
    }

    for (int tone = firstGapTone; tone <= lastGapTone; ++tone)
        layout.add (std::make_unique<juce::AudioParameterFloat> (
            juce::ParameterID { gapId (tone), versionHint }, "Gap before tone " + juce::String (tone),
            juce::NormalisableRange<float> (0.0f, maxGapSeconds, gapIntervalSeconds, gapSkew), 0.0f,
            juce::AudioParameterFloatAttributes().withLabel ("s")));

    juce::StringArray degreeNames;
    for (int degree = 1; degree <= numDegrees; ++degree)
        degreeNames.add ("Degree " + juce::String (degree));

    // The extra first entry shifts the chord list by one: a stored pad shape k means chord k - 1,
    // and 0 means a chord taken from the scale. notes() and padName() undo this shift.
    auto shapeNames = choices (chordShape);
    shapeNames.insert (0, "From scale");

    for (int pad = 0; pad < numPads; ++pad)
    {
        const auto number = juce::String (pad + 1);
        // The default degrees come from progression 0 and the default shapes are 0, so
        // currentProgression() returns 0 for untouched parameters.
        layout.add (std::make_unique<juce::AudioParameterChoice> (
            juce::ParameterID { padId (false, pad), versionHint }, "Pad " + number + " degree", degreeNames,
            progressions[0].degrees[static_cast<size_t> (pad)]));
        layout.add (std::make_unique<juce::AudioParameterChoice> (
            juce::ParameterID { padId (true, pad), versionHint }, "Pad " + number + " chord", shapeNames, 0));
    }
}

// The position of a text is the parameter's stored value. Reordering a list changes what saved
// settings mean and breaks code that relies on the numbers, such as the PlayMode values and the
// voicing tests in notes(). A new entry also needs a new count in choiceCounts, or readChoice()
// clamps it away.
juce::StringArray Harmony::choices (int index)
{
    juce::StringArray result;
    switch (index)
    {
        case playMode:
            return { "Single notes", "Scale notes", "Fixed chord", "Scale chords", "Pad bank" };
        case tonic:
            return { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };
        case scale:
            for (const auto& s : theory::scales())
                result.add (s.name);
            return result;
        case chordShape:
            for (const auto& c : theory::chords())
                result.add (c.name);
            return result;
        case chordTones:
            return { "Auto", "2 tones", "3 tones", "4 tones", "5 tones", "6 tones", "7 tones" };
        case chordVoicing:
            return { "Close", "Open", "Octave bass", "Open + bass", "Colour tone", "Open + colour" };
        case chordInversion:
            return { "Root position", "First", "Second", "Third" };
        case outsideScale:
            return { "As played", "Mute", "Nearest", "Up", "Down" };
        case keyboardKeys:
            for (auto count : keyCounts)
                result.add (juce::String (count) + " keys");
            return result;
        case keyboardOctave:
            return { "-2 oct", "-1 oct", "Centre", "+1 oct", "+2 oct" };
        default:
            return result;
    }
}

juce::String Harmony::padId (bool shape, int pad)
{
    return juce::String (shape ? "padShape" : "padDegree") + juce::String (pad + 1);
}

void Harmony::write (const juce::String& id, float value)
{
    auto* parameter = state.getParameter (id);
    if (parameter == nullptr)
        return;
    // The gesture lets the host treat the change as one edit. setValueNotifyingHost() takes a 0..1
    // value, hence the conversion: tonic 2 among twelve choices becomes 2/11.
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    parameter->endChangeGesture();
}

void Harmony::set (int index, int value)
{
    if (index >= 0 && index < numChoices)
        write (ids[static_cast<size_t> (index)], static_cast<float> (value));
}

void Harmony::setPad (bool shape, int pad, int value)
{
    if (pad >= 0 && pad < numPads)
        write (padId (shape, pad), static_cast<float> (value));
}

const std::atomic<float>* Harmony::gap (int tone) const
{
    if (tone < firstGapTone || tone > lastGapTone)
        return nullptr;
    return gaps[static_cast<size_t> (tone - firstGapTone)];
}

// Does not check index, which must be 0..9; padDegree() and padShape() likewise need a pad of
// 0..7. Only the stored value is clamped.
int Harmony::choice (int index) const noexcept
{
    return readChoice (values[static_cast<size_t> (index)], choiceCounts[static_cast<size_t> (index)]);
}

int Harmony::padDegree (int pad) const noexcept { return readChoice (degrees[static_cast<size_t> (pad)], numDegrees); }

int Harmony::padShape (int pad) const noexcept
{
    // One more than the number of chords, for the "From scale" entry at 0.
    return readChoice (shapes[static_cast<size_t> (pad)], theory::tables::numChords + 1);
}

const theory::Scale& Harmony::currentScale() const noexcept
{
    return theory::scales()[static_cast<size_t> (choice (scale))];
}

int Harmony::toneArgument() const noexcept
{
    // "Auto" asks for any size; "2 tones" is choice 1.
    const auto value = choice (chordTones);
    return value == 0 ? 0 : value + 1;
}

// With seven intervals, degree 9 takes interval 2 (9 % 7) one octave up (9 / 7). Degree 0 with
// tonic 2 and a first interval of 0 gives key 50.
int Harmony::padRoot (int pad) const noexcept
{
    const auto& intervals = currentScale().intervals;
    const auto n = static_cast<int> (intervals.size());
    const auto degree = padDegree (pad);
    // Degrees beyond the scale's size continue into the next octave.
    return intervals[static_cast<size_t> (degree % n)] + choice (tonic) + octave * (degree / n) + padBaseNote;
}

// Settles first whether a pad or a key is sounding, returns early for results of at most one key,
// then builds a chord on the root and inverts it. A valid pad index makes key irrelevant, whatever
// the play mode.
theory::KeySet Harmony::notes (int key, int pad) const
{
    using namespace theory;

    const auto mode = choice (playMode);
    // In this mode the eight mapped keys act as pads, and the remaining keys fall through to sound
    // as single notes.
    if (pad < 0 && mode == padBank)
        pad = padForKey (key);
    if (pad < 0 && (mode == singleNotes || mode == padBank))
        return single (key);
    if (pad >= numPads)
        return {};

    const auto& sc = currentScale();
    const auto tonicValue = choice (tonic);
    // Moves the scale's pitches to the tonic, so that the mask can be tested against real key
    // numbers.
    const auto keyMask = rotate (sc.mask(), tonicValue);
    const auto outside = static_cast<OutsideScale> (choice (outsideScale));

    if (pad < 0 && mode == scaleNotes)
        return snapToScale (key, keyMask, outside);

    const bool isPad = pad >= 0;
    const auto root = isPad ? padRoot (pad) : key;
    // For a pad, -1 now stands for "From scale". For a key this is the "Chord formula" choice,
    // which is never negative.
    const auto chordIndex = isPad ? padShape (pad) - 1 : choice (chordShape);

    // The six voicing choices combine three switches: 3 sets spread and bassBelow, 5 sets spread
    // and colour, and 0 leaves all three off.
    const auto v = choice (chordVoicing);
    VoicingOptions options;
    options.spread = v == 1 || v == 3 || v == 5;
    options.bassBelow = v == 2 || v == 3;
    options.colour = v == 4 || v == 5;

    KeySet keys;
    // A fixed chord keeps the chosen formula, so the tone count and the outside-scale policy play
    // no part. The other branch serves keys in "Scale chords" mode and pads set to "From scale".
    if ((! isPad && mode == fixedChord) || (isPad && chordIndex >= 0))
        keys = shapeVoicing (voicing (chords()[static_cast<size_t> (chordIndex)], root), keyMask, options);
    else
        keys = generateChord (root, tonicValue, sc, isPad ? -1 : chordIndex, toneArgument(), outside, options).notes;

    // Inversion comes last and works on the voiced keys, so the first note to move is whichever
    // one the voicing left lowest.
    return invert (keys, choice (chordInversion));
}

juce::String Harmony::padName (int pad) const
{
    if (pad < 0 || pad >= numPads)
        return {};

    const auto& sc = currentScale();
    const auto n = static_cast<int> (sc.intervals.size());
    const auto tonicValue = choice (tonic);
    // Leaves out the octave that padRoot() adds for high degrees, since a label names only the
    // pitch. With seven intervals, degrees 0 and 7 share a root name.
    const auto rootClass = tonicValue + sc.intervals[static_cast<size_t> (padDegree (pad) % n)];
    const auto shape = padShape (pad);

    auto name = theory::basicName (rootClass, theory::spellingInKey (rootClass, tonicValue));
    if (shape >= 1)
        return name + theory::chords()[static_cast<size_t> (shape - 1)].symbol;

    const auto index = theory::chooseChord (rootClass, tonicValue, sc, -1, toneArgument());
    if (index >= 0)
        return name + theory::chords()[static_cast<size_t> (index)].symbol;
    // No listed chord was chosen, so the label shows how many keys the pad sounds, e.g. "D (4)".
    // The key argument 0 has no effect, because a pad takes its root from padRoot().
    return name + " (" + juce::String (notes (0, pad).size()) + ")";
}

void Harmony::loadProgression (int index)
{
    if (index < 0 || index >= numProgressions)
        return;
    const auto& progression = progressions[static_cast<size_t> (index)];
    for (int pad = 0; pad < numPads; ++pad)
    {
        setPad (false, pad, progression.degrees[static_cast<size_t> (pad)]);
        // Shape 0 is needed as well as the degrees, because currentProgression() recognises a
        // progression only when each pad is "From scale". Every call here is its own host gesture,
        // sixteen per load.
        setPad (true, pad, 0);
    }
}

int Harmony::currentProgression() const
{
    // One pad with a chord of its own makes the bank custom, even if its degrees match a
    // progression.
    for (int pad = 0; pad < numPads; ++pad)
        if (padShape (pad) != 0)
            return -1;

    for (int index = 0; index < numProgressions; ++index)
    {
        bool same = true;
        // The inner loop stops at the first degree that differs. Tonic, scale and voicing are not
        // compared, so changing them keeps the progression selected.
        for (int pad = 0; pad < numPads && same; ++pad)
            same = padDegree (pad) == progressions[static_cast<size_t> (index)].degrees[static_cast<size_t> (pad)];
        if (same)
            return index;
    }
    return -1;
}
} // namespace celvane
