#include "RenderOptions.h"

namespace render
{
namespace
{
bool parseNumber (const juce::String& text, double& result)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return false;
    char* end = nullptr;
    const auto value = std::strtod (trimmed.toRawUTF8(), &end);
    if (end == nullptr || *end != '\0' || ! std::isfinite (value))
        return false;
    result = value;
    return true;
}
} // namespace

juce::String usage()
{
    return "usage: celvane-render [MIDI_FILE] [-o OUT.wav] [--rate HZ] [--block SAMPLES] [--tail SECONDS]\n"
           "                      [--sound NAME|INDEX] [--clv FILE] [--pattern N [--bars B]] [--export-midi FILE] [--pad N]\n"
           "                      [--set ID=VALUE ...] [--list-sounds]\n"
           "Plays a standard MIDI file (or a built-in demo phrase) through Celvane and writes a WAV file.\n"
           "  --sound NAME|INDEX  starts from a factory sound (see --list-sounds)\n"
           "  --clv FILE          applies a sound file\n"
           "  --pattern N         plays factory pattern N on the internal clock for --bars bars (default 2)\n"
           "  --export-midi FILE  also writes the pattern as a MIDI clip\n"
           "  --pad N             holds chord pad N (0..7) for two seconds from the start\n"
           "  --set ID=VALUE      sets the parameter ID, in its own units (choices by index)\n";
}

bool parse (const juce::StringArray& arguments, Options& options, juce::String& error)
{
    bool midiGiven = false;
    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        auto next = [&] (juce::String& value) {
            if (i + 1 >= arguments.size())
            {
                error = "missing value after " + argument;
                return false;
            }
            value = arguments[++i];
            return true;
        };

        juce::String value;
        double number = 0.0;
        if (argument == "-h" || argument == "--help")
            options.help = true;
        else if (argument == "-o" || argument == "--output")
        {
            if (! next (value))
                return false;
            options.outputFile = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        }
        else if (argument == "--rate")
        {
            if (! next (value))
                return false;
            if (! parseNumber (value, number) || number < 8000.0 || number > 384000.0)
            {
                error = "sample rate must be a number from 8000 to 384000: " + value;
                return false;
            }
            options.sampleRate = number;
        }
        else if (argument == "--block")
        {
            if (! next (value))
                return false;
            if (! parseNumber (value, number) || number < 1.0 || number > 65536.0 || number != std::floor (number))
            {
                error = "block size must be a whole number from 1 to 65536: " + value;
                return false;
            }
            options.blockSize = (int) number;
        }
        else if (argument == "--tail")
        {
            if (! next (value))
                return false;
            if (! parseNumber (value, number) || number < 0.0 || number > 600.0)
            {
                error = "tail must be a number of seconds from 0 to 600: " + value;
                return false;
            }
            options.tailSeconds = number;
        }
        else if (argument == "--list-sounds")
            options.listSounds = true;
        else if (argument == "--sound")
        {
            if (! next (value))
                return false;
            options.sound = value;
        }
        else if (argument == "--clv")
        {
            if (! next (value))
                return false;
            options.soundFile = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        }
        else if (argument == "--export-midi")
        {
            if (! next (value))
                return false;
            options.midiExport = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        }
        else if (argument == "--pad")
        {
            if (! next (value))
                return false;
            if (! parseNumber (value, number) || number < 0.0 || number > 7.0 || number != std::floor (number))
            {
                error = "--pad must be a whole number from 0 to 7: " + value;
                return false;
            }
            options.pad = (int) number;
        }
        else if (argument == "--pattern" || argument == "--bars")
        {
            if (! next (value))
                return false;
            const bool isPattern = argument == "--pattern";
            const double lowest = isPattern ? 0.0 : 1.0, highest = isPattern ? 1.0e6 : 256.0; // the renderer checks the pattern against the bank
            if (! parseNumber (value, number) || number < lowest || number > highest || number != std::floor (number))
            {
                error = argument + " must be a whole number from " + juce::String ((int) lowest) + " to "
                        + juce::String ((int) highest) + ": " + value;
                return false;
            }
            (isPattern ? options.pattern : options.bars) = (int) number;
        }
        else if (argument == "--set")
        {
            if (! next (value))
                return false;
            const auto id = value.upToFirstOccurrenceOf ("=", false, false).trim();
            const auto text = value.fromFirstOccurrenceOf ("=", false, false);
            if (id.isEmpty() || ! value.contains ("=") || ! parseNumber (text, number))
            {
                error = "--set needs ID=VALUE with a number: " + value;
                return false;
            }
            options.settings.add ({ id, (float) number });
        }
        else if (argument.startsWith ("-"))
        {
            error = "unknown option " + argument;
            return false;
        }
        else if (! midiGiven)
        {
            options.midiFile = juce::File::getCurrentWorkingDirectory().getChildFile (argument);
            midiGiven = true;
        }
        else
        {
            error = "more than one MIDI file given: " + argument;
            return false;
        }
    }
    return true;
}
} // namespace render
