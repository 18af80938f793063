#include "Sequence.h"

namespace celvane
{
Sequence::Sequence (juce::AudioProcessorValueTreeState&) {}
void Sequence::layout (juce::AudioProcessorValueTreeState::ParameterLayout&) {}
void Sequence::reset() {}
void Sequence::generate (juce::MidiBuffer& out, int, double, const juce::AudioPlayHead::PositionInfo*) { out.clear(); }
void Sequence::captureInput (int, int) {}
} // namespace celvane
