// The step sequencer model. Placeholder until the sequencer lands.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace celvane
{
class Sequence
{
public:
    explicit Sequence (juce::AudioProcessorValueTreeState& state);

    /** Appends the sequencer parameters to the layout being built. */
    static void layout (juce::AudioProcessorValueTreeState::ParameterLayout& layout);

    void reset();
    void generate (juce::MidiBuffer& out, int numSamples, double sampleRate, const juce::AudioPlayHead::PositionInfo* position);
    void captureInput (int key, int velocity);

    std::atomic<int> captureStep { -1 };
};
} // namespace celvane
