// The factory sounds in the hosts' own preset lists, applied the way hosts apply them: every LV2 preset
// of the built bundle through JUCE's LV2 hosting (lilv), every .vstpreset file the build made through
// JUCE's VST3 hosting, each compared with the factory sound loaded into a new instance. And the LV2
// bundle's menus: the scale points its Turtle declares are the values the port takes for each choice.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include <juce_audio_processors/juce_audio_processors.h>

#include "HostedPlugin.h"
#include "content/Bank.h"
#include "files/Vst3Preset.h"
#include "processor/CelvaneProcessor.h"

namespace
{
using hosted::uri;

using hosted::lv2;

struct Vst3Host
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;

    Vst3Host() { format.findAllTypesForFile (types, CELVANE_VST3_PATH); }
};

Vst3Host& vst3()
{
    static Vst3Host shared;
    return shared;
}

/** The state of a new instance that loaded factory sound index, as the renderer's --sound makes it. */
std::unique_ptr<juce::XmlElement> factoryState (int index)
{
    CelvaneProcessor processor;
    processor.factory (index);
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

/** Where two instrument states differ: the root's properties (name, factory index, trim, ...), every
    parameter's value, and any other child; empty when they agree. */
juce::String differences (const juce::XmlElement& expected, const juce::XmlElement* actual)
{
    if (actual == nullptr)
        return "no instrument state";
    juce::StringArray found, properties;
    for (int i = 0; i < expected.getNumAttributes(); ++i)
        properties.add (expected.getAttributeName (i));
    for (int i = 0; i < actual->getNumAttributes(); ++i)
        properties.addIfNotAlreadyThere (actual->getAttributeName (i));
    for (const auto& name : properties)
        if (expected.hasAttribute (name) != actual->hasAttribute (name) || expected.getStringAttribute (name) != actual->getStringAttribute (name))
            found.add (name + " " + expected.getStringAttribute (name) + " != " + actual->getStringAttribute (name));
    std::map<juce::String, const juce::XmlElement*> actualParameters;
    for (auto* child : actual->getChildWithTagNameIterator ("PARAM"))
        actualParameters[child->getStringAttribute ("id")] = child;
    for (auto* child : expected.getChildIterator())
    {
        if (child->hasTagName ("PARAM"))
        {
            const auto id = child->getStringAttribute ("id");
            const auto it = actualParameters.find (id);
            if (it == actualParameters.end())
                found.add (id + " missing");
            else if (it->second->getStringAttribute ("value") != child->getStringAttribute ("value"))
                found.add (id + " " + child->getStringAttribute ("value") + " != " + it->second->getStringAttribute ("value"));
        }
        else if (auto* other = actual->getChildByName (child->getTagName()); other == nullptr || ! other->isEquivalentTo (child, false))
            found.add (child->getTagName() + " differs");
    }
    if (actual->getNumChildElements() != expected.getNumChildElements())
        found.add ("children " + juce::String (expected.getNumChildElements()) + " != " + juce::String (actual->getNumChildElements()));
    return found.joinIntoString ("; ");
}

/** The instrument's own state inside a hosted LV2 instance's state: lilv keeps the string the
    plug-in stored, in the framework's base64, under the plug-in's StateString property. */
std::unique_ptr<juce::XmlElement> instrumentState (juce::AudioPluginInstance& lv2Instance)
{
    juce::MemoryBlock saved;
    lv2Instance.getStateInformation (saved);
    const auto text = saved.toString();
    const auto afterProperty = text.fromFirstOccurrenceOf ("StateString>", false, false);
    const auto encoded = afterProperty.fromFirstOccurrenceOf ("\"", false, false).trimCharactersAtStart ("\"")
                             .upToFirstOccurrenceOf ("\"", false, false);
    juce::MemoryBlock block;
    if (encoded.isEmpty() || ! block.fromBase64Encoding (encoded))
        return nullptr;
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
}

/** Applies a .vstpreset file as a host's preset browser does, through the framework's VST3 hosting. */
bool loadPresetFile (juce::AudioPluginInstance& vst3Instance, const juce::MemoryBlock& preset)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        const juce::MemoryBlock& preset;
        bool loaded = false;
        explicit Visitor (const juce::MemoryBlock& file) : preset (file) {}
        void visitVST3Client (const VST3Client& client) override { loaded = client.setPreset (preset); }
    } visitor (preset);
    vst3Instance.getExtensions (visitor);
    return visitor.loaded;
}

int factoryIndexNamed (const juce::String& name)
{
    const auto& sounds = celvane::bank();
    for (size_t i = 0; i < sounds.size(); ++i)
        if (name == sounds[i].name)
            return (int) i;
    return -1;
}

/** Moves every instrument parameter of the hosted instance to a random value, so that a preset
    must set each one. */
void randomise (juce::AudioPluginInstance& plugin, juce::Random& random)
{
    for (const auto& name : hosted::ownParameterNames())
        if (auto* parameter = hosted::named (plugin, name))
            parameter->setValueNotifyingHost (random.nextFloat());
}

/** The menu parameters LV2 declares as enumerations: discrete, with a scale point per step. */
std::vector<juce::RangedAudioParameter*> menuParameters (CelvaneProcessor& processor)
{
    std::vector<juce::RangedAudioParameter*> menus;
    for (auto* parameter : processor.getParameters())
        if (parameter->isDiscrete() && parameter->getNumSteps() >= 2 && parameter->getNumSteps() < 1000)
            menus.push_back (dynamic_cast<juce::RangedAudioParameter*> (parameter));
    return menus;
}

/** The value of choice k of n as the instrument stores it in its own unit. */
float choiceValue (const juce::RangedAudioParameter& parameter, int k)
{
    const auto normalised = (float) k / (float) (parameter.getNumSteps() - 1);
    return parameter.getNormalisableRange().snapToLegalValue (parameter.convertFrom0to1 (normalised));
}
} // namespace

TEST (HostPresets, Lv2ListsEveryFactorySoundBesideSessionAndAppliesItExactly)
{
    ASSERT_EQ (lv2().types.size(), 1);
    juce::String error;
    auto plugin = lv2().format->createInstanceFromDescription (*lv2().types[0], 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;
    plugin->prepareToPlay (48000.0, 512);

    const auto& sounds = celvane::bank();
    ASSERT_EQ (plugin->getNumPrograms(), (int) sounds.size() + 1);
    juce::StringArray listed;
    juce::Random random (11);
    for (int program = 0; program < plugin->getNumPrograms(); ++program)
    {
        const auto name = plugin->getProgramName (program);
        listed.add (name);
        if (name == "Session")
            continue;
        const auto index = factoryIndexNamed (name);
        ASSERT_GE (index, 0) << name;

        randomise (*plugin, random);
        hosted::render (*plugin, 512, 512); // LV2 carries the host's changes with the audio
        plugin->setCurrentProgram (program);
        hosted::render (*plugin, 512, 512, 0);
        const auto expected = factoryState (index);
        EXPECT_EQ (differences (*expected, instrumentState (*plugin).get()), "") << name;
    }
    // Each sound once, beside the single program every session starts from.
    listed.removeDuplicates (false);
    EXPECT_EQ (listed.size(), plugin->getNumPrograms());
    EXPECT_TRUE (listed.contains ("Session"));
}

TEST (HostPresets, Vst3FileOfEverySoundLoadsItExactly)
{
    ASSERT_EQ (vst3().types.size(), 1);
    juce::String error;
    auto plugin = vst3().format.createInstanceFromDescription (*vst3().types[0], 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;
    plugin->prepareToPlay (48000.0, 512);
    CelvaneProcessor reference;

    const auto folder = juce::File (CELVANE_VST3_PRESETS);
    // All in the one folder: Ardour lists no files in the folders below it.
    const auto files = folder.findChildFiles (juce::File::findFiles, false, "*.vstpreset");
    const auto& sounds = celvane::bank();
    ASSERT_EQ (files.size(), (int) sounds.size()) << folder.getFullPathName();
    EXPECT_EQ (folder.findChildFiles (juce::File::findDirectories, false).size(), 0);

    std::vector<bool> seen (sounds.size(), false);
    juce::Random random (12);
    for (const auto& file : files)
    {
        // <name>.vstpreset, as hosts show them, with the name and family in the file's metadata.
        const auto name = file.getFileNameWithoutExtension();
        const auto index = factoryIndexNamed (name);
        ASSERT_GE (index, 0) << file.getFullPathName();
        seen[(size_t) index] = true;
        juce::MemoryBlock preset;
        ASSERT_TRUE (file.loadFileAsData (preset));
        const auto contents = celvane::vst3Preset::read (preset);
        ASSERT_TRUE (contents.has_value()) << name;
        EXPECT_EQ (contents->name, name);
        EXPECT_EQ (contents->family, sounds[(size_t) index].family) << name; // as its MusicalCategory

        randomise (*plugin, random);
        hosted::render (*plugin, 512, 512); // the host's own changes reach the instrument first
        ASSERT_TRUE (loadPresetFile (*plugin, preset)) << name;
        hosted::render (*plugin, 512, 512, 0);

        const auto expected = factoryState (index);
        EXPECT_EQ (differences (*expected, hosted::instrumentStateOfVst3 (*plugin).get()), "") << name;

        // What the host shows for each parameter follows the preset too, once the plug-in's notice
        // (sent after the call that set the state, through the message loop) has arrived.
        reference.factory (index);
        const auto& shown = plugin->getParameters();
        const auto& own = reference.getParameters();
        const auto agrees = [&] {
            for (int i = 0; i < own.size(); ++i)
                if (std::abs (shown[i]->getValue() - own[i]->getValue()) > 1.0e-6f)
                    return false;
            return true;
        };
        for (int wait = 0; wait < 100 && ! agrees(); ++wait)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        for (int i = 0; i < own.size(); ++i)
            EXPECT_NEAR (shown[i]->getValue(), own[i]->getValue(), 1.0e-6f) << name << ", " << own[i]->getName (64);
    }
    EXPECT_EQ (std::count (seen.begin(), seen.end(), false), 0);
}

TEST (Lv2Menus, ScalePointsAreTheChoicesOwnValuesInTheDeclaredRange)
{
    // The framework wrote normalised positions (Tonic "D" at 0.18 of a 0..11 range); the build
    // patches its Turtle writer.
    const auto turtle = juce::File (CELVANE_LV2_PATH).getChildFile ("dsp.ttl").loadFileAsString();
    ASSERT_TRUE (turtle.isNotEmpty());
    CelvaneProcessor reference;
    const auto menus = menuParameters (reference);
    juce::StringArray checked;
    for (auto* parameter : menus)
    {
        const auto id = parameter->getParameterID();
        const auto block = turtle.fromFirstOccurrenceOf ("plug:" + id + "\n", false, false).upToFirstOccurrenceOf (" .\n\n", false, false);
        ASSERT_TRUE (block.contains ("lv2:enumeration")) << id;
        const auto minimum = block.fromFirstOccurrenceOf ("lv2:minimum ", false, false).getFloatValue();
        const auto maximum = block.fromFirstOccurrenceOf ("lv2:maximum ", false, false).getFloatValue();
        EXPECT_EQ (minimum, parameter->getNormalisableRange().start) << id;
        EXPECT_EQ (maximum, parameter->getNormalisableRange().end) << id;

        auto points = juce::StringArray::fromTokens (block.fromFirstOccurrenceOf ("lv2:scalePoint", false, false), "]", "");
        points.removeEmptyStrings();
        points.removeString ("\t");
        const int steps = parameter->getNumSteps();
        ASSERT_EQ (points.size(), steps) << id;
        for (int k = 0; k < steps; ++k)
        {
            const auto label = points[k].fromFirstOccurrenceOf ("rdfs:label \"", false, false).upToFirstOccurrenceOf ("\"", false, false);
            const auto value = points[k].fromFirstOccurrenceOf ("rdf:value ", false, false).getFloatValue();
            EXPECT_EQ (label, parameter->getText ((float) k / (float) (steps - 1), 1024)) << id << " " << k;
            EXPECT_EQ (value, choiceValue (*parameter, k)) << id << " " << label;
            EXPECT_TRUE (value >= minimum && value <= maximum) << id << " " << label;
        }
        checked.add (id);
    }
    EXPECT_TRUE (checked.contains ("tonic") && checked.contains ("seqClock")) << checked.joinIntoString (" ");
}

TEST (Lv2Menus, ChoicesPickedFromTheHostMenuPlayThroughThePort)
{
    ASSERT_EQ (lv2().types.size(), 1);
    juce::String error;
    auto plugin = lv2().format->createInstanceFromDescription (*lv2().types[0], 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;
    plugin->prepareToPlay (48000.0, 512);

    CelvaneProcessor reference;
    const auto menus = menuParameters (reference);
    ASSERT_FALSE (menus.empty());
    // The bundle's labels are UTF-8 ("Locrian ♮6"); JUCE's LV2 hosting takes each of their bytes for a
    // character, so its menus show the scale names' accidentals that way.
    const auto asHostReads = [] (const juce::StringArray& labels) {
        juce::StringArray read;
        for (const auto& label : labels)
            read.add (juce::String (label.toRawUTF8()));
        return read;
    };
    std::vector<juce::AudioProcessorParameter*> shown;
    std::vector<juce::StringArray> entries;
    int rounds = 0;
    for (auto* parameter : menus)
    {
        auto* hostedParameter = hosted::named (*plugin, parameter->getName (128));
        ASSERT_NE (hostedParameter, nullptr) << parameter->getName (128);
        // The host builds its menu from the scale points: one entry per choice, named as the instrument names it.
        entries.push_back (asHostReads (parameter->getAllValueStrings()));
        EXPECT_EQ (hostedParameter->getAllValueStrings(), entries.back()) << parameter->getName (128);
        shown.push_back (hostedParameter);
        rounds = juce::jmax (rounds, parameter->getNumSteps());
    }

    // Each round picks one entry of every menu, by its name, as a user does in the host's menu.
    for (int round = 0; round < rounds; ++round)
    {
        for (size_t m = 0; m < menus.size(); ++m)
            shown[m]->setValueNotifyingHost (shown[m]->getValueForText (entries[m][round % menus[m]->getNumSteps()]));
        hosted::render (*plugin, 512, 512);
        const auto state = instrumentState (*plugin);
        ASSERT_NE (state, nullptr);
        for (size_t m = 0; m < menus.size(); ++m)
        {
            const int choice = round % menus[m]->getNumSteps();
            const auto id = menus[m]->getParameterID();
            auto* child = state->getChildByAttribute ("id", id);
            ASSERT_NE (child, nullptr) << id;
            EXPECT_EQ ((float) child->getDoubleAttribute ("value"), choiceValue (*menus[m], choice))
                << id << " picked " << menus[m]->getAllValueStrings()[choice];
            EXPECT_EQ (shown[m]->getText (shown[m]->getValue(), 64), entries[m][choice]) << id;
        }
    }
}
