// Host states are outside input: any bytes handed to setStateInformation must be either applied
// whole or ignored, a following save must still work, and a state that was applied must play finite audio.
#include "FuzzSupport.h"
#include "processor/CelvaneProcessor.h"

namespace
{
struct Fixture
{
    CelvaneProcessor processor;
    Fixture() { processor.prepareToPlay (48000.0, 512); }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    fuzzing::initialiseJuceOnce();
    auto& processor = fuzzing::persistent<Fixture>().processor;
    const int revision = processor.soundRevision.load();
    processor.setStateInformation (data, (int) size);
    if (processor.soundRevision.load() != revision) // every applied state renames the sound
        fuzzing::playFinite (processor);

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    if (saved.getSize() == 0)
        __builtin_trap();
    return 0;
}
