// The sequencer on its own: a bare processor whose parameter state holds only the sequencer's
// parameters, for the fuzz target and the benchmark that need nothing else around it.
#pragma once

#include "sequence/Sequence.h"
#include "support/BareProcessor.h"

namespace testing_support
{
struct SequenceHost
{
    static juce::AudioProcessorValueTreeState::ParameterLayout layout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout result;
        celvane::Sequence::layout (result);
        return result;
    }

    BareProcessor processor;
    juce::AudioProcessorValueTreeState parameters { processor, nullptr, "Celvane", layout() };
    celvane::Sequence sequence { parameters };
};
} // namespace testing_support
