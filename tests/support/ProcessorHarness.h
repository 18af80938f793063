// Helpers shared by the processor-level tests: blocks of MIDI, parameter setting, quick renders.
#pragma once

#include <vector>

#include <gtest/gtest.h>

#include "processor/CelvaneProcessor.h"

namespace testing_support
{
/** Sets a parameter in its own units, as a host automation write would. */
inline void setParameter (CelvaneProcessor& processor, const juce::String& id, float value)
{
    auto* parameter = processor.parameters.getParameter (id);
    if (parameter == nullptr)
    {
        ADD_FAILURE() << "no parameter " << id;
        return;
    }
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

/** Renders one block with the given MIDI and returns the buffer. */
inline juce::AudioBuffer<float> renderBlock (CelvaneProcessor& processor, int numSamples,
                                             juce::MidiBuffer midi = {}, int numChannels = 2)
{
    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    processor.processBlock (buffer, midi);
    return buffer;
}

/** Renders numSamples in blocks of blockSize with the events (positions in absolute samples). */
inline std::vector<float> renderLeft (CelvaneProcessor& processor, int numSamples, int blockSize,
                                      const std::vector<std::pair<int, juce::MidiMessage>>& events)
{
    std::vector<float> left;
    left.reserve ((size_t) numSamples);
    for (int start = 0; start < numSamples; start += blockSize)
    {
        const int length = juce::jmin (blockSize, numSamples - start);
        juce::MidiBuffer midi;
        for (const auto& [position, message] : events)
            if (position >= start && position < start + length)
                midi.addEvent (message, position - start);
        auto buffer = renderBlock (processor, length, midi);
        left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + length);
    }
    return left;
}

inline theory::KeySet soundingKeys (const CelvaneProcessor& processor)
{
    theory::KeySet keys;
    keys.words[0] = processor.soundingKeys[0].load();
    keys.words[1] = processor.soundingKeys[1].load();
    return keys;
}
/** The host state the processor writes now. */
inline juce::MemoryBlock stateOf (CelvaneProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    return block;
}

/** Hands a stored host state back to the processor, as a host's restore does. */
inline void restoreBlock (CelvaneProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation (block.getData(), (int) block.getSize());
}
} // namespace testing_support
