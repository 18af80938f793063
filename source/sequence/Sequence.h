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

    static juce::String id (int step, int field);
    void set (const juce::String& id, float value);
    bool validState (const juce::ValueTree& state) const;
    void clearCaptured();
    void snapshotCaptured (juce::ValueTree& state) const;

    std::atomic<int> captureStep { -1 };

private:
    juce::AudioProcessorValueTreeState& state;
};
} // namespace celvane
