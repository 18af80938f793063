// celvane-presets: makes the factory sounds the hosts' own presets, at build time, from the built
// plug-ins: LV2 presets inside the bundle (one bank per family) and one VST3 preset file per sound,
// each holding the component state the plug-in itself stores.
#include <iostream>

#include <juce_audio_processors/juce_audio_processors.h>

#include "content/Bank.h"
#include "files/Lv2Preset.h"
#include "files/Vst3Preset.h"
#include "processor/CelvaneProcessor.h"

namespace
{
constexpr const char* pluginUri = JucePlugin_LV2URI;

// Everything this tool adds to the manifest follows this line, so a second run replaces it.
constexpr const char* manifestMarker = "# Factory sounds, written by celvane-presets.";

int fail (const juce::String& message)
{
    std::cerr << "celvane-presets: " << message << std::endl;
    return 1;
}

/** Replaces the file's content through a temporary file beside it. */
bool replaceFile (const juce::File& file, const juce::MemoryBlock& content)
{
    juce::TemporaryFile temporary (file);
    return temporary.getFile().replaceWithData (content.getData(), content.getSize())
           && temporary.overwriteTargetFileWithTemporary();
}

bool replaceFile (const juce::File& file, const juce::String& text)
{
    juce::MemoryBlock content;
    content.append (text.toRawUTF8(), text.getNumBytesAsUTF8());
    return replaceFile (file, content);
}

using celvane::lv2Preset::quoted;

/** Lower-case ASCII letters, digits and hyphens, for the URIs of the families' banks. */
juce::String slug (const juce::String& text)
{
    juce::String result;
    for (auto character : text.toLowerCase())
    {
        const bool plain = (character >= 'a' && character <= 'z') || (character >= '0' && character <= '9');
        result << (plain ? juce::String::charToString (character) : "-");
    }
    return result;
}

juce::String presetUri (int index) { return juce::String (pluginUri) + ":factory" + juce::String (index); }
juce::String bankUri (const juce::String& family) { return juce::String (pluginUri) + ":bank-" + slug (family); }

/** presets.ttl in the bundle (every sound's state, as the plug-in's own state interface stores it)
    and the manifest's declarations of the presets and their banks, which is where hosts look. */
bool writeLv2Presets (const juce::File& bundle, const std::vector<juce::MemoryBlock>& states)
{
    const auto& sounds = celvane::bank();
    const auto manifestFile = bundle.getChildFile ("manifest.ttl");
    auto manifest = manifestFile.loadFileAsString();
    if (manifest.isEmpty())
        return false;
    if (manifest.contains (manifestMarker))
        manifest = manifest.upToFirstOccurrenceOf (manifestMarker, false, false);

    manifest << manifestMarker << "\n\n";
    juce::StringArray families;
    for (const auto& sound : sounds)
        families.addIfNotAlreadyThere (sound.family);
    for (const auto& family : families)
        manifest << "<" << bankUri (family) << ">\n"
                 << "\ta pset:Bank ;\n"
                 << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
                 << "\trdfs:label " << quoted (family) << " .\n\n";

    auto presets = celvane::lv2Preset::prefixes();
    for (size_t i = 0; i < sounds.size(); ++i)
    {
        const auto uri = presetUri ((int) i);
        manifest << "<" << uri << ">\n"
                 << "\ta pset:Preset ;\n"
                 << "\tlv2:appliesTo <" << pluginUri << "> ;\n"
                 << "\trdfs:label " << quoted (sounds[i].name) << " ;\n"
                 << "\tpset:bank <" << bankUri (sounds[i].family) << "> ;\n"
                 << "\trdfs:seeAlso <presets.ttl> .\n\n";
        presets << celvane::lv2Preset::presetStatement (uri, pluginUri, sounds[i].name, states[i]) << "\n";
    }
    return replaceFile (bundle.getChildFile ("presets.ttl"), presets) && replaceFile (manifestFile, manifest);
}

/** One .vstpreset per sound, all in one folder (hosts such as Ardour read no folders below it), named
    after the sound so that a host's preset list shows its name; the family travels in each file's
    metadata. Existing files of the same names are replaced; nothing else in the folder is touched. */
bool writeVst3Presets (const juce::File& folder, const std::vector<juce::MemoryBlock>& states)
{
    const auto& sounds = celvane::bank();
    juce::StringArray written;
    for (size_t i = 0; i < sounds.size(); ++i)
    {
        // Names become file names as the window's save dialog makes them; two sounds must not meet.
        const auto file = folder.getChildFile (juce::File::createLegalFileName (sounds[i].name) + ".vstpreset");
        const auto path = file.getFullPathName();
        if (written.contains (path, true) || ! celvane::vst3Preset::write (file, { states[i], sounds[i].name, sounds[i].family }))
        {
            std::cerr << "celvane-presets: could not write " << path << std::endl;
            return false;
        }
        written.add (path);
    }
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::cerr << "usage: celvane-presets LV2_BUNDLE VST3_PRESET_FOLDER\n"
                     "Writes the factory sounds as LV2 presets into the LV2 bundle and as .vstpreset files\n"
                     "into VST3_PRESET_FOLDER/<name>.vstpreset, each with its family in its metadata.\n";
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI gui;
    const auto current = juce::File::getCurrentWorkingDirectory();
    const auto lv2 = current.getChildFile (argv[1]);
    const auto folder = current.getChildFile (argv[2]);

    std::vector<juce::MemoryBlock> states;
    for (int i = 0; i < (int) celvane::bank().size(); ++i)
        states.push_back (CelvaneProcessor::factoryPreset (i));

    if (! writeLv2Presets (lv2, states))
        return fail ("could not write the LV2 presets into " + lv2.getFullPathName());
    if (! writeVst3Presets (folder, states))
        return fail ("could not write the VST3 presets into " + folder.getFullPathName());
    return 0;
}
