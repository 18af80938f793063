// A user's preset as LV2 hosts save their own: a bundle "<name>.preset.lv2" in the user's LV2 folder
// with a manifest and one Turtle file holding the plug-in's state as its state interface stores it.
// Hosts that scan the LV2 path list it in the plug-in's preset menu, window or not.
#pragma once

#include <juce_core/juce_core.h>

namespace celvane::lv2Preset
{
/** The bundle folder of a preset name in folder: the plug-in's name and the name's letters and digits,
    then a short hash of the whole name, so two names never share a bundle. */
juce::File bundleFor (const juce::File& folder, const juce::String& name);

/** Writes (or replaces) the bundle: manifest.ttl and preset.ttl, each through a temporary file beside
    it. state is the block the plug-in's getStateInformation makes; pluginUri the plug-in's URI. */
bool write (const juce::File& bundle, const juce::String& pluginUri, const juce::String& name,
            const juce::MemoryBlock& state);

/** Text as a one-line Turtle string literal, quotes included. */
juce::String quoted (const juce::String& text);

/** The prefixes every preset file begins with (lv2, pset, rdfs, state). */
juce::String prefixes();

/** One preset as Turtle: subject (a URI, or empty for the file itself) is a pset:Preset of the plug-in
    with its label and the plug-in's state block, as its state interface stores it. */
juce::String presetStatement (const juce::String& subject, const juce::String& pluginUri, const juce::String& name,
                              const juce::MemoryBlock& state);

/** Removes a bundle this writer made; a folder without its manifest is left alone. */
bool remove (const juce::File& bundle);
} // namespace celvane::lv2Preset
