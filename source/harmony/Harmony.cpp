#include "Harmony.h"

namespace celvane
{
Harmony::Harmony (juce::AudioProcessorValueTreeState&) {}
void Harmony::layout (juce::AudioProcessorValueTreeState::ParameterLayout&) {}
theory::KeySet Harmony::notes (int key, int) const
{
    theory::KeySet keys;
    keys.set (key, true);
    return keys;
}
const std::atomic<float>* Harmony::gap (int) const { return nullptr; }
} // namespace celvane
