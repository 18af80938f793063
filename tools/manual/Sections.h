// The parts of the manual made from the code: the window's controls page by page with the values of a
// new instance, and the catalogues (scales, chords, patterns, sounds, effect presets, progressions).
// The prose around them lives in docs/manual/src; Manual.cpp puts the two together.
#pragma once

#include <map>
#include <memory>
#include <set>

#include <juce_audio_processors/juce_audio_processors.h>

#include "files/UserData.h"

class CelvaneProcessor;

namespace manual
{
/** A fresh instrument and what its window shows: which controls each view of the window holds.
    Message thread; needs the GUI initialised (and a display, e.g. xvfb-run). */
class Instrument
{
public:
    Instrument();
    ~Instrument();

    /** The view's snapshot and the table of the controls it shows first; key is a snapshot's file stem
        (layers, motion, space-0, space-1, space-2, chords, chords-timing, strike, steps) or "always"
        for the controls every view shows (no picture). Empty, with error set, for an unknown key. */
    juce::String view (const juce::String& key, juce::String& error);
    /** The eight pads' degree and chord parameters. */
    juce::String pads();
    /** The 32 steps' five parameters each, with the note every step of a new instance plays. */
    juce::String steps();

    /** Ids of parameters no table has shown yet. */
    juce::StringArray unshown() const;
    /** How many parameters the host sees. */
    int parameterCount() const;

private:
    struct Found;
    juce::String row (const juce::RangedAudioParameter& parameter);
    juce::String valueOf (const juce::RangedAudioParameter& parameter, float value) const;
    juce::String rangeOf (const juce::RangedAudioParameter& parameter) const;
    juce::String cell (const juce::RangedAudioParameter& parameter);

    juce::TemporaryFile userFolder;
    std::unique_ptr<celvane::userData::ScopedRoot> userData;
    std::unique_ptr<CelvaneProcessor> processor;
    std::map<juce::String, juce::StringArray> viewControls; // view key -> parameter ids, in reading order
    std::map<juce::String, juce::String> viewTitles;
    std::set<juce::String> shown;
};

// Catalogues, each a complete HTML block. Any thread.
juce::String scalesTable();
juce::String chordsTable();
juce::String patternsTable();
juce::String progressionsTable();
juce::String effectPresetsTable();
/** The factory sounds by family, each family with its audio example (see examples()). */
juce::String soundsTable();
/** The renderer's own --help text. */
juce::String renderUsage();
/** CSS custom properties of the window's palette (--ground, --panel, --line, --ivory, --muted,
    --copper, --aqua). */
juce::String paletteCss();

/** The audio example of each family: file (relative to the manual), factory sound index, what it plays
    in words, and the renderer's arguments that make it. */
struct Example
{
    juce::String family, file, sound, playing;
    juce::StringArray arguments;
};
std::vector<Example> examples();

/** Lower-case words joined by '-', for ids and file names ("Deep kicks" -> "deep-kicks"). */
juce::String slug (const juce::String& text);
} // namespace manual
