// A sound saved to the library as the hosts' preset lists carry it: the VST3 preset file and the LV2
// preset bundle the instrument writes, found and applied by JUCE's VST3 and LV2 hosting of the built
// plug-ins and by Ardour (headless, through its Lua interpreter), each equal to the library sound
// opened in a new instance.
#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "HostedPlugin.h"
#include "files/UserData.h"
#include "files/Vst3Preset.h"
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
/** Runs a program to its end with HOME set to home; its output, or empty when it failed to start. */
juce::String runWithHome (const juce::File& home, juce::StringArray command, int timeoutMs)
{
    command.insert (0, "env");
    command.insert (1, "HOME=" + home.getFullPathName());
    command.insert (2, "XDG_CONFIG_HOME=" + home.getChildFile (".config").getFullPathName());
    command.insert (3, "XDG_CACHE_HOME=" + home.getChildFile (".cache").getFullPathName());
    command.insert (4, "LD_LIBRARY_PATH=/usr/lib/ardour7");
    juce::ChildProcess process;
    if (! process.start (command))
        return {};
    // Read as it comes, so a full pipe never stalls the program; a program that hangs is stopped.
    juce::MemoryOutputStream output;
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    char buffer[4096];
    while (juce::Time::getMillisecondCounter() < deadline)
    {
        const auto read = process.readProcessOutput (buffer, sizeof buffer);
        if (read > 0)
            output.write (buffer, (size_t) read);
        else if (! process.isRunning())
            break;
        else
            juce::Thread::sleep (20);
    }
    if (process.isRunning())
    {
        process.kill();
        output << "\n(stopped: still running after " << timeoutMs / 1000 << " s)";
    }
    return output.toString();
}

/** Every instrument state saved somewhere in a folder's files, as hosts keep a plug-in's state in a
    session: text in the framework's own base64 (LV2 state strings) or in standard base64 (VST3
    chunks, which Ardour writes in the preset file format) that decodes to the instrument's binary XML. */
std::vector<std::unique_ptr<juce::XmlElement>> statesIn (const juce::File& folder)
{
    std::vector<std::unique_ptr<juce::XmlElement>> states;
    const auto keep = [&states] (const juce::MemoryBlock& block) {
        if (auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()); xml != nullptr && xml->hasTagName ("Celvane"))
            states.push_back (std::move (xml));
    };
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFiles))
    {
        const auto text = entry.getFile().loadFileAsString();
        for (int start = 0; start < text.length();)
        {
            int end = start;
            while (end < text.length() && (juce::CharacterFunctions::isLetterOrDigit (text[end]) || juce::String ("+/=.").containsChar (text[end])))
                ++end;
            if (end - start > 200)
            {
                const auto token = text.substring (start, end);
                juce::MemoryBlock block;
                if (block.fromBase64Encoding (token))
                    keep (block);
                juce::MemoryOutputStream decoded;
                if (juce::Base64::convertFromBase64 (decoded, token))
                {
                    // Ardour keeps a VST3 plug-in's state in the preset file format.
                    if (const auto preset = celvane::vst3Preset::read (decoded.getMemoryBlock()))
                        keep (preset->componentState);
                    else
                        keep (decoded.getMemoryBlock());
                }
            }
            start = end + 1;
        }
    }
    return states;
}
} // namespace

TEST_F (UserPresets, ArdourListsBothPresetsAndLoadsEachExactly)
{
    const juce::File lua ("/usr/bin/ardour7-lua");
    if (! lua.existsAsFile())
        GTEST_SKIP() << "Ardour's Lua interpreter is not installed";

    // A home of its own, laid out as a user's: the built plug-ins, the presets where the instrument
    // writes them for this user, and Ardour's VST3 scan of the plug-in.
    const juce::TemporaryFile homeFolder { "celvane-ardour" };
    const auto home = homeFolder.getFile();
    const auto vst3 = home.getChildFile (".vst3/Celvane.vst3");
    ASSERT_TRUE (vst3.getParentDirectory().createDirectory() && juce::File (CELVANE_VST3_PATH).copyDirectoryTo (vst3));
    // Ardour trusts its scan only when it is newer than the module, and the scan keeps whole seconds.
    const auto earlier = juce::Time::getCurrentTime() - juce::RelativeTime::minutes (10);
    for (const auto& entry : juce::RangedDirectoryIterator (vst3, true, "*", juce::File::findFiles))
    {
        entry.getFile().setExecutePermission (entry.getFile().hasFileExtension ("so"));
        entry.getFile().setLastModificationTime (earlier);
    }
    ASSERT_TRUE (juce::File (CELVANE_LV2_PATH).copyDirectoryTo (home.getChildFile (".lv2/Celvane.lv2")));
    const auto presets = home.getChildFile (".vst3/presets/Yelvo Audio/Celvane");
    ASSERT_TRUE (presets.createDirectory());
    ASSERT_TRUE (celvane::hostPresets::vst3File ("Glass Harbour").copyFileTo (presets.getChildFile ("Glass Harbour.vstpreset")));
    const auto bundle = celvane::hostPresets::lv2Bundle ("Glass Harbour");
    ASSERT_TRUE (bundle.copyDirectoryTo (home.getChildFile (".lv2").getChildFile (bundle.getFileName())));
    runWithHome (home, { "/usr/lib/ardour7/ardour-vst3-scanner", vst3.getFullPathName() }, 120000);

    const auto script = home.getChildFile ("presets.lua");
    const auto session = home.getChildFile ("session");
    script.replaceWithText (
        "local s = create_session ('" + session.getFullPathName() + "', 'session', 48000)\n"
        "for _, t in ipairs ({ ARDOUR.PluginType.LV2, ARDOUR.PluginType.VST3 }) do\n"
        "  for p in ARDOUR.LuaAPI.list_plugins ():iter () do\n"
        "    if p.name == 'Celvane' and p.type == t then\n"
        "      for pset in p:get_presets ():iter () do\n"
        "        if pset.label == 'Glass Harbour' then print ('LISTED', t) end\n"
        "      end\n"
        "    end\n"
        "  end\n"
        "  local proc = ARDOUR.LuaAPI.new_plugin (s, 'Celvane', t, 'Glass Harbour')\n"
        "  if not proc:isnil () then\n"
        "    local route = s:new_audio_route (2, 2, nil, 1, 'Bus ' .. t, ARDOUR.PresentationInfo.Flag.AudioBus, ARDOUR.PresentationInfo.max_order):front ()\n"
        "    route:add_processor_by_index (proc, 0, nil, true)\n"
        "    print ('LOADED', t, proc:to_insert ():plugin (0):last_preset ().label)\n"
        "  end\n"
        "end\n"
        "s:save_state ('')\n"
        "close_session ()\n");
    const auto output = runWithHome (home, { lua.getFullPathName(), script.getFullPathName() }, 240000);

    // Ardour's print separates its values with a tab or spaces; either reads as one space here.
    juce::StringArray words;
    words.addTokens (output, " \t\r\n", {});
    const auto flat = words.joinIntoString (" ");
    EXPECT_TRUE (flat.contains ("LISTED 2")) << output; // LV2
    EXPECT_TRUE (flat.contains ("LISTED 7")) << output; // VST3
    EXPECT_TRUE (flat.contains ("LOADED 2 Glass Harbour")) << output;
    EXPECT_TRUE (flat.contains ("LOADED 7 Glass Harbour")) << output;
    // The saved session keeps each instance's state.
    const auto states = statesIn (session);
    ASSERT_GE (states.size(), 2u) << output;
    for (const auto& state : states)
        EXPECT_EQ (differences (*expected, state.get()), "");
}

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
    hosted::render (*plugin, 512, 512); // the host's own changes reach the instrument first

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
    EXPECT_EQ (differences (*expected, hosted::instrumentStateOfVst3 (*plugin).get()), "");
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
