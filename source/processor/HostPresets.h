// The user's library sounds in the hosts' own preset lists: each sound saved to the library is also
// written as a VST3 preset file where VST3 hosts look for this plug-in's user presets, and as an LV2
// preset bundle where LV2 hosts keep their own, so a host lists and loads it with no window open.
// Renaming and deleting in the library follow. Message thread.
#pragma once

#include <juce_core/juce_core.h>

namespace celvane::hostPresets
{
/** The VST3 preset file of a library sound name, in the flat preset folder it shares with the factory
    presets; a name of a factory sound gets " (user)", so its file never takes the factory's place. */
juce::File vst3File (const juce::String& name);
/** The LV2 preset bundle of a library sound name, in the user's LV2 folder. */
juce::File lv2Bundle (const juce::String& name);

/** Writes both presets for a library sound file, named after it, from a new instance that opened the
    file (so a preset plays what the library loads); false when the file does not open or a write
    failed. */
bool publish (const juce::File& soundFile);
/** Removes both presets of a name; false when one of them could not be removed. */
bool withdraw (const juce::String& name);
} // namespace celvane::hostPresets
