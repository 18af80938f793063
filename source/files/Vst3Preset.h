// VST3 preset files (.vstpreset) of the instrument, as hosts read them from their preset folders:
// the plug-in's component state, an empty controller state, and the metadata hosts list and sort by
// (the sound's name, its family as the musical category).
#pragma once

#include <optional>

#include <juce_core/juce_core.h>

namespace celvane::vst3Preset
{
/** What a preset file holds. */
struct Contents
{
    juce::MemoryBlock componentState; // as the plug-in's getStateInformation wrote it
    juce::String name;
    juce::String family;
};

/** The processor's class ID as the file header carries it (32 hexadecimal digits): the one the
    framework's VST3 build registers for this plug-in. */
juce::String classId();

/** The whole file: header, the component and controller chunks, the metadata, the chunk list. */
juce::MemoryBlock make (const Contents& contents);

/** Writes make (contents) through a temporary file beside the target, creating the folder; false
    when anything failed, and then the target is untouched. */
bool write (const juce::File& file, const Contents& contents);

/** Reads a whole file after checking all of it (header, class ID, every chunk inside the file, one
    component chunk); the name and family come from the metadata. Nothing when it is not a preset of
    this instrument. */
std::optional<Contents> read (const juce::MemoryBlock& file);
} // namespace celvane::vst3Preset
