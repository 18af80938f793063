// The sequencer's parameters and pattern model: ids, host order, defaults, load, match, value checks.
#include "SequenceRig.h"
#include "support/DecimalCommaLocale.h"

#include <cstdlib>

using namespace celvane;
using namespace celvane::testing;

namespace
{
// Records parameter callbacks as text such as "begin seqTempo", in the order they arrive and
// without the value, so a test can compare a whole call sequence with one list. It registers
// itself on construction and removes itself on destruction, so declare it after the Rig: locals
// are destroyed in reverse order, and the processor must still exist when the listener is removed.
struct GestureLog : juce::AudioProcessorListener
{
    juce::StringArray calls;
    juce::AudioProcessor& processor;

    explicit GestureLog (juce::AudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~GestureLog() override { processor.removeListener (this); }

    // Turns the callback's index in the processor's parameter list into the parameter's ID. The
    // cast result is used directly, so the index must belong to a RangedAudioParameter.
    juce::String idOf (int index) const
    {
        return dynamic_cast<juce::RangedAudioParameter*> (processor.getParameters()[index])->getParameterID();
    }
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { calls.add ("set " + idOf (index)); }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { calls.add ("begin " + idOf (index)); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { calls.add ("end " + idOf (index)); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
};
} // namespace

// Checks the factory data against the ranges that the layout test expects of the parameters. A
// value outside them could not be stored by a load, and match would then fail to recognise the
// pattern.
TEST (SequencePatterns, BankHoldsThirtyPatternsWithinParameterRanges)
{
    const auto& bank = patterns();
    ASSERT_EQ (bank.size(), 30u);
    EXPECT_STREQ (bank.front().name, "Telemetry");
    EXPECT_STREQ (bank.back().name, "Ion Backbeat");
    // Both calls must yield the same object, so references taken from the bank, as the tests here
    // do, all point into one table.
    EXPECT_EQ (&bank, &patterns());

    for (const auto& pattern : bank)
    {
        SCOPED_TRACE (pattern.name);
        EXPECT_GE (pattern.length, 1);
        EXPECT_LE (pattern.length, 32);
        EXPECT_GE (pattern.division, 0);
        EXPECT_LE (pattern.division, 7);
        EXPECT_GE (pattern.swing, 0);
        EXPECT_LE (pattern.swing, 65);
        for (int s = 0; s < maxSteps; ++s)
        {
            const auto& step = pattern.steps[(size_t) s];
            // Slots past the length must equal rest() exactly. All 32 slots are loaded and
            // compared, so stray data here would matter although it never sounds.
            if (s >= pattern.length)
            {
                EXPECT_EQ (step, rest()) << "step " << s;
                continue;
            }
            // Velocity 0 is allowed because a silent step within the length is stored that way.
            // Octave has to be 0: factory steps put the whole transposition into pitch, from -24
            // to 24.
            EXPECT_TRUE (step.pitch >= -24 && step.pitch <= 24 && step.velocity >= 0 && step.velocity <= 127
                         && step.gate >= 5 && step.gate <= 99 && step.repeats >= 1 && step.repeats <= 4 && step.octave == 0)
                << "step " << s;
        }
    }
}

TEST (SequencePatterns, SpotValuesFromTheBank)
{
    const auto& bank = patterns();
    const auto& telemetry = bank[0];
    EXPECT_EQ (telemetry.length, 16);
    EXPECT_EQ (telemetry.root, 45);
    EXPECT_EQ (telemetry.swing, 4);
    EXPECT_EQ (telemetry.steps[0], hit (0, 112, 63));
    // Step fields run pitch, velocity, gate, repeats, octave. This step is silent because its
    // velocity is 0, yet it keeps a gate of its own, 42, so a rest inside a pattern need not equal
    // rest().
    EXPECT_EQ (telemetry.steps[1], (Step { 0, 0, 42, 1, 0 }));
    EXPECT_EQ (telemetry.steps[4], hit (7, 107, 63));
    EXPECT_EQ (telemetry.steps[10], hit (12, 94, 73));
    EXPECT_EQ (bank[5].steps[0], hit (0, 87, 42, 2));
    EXPECT_EQ (bank[7].division, 5);
    EXPECT_EQ (bank[7].length, 12);
    // Index 31 is the last slot. Holding a sounding step there means pattern 26 uses the full 32
    // steps, since slots past a pattern's length have to be rests.
    EXPECT_EQ (bank[26].steps[31], hit (-5, 57, 38));
    EXPECT_EQ (bank[29].steps[30], hit (7, 34, 31, 3));
    EXPECT_EQ (bank[14].length, 15);
    EXPECT_EQ (bank[22].division, 7);
}

// Pins the ID text, in which the zero-based step index becomes one-based: step 9, field 3 gives
// "step10repeats". The IDs also key the saved state, so changing their format would orphan stored
// values.
TEST (SequenceModel, IdsAndDivisionTable)
{
    EXPECT_EQ (Sequence::id (0, 0), "step1pitch");
    EXPECT_EQ (Sequence::id (31, 4), "step32octave");
    EXPECT_EQ (Sequence::id (9, 3), "step10repeats");
    EXPECT_EQ (Sequence::divisions(),
               juce::StringArray ({ "1/4", "1/8", "1/16", "1/32", "1/8 triplet", "1/16 triplet", "Dotted 1/8", "Dotted 1/16" }));
    // Lengths are in quarter-note beats, in the same order as the division names. An eighth
    // triplet is a third of a beat, and a dotted eighth is 0.5 x 1.5 = 0.75.
    EXPECT_EQ (Sequence::lengths[4], 1.0 / 3.0);
    EXPECT_EQ (Sequence::lengths[5], 1.0 / 6.0);
    EXPECT_EQ (Sequence::lengths[6], 0.75);
}

// Fixes the host-visible order as well as names, ranges and defaults. Hosts can address parameters
// by position, so inserting or moving one would shift those after it.
TEST (SequenceModel, LayoutOrderNamesRangesAndDefaults)
{
    Rig rig;
    const auto& all = rig.processor.getParameters();
    // One parameter comes before the sequencer's and one after. The 166 between them are 6
    // pattern-wide settings, 32 x 4 step fields and 32 octaves.
    ASSERT_EQ (all.size(), 1 + 166 + 1);

    std::vector<juce::String> expected { "seqClock", "seqTempo", "seqDivision", "seqLength", "seqRoot", "seqSwing" };
    for (int s = 0; s < 32; ++s)
        for (int f = 0; f < 4; ++f)
            expected.push_back (Sequence::id (s, f));
    // Octaves form a block of their own after the other step fields instead of following each
    // step's repeats. Step 1's octave is therefore at 6 + 128 = 134 in this list, or 135 in the
    // processor's.
    for (int s = 0; s < 32; ++s)
        expected.push_back (Sequence::id (s, 4));

    for (size_t i = 0; i < expected.size(); ++i)
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (all[(int) i + 1]);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getParameterID(), expected[i]) << "position " << i;
        EXPECT_EQ (parameter->getVersionHint(), 1);
        EXPECT_TRUE (parameter->getLabel().isEmpty());
    }

    struct Case { const char* id; const char* name; float start, end, interval, defaultValue; };
    // The defaults are those of factory pattern 0: root 45, swing 4, step 1 at velocity 112 and
    // gate 63, step 11 at pitch 12. Step 17 lies beyond that pattern's 16 steps, so its default
    // comes from a rest.
    const Case cases[] {
        { "seqClock", "Sequence clock", 0, 2, 1, 0 },
        { "seqTempo", "Internal tempo", 30, 240, 0.1f, 96 },
        { "seqDivision", "Step division", 0, 7, 1, 2 },
        { "seqLength", "Pattern length", 1, 32, 1, 16 },
        { "seqRoot", "Pattern root", 0, 127, 1, 45 },
        { "seqSwing", "Pattern swing", 0, 65, 1, 4 },
        { "step1pitch", "Step 1 pitch", -24, 24, 1, 0 },
        { "step1velocity", "Step 1 velocity", 0, 127, 1, 112 },
        { "step1gate", "Step 1 gate", 5, 99, 1, 63 },
        { "step1repeats", "Step 1 repeats", 1, 4, 1, 1 },
        { "step11pitch", "Step 11 pitch", -24, 24, 1, 12 },
        { "step17gate", "Step 17 gate", 5, 99, 1, 60 },
        { "step32octave", "Step 32 octave", -9, 9, 1, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto* parameter = rig.parameters.getParameter (c.id);
        ASSERT_NE (parameter, nullptr);
        EXPECT_EQ (parameter->getName (100), c.name);
        const auto& range = parameter->getNormalisableRange();
        EXPECT_EQ (range.start, c.start);
        EXPECT_EQ (range.end, c.end);
        EXPECT_FLOAT_EQ (range.interval, c.interval);
        EXPECT_EQ (rig.value (c.id), c.defaultValue);
    }
    EXPECT_EQ (rig.parameters.getParameter ("seqClock")->getAllValueStrings(), juce::StringArray ({ "Off", "Internal", "Host" }));
}

// The layout defaults and pattern 0 have to agree, or a new instance would show no matching
// pattern before anything is edited.
TEST (SequenceModel, FreshInstanceIsTheFirstFactoryPattern)
{
    Rig rig;
    EXPECT_EQ (rig.sequence.match(), 0);
    EXPECT_EQ (rig.sequence.getStep (16), rest());
    EXPECT_EQ (rig.sequence.getStep (0), hit (0, 112, 63));
    // -1 means that no step is current, because 0 is already the first step's index.
    EXPECT_EQ (rig.sequence.playingStep.load(), -1);
    EXPECT_EQ (rig.sequence.captureStep.load(), -1);
    EXPECT_EQ (rig.sequence.hostTempo.load(), 96.0);
    // A zero marks an empty capture slot; a captured key makes its slot non-zero.
    EXPECT_EQ (rig.capturedSlots(), std::vector<int> (32, 0));
}

TEST (SequenceModel, SetIsOneGestureInTheParametersOwnUnits)
{
    Rig rig;
    GestureLog log (rig.processor);
    rig.sequence.set ("seqTempo", 123.4f);
    // Comparing the complete log shows that the value changes inside exactly one begin/end pair
    // and that no other parameter is touched.
    EXPECT_EQ (log.calls, juce::StringArray ({ "begin seqTempo", "set seqTempo", "end seqTempo" }));
    // The tolerance covers float rounding, since a host parameter's value is carried in normalised
    // 0 to 1 form and converted back.
    EXPECT_NEAR (rig.value ("seqTempo"), 123.4f, 1e-4f);

    rig.sequence.set ("step5pitch", -7.0f);
    EXPECT_EQ (rig.value ("step5pitch"), -7.0f);
    // echoSync is not among the sequencer's own parameters, so set has to reach any parameter of
    // the processor by its ID.
    rig.sequence.set ("echoSync", 11.0f);
    EXPECT_EQ (rig.value ("echoSync"), 11.0f);

    const auto before = rig.sequencerValues();
    log.calls.clear();
    // An unknown ID must be a complete no-op: no gesture is opened and no value moves.
    rig.sequence.set ("noSuchParameter", 3.0f);
    EXPECT_TRUE (log.calls.isEmpty());
    EXPECT_EQ (rig.sequencerValues(), before);
}

// Each pattern must come back from match under its own index. This also requires the patterns to
// differ from one another, because two equal ones would both give the same index.
TEST (SequenceModel, EveryPatternLoadsAndIsRecognised)
{
    Rig rig;
    // Clock and tempo are moved off their defaults of 0 and 96 first, so a load that reset them
    // would be noticed at the end.
    rig.sequence.set ("seqClock", 1.0f);
    rig.sequence.set ("seqTempo", 140.0f);
    for (int index = (int) patterns().size(); --index >= 0;) // from the last, so long patterns precede short ones
    {
        const auto& pattern = patterns()[(size_t) index];
        SCOPED_TRACE (pattern.name);
        rig.sequence.load (index);
        EXPECT_EQ (rig.sequence.match(), index);
        EXPECT_EQ (rig.value ("seqLength"), (float) pattern.length);
        EXPECT_EQ (rig.value ("seqDivision"), (float) pattern.division);
        EXPECT_EQ (rig.value ("seqRoot"), (float) pattern.root);
        EXPECT_EQ (rig.value ("seqSwing"), (float) pattern.swing);
        // Comparing all 32 slots, not just those within the length, catches steps left over from
        // the longer pattern loaded before.
        for (int s = 0; s < maxSteps; ++s)
            EXPECT_EQ (rig.sequence.getStep (s), pattern.steps[(size_t) s]) << "step " << s;
    }
    // Loading never starts, stops or re-times playback.
    EXPECT_EQ (rig.value ("seqClock"), 1.0f);
    EXPECT_EQ (rig.value ("seqTempo"), 140.0f);
}

// A load writes the four pattern settings and then the five fields of each step together, octave
// included. That differs from the host's parameter order, where the octaves come last.
TEST (SequenceModel, LoadSetsEachParameterAsAGestureInOrder)
{
    Rig rig;
    rig.sequence.load (3);
    GestureLog log (rig.processor);
    rig.sequence.load (7);
    juce::StringArray begun;
    for (const auto& call : log.calls)
        if (call.startsWith ("begin "))
            begun.add (call.fromFirstOccurrenceOf (" ", false, false));
    // Every one of the 164 parameters gets a gesture even if its value stays the same, as the
    // octaves do, being 0 in factory patterns. Step s, field f is at 4 + 5s + f, so step 32's
    // octave is at 4 + 155 + 4 = 163.
    ASSERT_EQ (begun.size(), 4 + 160);
    EXPECT_EQ (begun[0], "seqLength");
    EXPECT_EQ (begun[1], "seqDivision");
    EXPECT_EQ (begun[2], "seqRoot");
    EXPECT_EQ (begun[3], "seqSwing");
    EXPECT_EQ (begun[4], "step1pitch");
    EXPECT_EQ (begun[8], "step1octave");
    EXPECT_EQ (begun[163], "step32octave");
}

TEST (SequenceModel, LoadOutOfRangeChangesNothingNotEvenCapturedKeys)
{
    Rig rig;
    rig.sequence.load (4);
    // captureStep chooses the slot that captureInput fills, so it has to be set first.
    rig.sequence.captureStep = 2;
    rig.sequence.captureInput (70, 90);
    const auto values = rig.sequencerValues();
    const auto slots = rig.capturedSlots();

    // Covers the index just below the bank, the first one past its end and one far beyond. The
    // range check must come before the captured keys are cleared, or a rejected load would still
    // lose them.
    for (int index : { -1, (int) patterns().size(), 1000 })
    {
        rig.sequence.load (index);
        EXPECT_EQ (rig.sequencerValues(), values) << index;
        EXPECT_EQ (rig.capturedSlots(), slots) << index;
    }

    rig.sequence.load (1);
    EXPECT_EQ (rig.capturedSlots(), std::vector<int> (32, 0)) << "a load drops keys captured before it";
}

TEST (SequenceModel, MatchFoldsOctavesButComparesEveryStoredStep)
{
    Rig rig;
    rig.sequence.load (7); // 12 steps

    // Pitch and octave are compared as one sum: 19 + 12 x -1 = 7, the stored pitch. With the
    // octave back at 0 the sum is 19 and the match is lost.
    rig.sequence.set ("step3pitch", 7.0f + 12.0f);
    rig.sequence.set ("step3octave", -1.0f);
    EXPECT_EQ (rig.sequence.match(), 7) << "pitch 19, octave -1 is the same note as pitch 7";

    rig.sequence.set ("step3octave", 0.0f);
    EXPECT_EQ (rig.sequence.match(), -1);
    rig.sequence.set ("step3pitch", 7.0f);
    ASSERT_EQ (rig.sequence.match(), 7);

    rig.sequence.set ("step20velocity", 50.0f); // beyond the length: plays the same, stores differently
    EXPECT_EQ (rig.sequence.match(), -1);
    rig.sequence.set ("step20velocity", 0.0f);
    ASSERT_EQ (rig.sequence.match(), 7);

    // Each setting is moved by one and put back before the next, so every mismatch comes from a
    // single setting.
    for (const char* id : { "seqLength", "seqSwing", "seqRoot", "seqDivision" })
    {
        const float old = rig.value (id);
        rig.sequence.set (id, old + 1.0f);
        EXPECT_EQ (rig.sequence.match(), -1) << id;
        rig.sequence.set (id, old);
    }
    rig.sequence.set ("seqTempo", 200.0f);
    rig.sequence.set ("seqClock", 2.0f);
    EXPECT_EQ (rig.sequence.match(), 7) << "clock and tempo are not part of a pattern";
}

// The whole text must be a plain decimal number within the inclusive range. Integer parameters
// also need a whole value, so "2.5" fails for the division, while "96.05" passes for the tempo
// although it lies off the 0.1 grid.
TEST (SequenceModel, AcceptsOnlyPlainInRangeNumbers)
{
    Rig rig;
    auto& divisionParameter = *rig.parameters.getParameter ("seqDivision");
    auto& tempoParameter = *rig.parameters.getParameter ("seqTempo");
    auto& pitchParameter = *rig.parameters.getParameter ("step1pitch");

    struct Case { juce::RangedAudioParameter& parameter; const char* text; bool valid; };
    // Spaces, double signs, hex and trailing characters fail even where a lenient parser would
    // find a number in range: "0x64" would be 100. "1e400" overflows a double and is refused too,
    // while "2.4E2" is exactly the upper limit of 240.
    const Case cases[] {
        { divisionParameter, "2.0", true },   { divisionParameter, "2", true },     { divisionParameter, "7", true },
        { divisionParameter, "0", true },     { divisionParameter, "-0", true },    { divisionParameter, "+3", true },
        { divisionParameter, "2.5", false },  { divisionParameter, "8", false },    { divisionParameter, "-1", false },
        { divisionParameter, "2 ", false },   { divisionParameter, " 2", false },   { divisionParameter, "", false },
        { divisionParameter, "2,0", false },  { divisionParameter, "+-2", false },  { divisionParameter, "++2", false },
        { divisionParameter, "2e", false },   { divisionParameter, "e2", false },   { divisionParameter, ".", false },
        { tempoParameter, "1e2", true },      { tempoParameter, "96.05", true },    { tempoParameter, "30", true },
        { tempoParameter, "240", true },      { tempoParameter, "2.4E2", true },    { tempoParameter, ".5e2", true },
        { tempoParameter, "29.99", false },   { tempoParameter, "240.01", false },  { tempoParameter, "0x64", false },
        { tempoParameter, "inf", false },     { tempoParameter, "nan", false },     { tempoParameter, "1e400", false },
        { tempoParameter, "96abc", false },   { tempoParameter, "1-2", false },
        { pitchParameter, "-24", true },      { pitchParameter, "24.0", true },     { pitchParameter, "-25", false },
        { pitchParameter, "-2.4e1", true },   { pitchParameter, "1.5", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (accepts (c.parameter, c.text), c.valid) << c.parameter.getParameterID() << " \"" << c.text << "\"";
}

TEST (SequenceModel, ValidStateChecksEverySequencerValue)
{
    Rig rig;
    rig.sequence.load (12);
    const auto saved = rig.parameters.copyState();
    ASSERT_TRUE (rig.sequence.validState (saved));

    struct Case { const char* id; juce::var value; };
    // Most values lie just past a limit. 1.5 is in range but not whole, "x" and "" are not
    // numbers, and "1e999" overflows.
    const Case bad[] {
        { "seqClock", 3 },          { "seqClock", 1.5 },     { "seqTempo", 241.0 },    { "seqDivision", 8 },
        { "seqLength", 0 },         { "seqSwing", 66 },      { "seqRoot", "x" },       { "step1gate", 4 },
        { "step32octave", 10 },     { "step17repeats", 0 },  { "step9velocity", 128 }, { "step4pitch", "" },
        { "seqTempo", "1e999" },
    };
    for (const auto& c : bad)
    {
        // Every case starts from a new copy of the valid state, so one bad value alone has to be
        // enough for rejection.
        auto tree = saved.createCopy();
        tree.getChildWithProperty ("id", c.id).setProperty ("value", c.value, nullptr);
        EXPECT_FALSE (rig.sequence.validState (tree)) << c.id << " = " << c.value.toString();
    }

    // A missing child or a child without a value makes the state invalid; it is not filled in with
    // a default.
    for (const char* id : { "seqSwing", "step32octave", "step1pitch" })
    {
        auto missingChild = saved.createCopy();
        missingChild.removeChild (missingChild.getChildWithProperty ("id", id), nullptr);
        EXPECT_FALSE (rig.sequence.validState (missingChild)) << "without " << id;

        auto missingValue = saved.createCopy();
        missingValue.getChildWithProperty ("id", id).removeProperty ("value", nullptr);
        EXPECT_FALSE (rig.sequence.validState (missingValue)) << id << " without value";
    }

    // Values may arrive as text, as they do when a ValueTree is read back from XML, so "3.0" has
    // to count as the whole number 3 and "1.2e2" as 120.
    auto textValues = saved.createCopy();
    textValues.getChildWithProperty ("id", "seqDivision").setProperty ("value", "3.0", nullptr);
    textValues.getChildWithProperty ("id", "seqTempo").setProperty ("value", "1.2e2", nullptr);
    EXPECT_TRUE (rig.sequence.validState (textValues));
}

TEST (SequenceModel, ResetReturnsToStoppedButKeepsCaptureAndHostTempo)
{
    Rig rig;
    rig.sequence.set ("seqClock", 2.0f);
    rig.sequence.captureStep = 4;
    rig.sequence.captureInput (50, 60);
    juce::MidiBuffer out;
    juce::AudioPlayHead::PositionInfo info;
    info.setBpm (133.0);
    info.setPpqPosition (0.0);
    info.setIsPlaying (true);
    // At 133 bpm step 1 lasts about 5630 samples with its swing, and its 63 percent gate about
    // 3547. The note is therefore still sounding after 512 samples, when reset is called.
    rig.sequence.generate (out, 512, 48000.0, &info);
    ASSERT_EQ (rig.sequence.playingStep.load(), 0);
    ASSERT_FALSE (out.isEmpty());

    rig.sequence.reset();
    EXPECT_EQ (rig.sequence.playingStep.load(), -1);
    EXPECT_EQ (rig.sequence.captureStep.load(), 4);
    EXPECT_NE (rig.sequence.captured[4].load(), 0);
    EXPECT_EQ (rig.sequence.hostTempo.load(), 133.0);

    // Stopped and silent: a non-playing block after a reset sends no note-off.
    info.setIsPlaying (false);
    // The buffer still holds the first block's note-on, so an empty result also shows that
    // generate clears what it is given.
    rig.sequence.generate (out, 512, 48000.0, &info);
    EXPECT_TRUE (out.isEmpty());
}

TEST (SequenceModel, AcceptsIgnoresTheProcessLocale)
{
    // Hosts may switch the C library to a locale with a decimal comma; saved states and files still use points.
    Rig rig;
    // Declared before the checks so that the changed locale is in force while accepts runs.
    testing_support::DecimalCommaLocale locale;
    if (! locale.active())
        GTEST_SKIP() << "no decimal-comma locale on this machine";
    EXPECT_EQ (std::strtod ("96.5", nullptr), 96.0) << "the locale is in force: the C library stops at the point";
    EXPECT_TRUE (accepts (*rig.parameters.getParameter ("seqTempo"), "96.5"));
    // Under this locale strtod would read "96,5" completely and stop early in "96.5", so a parser
    // built on it would get both answers the wrong way round.
    EXPECT_FALSE (accepts (*rig.parameters.getParameter ("seqTempo"), "96,5"));
}
