#include "Sequence.h"

namespace celvane
{
Sequence::Sequence (juce::AudioProcessorValueTreeState& s) : state (s) {}
juce::String Sequence::id (int step, int field) { return "step" + juce::String (step + 1) + juce::StringArray { "pitch", "velocity", "gate", "repeats", "octave" }[field]; }
void Sequence::set (const juce::String& id, float value)
{
    if (auto* p = state.getParameter (id))
    {
        p->beginChangeGesture();
        p->setValueNotifyingHost (p->convertTo0to1 (value));
        p->endChangeGesture();
    }
}
bool Sequence::validState (const juce::ValueTree&) const { return true; }
void Sequence::clearCaptured() {}
void Sequence::snapshotCaptured (juce::ValueTree&) const {}
void Sequence::layout (juce::AudioProcessorValueTreeState::ParameterLayout&) {}
void Sequence::reset() {}
void Sequence::generate (juce::MidiBuffer& out, int, double, const juce::AudioPlayHead::PositionInfo*) { out.clear(); }
void Sequence::captureInput (int, int) {}
} // namespace celvane
