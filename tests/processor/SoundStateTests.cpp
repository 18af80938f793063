// Sound operations and stored state: factory loading, Inspire, Evolve, comparison restore, host
// sessions with their upgrades, ".clv" files; every rejected input must leave the instrument unchanged.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "content/Bank.h"
#include "support/DecimalCommaLocale.h"
#include "support/ProcessorHarness.h"

using namespace testing_support;

namespace
{
// Gives the value in the parameter's own unit, such as 777 for cutoff, rather than the normalised
// 0 to 1 a host sees. JUCE returns a null pointer for an id it does not know, so id must name an
// existing parameter.
float raw (const CelvaneProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}

juce::ValueTree treeOf (CelvaneProcessor& processor) { return processor.snapshot(); }

// Finds the first child with this id. A ValueTree is a handle to shared data, so setting a
// property on the result changes state itself. An id that is not there gives an invalid tree,
// which cannot hold a property.
juce::ValueTree child (juce::ValueTree& state, const juce::String& id) { return state.getChildWithProperty ("id", id); }

/** Appends an element of the given type carrying a parameter's id and a value, as a damaged file would. */
void append (juce::ValueTree& state, const juce::String& id, const juce::var& value, const char* type = "PARAM")
{
    juce::ValueTree element (type);
    element.setProperty ("id", id, nullptr);
    element.setProperty ("value", value, nullptr);
    // The element goes last, so for an id that is already there child() keeps finding the earlier
    // one and this becomes the duplicate.
    state.appendChild (element, nullptr);
}

// Packs a tree in JUCE's binary XML form, the one setStateInformation and restoreSound are given
// here. It serves trees the tests have altered, where stateOf takes a processor as it is. A tree
// that yields no XML leaves the block empty.
juce::MemoryBlock blockOf (const juce::ValueTree& state)
{
    juce::MemoryBlock block;
    if (auto xml = state.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}

/** A file that once made the instrument or a host misbehave. */
juce::File damagedFile (const char* name)
{
    return juce::File (CELVANE_TEST_DATA).getChildFile ("damaged").getChildFile (name);
}

/** Plays a chord for a quarter second; true when every sample is finite and the chord is heard. */
bool playsCleanly (CelvaneProcessor& processor)
{
    processor.prepareToPlay (48000.0, 512);
    std::vector<std::pair<int, juce::MidiMessage>> chord;
    for (int key : { 48, 55, 64 })
        chord.emplace_back (0, juce::MidiMessage::noteOn (1, key, 0.9f));
    const auto left = renderLeft (processor, 12000, 512, chord);
    float loudest = 0.0f;
    for (float sample : left)
    {
        // This test has to come before the maximum: std::max (loudest, NaN) compares false and
        // keeps loudest, so a NaN sample would otherwise go unnoticed.
        if (! std::isfinite (sample))
            return false;
        loudest = std::max (loudest, std::abs (sample));
    }
    // Silence is finite as well, so the peak must also pass 0.001, which is 60 dB below full
    // scale.
    return loudest > 1.0e-3f;
}

/** A temporary folder removed with the fixture. */
struct Folder
{
    // JUCE puts this text after a random name in the system's temporary folder, which keeps
    // fixtures apart. It creates nothing itself, so the constructor makes the folder.
    juce::TemporaryFile root { "celvane-test" };
    Folder() { root.getFile().createDirectory(); }
    ~Folder() { root.getFile().deleteRecursively(); }
    // Builds a path and nothing more: neither the file nor a parent such as "nested" exists until
    // something writes it.
    juce::File file (const juce::String& name) const { return root.getFile().getChildFile (name); }
};
} // namespace

TEST (SoundOperations, FactoryLoadsEveryValueButTheOutputLevelAndFreesTheEchoClock)
{
    CelvaneProcessor processor;
    setParameter (processor, "master", -20.0f);
    setParameter (processor, "echoSync", 8.0f);
    const int last = (int) celvane::bank().size() - 1;
    const int revision = processor.soundRevision.load();
    processor.factory (last);

    const auto& sound = celvane::bank()[(size_t) last];
    const auto values = processor.readValues();
    for (size_t i = 0; i < celvane::specs.size(); ++i)
    {
        if (i == celvane::sound::master)
            continue;
        const auto& spec = celvane::specs[i];
        // A parameter snaps to its interval, so a bank value can shift by up to half a step. With
        // a step of 0.01 the allowance would be 0.005001, the last digit being room for float
        // rounding.
        EXPECT_NEAR (values[i], sound.values[i], spec.interval * 0.5001f) << spec.id;
    }
    EXPECT_FLOAT_EQ (raw (processor, "master"), -20.0f);
    EXPECT_EQ (raw (processor, "echoSync"), 0.0f);
    EXPECT_EQ (processor.factoryIndex.load(), last);
    EXPECT_EQ (processor.soundName(), sound.name);
    EXPECT_FLOAT_EQ (processor.trimDb.load(), sound.trimDb);
    EXPECT_EQ (processor.soundRevision.load(), revision + 1);
}

TEST (SoundOperations, InvalidFactoryIndicesDoNothing)
{
    CelvaneProcessor processor;
    setParameter (processor, "cutoff", 777.0f);
    const int revision = processor.soundRevision.load();
    // size() is the first index past the end, and -1 is what factoryIndex holds for a user sound,
    // so neither may be taken for a bank entry.
    for (int index : { -1, (int) celvane::bank().size(), 100000 })
        processor.factory (index);
    EXPECT_FLOAT_EQ (raw (processor, "cutoff"), 777.0f);
    EXPECT_EQ (processor.soundRevision.load(), revision);
}

TEST (SoundOperations, InspireAlwaysChangesTheFactorySound)
{
    CelvaneProcessor processor;
    if (celvane::bank().size() < 2)
        GTEST_SKIP() << "needs the full factory bank";
    // If a pick could repeat the current sound, one round might still pass by luck; 200 rounds
    // make a repeat far more likely to show.
    for (int i = 0; i < 200; ++i)
    {
        const int before = processor.factoryIndex.load();
        processor.inspire();
        EXPECT_NE (processor.factoryIndex.load(), before);
        EXPECT_GE (processor.factoryIndex.load(), 0);
    }
    processor.evolve(); // a user sound may inspire into any factory sound
    processor.inspire();
    EXPECT_GE (processor.factoryIndex.load(), 0);
}

TEST (SoundOperations, EvolveMovesOnlyItsSevenValuesAndMarksTheNameOnce)
{
    CelvaneProcessor processor;
    const auto before = processor.readValues();
    processor.evolve();
    // The second call is the real test of the name: a suffix added each time would give " /
    // Evolved / Evolved".
    processor.evolve();
    EXPECT_TRUE (processor.soundName().endsWith (" / Evolved"));
    // The suffix " / Evolved" is 10 characters long, so this looks at what stands before it.
    EXPECT_FALSE (processor.soundName().dropLastCharacters (10).endsWith (" / Evolved"));
    EXPECT_EQ (processor.factoryIndex.load(), -1);

    const auto after = processor.readValues();
    const std::set<std::string> moving { "spectrum", "cutoff", "drift", "wander", "period", "space", "bloom" };
    bool anyMoved = false;
    for (size_t i = 0; i < celvane::specs.size(); ++i)
    {
        if (moving.count (celvane::specs[i].id) == 0)
            EXPECT_EQ (after[i], before[i]) << celvane::specs[i].id;
        else
            anyMoved = anyMoved || after[i] != before[i];
        EXPECT_GE (after[i], celvane::specs[i].minimum);
        EXPECT_LE (after[i], celvane::specs[i].maximum);
    }
    // One moved value is enough, so the test does not depend on how far each of the seven happens
    // to travel.
    EXPECT_TRUE (anyMoved);
}

TEST (SoundOperations, RestoreSoundAppliesTheSoundButNotTheLevelHarmonyOrPattern)
{
    CelvaneProcessor processor;
    setParameter (processor, "cutoff", 4321.0f);
    setParameter (processor, "echoSync", 5.0f);
    setParameter (processor, "master", -3.0f);
    setParameter (processor, "seqTempo", 150.0f);
    processor.title ("Slot A", -1, 2.5f);
    const auto slot = stateOf (processor);

    // Loading a factory sound replaces cutoff, clock, name and trim, so what matches the slot
    // afterwards must have come from it. Level and tempo are then moved away from the slot's -3
    // and 150 to show that these two do not come back.
    processor.factory (0);
    setParameter (processor, "master", -30.0f);
    setParameter (processor, "seqTempo", 90.0f);
    processor.restoreSound (slot);

    EXPECT_FLOAT_EQ (raw (processor, "cutoff"), 4321.0f);
    EXPECT_EQ (raw (processor, "echoSync"), 5.0f);
    EXPECT_FLOAT_EQ (raw (processor, "master"), -30.0f);
    EXPECT_FLOAT_EQ (raw (processor, "seqTempo"), 90.0f);
    EXPECT_EQ (processor.soundName(), "Slot A");
    EXPECT_FLOAT_EQ (processor.trimDb.load(), 2.5f);

    const char junk[] = "junk";
    juce::MemoryBlock bad (junk, sizeof (junk));
    processor.restoreSound (bad);
    EXPECT_EQ (processor.soundName(), "Slot A");
}

TEST (HostState, RoundTripRestoresEverythingAndGivesIdenticalBytes)
{
    CelvaneProcessor source;
    juce::Random random (11);
    for (auto* parameter : source.getParameters())
        parameter->setValueNotifyingHost (random.nextFloat());
    source.title ("Session sound", -1, -1.25f);
    source.editorWidth.store (1300);
    const auto saved = stateOf (source);

    CelvaneProcessor target; // never prepared, as when a host restores before playback
    target.setStateInformation (saved.getData(), (int) saved.getSize());
    const auto& a = source.getParameters();
    const auto& b = target.getParameters();
    for (int i = 0; i < a.size(); ++i)
        EXPECT_FLOAT_EQ (b[i]->getValue(), a[i]->getValue()) << a[i]->getName (64);
    EXPECT_EQ (target.soundName(), "Session sound");
    EXPECT_EQ (target.factoryIndex.load(), -1);
    EXPECT_FLOAT_EQ (target.trimDb.load(), -1.25f);
    EXPECT_EQ (target.editorWidth.load(), 1300);
    // Saving the restored instrument must give the same bytes, which also catches a lost attribute
    // or a changed order that the value checks would miss.
    EXPECT_EQ (stateOf (target), saved);
}

TEST (HostState, RestoresWhateverLocaleTheHostHasSet)
{
    // Some hosts switch the C library to a decimal-comma locale; a session saved with points must still
    // restore whole rather than be refused as damaged.
    CelvaneProcessor source;
    juce::Random random (12);
    for (auto* parameter : source.getParameters())
        parameter->setValueNotifyingHost (random.nextFloat());
    source.title ("Session sound", -1, -1.25f);
    // The state is saved before the locale changes, so its numbers are written with points. The
    // target is then built and restored while the comma locale is active.
    const auto saved = stateOf (source);

    testing_support::DecimalCommaLocale locale;
    // Without such a locale the restore would run under the normal one and prove nothing, so the
    // test is skipped rather than passed.
    if (! locale.active())
        GTEST_SKIP() << "no decimal-comma locale on this machine";
    CelvaneProcessor target;
    target.setStateInformation (saved.getData(), (int) saved.getSize());
    const auto& a = source.getParameters();
    const auto& b = target.getParameters();
    for (int i = 0; i < a.size(); ++i)
        EXPECT_FLOAT_EQ (b[i]->getValue(), a[i]->getValue()) << a[i]->getName (64);
    EXPECT_FLOAT_EQ (target.trimDb.load(), -1.25f);
}

TEST (HostState, RejectedStatesChangeNothing)
{
    // One way of spoiling a valid state. damage takes the tree by reference, so it can swap the
    // whole tree for another, as "foreign type" must because a ValueTree's type is fixed once
    // made.
    struct Case
    {
        const char* what;
        std::function<void (juce::ValueTree&)> damage;
        bool soundDamaged = false; // a comparison slot, which takes only the sound, refuses it too
    };
    // Some entries sit close to a limit: 16000.001 is 0.001 above the cutoff's top, ten times the
    // 0.0001 tolerance used further down. Where the last field is left out, the damage lies in the
    // type, version, harmony, pattern or clock, and the slot check is skipped.
    const Case cases[] = {
        { "foreign type", [] (juce::ValueTree& s) { s = s.createCopy(); auto other = juce::ValueTree ("Other"); other.copyPropertiesAndChildrenFrom (s, nullptr); s = other; } },
        { "version 1", [] (juce::ValueTree& s) { s.setProperty ("version", 1, nullptr); } },
        { "version 5", [] (juce::ValueTree& s) { s.setProperty ("version", 5, nullptr); } },
        { "no version", [] (juce::ValueTree& s) { s.removeProperty ("version", nullptr); } },
        { "trim too large", [] (juce::ValueTree& s) { s.setProperty ("trimDb", 30.5, nullptr); }, true },
        { "trim not a number", [] (juce::ValueTree& s) { s.setProperty ("trimDb", "loud", nullptr); }, true },
        { "cutoff a thousandth above", [] (juce::ValueTree& s) { child (s, "cutoff").setProperty ("value", 16000.001, nullptr); }, true },
        { "missing sound value", [] (juce::ValueTree& s) { s.removeChild (child (s, "decay"), nullptr); }, true },
        { "value not a number", [] (juce::ValueTree& s) { child (s, "rise").setProperty ("value", "fast", nullptr); }, true },
        { "infinite value", [] (juce::ValueTree& s) { child (s, "fall").setProperty ("value", "inf", nullptr); }, true },
        { "gap beyond 30 s", [] (juce::ValueTree& s) { child (s, "chordGap5").setProperty ("value", 31.0, nullptr); } },
        { "missing gap", [] (juce::ValueTree& s) { s.removeChild (child (s, "chordGap2"), nullptr); } },
        { "choice out of range", [] (juce::ValueTree& s) { child (s, "scale").setProperty ("value", 52, nullptr); } },
        { "choice not whole", [] (juce::ValueTree& s) { child (s, "playMode").setProperty ("value", 1.5, nullptr); } },
        { "echo clock missing", [] (juce::ValueTree& s) { s.removeChild (child (s, "echoSync"), nullptr); } },
        { "sequencer step invalid", [] (juce::ValueTree& s) { child (s, "step3gate").setProperty ("value", 100, nullptr); } },
        // The checks read the first child of an id, the parameter state applies the last one.
        { "second strike time, not a number", [] (juce::ValueTree& s) { append (s, "strikeTime", "nan"); }, true },
        { "second echo time, infinite", [] (juce::ValueTree& s) { append (s, "echoTime", "inf"); }, true },
        { "second cutoff, far outside", [] (juce::ValueTree& s) { append (s, "cutoff", "1e308"); }, true },
        { "second tempo, a valid value", [] (juce::ValueTree& s) { append (s, "seqTempo", 120.0); }, true },
        { "second choice", [] (juce::ValueTree& s) { append (s, "scale", 3); }, true },
        { "unknown parameter", [] (juce::ValueTree& s) { append (s, "loudness", 1.0); }, true },
        { "parameter without an id", [] (juce::ValueTree& s) { s.appendChild (juce::ValueTree ("PARAM"), nullptr); }, true },
        { "other element with a parameter's id", [] (juce::ValueTree& s) { append (s, "cutoff", "nan", "Extra"); }, true },
        { "element inside a parameter", [] (juce::ValueTree& s) { child (s, "cutoff").appendChild (juce::ValueTree ("PARAM"), nullptr); }, true },
        { "orbit depth missing in version 4", [] (juce::ValueTree& s) { s.removeChild (child (s, "orbitDepth"), nullptr); }, true },
    };

    for (const auto& c : cases)
    {
        CelvaneProcessor processor;
        setParameter (processor, "cutoff", 1234.0f);
        // The remainder keeps the index inside the bank: 7 stays 7 with more than seven sounds,
        // and becomes 0 with just one.
        processor.title ("Untouched", 7 % (int) celvane::bank().size(), 1.0f);
        const auto before = stateOf (processor);

        auto state = treeOf (processor);
        setParameter (processor, "cutoff", 1234.0f);
        // The valid change to 9000 is there to be noticed: a restore that applies values before it
        // has checked the whole state would leave it behind.
        child (state, "cutoff").setProperty ("value", 9000.0, nullptr);
        c.damage (state);
        EXPECT_FALSE (processor.restore (state, true, {})) << c.what;

        const auto block = blockOf (state);
        // The same damage goes in a second time, as a host would deliver it. The byte comparison
        // after it covers both attempts, since before was taken ahead of the first.
        processor.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_EQ (stateOf (processor), before) << c.what;
        if (c.soundDamaged)
        {
            processor.restoreSound (block);
            EXPECT_EQ (stateOf (processor), before) << c.what << " (as a comparison slot)";
        }
    }
}

TEST (HostState, ReproducersFromDamagedProjects)
{
    // Each file made the instrument misbehave inside a host: the second strike time of "nan" turned the
    // output into NaN for good, the editor width 1e308 was converted to int before it was limited.
    // A component chunk holds the instrument's block followed by the VST3 wrapper's own trailer.
    struct Case
    {
        const char* file;
        bool accepted;
    };
    // accepted separates two outcomes: the duplicate must be refused whole, while a wild editor
    // width is limited to 1764 and the session still loads.
    const Case cases[] = {
        { "duplicated-parameter-nan.vst3chunk", false },
        { "duplicated-parameter-nan.clv", false },
        { "editor-width-1e308.vst3chunk", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.file);
        const auto file = damagedFile (c.file);
        ASSERT_TRUE (file.existsAsFile());
        CelvaneProcessor processor;
        setParameter (processor, "cutoff", 1234.0f);
        const auto before = stateOf (processor);

        if (file.hasFileExtension ("clv"))
        {
            EXPECT_FALSE (processor.readPatch (file));
        }
        else
        {
            juce::MemoryBlock chunk;
            ASSERT_TRUE (file.loadFileAsData (chunk));
            // The chunk is passed with its trailer still attached. JUCE's binary form stores the
            // text length ahead of the text, so the bytes after it need not be understood.
            processor.setStateInformation (chunk.getData(), (int) chunk.getSize());
        }

        if (c.accepted)
            EXPECT_EQ (processor.editorWidth.load(), 1764);
        else
            EXPECT_EQ (stateOf (processor), before);
        // Refused or accepted, the instrument must still sound. This comes last because it
        // prepares the processor and plays notes, after the stored state has been compared.
        EXPECT_TRUE (playsCleanly (processor));
    }
}

TEST (HostState, OnlyWhatTheInstrumentWritesIsKept)
{
    // Attributes the instrument does not know are dropped on restore, so they never travel on in
    // later saves; the values applied are the numbers the checks read.
    CelvaneProcessor processor;
    auto state = treeOf (processor);
    state.setProperty ("junk", juce::String::repeatedString ("x", 1000), nullptr);
    child (state, "cutoff").setProperty ("colour", "red", nullptr);
    // The spaces make text and number differ: the check reads 3000, and that number is what must
    // reach the parameter.
    child (state, "cutoff").setProperty ("value", " 3000 ", nullptr);
    ASSERT_TRUE (processor.restore (state, true, {}));

    EXPECT_FLOAT_EQ (raw (processor, "cutoff"), 3000.0f);
    const auto saved = treeOf (processor);
    EXPECT_FALSE (saved.hasProperty ("junk"));
    for (const auto& element : saved)
    {
        EXPECT_EQ (element.getNumProperties(), 2) << element.getProperty ("id").toString();
        EXPECT_EQ (element.getNumChildren(), 0);
    }
    EXPECT_EQ (saved.getNumChildren(), processor.getParameters().size());
}

TEST (SoundOperations, RestoreSoundLimitsTheEchoClockBeforeConvertingIt)
{
    // An echo clock value far beyond any int leaves the clock alone instead of converting undefinedly.
    CelvaneProcessor processor;
    setParameter (processor, "echoSync", 4.0f);
    setParameter (processor, "cutoff", 2345.0f);
    auto state = treeOf (processor);
    // The tree keeps cutoff at 2345 while the live value moves to 800, so the sound is seen to
    // arrive although its clock value is unusable.
    setParameter (processor, "cutoff", 800.0f);
    for (const char* huge : { "1e308", "-1e308", "18", "-1" })
    {
        child (state, "echoSync").setProperty ("value", huge, nullptr);
        processor.restoreSound (blockOf (state));
        EXPECT_EQ (raw (processor, "echoSync"), 4.0f) << huge;
        EXPECT_FLOAT_EQ (raw (processor, "cutoff"), 2345.0f) << huge;
    }
}

TEST (HostState, ToleranceAndUpgradesOfOlderVersions)
{
    CelvaneProcessor processor;
    auto state = treeOf (processor);
    // This is 0.00005 above the top of 16000, half the tolerance, where 16000.001 in the rejected
    // cases is ten times the tolerance.
    child (state, "cutoff").setProperty ("value", 16000.00005, nullptr);
    EXPECT_TRUE (processor.restore (state, true, {})) << "within the 0.0001 tolerance";

    // Version 3 had no orbit depth; version 2 had neither step octaves nor the echo clock.
    for (int version : { 3, 2 })
    {
        // Non-zero values go in first, because a restore that skipped the missing parameters would
        // leave them standing instead of setting the neutral 0.
        setParameter (processor, "orbitDepth", 55.0f);
        setParameter (processor, "step4octave", 2.0f);
        setParameter (processor, "echoSync", 4.0f);
        auto old = treeOf (processor);
        old.setProperty ("version", version, nullptr);
        old.removeChild (child (old, "orbitDepth"), nullptr);
        if (version == 2)
        {
            // Field 4 of a step is its octave; removing it from the 32 steps gives the tree the
            // shape version 2 had.
            for (int step = 0; step < 32; ++step)
                old.removeChild (child (old, celvane::Sequence::id (step, 4)), nullptr);
            old.removeChild (child (old, "echoSync"), nullptr);
        }
        ASSERT_TRUE (processor.restore (old, true, {})) << version;
        EXPECT_EQ (raw (processor, "orbitDepth"), 0.0f) << version;
        // Version 3 carried octaves and clock, so its stored 2 and 4 must come through; version 2
        // lacks them and gets 0.
        EXPECT_EQ (raw (processor, "step4octave"), version == 2 ? 0.0f : 2.0f);
        EXPECT_EQ (raw (processor, "echoSync"), version == 2 ? 0.0f : 4.0f);
    }
}

TEST (HostState, TheWindowsPageTravelsWithTheSessionAndNamesAPage)
{
    CelvaneProcessor source;
    EXPECT_EQ (source.editorPage.load(), CelvaneProcessor::stepsPage) << "a new instance opens on Steps";
    source.editorPage.store (3);
    CelvaneProcessor target;
    ASSERT_TRUE (target.restore (treeOf (source), true, {}));
    EXPECT_EQ (target.editorPage.load(), 3);

    // Older sessions have none; anything that names no page opens on Steps.
    struct Case { juce::var page; int expected; };
    // Pages 0 and 4 name themselves and 5 is Steps, so 6 and -1 are just outside. A fraction such
    // as 2.5 is not rounded to a page but falls back to 5.
    const Case cases[] = { { juce::var(), 5 }, { 0, 0 }, { 4, 4 }, { 6, 5 }, { -1, 5 }, { 2.5, 5 },
                           { "1e308", 5 }, { "nan", 5 }, { "steps", 5 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.page.toString());
        CelvaneProcessor processor;
        // Page 1 is not among the expected results, so a restore that left the page untouched
        // would fail each case.
        processor.editorPage.store (1);
        auto state = treeOf (processor);
        if (c.page.isVoid())
            state.removeProperty ("editorPage", nullptr);
        else
            state.setProperty ("editorPage", c.page, nullptr);
        ASSERT_TRUE (processor.restore (state, true, {}));
        EXPECT_EQ (processor.editorPage.load(), c.expected);
    }

    // A sound file or a host's factory preset leaves the window where it is.
    CelvaneProcessor browsing;
    browsing.editorPage.store (2);
    ASSERT_TRUE (browsing.restore (treeOf (source), false, {}));
    EXPECT_EQ (browsing.editorPage.load(), 2);
}

TEST (HostState, EditorWidthAndNameBookkeeping)
{
    struct Case { juce::var width; int expected; };
    // Widths are held between 840 and 1764, and a missing one gives 980. 4.0e9 is finite but
    // larger than a 32-bit int, so the limit has to come before the conversion.
    const Case cases[] = { { 500, 840 }, { 2000, 1764 }, { 1000, 1000 }, { juce::var(), 980 },
                           { "1e308", 1764 }, { "-1e308", 840 }, { 4.0e9, 1764 } };
    for (const auto& c : cases)
    {
        CelvaneProcessor processor;
        auto state = treeOf (processor);
        if (c.width.isVoid())
            state.removeProperty ("editorWidth", nullptr);
        else
            state.setProperty ("editorWidth", c.width, nullptr);
        ASSERT_TRUE (processor.restore (state, true, {}));
        EXPECT_EQ (processor.editorWidth.load(), c.expected);
    }

    CelvaneProcessor processor;
    auto state = treeOf (processor);
    state.setProperty ("sound", juce::String::repeatedString ("n", 300), nullptr);
    // A long name and an index outside the bank do not make the state invalid: restore succeeds,
    // cuts the name to 120 characters and falls back to -1, no factory sound.
    state.setProperty ("factory", 99999, nullptr);
    ASSERT_TRUE (processor.restore (state, true, {}));
    EXPECT_EQ (processor.soundName().length(), 120);
    EXPECT_EQ (processor.factoryIndex.load(), -1);

    state.removeProperty ("sound", nullptr);
    ASSERT_TRUE (processor.restore (state, true, {}));
    EXPECT_EQ (processor.soundName(), "User sound");
}

TEST (SoundFiles, WriteAndReadKeepTheSessionLevel)
{
    Folder folder;
    CelvaneProcessor processor;
    setParameter (processor, "cutoff", 3333.0f);
    setParameter (processor, "master", -2.0f);
    const auto file = folder.file ("nested/Warm Pad.clv");
    ASSERT_TRUE (processor.writePatch (file));
    EXPECT_EQ (processor.soundName(), "Warm Pad");
    EXPECT_TRUE (juce::XmlDocument::parse (file) != nullptr);

    CelvaneProcessor other;
    setParameter (other, "master", -15.0f);
    ASSERT_TRUE (other.readPatch (file));
    EXPECT_FLOAT_EQ (raw (other, "cutoff"), 3333.0f);
    // A sound file changes the sound and not the loudness of the session: the level stays at -15
    // and does not take the writer's -2.
    EXPECT_FLOAT_EQ (raw (other, "master"), -15.0f);
    EXPECT_EQ (other.soundName(), "Warm Pad");
    EXPECT_EQ (other.factoryIndex.load(), -1);
}

TEST (SoundFiles, AFileSavedWithAByteOrderMarkIsRead)
{
    // Valid XML as some text editors save it; the mark alone is still no sound.
    Folder folder;
    CelvaneProcessor processor;
    setParameter (processor, "cutoff", 4444.0f);
    const auto written = folder.file ("written.clv");
    ASSERT_TRUE (processor.writePatch (written));
    juce::MemoryBlock bytes;
    ASSERT_TRUE (written.loadFileAsData (bytes));
    // These three bytes are the UTF-8 byte order mark. The length is given because the literal's
    // closing zero must not end up in the file.
    juce::MemoryBlock marked ("\xef\xbb\xbf", 3);
    marked.append (bytes.getData(), bytes.getSize());
    const auto file = folder.file ("Edited.clv");
    ASSERT_TRUE (file.replaceWithData (marked.getData(), marked.getSize()));

    CelvaneProcessor other;
    ASSERT_TRUE (other.readPatch (file));
    EXPECT_FLOAT_EQ (raw (other, "cutoff"), 4444.0f);
    // The name follows the file being read, not the "written" it was first saved under.
    EXPECT_EQ (other.soundName(), "Edited");

    const auto markOnly = folder.file ("mark only.clv");
    ASSERT_TRUE (markOnly.replaceWithData ("\xef\xbb\xbf", 3));
    EXPECT_FALSE (other.readPatch (markOnly));
}

TEST (SoundFiles, UnreadableFilesAreRefused)
{
    Folder folder;
    CelvaneProcessor processor;
    setParameter (processor, "cutoff", 2500.0f);
    const auto good = folder.file ("good.clv");
    ASSERT_TRUE (processor.writePatch (good));
    const auto text = good.loadFileAsString();

    struct Case { const char* name; juce::String content; };
    // The oversized entry is the valid text padded with spaces to 1048577 bytes, one more than 1
    // MiB, so its size and not its content is the reason to refuse it. The truncated one ends
    // before its root element is closed.
    const Case cases[] = {
        { "empty.clv", "" },
        { "truncated.clv", text.substring (0, text.length() / 2) },
        { "not xml.clv", "plain words" },
        { "foreign.clv", "<Other version=\"4\"/>" },
        { "oversized.clv", text + juce::String::repeatedString (" ", 1048577 - (int) text.getNumBytesAsUTF8()) + "" },
    };
    setParameter (processor, "cutoff", 800.0f);
    for (const auto& c : cases)
    {
        const auto file = folder.file (c.name);
        file.replaceWithText (c.content);
        EXPECT_FALSE (processor.readPatch (file)) << c.name;
        EXPECT_FLOAT_EQ (raw (processor, "cutoff"), 800.0f) << c.name;
    }
    EXPECT_FALSE (processor.readPatch (folder.file ("absent.clv")));
    // On Linux /proc accepts no new folders, even from an administrator, so the write cannot
    // succeed and must return false.
    EXPECT_FALSE (processor.writePatch (juce::File ("/proc/celvane-cannot/x.clv")));
}

TEST (SoundFiles, BytesThatAreNotUtf8AreRefusedBeforeParsing)
{
    // The framework's XML parser reads past the end of such text; these bytes made it do so.
    const char overrun[] = { '\n', (char) 0xbc, 'T', (char) 0xfc };
    Folder folder;
    const auto file = folder.file ("overrun.clv");
    file.replaceWithData (overrun, sizeof (overrun));
    CelvaneProcessor processor;
    EXPECT_FALSE (processor.readPatch (file));

    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("Celvane"), state);
    auto* bytes = static_cast<char*> (state.getData());
    // JUCE puts 8 bytes, a marker and the text length, before the text, so index 9 changes the
    // second character of the text. The byte 0xFC never occurs in valid UTF-8.
    bytes[9] = (char) 0xfc; // inside the tag name
    const auto before = stateOf (processor);
    processor.setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_EQ (stateOf (processor), before);
}
