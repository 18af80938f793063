// Host states are outside input: any bytes handed to setStateInformation must be either applied
// whole or ignored, a following save must still work, and a state that was applied must play finite audio.
// The session's MIDI settings it carries must come out bounded, drive their learned controls and MPE
// zones without harm, and read back from the save exactly.
#include "FuzzSupport.h"
#include "processor/CelvaneProcessor.h"

namespace
{
struct Fixture
{
    CelvaneProcessor processor;
    Fixture() { processor.prepareToPlay (48000.0, 512); }
};
struct Reader : Fixture
{
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    fuzzing::initialiseJuceOnce();
    auto& processor = fuzzing::persistent<Fixture>().processor;
    const int revision = processor.soundRevision.load();
    processor.setStateInformation (data, (int) size);
    if (processor.soundRevision.load() != revision) // every applied state renames the sound
    {
        const auto settings = processor.controllers.settings();
        if (settings.memberBendRange < 0 || settings.memberBendRange > celvane::ExpressionSettings::largestBendRange
            || settings.bendRange < 0 || settings.bendRange > celvane::ExpressionSettings::largestBendRange)
            __builtin_trap();
        for (int i = 0; i < processor.controllers.numParameters(); ++i)
            if (const int c = settings.learned[(size_t) i]; c != -1 && ! celvane::ControllerMap::learnable (c))
                __builtin_trap();

        // Every controller on a zone's member and manager channels, as learned controls and slides.
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        for (int c = 0; c < 128; ++c)
            midi.addEvent (juce::MidiMessage::controllerEvent (1 + c % 3, c, (c * 37) % 128), c);
        processor.processBlock (buffer, midi);
        fuzzing::playFinite (processor);
    }

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);
    if (saved.getSize() == 0)
        __builtin_trap();

    // What was saved reads back into the same settings.
    const auto before = processor.controllers.settings();
    auto& copy = fuzzing::persistent<Reader>().processor;
    copy.setStateInformation (saved.getData(), (int) saved.getSize());
    const auto after = copy.controllers.settings();
    if (after.mpe != before.mpe || after.memberBendRange != before.memberBendRange
        || after.bendRange != before.bendRange || after.learned != before.learned)
        __builtin_trap();
    return 0;
}
