// Fuzzes pattern-file reading: whatever bytes lie on disk, read() either loads a whole valid pattern or
// changes nothing, and never crashes; a loaded pattern then plays a few blocks.
#include "FuzzSupport.h"
#include "support/SequenceHost.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
struct Harness
{
    juce::ScopedJuceInitialiser_GUI juce;
    testing_support::SequenceHost host;
    testing_support::BareProcessor& processor = host.processor;
    celvane::Sequence& sequence = host.sequence;
    juce::TemporaryFile file { ".clvseq" };
    juce::MidiBuffer out;

    Harness()
    {
        out.ensureSize (32768);
        sequence.set ("seqClock", 1.0f);
    }

    std::vector<float> values() const
    {
        std::vector<float> result;
        for (auto* parameter : processor.getParameters())
            result.push_back (dynamic_cast<juce::RangedAudioParameter*> (parameter)->convertFrom0to1 (parameter->getValue()));
        return result;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Harness harness;

    if (! harness.file.getFile().replaceWithData (data, size))
        return 0;

    const auto before = harness.values();
    if (! harness.sequence.read (harness.file.getFile()))
    {
        if (harness.values() != before)
            std::abort(); // a rejected file changed the pattern
        return 0;
    }

    harness.sequence.reset();
    for (int block = 0; block < 8; ++block)
        harness.sequence.generate (harness.out, 4096, 44100.0, nullptr);
    return 0;
}
