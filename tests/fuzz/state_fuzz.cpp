// Host states are outside input: any bytes handed to setStateInformation must be either applied
// whole or ignored, and a following save must still work.
#include "FuzzSupport.h"
#include "processor/CelvaneProcessor.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    fuzzing::initialiseJuceOnce();
    auto& processor = fuzzing::persistent<CelvaneProcessor>();
    processor.setStateInformation (data, (int) size);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    if (saved.getSize() == 0)
        __builtin_trap();
    return 0;
}
