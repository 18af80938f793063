// Writing and removing the host presets of library sounds.
#include "HostPresets.h"

#include "CelvaneProcessor.h"
#include "../content/Bank.h"
#include "../content/UserSounds.h"
#include "../files/Lv2Preset.h"
#include "../files/UserData.h"
#include "../files/Vst3Preset.h"
#include "../files/XmlFiles.h"

namespace celvane::hostPresets
{
juce::File vst3File (const juce::String& name)
{
    // The factory presets share the folder (hosts read only the one): a user sound of a factory
    // sound's name must not replace, nor on deleting remove, the factory's file.
    auto stem = juce::File::createLegalFileName (name);
    for (const auto& sound : bank())
        if (stem.equalsIgnoreCase (juce::File::createLegalFileName (sound.name)))
        {
            stem << " (user)";
            break;
        }
    return userData::vst3PresetFolder().getChildFile (stem + ".vstpreset");
}

juce::File lv2Bundle (const juce::String& name) { return lv2Preset::bundleFor (userData::lv2Folder(), name); }

bool publish (const juce::File& soundFile)
{
    const auto state = CelvaneProcessor::userPreset (soundFile);
    if (state.isEmpty())
        return false;
    const auto sound = userSounds::inspect (soundFile);
    const auto family = sound.details.family.isNotEmpty() ? sound.details.family : juce::String (userSounds::defaultFamily);
    const bool vst3 = vst3Preset::write (vst3File (sound.name), { state, sound.name, family });
    const bool lv2 = lv2Preset::write (lv2Bundle (sound.name), JucePlugin_LV2URI, sound.name, state);
    return vst3 && lv2;
}

bool withdraw (const juce::String& name)
{
    const auto vst3 = vst3File (name);
    const bool vst3Gone = ! vst3.exists() || vst3.deleteFile();
    return lv2Preset::remove (lv2Bundle (name)) && vst3Gone;
}
} // namespace celvane::hostPresets
