// VST3 preset files (.vstpreset) of the instrument: its component state, an empty controller state
// and the metadata hosts sort and search by (the sound's name and its family as the musical
// category). The factory presets are written at build time with it; the plug-in can write a user's
// own presets the same way.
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

/** The processor's class ID as the file header carries it (32 hexadecimal digits), the one the
    VST3 build registers. */
juce::String classId();

/** The whole file for a state block: header, the component and controller chunks, the metadata. */
juce::MemoryBlock make (const Contents& contents);

/** Writes make (contents) through a temporary file beside the target, creating the folder; false
    when anything failed, and then the target is untouched. */
bool write (const juce::File& file, const Contents& contents);

/** Reads a whole file after checking all of it: the header and class ID, every chunk inside the
    file, one component chunk; name and family come from the metadata when it has them. Nothing
    when the file is not a preset of this instrument. */
std::optional<Contents> read (const juce::MemoryBlock& file);
} // namespace celvane::vst3Preset
