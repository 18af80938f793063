// Feeds arbitrary bytes to the chord bank reader: it must refuse or apply them without crashing, hanging
// or leaving a parameter outside its range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "harmony/HarmonyHost.h"

namespace
{
struct Rig
{
    juce::ScopedJuceInitialiser_GUI juce;
    celvane::testing::HarmonyHost host;
    juce::TemporaryFile file { ".clvbank" };

    ~Rig() { file.deleteTemporaryFile(); }
};

Rig& rig()
{
    static Rig* instance = new Rig(); // left alive on purpose: libFuzzer exits without unwinding
    return *instance;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    auto& r = rig();
    if (! r.file.getFile().replaceWithData (data, size))
        std::abort();

    const auto before = r.host.snapshot();
    const bool loaded = r.host.harmony.readBank (r.file.getFile());

    // A refused file changes nothing; an accepted one leaves every value a valid choice.
    const auto after = r.host.snapshot();
    if (! loaded && after != before)
        std::abort();
    for (auto* parameter : r.host.getParameters())
    {
        const auto value = parameter->getValue();
        if (! (value >= 0.0f && value <= 1.0f))
            std::abort();
    }

    // Any bank it accepted still turns keys and pads into notes.
    for (int pad = 0; pad < celvane::Harmony::numPads; ++pad)
        (void) r.host.harmony.notes (pad, pad);
    (void) r.host.harmony.notes (60, -1);
    return 0;
}
