// Sound files are outside input: readPatch must refuse or apply any file without crashing, and a
// file it applied must play finite audio.
#include "FuzzSupport.h"
#include "processor/CelvaneProcessor.h"

namespace
{
struct Fixture
{
    CelvaneProcessor processor;
    juce::TemporaryFile file { ".clv" };
    Fixture() { processor.prepareToPlay (48000.0, 512); }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    fuzzing::initialiseJuceOnce();
    auto& fixture = fuzzing::persistent<Fixture>();
    fixture.file.getFile().replaceWithData (data, size);
    if (fixture.processor.readPatch (fixture.file.getFile()))
        fuzzing::playFinite (fixture.processor);
    return 0;
}
