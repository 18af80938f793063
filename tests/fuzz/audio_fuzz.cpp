// Drives the whole audio path with arbitrary MIDI bytes, automation of every parameter between
// blocks, block sizes 0..8192 and sample-rate changes. Every sample must stay finite and inside the
// limiter's ceiling, the voice pool within 24, and the audio thread must not touch the heap.
#include <sanitizer/allocator_interface.h>

#include <atomic>
#include <cmath>

#include "FuzzSupport.h"
#include "processor/CelvaneProcessor.h"

namespace
{
// Raised only around processBlock, so the hooks ignore heap use by the setup, the parameter
// changes and the building of MIDI events. It is atomic because the hooks run on whichever thread
// allocates.
std::atomic<bool> counting { false };
std::atomic<long> heapCalls { 0 };

// The hooks touch nothing but atomics: one that allocated would call itself again.
void onMalloc (const volatile void*, size_t)
{
    if (counting.load (std::memory_order_relaxed))
        heapCalls.fetch_add (1, std::memory_order_relaxed);
}
void onFree (const volatile void*)
{
    if (counting.load (std::memory_order_relaxed))
        heapCalls.fetch_add (1, std::memory_order_relaxed);
}

// Indexed by a byte modulo 8, so the number of entries and that modulus must change together.
constexpr double rates[] = { 8000.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 11025.0 };
constexpr float ceiling = 0.98f; // the soft limiter approaches it and never exceeds it

// Built once and kept for the whole process, so its large buffers are allocated before any block
// is measured.
struct Fixture
{
    CelvaneProcessor processor;
    juce::MemoryBlock initialState;
    juce::AudioBuffer<float> buffer { 2, 8192 };
    juce::MidiBuffer midi;

    Fixture()
    {
        // Taken before any input has moved a parameter; each run starts by restoring it.
        processor.getStateInformation (initialState);
        midi.ensureSize (16384); // sixteen bulk tuning dumps fit
        __sanitizer_install_malloc_and_free_hooks (onMalloc, onFree);
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    fuzzing::initialiseJuceOnce();
    auto& fixture = fuzzing::persistent<Fixture>();
    auto& processor = fixture.processor;
    // The processor outlives a single input, so parameter values left by the previous one are put
    // back first.
    processor.setStateInformation (fixture.initialState.getData(), (int) fixture.initialState.getSize());

    fuzzing::ByteReader input { data, size };
    int blockLimit = 8192;
    processor.prepareToPlay (rates[input.byte() % 8], blockLimit);
    const auto& parameters = processor.getParameters();

    // The cap of 64 bounds the time one input can take. A command cut short by the end of the data
    // still completes, reading zeros.
    for (int command = 0; command < 64 && ! input.done(); ++command)
    {
        switch (input.byte() % 4)
        {
            case 0: // automation of any parameter, between blocks
            {
                auto* parameter = parameters[input.word() % parameters.size()];
                // Two bytes cover the normalised range with both ends included: 0 gives 0.0 and
                // 65535 gives 1.0.
                parameter->setValueNotifyingHost ((float) input.word() / 65535.0f);
                break;
            }
            case 1:
                processor.prepareToPlay (rates[input.byte() % 8], blockLimit);
                break;
            case 2:
            {
                const int pad = input.byte() % 8;
                if (input.byte() & 1)
                    processor.padState.noteOn (1, pad, 0.8f);
                else
                    processor.padState.noteOff (1, pad, 0.0f);
                break;
            }
            default:
            {
                // The modulus is one more than blockLimit, so both an empty block and a full one
                // of 8192 occur.
                const int numSamples = input.word() % 8193;
                fixture.midi.clear();
                const int numEvents = input.byte() % 16;
                for (int e = 0; e < numEvents; ++e)
                {
                    // Braced initialisers are evaluated left to right, so the bytes keep their
                    // input order.
                    const std::uint8_t bytes[3] = { input.byte(), input.byte(), input.byte() };
                    const int selector = input.byte();
                    if (selector >= 252)
                    {
                        // A MIDI tuning message of the length its kind asks for, give or take a byte.
                        std::uint8_t message[420] = { 0xF0, (std::uint8_t) (0x7E | (bytes[0] & 1)), (std::uint8_t) (bytes[1] & 0x7F), 0x08 };
                        constexpr std::uint8_t kinds[] = { 0x01, 0x02, 0x08, 0x09 };
                        message[4] = kinds[selector - 252];
                        const int changes = bytes[2] % 8;
                        // Parallel to kinds. The second entry grows with the change count: 3
                        // changes take 7 leading bytes, 12 of data and the closing 0xF7, 20 in
                        // all.
                        const int lengths[] = { 408, 8 + 4 * changes, 21, 33 };
                        // The remainder minus 1 is -1, 0 or 1, so the longest message is 409 bytes
                        // and fits the array.
                        const int length = juce::jlimit (6, 420, lengths[selector - 252] + (int) (input.byte() % 3) - 1);
                        if (message[4] == 0x02)
                            message[6] = (std::uint8_t) changes;
                        // Starts after the count byte where there is one. The mask keeps data
                        // below 0x80, so no status byte ends the message early.
                        for (int i = message[4] == 0x02 ? 7 : 5; i < length - 1; ++i)
                            message[i] = input.byte() & 0x7F;
                        message[length - 1] = 0xF7;
                        // An empty block has no valid position, and the test also avoids a modulo
                        // by zero.
                        fixture.midi.addEvent (message, length, numSamples > 0 ? input.word() % numSamples : 0);
                        continue;
                    }
                    // The length ignores the status byte, so incomplete messages occur too.
                    const int length = 1 + selector % 3;
                    fixture.midi.addEvent (bytes, length, numSamples > 0 ? input.word() % numSamples : 0);
                }

                auto& buffer = fixture.buffer;
                // The last argument reuses the existing allocation when the block shrinks.
                buffer.setSize (2, numSamples, false, false, true);
                counting.store (true);
                processor.processBlock (buffer, fixture.midi);
                counting.store (false);

                // The exchange also clears the count for the next block.
                if (heapCalls.exchange (0) != 0)
                    __builtin_trap();
                if (processor.activeVoices.load() > 24)
                    __builtin_trap();
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < numSamples; ++i)
                    {
                        const auto sample = buffer.getSample (c, i);
                        // Finiteness needs its own test, since a NaN compares false against the
                        // ceiling.
                        if (! std::isfinite (sample) || std::abs (sample) > ceiling)
                            __builtin_trap();
                    }
                break;
            }
        }
    }
    return 0;
}
