// The harmony model: turns one key into the keys to sound. Placeholder until the harmony section lands.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include "../theory/KeySet.h"

namespace celvane
{
class Harmony
{
public:
    explicit Harmony (juce::AudioProcessorValueTreeState& state);

    /** Appends the harmony parameters to the layout being built. */
    static void layout (juce::AudioProcessorValueTreeState::ParameterLayout& layout);

    /** Keys to sound for one incoming key; pad is the pad index for pad events, else -1. Audio thread. */
    theory::KeySet notes (int key, int pad) const;

    /** Raw values of the strum gaps before chord tones 2..8, in seconds. */
    const std::atomic<float>* gap (int tone) const;
};
} // namespace celvane
