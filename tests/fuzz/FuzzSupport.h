// Shared pieces of the fuzz targets: JUCE set up once, and a reader of the fuzzer's bytes.
#pragma once

#include <cstddef>
#include <cstdint>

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
