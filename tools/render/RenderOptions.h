// Command-line options of the offline renderer, parsed and validated before anything is rendered.
#pragma once

#include <juce_core/juce_core.h>

namespace render
{
struct Setting
{
    juce::String id;
    float value = 0.0f;
};

struct Options
{
    juce::File midiFile;   // none: the built-in demo phrase
    juce::File outputFile { juce::File::getCurrentWorkingDirectory().getChildFile ("celvane-render.wav") };
    double sampleRate = 48000.0;
    int blockSize = 256;
    double tailSeconds = 3.0;
    juce::Array<Setting> settings;
    bool help = false;
};

/** Parses argv; on failure returns false and sets error to one line. */
bool parse (const juce::StringArray& arguments, Options& options, juce::String& error);

juce::String usage();
} // namespace render
