// A sound saved to the library as the hosts' preset lists carry it: the VST3 preset file and the LV2
// preset bundle the instrument writes, found and applied by JUCE's VST3 and LV2 hosting of the built
// plug-ins, each equal to the library sound opened in a new instance.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "HostedPlugin.h"
#include "files/UserData.h"
#include "processor/CelvaneProcessor.h"
#include "processor/HostPresets.h"

namespace
{
/** The instrument's state, as XML, of a processor or of the instrument inside a hosted instance. */
std::unique_ptr<juce::XmlElement> stateOf (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

std::unique_ptr<juce::XmlElement> hostedVst3State (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock state, chunk;
    plugin.getStateInformation (state);
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize()))
        if (auto* component = xml->getChildByName ("IComponent"))
            chunk.fromBase64Encoding (component->getAllSubText());
    return juce::AudioProcessor::getXmlFromBinary (chunk.getData(), (int) chunk.getSize());
}

std::unique_ptr<juce::XmlElement> hostedLv2State (juce::AudioPluginInstance& plugin)
{
    juce::MemoryBlock saved;
    plugin.getStateInformation (saved);
    const auto encoded = saved.toString().fromFirstOccurrenceOf ("StateString>", false, false)
                             .fromFirstOccurrenceOf ("\"", false, false).trimCharactersAtStart ("\"")
                             .upToFirstOccurrenceOf ("\"", false, false);
    juce::MemoryBlock block;
    if (encoded.isEmpty() || ! block.fromBase64Encoding (encoded))
        return nullptr;
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

/** Every stored value and root property that differs between two instrument states; empty when equal. */
juce::String differences (const juce::XmlElement& expected, const juce::XmlElement* actual)
{
    if (actual == nullptr)
        return "no instrument state";
    juce::StringArray found;
    for (int i = 0; i < expected.getNumAttributes(); ++i)
    {
        const auto name = expected.getAttributeName (i);
        if (expected.getStringAttribute (name) != actual->getStringAttribute (name))
            found.add (name + " " + expected.getStringAttribute (name) + " != " + actual->getStringAttribute (name));
    }
    for (auto* child : expected.getChildWithTagNameIterator ("PARAM"))
    {
        const auto id = child->getStringAttribute ("id");
        auto* other = actual->getChildByAttribute ("id", id);
        if (other == nullptr || other->getStringAttribute ("value") != child->getStringAttribute ("value"))
            found.add (id + " " + child->getStringAttribute ("value") + " != "
                       + (other == nullptr ? juce::String ("missing") : other->getStringAttribute ("value")));
    }
    if (actual->getNumChildElements() != expected.getNumChildElements())
        found.add ("children differ");
    return found.joinIntoString ("; ");
}

void randomise (juce::AudioPluginInstance& plugin, int seed)
{
    juce::Random random (seed);
    for (const auto& name : hosted::ownParameterNames())
        if (auto* parameter = hosted::named (plugin, name))
            parameter->setValueNotifyingHost (random.nextFloat());
}

struct UserPresets : testing::Test
{
    juce::TemporaryFile root { "celvane-user-presets" };
    std::unique_ptr<celvane::userData::ScopedRoot> userData;
    juce::File sound;
    std::unique_ptr<juce::XmlElement> expected; // the library sound opened in a new instance

    void SetUp() override
    {
        root.getFile().createDirectory();
        userData = std::make_unique<celvane::userData::ScopedRoot> (root.getFile());
        CelvaneProcessor maker;
        maker.factory (40);
        maker.parameters.getParameter ("cutoff")->setValueNotifyingHost (0.37f);
        maker.parameters.getParameter ("seqLength")->setValueNotifyingHost (0.5f); // the pattern travels too
        sound = CelvaneProcessor::library().getChildFile ("Glass Harbour.clv");
        ASSERT_TRUE (maker.writePatch (sound, { "Harbour pads", "Test", {}, { "misty" } }));
        ASSERT_TRUE (celvane::hostPresets::publish (sound));

        CelvaneProcessor opened;
        ASSERT_TRUE (opened.readPatch (sound));
        expected = stateOf (opened);
        ASSERT_NE (expected, nullptr);
    }
    void TearDown() override
    {
        userData.reset();
        root.getFile().deleteRecursively();
    }
};
} // namespace

TEST_F (UserPresets, TheVst3PresetFileLoadsTheLibrarySoundExactly)
{
    const auto file = celvane::hostPresets::vst3File ("Glass Harbour");
    EXPECT_EQ (file.getParentDirectory(), celvane::userData::vst3PresetFolder()); // flat: no family folder
    juce::MemoryBlock preset;
    ASSERT_TRUE (file.loadFileAsData (preset));

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, CELVANE_VST3_PATH);
    auto plugin = hosted::instantiate (format, types, 48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);
    randomise (*plugin, 5);

    struct Visitor : juce::ExtensionsVisitor
    {
        const juce::MemoryBlock& preset;
        bool loaded = false;
        explicit Visitor (const juce::MemoryBlock& file) : preset (file) {}
        void visitVST3Client (const VST3Client& client) override { loaded = client.setPreset (preset); }
    } visitor (preset);
    plugin->getExtensions (visitor);
    ASSERT_TRUE (visitor.loaded);
    hosted::render (*plugin, 512, 512, 0);
    EXPECT_EQ (differences (*expected, hostedVst3State (*plugin).get()), "");
}

TEST_F (UserPresets, TheLv2BundleIsListedByTheHostAndLoadsTheLibrarySoundExactly)
{
    const auto bundle = celvane::hostPresets::lv2Bundle ("Glass Harbour");
    ASSERT_TRUE (bundle.getChildFile ("manifest.ttl").existsAsFile());
    EXPECT_TRUE (bundle.getFileName().endsWith (".preset.lv2"));

    // The host scans the built plug-in's folder and the user's LV2 folder, as LV2_PATH holds both.
    juce::LV2PluginFormat format;
    juce::FileSearchPath paths;
    paths.add (juce::File (CELVANE_LV2_PATH).getParentDirectory());
    paths.add (celvane::userData::lv2Folder());
    format.searchPathsForPlugins (paths, false, false);
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, hosted::uri);
    auto plugin = hosted::instantiate (format, types, 48000.0, 512);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);

    int program = -1;
    for (int i = 0; i < plugin->getNumPrograms(); ++i)
        if (plugin->getProgramName (i) == "Glass Harbour")
            program = i;
    ASSERT_GE (program, 0) << "not in the host's preset list";

    randomise (*plugin, 6);
    hosted::render (*plugin, 512, 512);
    plugin->setCurrentProgram (program);
    hosted::render (*plugin, 512, 512, 0);
    EXPECT_EQ (differences (*expected, hostedLv2State (*plugin).get()), "");
}
