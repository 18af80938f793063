// Sound files are outside input: readPatch must refuse or apply any file without crashing.
#include "FuzzSupport.h"
#include "processor/CelvaneProcessor.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    fuzzing::initialiseJuceOnce();
    auto& processor = fuzzing::persistent<CelvaneProcessor>();
    static const auto* file = new juce::TemporaryFile (".clv");
    file->getFile().replaceWithData (data, size);
    processor.readPatch (file->getFile());
    return 0;
}
