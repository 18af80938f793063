// The harmony parameters as the host sees them, the notes one key or pad sounds, pad labels and
// progressions, all read through a real parameter state.
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "harmony/HarmonyHost.h"

namespace
{
using celvane::Harmony;
using celvane::testing::HarmonyHost;

// The expected names contain ♭ and ♯ as multi-byte UTF-8. Building a juce::String straight from
// the char pointer would not decode those bytes, so the comparison with padName() would fail.
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

// Flattens a key set into an ascending vector that gtest can compare and print. The walk ends at
// the first negative number, so lowest() has to be negative for an empty set; muted keys then
// compare equal to {}.
std::vector<int> members (const theory::KeySet& set)
{
    std::vector<int> result;
    for (int n = set.lowest(); n >= 0; n = set.above (n))
        result.push_back (n);
    return result;
}

// gtest builds a new fixture for each test, so each one starts from the default parameter values.
class HarmonyTest : public ::testing::Test
{
protected:
    // Must stay declared before harmony, which is bound through this pointer during construction.
    std::unique_ptr<HarmonyHost> host = std::make_unique<HarmonyHost>();
    // Refers to the Harmony inside the first host only. A test that replaces host must go through
    // host->harmony from then on, because this reference does not follow the new object.
    Harmony& harmony = host->harmony;
};
} // namespace

// Pins the order as well as the set of parameters: 10 choice parameters, then 7 gaps, then 8 pads
// with 2 parameters each, 33 in all. Adding, removing or moving one shifts the fixed indices used
// further down.
TEST_F (HarmonyTest, LayoutListsTheParametersInOrder)
{
    std::vector<juce::String> expected;
    for (auto* id : Harmony::ids)
        expected.push_back (id);
    // Gaps are numbered by the tone they precede, so they start at 2: nothing comes before the
    // first tone.
    for (int tone = 2; tone <= 8; ++tone)
        expected.push_back ("chordGap" + juce::String (tone));
    // Degree and chord alternate pad by pad. Pad 1 takes indices 17 and 18, and pad 8 ends at 17 +
    // 2 * 7 + 1 = 32.
    for (int pad = 1; pad <= 8; ++pad)
    {
        expected.push_back ("padDegree" + juce::String (pad));
        expected.push_back ("padShape" + juce::String (pad));
    }

    const auto& parameters = host->getParameters();
    // Has to be fatal, because the loop below indexes expected with no bounds check of its own.
    ASSERT_EQ (parameters.size(), 33);
    for (int i = 0; i < parameters.size(); ++i)
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), expected[static_cast<size_t> (i)]);
        EXPECT_EQ (parameter->getVersionHint(), 2) << parameter->getParameterID();
        EXPECT_TRUE (parameter->isAutomatable());
    }

    EXPECT_EQ (parameters[3]->getName (100), "Chord formula");
    EXPECT_EQ (parameters[10]->getName (100), "Gap before tone 2");
    EXPECT_EQ (parameters[10]->getLabel(), "s");
    EXPECT_EQ (parameters[17]->getName (100), "Pad 1 degree");
    EXPECT_EQ (parameters[32]->getName (100), "Pad 8 chord");
}

TEST_F (HarmonyTest, DefaultsAndRanges)
{
    // Expected values are real values, not normalised ones. For a choice parameter that is the
    // zero-based entry: tonic 2 is D, padDegree2 at 5 is the sixth degree, and chordTones 2 means
    // three tones because entry 0 is Auto.
    struct Case { const char* id; float expected; };
    const Case defaults[] = {
        { "playMode", 0 }, { "tonic", 2 }, { "scale", 1 }, { "chordShape", 0 }, { "chordTones", 2 },
        { "chordVoicing", 0 }, { "chordInversion", 0 }, { "outsideScale", 2 }, { "keyboardKeys", 2 },
        { "keyboardOctave", 2 }, { "chordGap2", 0 }, { "chordGap8", 0 },
        { "padDegree1", 0 }, { "padDegree2", 5 }, { "padDegree3", 3 }, { "padDegree4", 4 },
        { "padDegree5", 0 }, { "padDegree6", 2 }, { "padDegree7", 3 }, { "padDegree8", 4 },
        { "padShape1", 0 }, { "padShape8", 0 },
    };
    for (const auto& c : defaults)
        EXPECT_EQ (host->value (c.id), c.expected) << c.id;

    // Gaps: 0..30 s, 2 s at the middle of the travel, snapped to milliseconds.
    auto* gap = host->state.getParameter ("chordGap5");
    EXPECT_NEAR (gap->convertFrom0to1 (0.5f), 2.0f, 0.001f);
    EXPECT_FLOAT_EQ (gap->convertFrom0to1 (1.0f), 30.0f);
    // The value is snapped, stored as a normalised position on a skewed range and converted back,
    // so a small float error remains and the check needs a tolerance.
    host->setValue ("chordGap5", 0.12345f);
    EXPECT_NEAR (host->value ("chordGap5"), 0.123f, 1.0e-6f);

    auto* shape = dynamic_cast<juce::AudioParameterChoice*> (host->state.getParameter ("padShape3"));
    ASSERT_NE (shape, nullptr);
    // The 77 catalogue chords plus "From scale" in front. A pad's chord number is therefore one
    // higher than the same chord in chordShape: the dominant seventh is 10 there and 11 here.
    EXPECT_EQ (shape->choices.size(), 78);
    EXPECT_EQ (shape->choices[0], "From scale");
    EXPECT_EQ (shape->choices[77], "Minor sixth without fifth");
    auto* degree = dynamic_cast<juce::AudioParameterChoice*> (host->state.getParameter ("padDegree3"));
    ASSERT_NE (degree, nullptr);
    EXPECT_EQ (degree->choices.size(), 12);
    EXPECT_EQ (degree->choices[11], "Degree 12");
}

TEST_F (HarmonyTest, ChoiceListsAndPadIds)
{
    // index selects the same slot in Harmony::ids, Harmony::names and choices(); probe is the
    // entry whose text is checked, which catches a list of the right length in the wrong order.
    struct Case { int index; int size; int probe; const char* text; };
    const Case cases[] = {
        { 0, 5, 4, "Pad bank" },          { 1, 12, 10, "Bb" },
        { 2, 52, 1, "Natural Minor / Aeolian" }, { 3, 77, 10, "Dominant seventh" },
        { 4, 7, 0, "Auto" },              { 5, 6, 5, "Open + colour" },
        { 6, 4, 3, "Third" },             { 7, 5, 2, "Nearest" },
        { 8, 8, 5, "76 keys" },           { 9, 5, 0, "-2 oct" },
    };
    for (const auto& c : cases)
    {
        const auto list = Harmony::choices (c.index);
        EXPECT_EQ (list.size(), c.size) << c.index;
        EXPECT_EQ (list[c.probe], c.text) << c.index;
        auto* parameter = dynamic_cast<juce::AudioParameterChoice*> (host->state.getParameter (Harmony::ids[static_cast<size_t> (c.index)]));
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->choices, list) << c.index;
        EXPECT_EQ (parameter->getName (100), Harmony::names[static_cast<size_t> (c.index)]);
    }
    // Valid indices run from 0 to 9; the first value beyond either end must give an empty list.
    EXPECT_TRUE (Harmony::choices (-1).isEmpty());
    EXPECT_TRUE (Harmony::choices (10).isEmpty());

    // padId() takes a zero-based pad, while the ID it returns counts from 1.
    EXPECT_EQ (Harmony::padId (false, 0), "padDegree1");
    EXPECT_EQ (Harmony::padId (true, 7), "padShape8");
}

// gap() takes the tone number itself, 2 to 8, and returns null outside that range. Tone 5 is left
// alone to show that writing tones 2 and 8 does not reach another gap.
TEST_F (HarmonyTest, GapAccessorReadsTheLiveValues)
{
    host->setValue ("chordGap2", 0.05f);
    host->setValue ("chordGap8", 1.5f);
    ASSERT_NE (harmony.gap (2), nullptr);
    EXPECT_FLOAT_EQ (harmony.gap (2)->load(), 0.05f);
    EXPECT_FLOAT_EQ (harmony.gap (8)->load(), 1.5f);
    EXPECT_FLOAT_EQ (harmony.gap (5)->load(), 0.0f);
    EXPECT_EQ (harmony.gap (1), nullptr);
    EXPECT_EQ (harmony.gap (9), nullptr);
}

TEST_F (HarmonyTest, NotesForEveryPlayMode)
{
    using Settings = std::vector<std::pair<const char*, float>>;
    // key is a MIDI note. A pad of -1 means the keyboard was played; a pad from 0 to 7 decides the
    // notes in place of the key, and pad 8 gives nothing even though key 8 is a valid note.
    struct Case { const char* what; Settings settings; int key; int pad; std::vector<int> expected; };

    // Rows start from D natural minor. Key 61 is equally far from 60 and 62, and nearest takes the
    // upper one. Inversion lifts the lowest note by octaves to a free place: with octave bass, 50
    // would land on the occupied 62, so it goes to 74. A note that would pass 127 stays put, as
    // 120 does. Degree 11 in a five-note scale is two octaves plus one step: 50 + 24 + 2 = 76.
    const Case cases[] = {
        { "defaults play single notes", {}, 61, -1, { 61 } },
        { "single notes ignore the scale", { { "playMode", 0 }, { "outsideScale", 1 } }, 61, -1, { 61 } },

        { "scale note kept", { { "playMode", 1 } }, 62, -1, { 62 } },
        { "scale notes: nearest", { { "playMode", 1 } }, 61, -1, { 62 } },
        { "scale notes: down", { { "playMode", 1 }, { "outsideScale", 4 } }, 61, -1, { 60 } },
        { "scale notes: up", { { "playMode", 1 }, { "outsideScale", 3 } }, 61, -1, { 62 } },
        { "scale notes: mute", { { "playMode", 1 }, { "outsideScale", 1 } }, 61, -1, {} },
        { "scale notes: as played", { { "playMode", 1 }, { "outsideScale", 0 } }, 61, -1, { 61 } },
        { "scale notes: nothing above 127", { { "playMode", 1 }, { "tonic", 1 }, { "outsideScale", 3 } }, 127, -1, {} },
        { "scale notes never build chords", { { "playMode", 1 }, { "chordVoicing", 3 }, { "chordInversion", 2 } }, 62, -1, { 62 } },

        { "fixed chord on any key", { { "playMode", 2 }, { "chordShape", 10 } }, 61, -1, { 61, 65, 68, 71 } },
        { "fixed chord ignores outside policy", { { "playMode", 2 }, { "chordShape", 10 }, { "outsideScale", 1 } }, 61, -1, { 61, 65, 68, 71 } },
        { "second inversion", { { "playMode", 2 }, { "chordInversion", 2 } }, 60, -1, { 67, 72, 76 } },
        { "third inversion of a triad", { { "playMode", 2 }, { "chordInversion", 3 } }, 60, -1, { 72, 76, 79 } },
        { "inversion stops at the top", { { "playMode", 2 }, { "chordInversion", 1 } }, 120, -1, { 120, 124, 127 } },

        { "scale chords: minor on D", { { "playMode", 3 } }, 62, -1, { 62, 65, 69 } },
        { "scale chords: major on Bb", { { "playMode", 3 } }, 58, -1, { 58, 62, 65 } },
        { "scale chords: key outside snaps", { { "playMode", 3 } }, 61, -1, { 62, 65, 69 } },
        { "scale chords: key outside muted", { { "playMode", 3 }, { "outsideScale", 1 } }, 61, -1, {} },
        { "scale chords: Auto keeps a fitting seventh", { { "playMode", 3 }, { "chordShape", 9 }, { "chordTones", 0 } }, 65, -1, { 65, 69, 72, 76 } },
        { "scale chords: four tones", { { "playMode", 3 }, { "chordTones", 3 } }, 62, -1, { 62, 65, 69, 72 } },
        { "octave bass", { { "playMode", 3 }, { "chordVoicing", 2 } }, 62, -1, { 50, 62, 65, 69 } },
        { "octave bass, first inversion", { { "playMode", 3 }, { "chordVoicing", 2 }, { "chordInversion", 1 } }, 62, -1, { 62, 65, 69, 74 } },
        { "open + colour", { { "playMode", 3 }, { "chordVoicing", 5 } }, 62, -1, { 62, 69, 76, 77 } },
        { "open + bass", { { "playMode", 3 }, { "chordVoicing", 3 } }, 62, -1, { 50, 62, 69, 77 } },

        { "second pad at defaults", {}, 1, 1, { 58, 62, 65 } },
        { "a pad plays its chord in any mode", { { "playMode", 1 } }, 0, 0, { 50, 53, 57 } },
        { "pad with a catalogue chord", { { "padShape3", 11 } }, 2, 2, { 55, 59, 62, 65 } },
        { "pad degree past a five-note scale", { { "scale", 28 }, { "padDegree1", 11 }, { "padShape1", 1 } }, 0, 0, { 76, 80, 83 } },
        { "pad uses the voicing and inversion", { { "chordVoicing", 2 }, { "chordInversion", 1 } }, 0, 0, { 50, 53, 57, 62 } },
        { "pad from scale ignores the chord formula", { { "chordShape", 10 } }, 0, 0, { 50, 53, 57 } },
        { "no ninth pad", {}, 8, 8, {} },
    };

    for (const auto& c : cases)
    {
        // A new host per row keeps one row's settings from leaking into the next. The fixture's
        // harmony still refers to the old host, hence host->harmony below.
        host = std::make_unique<HarmonyHost>();
        for (const auto& [id, value] : c.settings)
            host->setValue (id, value);
        EXPECT_EQ (members (host->harmony.notes (c.key, c.pad)), c.expected) << c.what;
    }
}

TEST_F (HarmonyTest, PadBankModeMapsWhiteKeysToPads)
{
    host->setValue ("playMode", 4);
    // At the defaults, pads 3 and 7 (counted from 0) both sound A minor, so a mix-up between them
    // would go unnoticed.
    host->setValue ("padShape4", 10); // a distinct chord on pad 3, to tell the pads apart
    const int padKeys[] = { 48, 50, 52, 53, 55, 57, 59, 60 };
    for (int pad = 0; pad < 8; ++pad)
        EXPECT_EQ (host->harmony.notes (padKeys[pad], -1), host->harmony.notes (pad, pad)) << "pad " << pad;

    EXPECT_EQ (members (host->harmony.notes (52, -1)), members (host->harmony.notes (2, 2)));
    // Pad 3 has degree 4, which is A at 50 + 7 = 57, and the chosen chord adds 61, 64 and 68.
    EXPECT_EQ (members (host->harmony.notes (53, -1)), (std::vector<int> { 57, 61, 64, 68 }));
    // Black keys and keys outside 48 to 60 play themselves. The outside-scale setting is not
    // applied: 61 and 49 are outside D minor and still come back unchanged, although the default
    // is to snap to the nearest scale note.
    EXPECT_EQ (members (host->harmony.notes (61, -1)), (std::vector<int> { 61 }));
    EXPECT_EQ (members (host->harmony.notes (47, -1)), (std::vector<int> { 47 }));
    EXPECT_EQ (members (host->harmony.notes (49, -1)), (std::vector<int> { 49 }));
}

TEST_F (HarmonyTest, NotesFollowParameterChanges)
{
    // No state is cached: the next note sees automation at once.
    host->setValue ("playMode", 3);
    // In the default single-note mode, key 62 would come back alone.
    EXPECT_EQ (members (harmony.notes (62, -1)), (std::vector<int> { 62, 65, 69 }));
    host->setValue ("tonic", 0);
    host->setValue ("scale", 0);
    EXPECT_EQ (members (harmony.notes (60, -1)), (std::vector<int> { 60, 64, 67 }));
}

TEST_F (HarmonyTest, PadNames)
{
    const char* defaults[] = { "Dm", "B♭", "Gm", "Am", "Dm", "F", "Gm", "Am" }; // D minor spells flats
    for (int pad = 0; pad < 8; ++pad)
        EXPECT_EQ (harmony.padName (pad), utf8 (defaults[pad])) << pad;

    using Settings = std::vector<std::pair<const char*, float>>;
    struct Case { const char* what; Settings settings; int pad; const char* expected; };
    // Pads keep their default degrees unless a row changes them, so pad 1 is the sixth degree and
    // pad 2 the fourth. The number in brackets counts sounding notes: chordTones 6 is seven tones,
    // and octave bass makes it eight. Degree 8 in a seven-note scale wraps to 8 - 7 = 1, the
    // second degree, so the name is Edim.
    const Case cases[] = {
        { "catalogue chord symbol", { { "padShape1", 11 } }, 0, "D7" },
        { "major triad has no symbol", { { "padShape1", 1 } }, 0, "D" },
        { "stacked chord shows its size", { { "chordTones", 6 } }, 0, "D (7)" },
        { "stacked chord counts its voicing", { { "chordTones", 6 }, { "chordVoicing", 2 } }, 0, "D (8)" },
        { "tonic moves the names", { { "tonic", 0 }, { "scale", 0 } }, 1, "Am" },
        { "a flat key spells flats", { { "tonic", 5 }, { "scale", 0 } }, 2, "B♭" },
        { "a sharp key spells sharps", { { "tonic", 4 }, { "scale", 0 } }, 1, "C♯m" },
        { "a tonic on a black key is named flat", { { "tonic", 10 }, { "scale", 0 } }, 2, "E♭" },
        { "degree past the scale wraps", { { "padDegree1", 8 } }, 0, "Edim" },
        { "no such pad", {}, 8, "" },
    };
    for (const auto& c : cases)
    {
        host = std::make_unique<HarmonyHost>();
        for (const auto& [id, value] : c.settings)
            host->setValue (id, value);
        EXPECT_EQ (host->harmony.padName (c.pad), utf8 (c.expected)) << c.what;
    }
}

TEST_F (HarmonyTest, SettersWriteOneGesturePerParameter)
{
    // Hosts use the begin and end of a gesture to group a change for automation and undo, so each
    // write needs exactly one pair.
    struct Counter : juce::AudioProcessorParameter::Listener
    {
        int begins = 0, ends = 0, changes = 0;
        void parameterValueChanged (int, float) override { ++changes; }
        void parameterGestureChanged (int, bool starting) override { ++(starting ? begins : ends); }
    } counter;
    for (auto* parameter : host->getParameters())
        parameter->addListener (&counter);

    harmony.set (Harmony::scale, 28);
    harmony.setPad (true, 2, 5);
    harmony.setPad (false, 7, 11);
    EXPECT_EQ (host->value ("scale"), 28);
    EXPECT_EQ (host->value ("padShape3"), 5);
    EXPECT_EQ (host->value ("padDegree8"), 11);
    EXPECT_EQ (counter.begins, 3);
    EXPECT_EQ (counter.ends, 3);

    harmony.loadProgression (2);
    // Eight degrees and eight chords are written, each in its own gesture. Chords already at "From
    // scale" count too: only pad 3 had another one here.
    EXPECT_EQ (counter.begins, 3 + 16);
    EXPECT_EQ (counter.ends, 3 + 16);

    // Out-of-range indices touch nothing.
    const auto before = host->snapshot();
    harmony.set (10, 1);
    harmony.set (-1, 1);
    harmony.setPad (true, 8, 1);
    harmony.setPad (false, -1, 1);
    EXPECT_EQ (host->snapshot(), before);

    // The parameters keep plain pointers to their listeners, and counter goes out of scope before
    // the fixture's host does. The checks above are EXPECT, not ASSERT, so a failure still reaches
    // this loop.
    for (auto* parameter : host->getParameters())
        parameter->removeListener (&counter);
}

TEST_F (HarmonyTest, ProgressionsLoadAndAreRecognised)
{
    EXPECT_EQ (harmony.currentProgression(), 0); // the default pads are "Homeward signal"

    const auto before = host->snapshot();
    // Twelve progressions are numbered 0 to 11, so 12 and -1 are the nearest invalid indices and
    // must change nothing.
    harmony.loadProgression (12);
    harmony.loadProgression (-1);
    EXPECT_EQ (host->snapshot(), before);

    for (int index = 0; index < Harmony::numProgressions; ++index)
    {
        host->setValue ("padShape5", 3); // a chord on a pad is cleared by loading
        harmony.loadProgression (index);
        // Two progressions with the same eight degrees would leave identical pad settings and
        // could not both be recognised, so this also requires a new progression to differ from the
        // others.
        EXPECT_EQ (harmony.currentProgression(), index) << Harmony::progressions[static_cast<size_t> (index)].name;
        for (int pad = 0; pad < 8; ++pad)
        {
            EXPECT_EQ (host->value (Harmony::padId (false, pad)), Harmony::progressions[static_cast<size_t> (index)].degrees[static_cast<size_t> (pad)]);
            EXPECT_EQ (host->value (Harmony::padId (true, pad)), 0);
        }
    }
    EXPECT_EQ (juce::String (Harmony::progressions[11].name), "Scale degrees");

    // The loop leaves progression 11 loaded. One pad with its own chord is enough to break the
    // match, and putting it back to "From scale" restores it, so recognition depends on the
    // current pad values and not on which progression was loaded last.
    harmony.setPad (true, 4, 2);
    EXPECT_EQ (harmony.currentProgression(), -1);
    harmony.setPad (true, 4, 0);
    EXPECT_EQ (harmony.currentProgression(), 11);
    harmony.setPad (false, 0, 9);
    EXPECT_EQ (harmony.currentProgression(), -1);
}
