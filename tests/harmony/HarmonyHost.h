// A bare processor whose parameter state holds only the harmony parameters, for tests and fuzzing.
#pragma once

#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "harmony/Harmony.h"
#include "support/BareProcessor.h"

namespace celvane::testing
{
class HarmonyHost final : public testing_support::BareProcessor
{
public:
    static juce::AudioProcessorValueTreeState::ParameterLayout makeLayout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout layout;
        Harmony::layout (layout);
        return layout;
    }

    /** Sets a parameter to a real value, bypassing Harmony's own setters. */
    void setValue (const juce::String& id, float value)
    {
        auto* parameter = state.getParameter (id);
        jassert (parameter != nullptr);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    float value (const juce::String& id) const { return state.getRawParameterValue (id)->load(); }

    /** Every harmony parameter's real value, in host order. */
    std::vector<float> snapshot()
    {
        std::vector<float> values;
        for (auto* parameter : getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter))
                values.push_back (ranged->convertFrom0to1 (ranged->getValue()));
        return values;
    }


    juce::AudioProcessorValueTreeState state { *this, nullptr, "Celvane", makeLayout() };
    Harmony harmony { state };
};
} // namespace celvane::testing
