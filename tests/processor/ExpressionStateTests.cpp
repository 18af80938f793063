// The session's MIDI settings in the host state: a round trip between instances, defaults for a session
// without them, sound files that neither carry nor change them, and damaged settings refused whole.
#include <gtest/gtest.h>

#include "content/Bank.h"
#include "processor/ExpressionState.h"
#include "support/GuiHarness.h"
#include "support/ProcessorHarness.h"

using namespace testing_support;
using Mpe = celvane::ExpressionSettings::Mpe;

namespace
{
/** Non-default settings: MPE on, other ranges, two learned controls. */
void customise (CelvaneProcessor& processor)
{
    // settings() is taken as a copy, so the edits below reach the processor only through apply,
    // all at once.
    auto& map = processor.controllers;
    auto settings = map.settings();
    settings.mpe = Mpe::on;
    settings.memberBendRange = 24;
    settings.bendRange = 12;
    // learned is indexed by the parameter's place in the map and holds the controller number that
    // drives it.
    settings.learned[(size_t) map.indexOf ("cutoff")] = 21;
    settings.learned[(size_t) map.indexOf ("seqSwing")] = 74;
    map.apply (settings);
}

// Compares field by field, so a failure names the setting that differs.
void expectSameSettings (const celvane::ExpressionSettings& a, const celvane::ExpressionSettings& b)
{
    EXPECT_EQ (a.mpe, b.mpe);
    EXPECT_EQ (a.memberBendRange, b.memberBendRange);
    EXPECT_EQ (a.bendRange, b.bendRange);
    EXPECT_EQ (a.learned, b.learned);
}

// Packs a state tree into the binary form that setStateInformation takes, so that a tree edited by
// a test can also enter by the host's route. The block stays empty if no XML can be made.
juce::MemoryBlock blockOf (const juce::ValueTree& state)
{
    juce::MemoryBlock block;
    if (auto xml = state.createXml())
        juce::AudioProcessor::copyXmlToBinary (*xml, block);
    return block;
}
} // namespace

TEST (ExpressionState, TravelsWithTheSessionIntoAnotherInstance)
{
    CelvaneProcessor first, second;
    customise (first);
    juce::MemoryBlock block;
    first.getStateInformation (block);
    second.setStateInformation (block.getData(), (int) block.getSize());
    expectSameSettings (second.controllers.settings(), first.controllers.settings());
    EXPECT_EQ (second.controllers.learnedController (second.controllers.indexOf ("cutoff")), 21);

    // The restored zone plays: MPE on and a member bend of 24 semitones.
    second.prepareToPlay (48000.0, 256);
    // The buffer is empty: the zone checked below can come only from the restored settings, not
    // from a configuration message.
    juce::MidiBuffer midi;
    renderBlock (second, 16, midi);
    // Channels count from 0 here: 1 is the first member channel and 0 the manager. The member
    // therefore answers with memberBendRange (24) and the manager with bendRange (12).
    EXPECT_EQ (second.controllers.managerOf (1), 0);
    EXPECT_EQ (second.controllers.bendRangeOf (1), 24.0f);
    EXPECT_EQ (second.controllers.bendRangeOf (0), 12.0f);
}

TEST (ExpressionState, ASessionWithoutThemHasTheDefaults)
{
    CelvaneProcessor older, processor;
    const auto plain = older.snapshot();
    EXPECT_FALSE (plain.getChildWithName (celvane::expression::type).isValid()) << "defaults are not written";

    // The target starts from other settings, so the restore has something to undo: a missing child
    // means the defaults, not "leave as it is".
    customise (processor);
    ASSERT_TRUE (processor.restore (plain, true, {}));
    expectSameSettings (processor.controllers.settings(), celvane::ExpressionSettings {});
}

TEST (ExpressionState, SoundFilesNeitherCarryNorChangeThem)
{
    TemporaryFolder folder;
    CelvaneProcessor processor;
    customise (processor);
    const auto file = folder.file ("Lead.clv");
    ASSERT_TRUE (processor.writePatch (file));
    EXPECT_FALSE (file.loadFileAsString().contains ("EXPRESSION"));

    CelvaneProcessor other;
    // An untouched instance, whose settings differ from the customised ones in the source;
    // anything that leaked through the file would show in the comparison.
    const auto before = other.controllers.settings();
    ASSERT_TRUE (other.readPatch (file));
    expectSameSettings (other.controllers.settings(), before);

    // A sound file that does hold settings (written by hand) keeps the session's too.
    auto state = processor.snapshot();
    // Without this check the next restore could pass simply because the state held no settings to
    // ignore.
    ASSERT_TRUE (state.getChildWithName (celvane::expression::type).isValid());
    // The false marks the state as a sound rather than a session. With true, as in the other
    // tests, the same child would be applied.
    ASSERT_TRUE (other.restore (state, false, "Lead"));
    expectSameSettings (other.controllers.settings(), before);
}

TEST (ExpressionState, DamagedSettingsRefuseTheWholeState)
{
    using Change = std::function<void (juce::ValueTree& expression)>;
    struct Case
    {
        const char* name;
        Change change;
    };
    // Builds an entry that is valid as long as its arguments are. The cases use "spectrum" for
    // controller faults because customise does not learn it, which leaves the controller as the
    // only thing wrong.
    auto learn = [] (const juce::String& parameter, const juce::var& controller) {
        juce::ValueTree entry ("LEARN");
        entry.setProperty ("parameter", parameter, nullptr);
        entry.setProperty ("controller", controller, nullptr);
        return entry;
    };
    // Each case puts one fault into settings that are otherwise valid, often just past a limit,
    // such as 97 or 128. Learning "cutoff" again is a fault because customise has already given it
    // controller 21.
    const Case cases[] {
        { "unknown MPE mode", [] (auto& e) { e.setProperty ("mpe", "sometimes", nullptr); } },
        { "bend range above 96", [] (auto& e) { e.setProperty ("bendRange", 97, nullptr); } },
        { "negative member range", [] (auto& e) { e.setProperty ("memberBendRange", -1, nullptr); } },
        { "range that is not a whole number", [] (auto& e) { e.setProperty ("memberBendRange", "4.5", nullptr); } },
        { "huge range", [] (auto& e) { e.setProperty ("bendRange", "1e308", nullptr); } },
        { "unknown attribute", [] (auto& e) { e.setProperty ("zones", 2, nullptr); } },
        { "unknown parameter", [&] (auto& e) { e.appendChild (learn ("nonsense", 20), nullptr); } },
        { "parameter learned twice", [&] (auto& e) { e.appendChild (learn ("cutoff", 22), nullptr); } },
        { "controller 128", [&] (auto& e) { e.appendChild (learn ("spectrum", 128), nullptr); } },
        { "a channel-mode controller", [&] (auto& e) { e.appendChild (learn ("spectrum", 123), nullptr); } },
        { "the data-entry controller", [&] (auto& e) { e.appendChild (learn ("spectrum", 6), nullptr); } },
        { "entry without its controller", [] (auto& e) {
              juce::ValueTree entry ("LEARN");
              entry.setProperty ("parameter", "spectrum", nullptr);
              e.appendChild (entry, nullptr); } },
        { "entry with more inside", [&] (auto& e) {
              // Controller 30 on "spectrum" raises no objection by itself; the nested child is
              // what must be refused.
              auto entry = learn ("spectrum", 30);
              entry.appendChild (juce::ValueTree ("LEARN"), nullptr);
              e.appendChild (entry, nullptr); } },
        { "unknown child", [] (auto& e) { e.appendChild (juce::ValueTree ("ZONE"), nullptr); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CelvaneProcessor source;
        customise (source);
        // A sound parameter is changed as well, so a restore that took the sound and dropped only
        // the damaged settings would be noticed in the target's cutoff.
        setParameter (source, "cutoff", 500.0f);
        auto state = source.snapshot();
        // A ValueTree is a handle to shared data, so changing expression changes the child inside
        // state.
        auto expression = state.getChildWithName (celvane::expression::type);
        ASSERT_TRUE (expression.isValid());
        c.change (expression);

        CelvaneProcessor target;
        const auto before = target.controllers.settings();
        const float cutoffBefore = target.parameters.getRawParameterValue ("cutoff")->load();
        EXPECT_FALSE (target.restore (state, true, {}));
        // The same damage goes in a second time through the host's entry point, where the XML
        // turns properties into text. That call returns no result, so only the unchanged settings
        // and cutoff can show the refusal.
        const auto block = blockOf (state);
        target.setStateInformation (block.getData(), (int) block.getSize());
        expectSameSettings (target.controllers.settings(), before);
        EXPECT_EQ (target.parameters.getRawParameterValue ("cutoff")->load(), cutoffBefore);
    }

    // Two copies of the settings are as damaged as two copies of a parameter.
    CelvaneProcessor source, target;
    customise (source);
    auto state = source.snapshot();
    // The copy is needed because a tree node has a single parent; appending the existing child to
    // its own parent would not produce a second one.
    state.appendChild (state.getChildWithName (celvane::expression::type).createCopy(), nullptr);
    EXPECT_FALSE (target.restore (state, true, {}));
}

TEST (HostPresets, AFactoryPresetSetsTheSoundAndKeepsTheSessionsOwnSettings)
{
    // Browsing the host's preset list must not wipe what the musician set up for the session.
    CelvaneProcessor processor;
    customise (processor);
    // The session gets a tuning and an editor width besides its MIDI settings, so that each kind
    // of session data is seen to survive the preset.
    celvane::SessionTuning tuning;
    tuning.scaleName = "fifths.scl";
    tuning.scaleText = "Fifths\n2\n3/2\n2/1\n";
    juce::String reason;
    ASSERT_TRUE (processor.retune (tuning, reason)) << reason;
    processor.editorWidth.store (1400);
    const auto settings = processor.controllers.settings();

    const auto preset = CelvaneProcessor::factoryPreset (12);
    // The preset arrives through the same call as a saved session, so the processor has to tell
    // the two apart by the data alone.
    processor.setStateInformation (preset.getData(), (int) preset.getSize());
    EXPECT_EQ (processor.factoryIndex.load(), 12);
    EXPECT_EQ (processor.soundName(), celvane::bank()[12].name);
    expectSameSettings (processor.controllers.settings(), settings);
    EXPECT_EQ (processor.tuning().scaleText, tuning.scaleText);
    EXPECT_EQ (processor.editorWidth.load(), 1400);

    // A whole session at the defaults still sets them back.
    const auto plain = CelvaneProcessor().snapshot();
    ASSERT_TRUE (processor.restore (plain, true, {}));
    expectSameSettings (processor.controllers.settings(), celvane::ExpressionSettings {});
    EXPECT_TRUE (processor.tuning().isDefault());
}
