// Shared pieces of the fuzz targets: JUCE set up once, a check that restored input plays finite audio,
// and a reader of the fuzzer's bytes.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size);

namespace fuzzing
{
/** JUCE stays initialised until the process ends: the fuzzer exits without unwinding statics in a
    safe order, so nothing here is ever torn down. */
inline void initialiseJuceOnce()
{
    static auto* juce = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juce);
}

/** An object built on first use and never destroyed, for the same reason. */
template <typename Type>
Type& persistent()
{
    static auto* object = new Type();
    return *object;
}

/** Plays a chord for a few blocks, as a host does after restoring a project, and stops the process
    on any sample that is not finite. The processor must be prepared for blocks of 512 samples. */
inline void playFinite (juce::AudioProcessor& processor)
{
    processor.reset();
    juce::AudioBuffer<float> buffer (processor.getTotalNumOutputChannels(), 512);
    for (int block = 0; block < 6; ++block)
    {
        juce::MidiBuffer midi;
        if (block == 0)
            for (int key : { 36, 60, 67, 96 })
                midi.addEvent (juce::MidiMessage::noteOn (1, key, 0.9f), 0);
        processor.processBlock (buffer, midi);
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (channel, i)))
                    __builtin_trap();
    }
}

/** Hands out the input's bytes in order; zeros once they run out. */
struct ByteReader
{
    const std::uint8_t* data;
    size_t size;
    size_t position = 0;

    bool done() const { return position >= size; }
    std::uint8_t byte() { return position < size ? data[position++] : 0; }
    int word() { return byte() | (byte() << 8); }
};
} // namespace fuzzing
