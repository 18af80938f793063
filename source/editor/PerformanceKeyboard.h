// The on-screen keyboard below the pages. Placeholder: a plain keyboard on the processor's
// on-screen key state until the scale and sounding-key marks are built.
#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

class CelvaneProcessor;

class PerformanceKeyboard : public juce::MidiKeyboardComponent
{
public:
    explicit PerformanceKeyboard (CelvaneProcessor& processor);

    /** Brings the scale and sounding-key marks up to date. Message thread, from the editor's timer. */
    void refresh();

private:
    CelvaneProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PerformanceKeyboard)
};
