// Note sets, masks, the catalogues and chord building, checked against worked musical examples.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "theory/KeySet.h"
#include "theory/Theory.h"

namespace
{
using namespace theory;

// Numbers outside 0..127 are ignored by KeySet::set, so a mistyped note in the list vanishes
// without a failure here and only shows up when the set is compared.
KeySet keys (std::initializer_list<int> notes)
{
    KeySet set;
    for (auto n : notes)
        set.set (n, true);
    return set;
}

// Walks upward from lowest() through above() until the search gives -1, so the notes come out
// ascending and the expected vectors must be written in ascending order too. An empty set starts
// at -1 and gives an empty vector.
std::vector<int> members (const KeySet& set)
{
    std::vector<int> result;
    for (int n = set.lowest(); n >= 0; n = set.above (n))
        result.push_back (n);
    return result;
}

// The plain juce::String constructor takes const char* text as ASCII, so literals with accidentals
// or dashes have to be decoded as UTF-8 before they are compared with catalogue names.
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

// Returns a reference into the catalogue rather than a copy, which relies on scales() handing out
// the same object on each call; the ScaleCatalogue test checks that.
const Scale& scaleNamed (const char* name)
{
    for (const auto& s : scales())
        if (s.name == utf8 (name))
            return s;
    // A wrong name marks the test failed but doesn't stop it: the first scale stands in so that
    // the caller still has a valid reference.
    ADD_FAILURE() << "no scale " << name;
    return scales().front();
}

} // namespace

TEST (KeySet, MembershipAndSearchAtTheEdges)
{
    // The set keeps its notes in two words split at 64, so 48 and 60 fall in the first and 64 and
    // 127 in the second. 127 is also the last valid note, with nothing above it.
    KeySet set = keys ({ 48, 60, 64, 127 });
    EXPECT_EQ (set.size(), 4); // members in both words are counted
    EXPECT_FALSE (set.has (-1));
    EXPECT_FALSE (set.has (128));
    EXPECT_EQ (set.above (127), -1);
    EXPECT_EQ (set.above (-5), set.lowest());
    EXPECT_EQ (set.above (63), 64); // across the word boundary
    EXPECT_EQ (set.above (64), 127);

    // Writing an invalid note must leave the whole set alone. Comparing with a copy would also
    // reveal a number that wrapped onto some other note's bit, which a single has() call could
    // miss.
    auto before = set;
    set.set (128, true);
    set.set (-3, true);
    EXPECT_EQ (set, before);

    // The -1 from an empty set is what ends the loop in members() before its first pass.
    EXPECT_EQ (KeySet {}.lowest(), -1);
    EXPECT_EQ (KeySet {}.size(), 0);
}

TEST (PitchMask, RotationTransposesPitchClasses)
{
    const auto major = scaleNamed ("Major / Ionian").mask();
    // Bit n stands for pitch class n: 0xAB5 has bits 0, 2, 4, 5, 7, 9 and 11 set, the white keys
    // when the tonic is C.
    EXPECT_EQ (major, 0xAB5);
    EXPECT_EQ (scaleNamed ("Chromatic").mask(), 0xFFF);
    EXPECT_EQ (Scale {}.mask(), 0);

    struct Case { PitchMask mask; int k; PitchMask expected; };
    // Shifts count modulo 12, in both directions: 14 acts as 2 and -1 as 11. In the last row bits
    // 0, 4 and 7 move to 11, 3 and 6, and bit 0 must wrap to the top instead of being lost.
    const Case cases[] = {
        { 0xAB5, 0, 0xAB5 },
        { 0x001, 11, 0x800 },          // C up eleven is B
        { 0x800, 1, 0x001 },           // B wraps round to C
        { 0xAB5, 2, 0xAD6 },           // D major: D E F# G A B C#
        { 0xAB5, 14, 0xAD6 },          // whole octaves do not matter
        { 0x091, -1, 0x848 },          // C E G down a semitone: B D# F#
    };
    for (const auto& c : cases)
        EXPECT_EQ (rotate (c.mask, c.k), c.expected) << "mask " << c.mask << " by " << c.k;
}

TEST (ScaleCatalogue, FixedOrderAndWellFormedIntervals)
{
    const auto& all = scales();
    // Fatal on a mismatch, because the fixed indices up to 51 below would otherwise read past the
    // end. Inserting or reordering scales shifts these positions and breaks the checks on purpose.
    ASSERT_EQ (all.size(), 52u);
    EXPECT_EQ (all[0].name, "Major / Ionian");
    EXPECT_EQ (all[1].name, "Natural Minor / Aeolian");
    EXPECT_EQ (all[39].name, "Chromatic");
    EXPECT_EQ (all[51].name, utf8 ("Hexatonic ♭2 ♯5"));
    // Non-ASCII names survive decoding: natural sign, en dash.
    EXPECT_EQ (all[8].name, juce::String ("Locrian ") + juce::String::charToString (0x266E) + "6");
    EXPECT_EQ (all[36].name, juce::String ("Diminished (Half") + juce::String::charToString (0x2013) + "Whole)");
    // Compares addresses, not contents: references taken from one call must still point into the
    // catalogue returned by the next.
    EXPECT_EQ (&all, &scales()); // one catalogue for everyone

    for (const auto& s : all)
    {
        // Has to stop the test, since front() and back() on an empty vector are undefined.
        ASSERT_FALSE (s.intervals.empty()) << s.name;
        EXPECT_EQ (s.intervals.front(), 0) << s.name;
        // Strictly rising intervals that start at 0 and end below 12 mean each one is a distinct
        // pitch class, so no two share a bit in the scale's mask.
        for (size_t i = 1; i < s.intervals.size(); ++i)
            EXPECT_LT (s.intervals[i - 1], s.intervals[i]) << s.name;
        EXPECT_LT (s.intervals.back(), 12) << s.name;
    }
    EXPECT_EQ (all[28].intervals, (std::vector<int> { 0, 2, 4, 7, 9 }));
}

TEST (NoteNames, SpellingAndNegativeNotes)
{
    struct Case { int note; Spelling spelling; const char* expected; };
    // Notes below zero still need a pitch class in 0..11: -1 and -13 both come to 11, B. The C++
    // remainder alone would give -1 for them, which is no valid index.
    const Case cases[] = {
        { -1, Spelling::flat, "B" },
        { 61, Spelling::automatic, "C♯" },
        { 70, Spelling::sharp, "A♯" },
        { 70, Spelling::flat, "B♭" },
        { 63, Spelling::flat, "E♭" },
        { 0, Spelling::sharp, "C" },
        { -13, Spelling::sharp, "B" },
        { 127, Spelling::sharp, "G" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (basicName (c.note, c.spelling), utf8 (c.expected)) << c.note;
}

TEST (NoteNames, AKeySpellsItsBlackKeysTheWayItsSignatureDoes)
{
    struct Case { int note; int tonic; Spelling expected; };
    // What matters is the distance up from the tonic, not the note alone. B♭ lies 8 semitones
    // above D and 5 above F, and both want a flat; C♯ above D and G♯ above A are 11 up and want a
    // sharp. Note 68 over tonic 6 is only 2 up, yet flat because the tonic itself is a black key.
    // The row with -2 repeats the first one in a lower octave.
    const Case cases[] = {
        { 70, 2, Spelling::flat },   // B♭ in D minor
        { 70, 5, Spelling::flat },   // B♭ in F major
        { 63, 0, Spelling::flat },   // E♭ in C minor
        { 66, 2, Spelling::sharp },  // F♯ in D major
        { 61, 2, Spelling::sharp },  // C♯ in D major and D harmonic minor
        { 68, 9, Spelling::sharp },  // G♯ in A harmonic minor
        { 66, 0, Spelling::sharp },  // the tritone above C: as near either way, so sharp
        { 68, 10, Spelling::flat },  // A♭ in B♭: a black tonic is named flat
        { 68, 6, Spelling::flat },   // A♭ in G♭, not G♯ in F♯
        { 62, 10, Spelling::sharp }, // a white key has one name
        { -2, 2, Spelling::flat },   // any octave, below zero too
    };
    for (const auto& c : cases)
        EXPECT_EQ (spellingInKey (c.note, c.tonic), c.expected) << c.note << " in key " << c.tonic;
}

TEST (ChordCatalogue, FormulaTokensGiveTheirSemitones)
{
    // Every token that occurs in the catalogue, with the interval it must produce.
    struct Token { const char* text; int semitones; };
    // Keyed by spelling, because different tokens can mean the same distance: 6 and ♭♭7 are both 9
    // semitones, ♯9 and ♭10 both 15. A new spelling in a chord formula needs a row here.
    const Token table[] = {
        { "1", 0 },    { "2", 2 },    { "♭3", 3 },   { "3", 4 },    { "4", 5 },   { "♭5", 6 },  { "5", 7 },
        { "♯5", 8 },   { "6", 9 },    { "♭♭7", 9 },  { "♭7", 10 },  { "7", 11 },  { "♭9", 13 }, { "9", 14 },
        { "♯9", 15 },  { "♭10", 15 }, { "11", 17 },  { "♯11", 18 }, { "♭13", 20 }, { "13", 21 },
    };

    int checked = 0;
    for (const auto& chord : chords())
    {
        juce::StringArray tokens;
        tokens.addTokens (chord.formula, " ", "");
        // The loop pairs token i with interval i, so unequal counts must end the test before it
        // starts indexing.
        ASSERT_EQ (tokens.size(), chord.toneCount()) << chord.name;
        for (int i = 0; i < tokens.size(); ++i)
        {
            const Token* match = nullptr;
            for (const auto& t : table)
                if (tokens[i] == utf8 (t.text))
                    match = &t;
            // An unknown token leaves match null; the fatal check keeps the next line from
            // dereferencing it.
            ASSERT_NE (match, nullptr) << "unexpected token " << tokens[i] << " in " << chord.name;
            EXPECT_EQ (chord.intervals[static_cast<size_t> (i)], match->semitones) << chord.name;
            ++checked;
        }
    }
    // Guards against a loop that checked little or nothing: an empty catalogue would pass
    // everything above. With 77 chords the count has to exceed 231 tokens, more than three per
    // chord on average.
    EXPECT_GT (checked, 77 * 3);
}

TEST (ChordCatalogue, OrderMasksAndToneCounts)
{
    const auto& all = chords();
    // The position in this list is the chord number that chooseChord and generateChord return, so
    // the other tests depend on the order as well as the size.
    ASSERT_EQ (all.size(), 77u);
    EXPECT_EQ (all[0].symbol, "");
    EXPECT_EQ (all[0].name, "Major triad");
    EXPECT_EQ (all[76].symbol, "m6(no5)");

    EXPECT_EQ (all[14].symbol, "dim7");
    EXPECT_EQ (all[14].intervals, (std::vector<int> { 0, 3, 6, 9 }));
    // Bits 0, 3, 6 and 9 make 0x249.
    EXPECT_EQ (all[14].mask, 0x249);

    EXPECT_EQ (all[65].intervals, (std::vector<int> { 0, 5, 10, 15 }));
    // Intervals may run past the octave but the mask folds them: 15 becomes pitch class 3, which
    // is why bit 3 is set although no interval equals 3.
    EXPECT_EQ (all[65].mask, (1 << 0) | (1 << 3) | (1 << 5) | (1 << 10));

    EXPECT_EQ (all[59].intervals, (std::vector<int> { 0, 3, 7, 10, 14, 17, 21 }));

    for (size_t i = 0; i < all.size(); ++i)
    {
        const auto& c = all[i];
        // Rebuilds each mask from the intervals, independently of the stored one. The cast is
        // there because shifting and or-ing produce an int.
        PitchMask mask = 0;
        for (size_t k = 0; k < c.intervals.size(); ++k)
        {
            mask = static_cast<PitchMask> (mask | (1 << pitchClass (c.intervals[k])));
            if (k > 0)
            {
                // Only the order is checked here, with no upper limit of 12 as for scales, since
                // ninths, elevenths and thirteenths lie above the octave.
                EXPECT_LT (c.intervals[k - 1], c.intervals[k]) << c.name;
            }
        }
        EXPECT_EQ (c.mask, mask) << c.name;
        EXPECT_EQ (c.toneCount() == 2, i == 63) << c.name; // the power chord is the only dyad
        EXPECT_LE (c.toneCount(), 7) << c.name;
    }
}

TEST (ChooseChord, FitsTheScaleOnTheDegree)
{
    const auto& cMajor = scaleNamed ("Major / Ionian");
    // A scale carries no tonic of its own; this one becomes D minor only in the rows that pass
    // tonic 2.
    const auto& dMinor = scaleNamed ("Natural Minor / Aeolian");
    const auto& pentatonic = scaleNamed ("Major Pentatonic");

    // A preferred of -1 means no preference and tones of 0 leaves the number of notes open. The
    // expected value is a catalogue index, or -1 when no chord fits.
    struct Case { const char* what; int note; int tonic; const Scale* scale; int preferred; int tones; int expected; };
    // A chord fits when all its tones lie in the transposed scale. On D in C major the major triad
    // would need F♯, so the minor triad, number 1, is chosen. A preferred chord wins only if it
    // fits and has the requested number of tones: number 9 has four, so asking for three gives
    // number 0. Otherwise catalogue order decides, as where 8 comes ahead of the m7.
    const Case cases[] = {
        { "tonic triad", 60, 0, &cMajor, 0, 0, 0 },
        { "major does not fit on ii", 62, 0, &cMajor, 0, 0, 1 },
        { "diminished on vii", 71, 0, &cMajor, 0, 0, 2 },
        { "preferred seventh fits on I", 60, 0, &cMajor, 9, 0, 9 },
        { "Auto falls back to a triad, not a seventh", 62, 0, &cMajor, 9, 0, 1 },
        { "exact tone count rules out the preferred", 60, 0, &cMajor, 9, 3, 0 },
        { "four tones on ii: m6 comes before m7", 62, 0, &cMajor, -1, 4, 8 },
        { "two tones is the power chord", 60, 0, &cMajor, -1, 2, 63 },
        { "no seven-tone chord on I", 60, 0, &cMajor, -1, 7, -1 },
        { "seven tones on ii", 62, 0, &cMajor, -1, 7, 59 },
        { "note outside the scale", 61, 0, &cMajor, 0, 0, -1 },
        { "out-of-range preferred ignored", 60, 0, &cMajor, 500, 0, 0 },
        { "pentatonic third degree", 64, 0, &pentatonic, 0, 0, 64 },
        { "tonic transposes the degree", 62, 2, &dMinor, 0, 3, 1 },
        { "bVI of D minor is major", 58, 2, &dMinor, 0, 3, 0 },
        { "note below the tonic", 0, 2, &dMinor, -1, 0, 0 }, // C is the seventh degree of D minor
    };
    for (const auto& c : cases)
        EXPECT_EQ (chooseChord (c.note, c.tonic, *c.scale, c.preferred, c.tones), c.expected) << c.what;
}

TEST (Voicing, ClosePositionLoweredToFit)
{
    struct Case { int chord; int root; std::vector<int> expected; };
    // A chord that is too high drops by whole octaves until its top note fits: 120 + 21 = 141
    // needs two, giving a root of 96. Nothing is raised at the bottom, so root -3 is simply left
    // out and the other tones stay put.
    const Case cases[] = {
        { 0, 60, { 60, 64, 67 } },
        { 62, 120, { 96, 100, 103, 107, 110, 114, 117 } }, // maj13(#11): highest must be 127 or below
        { 0, 127, { 115, 119, 122 } },
        { 0, 120, { 120, 124, 127 } },                      // already fits: unchanged
        { 10, -3, { 1, 4, 7 } },                            // below 0: those notes are left out
    };
    for (const auto& c : cases)
        EXPECT_EQ (members (voicing (chords()[static_cast<size_t> (c.chord)], c.root)), c.expected)
            << chords()[static_cast<size_t> (c.chord)].name << " on " << c.root;

    // A default Chord has no tones, so even a valid root yields no notes.
    EXPECT_EQ (voicing (Chord {}, 60).size(), 0);
}

TEST (ShapeVoicing, OptionsAndRangeFit)
{
    const auto cMajorKey = scaleNamed ("Major / Ionian").mask();
    VoicingOptions none;
    VoicingOptions spread; spread.spread = true;
    VoicingOptions bass; bass.bassBelow = true;
    VoicingOptions colour; colour.colour = true;
    VoicingOptions spreadColour; spreadColour.spread = true; spreadColour.colour = true;
    VoicingOptions doubled; doubled.doubleLowest = true;
    // Used with a lone note to show that it comes back unchanged even with the options on: no
    // bass, colour or doubling is added to it.
    VoicingOptions all { true, true, true, true };

    struct Case { const char* what; KeySet chord; PitchMask key; VoicingOptions options; std::vector<int> expected; };
    // Spread lifts every second note an octave: 60 64 67 71 turns into 60 67 76 83. The colour
    // note is not lifted itself, so 74 stays while 64 becomes 76. A taken place pushes a note one
    // octave further, as 64 goes past 76 to 88. Whole voicings then shift by octaves to fit: 120
    // 127 136 becomes 108 115 124, and a bass at -7 raises everything by 12. When both ends cannot
    // fit, 0 is kept and the lifted 127 is dropped.
    const Case cases[] = {
        { "no flags", keys ({ 60, 64, 67 }), cMajorKey, none, { 60, 64, 67 } },
        { "single note untouched", keys ({ 60 }), cMajorKey, all, { 60 } },
        { "spread triad", keys ({ 60, 64, 67 }), cMajorKey, spread, { 60, 67, 76 } },
        { "spread seventh", keys ({ 60, 64, 67, 71 }), cMajorKey, spread, { 60, 67, 76, 83 } },
        { "octave bass", keys ({ 60, 64, 67 }), cMajorKey, bass, { 48, 60, 64, 67 } },
        { "colour ninth over a triad", keys ({ 60, 64, 67 }), cMajorKey, colour, { 60, 64, 67, 74 } },
        { "colour eleventh over a seventh", keys ({ 60, 64, 67, 71 }), cMajorKey, colour, { 60, 64, 67, 71, 77 } },
        { "spread and colour", keys ({ 60, 64, 67 }), cMajorKey, spreadColour, { 60, 67, 74, 76 } },
        { "colour needs a key", keys ({ 60, 64, 67 }), 0, colour, { 60, 64, 67 } },
        { "doubled lowest skips taken octave", keys ({ 60, 72 }), cMajorKey, doubled, { 60, 72, 84 } },
        { "spread lowered at the top", keys ({ 120, 124, 127 }), cMajorKey, spread, { 108, 115, 124 } },
        { "bass raised at the bottom", keys ({ 5, 9, 12 }), cMajorKey, bass, { 5, 17, 21, 24 } },
        { "low end wins", keys ({ 0, 127 }), cMajorKey, spread, { 0 } },
        { "spread collision moves up an octave", keys ({ 60, 64, 76 }), cMajorKey, spread, { 60, 76, 88 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (members (shapeVoicing (c.chord, c.key, c.options)), c.expected) << c.what;
}

TEST (GenerateChord, KeysInAndOutsideTheScale)
{
    const auto& cMajor = scaleNamed ("Major / Ionian");
    const auto& pentatonic = scaleNamed ("Major Pentatonic");
    // Deliberately lacks the 0 that catalogue scales start with, so that searching down from note
    // 0 has no scale note left to find.
    const Scale onlyCSharp { "C sharp alone", { 1 } };
    VoicingOptions none;

    struct Case
    {
        const char* what;
        int note;
        const Scale* scale;
        int preferred;
        int tones;
        OutsideScale outside;
        std::vector<int> notes;
        // The key the chord was built on, before any lowering to fit, so it can lie above all the
        // notes. It is -1 when no chord was built.
        int root;
        // A catalogue index, or -1 for a stack of scale notes, a key passed through as played and
        // a muted key; the notes and the muted flag tell these apart.
        int chord;
        bool muted;
    };
    // Key 126 lies between scale notes 125 and 127; the tie goes up, and 127 131 134 drops an
    // octave while root stays 127. A search that leaves 0..127 mutes the key. When seven tones are
    // asked for and no catalogue chord fits, every other scale note is stacked: from 124 that
    // reaches 144, so the stack drops two octaves to 100..120.
    const Case cases[] = {
        { "tonic", 60, &cMajor, 0, 0, OutsideScale::nearest, { 60, 64, 67 }, 60, 0, false },
        { "ii falls back to minor", 62, &cMajor, 0, 0, OutsideScale::nearest, { 62, 65, 69 }, 62, 1, false },
        { "vii diminished", 71, &cMajor, 0, 0, OutsideScale::nearest, { 71, 74, 77 }, 71, 2, false },
        { "preferred seventh", 60, &cMajor, 9, 0, OutsideScale::nearest, { 60, 64, 67, 71 }, 60, 9, false },
        { "seventh not on ii", 62, &cMajor, 9, 0, OutsideScale::nearest, { 62, 65, 69 }, 62, 1, false },
        { "nearest: up wins the tie", 61, &cMajor, 0, 0, OutsideScale::nearest, { 62, 65, 69 }, 62, 1, false },
        { "down", 61, &cMajor, 0, 0, OutsideScale::down, { 60, 64, 67 }, 60, 0, false },
        { "up", 63, &cMajor, 0, 0, OutsideScale::up, { 64, 67, 71 }, 64, 1, false },
        { "mute", 61, &cMajor, 0, 0, OutsideScale::mute, {}, -1, -1, true },
        { "as played", 61, &cMajor, 0, 0, OutsideScale::asPlayed, { 61 }, -1, -1, false },
        { "nearest at the top, lowered", 126, &cMajor, 0, 0, OutsideScale::nearest, { 115, 119, 122 }, 127, 0, false },
        { "up past 127 finds nothing", 127, &scaleNamed ("Locrian"), 0, 0, OutsideScale::up, {}, -1, -1, true },
        { "down to the lowest note", 1, &scaleNamed ("Whole Tone"), 0, 0, OutsideScale::down, { 0, 4, 8 }, 0, 3, false },
        { "down below 0 finds nothing", 0, &onlyCSharp, 0, 0, OutsideScale::down, {}, -1, -1, true },
        { "stacked seven tones", 60, &cMajor, 0, 7, OutsideScale::nearest, { 60, 64, 67, 71, 74, 77, 81 }, 60, -1, false },
        { "two tones", 60, &cMajor, 0, 2, OutsideScale::nearest, { 60, 67 }, 60, 63, false },
        { "pentatonic quartal", 64, &pentatonic, 0, 0, OutsideScale::nearest, { 64, 69, 74 }, 64, 64, false },
        { "stacked scale chord lowered to fit", 124, &cMajor, -1, 7, OutsideScale::nearest, { 100, 103, 107, 110, 113, 117, 120 }, 124, -1, false },
    };
    for (const auto& c : cases)
    {
        const auto result = generateChord (c.note, 0, *c.scale, c.preferred, c.tones, c.outside, none);
        EXPECT_EQ (members (result.notes), c.notes) << c.what;
        EXPECT_EQ (result.root, c.root) << c.what;
        EXPECT_EQ (result.chord, c.chord) << c.what;
        EXPECT_EQ (result.muted, c.muted) << c.what;
    }
}

TEST (GenerateChord, StackedChordUsesTheVoicingOptions)
{
    // No seven-tone catalogue chord fits on C major's tonic; the stack still gets its octave bass.
    VoicingOptions bass;
    // The bass is the root an octave down, 60 - 12 = 48, added below the seven stacked notes for
    // eight in all.
    bass.bassBelow = true;
    const auto result = generateChord (60, 0, scales()[0], -1, 7, OutsideScale::nearest, bass);
    EXPECT_EQ (members (result.notes), (std::vector<int> { 48, 60, 64, 67, 71, 74, 77, 81 }));
    EXPECT_EQ (result.chord, -1);
}

TEST (GenerateChord, EveryKeyInEveryScaleGivesNotesInRange)
{
    // A sweep over the catalogues: nothing escapes 0..127, scale keys are never muted, and a chord built
    // from the catalogue keeps every tone, since only its top is ever moved.
    for (const auto& scale : scales())
        for (int tonic = 0; tonic < 12; tonic += 5)
            for (int tones = 0; tones <= 7; ++tones)
                for (int note = 0; note < 128; ++note)
                {
                    // Tonics 0, 5 and 10 with tone counts 0 to 7 over 52 scales and 128 keys make
                    // 159744 calls. The checks are fatal so that one broken rule reports once
                    // instead of flooding the output.
                    const auto result = generateChord (note, tonic, scale, 0, tones, OutsideScale::nearest, {});
                    // The scale's mask is relative to its tonic, so it has to be rotated before an
                    // absolute note can be looked up in it.
                    const bool inKey = containsPitch (rotate (scale.mask(), tonic), note);
                    ASSERT_TRUE (! inKey || ! result.muted) << scale.name << " " << note;
                    // A tone pushed outside 0..127 would be missing from the set and make it
                    // smaller than the catalogue chord. Results without a chord number have no
                    // catalogue count, so their own size is used.
                    const auto expected = result.chord >= 0 ? chords()[static_cast<size_t> (result.chord)].toneCount()
                                                            : result.notes.size();
                    ASSERT_EQ (result.notes.size(), expected) << scale.name << " " << note << " tones " << tones;
                    // Holds both ways: a muted key gives no notes, and a key that gives no notes
                    // must say it is muted.
                    ASSERT_EQ (result.muted, result.notes.size() == 0) << scale.name << " " << note;
                }
}
