// Command-line options of the offline renderer, parsed and validated before anything is rendered.
#pragma once

#include <juce_core/juce_core.h>

#include "engine/PlaySettings.h"

namespace render
{
struct Setting
{
    juce::String id;
    juce::String text; // a number in the parameter's unit, or a choice's index or name
};

struct Options
{
    juce::File midiFile;   // none: the built-in demo phrase
    juce::String output { "celvane-render.wav" }; // "-": standard output
    double sampleRate = 48000.0;
    int blockSize = 256;
    double tailSeconds = 3.0;
    juce::Array<Setting> settings;
    juce::String sound;        // factory sound by name or index; empty: factory sound 0
    juce::File soundFile;      // a ".clv" sound file, applied after the factory sound
    juce::File scaleFile;      // a Scala ".scl" scale; none: 12-tone equal
    juce::File keymapFile;     // a Scala ".kbm" keyboard map; none: key 60 on the scale's first degree
    int pattern = -1;          // factory pattern played on the internal clock; -1: none
    int bars = 2;              // bars of the pattern to render
    bool barsGiven = false;
    int pad = -1;              // chord pad held from the start for padSeconds; -1: none
    double padSeconds = 2.0;
    juce::File midiExport;     // where to export the pattern as a MIDI clip
    double maxLengthSeconds = 3600.0; // longer renders are refused: a stray late event is no song
    celvane::PlaySettings play;  // voice mode, glide, voice count, velocity curve, A4
    bool listSounds = false;
    bool userSounds = false;   // --list-sounds lists the user's library instead of the factory bank
    bool listParameters = false;
    bool listPatterns = false;
    bool version = false;
    bool help = false;
};

/** Parses argv; on failure returns false and sets error to one line. */
bool parse (const juce::StringArray& arguments, Options& options, juce::String& error);

juce::String usage();
} // namespace render
