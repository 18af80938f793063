// The tuning readers take files from anywhere: any bytes, opened as the window and the renderer open a
// tuning file, read as a scale and as a keyboard map either give a result or a one-line reason naming
// a line, never crash, and what reads builds a table of audible frequencies. The same bytes as a
// system-exclusive body exercise the MIDI tuning messages.
#include "FuzzSupport.h"
#include "processor/SessionTuning.h"
#include "tuning/MidiTuning.h"
#include "tuning/Table.h"

#include <vector>

namespace
{
void checkTable (const tuning::Table& table)
{
    for (float hz : table.hz)
        if (! (hz == 0.0f || (hz >= tuning::Table::lowestHz && hz <= tuning::Table::highestHz)))
            __builtin_trap();
}

void checkReason (bool read, const juce::String& reason)
{
    if (! read && (! reason.startsWith ("line ") || reason.containsAnyOf ("\r\n")))
        __builtin_trap();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    static auto* file = new juce::TemporaryFile (".scl");
    file->getFile().replaceWithData (data, size);
    juce::String text, reason;
    if (! celvane::SessionTuning::loadText (file->getFile(), text, reason))
        text.clear(); // bytes no file reader accepts (a zero byte) still go to the tuning messages

    auto scale = tuning::equalTemperament();
    const bool scaleRead = tuning::readScale (text, scale, reason);
    checkReason (scaleRead, reason);
    if (! scaleRead && scale.size() != 12)
        __builtin_trap(); // a refused file changed the scale

    tuning::KeyboardMap map;
    const bool mapRead = tuning::readKeyboardMap (text, map, reason);
    checkReason (mapRead, reason);
    checkTable (tuning::buildTable (scale, map));

    std::vector<std::uint8_t> message { 0xF0 };
    for (size_t i = 0; i < size; ++i)
        message.push_back (data[i] & 0x7F);
    message.push_back (0xF7);
    auto table = tuning::equalTable();
    const bool valid = tuning::isMidiTuning (message.data(), (int) message.size());
    if (tuning::applyMidiTuning (message.data(), (int) message.size(), table) != valid)
        __builtin_trap();
    checkTable (table);
    return 0;
}
