// A bare processor whose parameter state holds only the harmony parameters, for tests and fuzzing.
#pragma once

#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "harmony/Harmony.h"

namespace celvane::testing
{
class HarmonyHost final : public juce::AudioProcessor
{
public:
    HarmonyHost() : juce::AudioProcessor (BusesProperties()) {}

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

    const juce::String getName() const override { return "Harmony host"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

    juce::AudioProcessorValueTreeState state { *this, nullptr, "Celvane", makeLayout() };
    Harmony harmony { state };
};
} // namespace celvane::testing
