// The host preset files of library sounds: the VST3 preset format read back whole and refused when
// damaged, the LV2 bundle's Turtle, and the folders they go to.
#include <gtest/gtest.h>

#include "files/Lv2Preset.h"
#include "files/UserData.h"
#include "files/Vst3Preset.h"
#include "processor/CelvaneProcessor.h"
#include "processor/HostPresets.h"
#include "support/GuiHarness.h"

using namespace testing_support;

TEST (Vst3PresetFile, ReadsBackWhatItWroteAndRefusesDamagedFiles)
{
    juce::MemoryBlock state;
    state.append ("instrument state", 16);
    const celvane::vst3Preset::Contents contents { state, "Glass \"Harbour\"", "Night <pads>" };
    const auto file = celvane::vst3Preset::make (contents);
    const auto* bytes = static_cast<const char*> (file.getData());
    EXPECT_EQ (juce::String (bytes, 4), "VST3");
    EXPECT_EQ (juce::String (bytes + 8, 32), "ABCDEF019182FAEB59656C76436C766E"); // the ID Ardour's scan reports

    const auto read = celvane::vst3Preset::read (file);
    ASSERT_TRUE (read.has_value());
    EXPECT_EQ (read->componentState, state);
    EXPECT_EQ (read->name, contents.name);
    EXPECT_EQ (read->family, contents.family);

    // Every way of breaking it is refused, never read past its end.
    const auto listOffset = (size_t) juce::ByteOrder::littleEndianInt64 (bytes + 40);
    const struct
    {
        const char* what;
        size_t offset;
        std::vector<char> bytes;
        size_t keep; // bytes kept from the front; 0: all
    } cases[] = {
        { "magic", 0, { 'V', 'S', 'T', '2' }, 0 },
        { "class", 8, { '0' }, 0 },
        { "list offset past the end", 40, { 0x7f, 0x7f, 0x7f, 0x7f }, 0 },
        { "list tag", listOffset, { 'L', 'i', 's', 's' }, 0 },
        { "chunk count", listOffset + 4, { 0x7f, 0x7f }, 0 },
        { "chunk past the list", listOffset + 8 + 12, { 0x7f, 0x7f }, 0 },
        { "no component chunk", listOffset + 8, { 'X' }, 0 },
        { "truncated", 0, {}, listOffset + 10 },
        { "header only", 0, {}, 20 },
    };
    for (const auto& c : cases)
    {
        juce::MemoryBlock broken (file);
        for (size_t i = 0; i < c.bytes.size(); ++i)
            broken[c.offset + i] = c.bytes[i];
        if (c.keep != 0)
            broken.setSize (c.keep);
        EXPECT_FALSE (celvane::vst3Preset::read (broken).has_value()) << c.what;
    }
}

TEST (HostPresetFiles, ALibrarySoundBecomesBothPresetsAndWithdrawingRemovesOnlyThose)
{
    TemporaryFolder folder;
    const celvane::userData::ScopedRoot root { folder.file ("user") };
    CelvaneProcessor maker;
    maker.factory (8);
    const auto sound = CelvaneProcessor::library().getChildFile ("Sub \"Deep\" / Two.clv");
    ASSERT_TRUE (maker.writePatch (sound.getSiblingFile ("Sub Deep Two.clv"), { "Basses", {}, {}, {} }));
    const auto file = sound.getSiblingFile ("Sub Deep Two.clv");
    ASSERT_TRUE (celvane::hostPresets::publish (file));

    const auto vst3 = celvane::hostPresets::vst3File ("Sub Deep Two");
    EXPECT_EQ (vst3.getParentDirectory(), celvane::userData::vst3PresetFolder());
    juce::MemoryBlock bytes;
    ASSERT_TRUE (vst3.loadFileAsData (bytes));
    const auto contents = celvane::vst3Preset::read (bytes);
    ASSERT_TRUE (contents.has_value());
    EXPECT_EQ (contents->family, "Basses");
    EXPECT_EQ (contents->componentState, CelvaneProcessor::userPreset (file));

    const auto bundle = celvane::hostPresets::lv2Bundle ("Sub Deep Two");
    EXPECT_EQ (bundle.getParentDirectory(), celvane::userData::lv2Folder());
    const auto turtle = bundle.getChildFile ("preset.ttl").loadFileAsString();
    EXPECT_TRUE (turtle.contains ("rdfs:label \"Sub Deep Two\""));
    EXPECT_TRUE (turtle.contains ("lv2:appliesTo <https://yelvo.audio/plugins/celvane>"));
    EXPECT_TRUE (bundle.getChildFile ("manifest.ttl").loadFileAsString().contains ("rdfs:seeAlso <preset.ttl>"));
    // The factory presets share the VST3 folder: a user sound named like one keeps to a file of its own.
    EXPECT_EQ (celvane::hostPresets::vst3File ("vacuum kick").getFileName(), "vacuum kick (user).vstpreset");
    EXPECT_EQ (celvane::hostPresets::vst3File ("Vacuum Kicks").getFileName(), "Vacuum Kicks.vstpreset");
    // Two names that clean to the same letters still get bundles of their own.
    EXPECT_NE (celvane::hostPresets::lv2Bundle ("Sub Deep-Two"), bundle);
    EXPECT_EQ (celvane::lv2Preset::quoted ("a \"b\"\n\\"), "\"a \\\"b\\\"\\n\\\\\"");

    // A bundle the instrument did not write is never removed, even under a name it would use.
    const auto foreign = celvane::hostPresets::lv2Bundle ("Foreign");
    ASSERT_TRUE (foreign.createDirectory() && foreign.getChildFile ("manifest.ttl").replaceWithText ("@prefix lv2: <http://lv2plug.in/ns/lv2core#> .\n"));
    EXPECT_FALSE (celvane::hostPresets::withdraw ("Foreign"));
    EXPECT_TRUE (foreign.isDirectory());

    EXPECT_TRUE (celvane::hostPresets::withdraw ("Sub Deep Two"));
    EXPECT_FALSE (vst3.exists());
    EXPECT_FALSE (bundle.exists());
    EXPECT_TRUE (file.existsAsFile()); // the library sound itself stays
    EXPECT_TRUE (celvane::hostPresets::withdraw ("Never saved")); // nothing to remove is no failure

    // A preset applied as a host applies it keeps the session's own settings, as factory presets do.
    CelvaneProcessor session;
    session.editorWidth.store (1400);
    const auto preset = CelvaneProcessor::userPreset (file);
    session.setStateInformation (preset.getData(), (int) preset.getSize());
    EXPECT_EQ (session.soundName(), "Sub Deep Two");
    EXPECT_EQ (session.readValues(), maker.readValues());
    EXPECT_EQ (session.editorWidth.load(), 1400);
    EXPECT_TRUE (CelvaneProcessor::userPreset (folder.file ("missing.clv")).isEmpty());
}
