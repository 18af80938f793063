// What the renderer can tell about the instrument: its parameters and factory patterns as text, and
// the translation of a --set value (a number, or a choice by name) into a parameter's own value.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "RenderOptions.h"

namespace render
{
/** One line per parameter in host order: id, host name, range and unit, the parameter's default (what
    a host's reset gives), its value on the processor as given (a new instance: factory sound 0), and
    the choices. */
juce::String describeParameters (const juce::AudioProcessor& processor);

/** One line per factory pattern: index, name, steps, step division, root note and swing. */
juce::String describePatterns();

/** The parameter value that setting asks for, in the parameter's own unit; false with one line (and
    the nearest ids when the id is unknown) when the id, the value or its range is wrong. */
bool resolveSetting (juce::AudioProcessorValueTreeState& parameters, const Setting& setting,
                     juce::RangedAudioParameter*& parameter, float& value, juce::String& error);

/** Up to three of candidates nearest to text (ignoring case), closest first; empty when none is near. */
juce::StringArray nearest (const juce::String& text, const juce::StringArray& candidates);

/** Up to three names near text (ignoring case) as a whole or by one of their words, or holding it;
    closest first. */
juce::StringArray nearestNames (const juce::String& text, const juce::StringArray& names);

/** The octave number of MIDI note 60 wherever a note is named: C4, as in the window. */
constexpr int middleCOctave = 4;
} // namespace render
