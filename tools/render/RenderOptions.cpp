/*
 * Turns the command line into an Options value and holds the help text that describes it. parse
 * walks the arguments once from left to right; each option that needs a value takes the following
 * argument, and the first problem stops the walk with a one-line error. Options about how notes
 * are played go through isPlayOption and parsePlayOption, while the rest are handled in parse
 * itself. Only single values are checked here: whether options fit together, and whether named
 * sounds, patterns, parameters or files exist, is left to the caller.
 */
#include "RenderOptions.h"

#include "MidiInput.h"
#include "processor/PlayState.h"

namespace render
{
namespace
{
bool parseNumber (const juce::String& text, double& result)
{
    // Kept in a named variable because end points into its text after the conversion; a temporary
    // would be gone by then.
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return false;
    char* end = nullptr;
    const auto value = std::strtod (trimmed.toRawUTF8(), &end);
    // The whole text must be a number: "48k" stops at the k and is refused, while "48e3" gives
    // 48000. strtod also accepts "inf" and "nan", which isfinite turns away. On failure result is
    // left untouched.
    if (end == nullptr || *end != '\0' || ! std::isfinite (value))
        return false;
    result = value;
    return true;
}

/** Index of text among names, or -1. */
template <std::size_t count>
int nameIndex (const juce::String& text, const char* const (&names)[count])
{
    // The match is exact apart from surrounding spaces, so "Mono" is not "mono". Callers cast the
    // index to an enum, so each name table must list its names in the order of the enum's values.
    for (std::size_t i = 0; i < count; ++i)
        if (text.trim() == names[i])
            return (int) i;
    return -1;
}

/** The play settings' options; true when argument was one of them (error set when its value is wrong). */
bool parsePlayOption (const juce::String& argument, const juce::String& value, celvane::PlaySettings& play, juce::String& error)
{
    using Play = celvane::PlaySettings;
    namespace names = celvane::playstate;
    // Returning true means only that the option was recognised. A wrong value is reported through
    // error alone, so the caller has to test both and must pass in an empty error.
    double number = 0.0;
    if (argument == "--voice-mode")
    {
        const int i = nameIndex (value, names::voiceModeNames);
        if (i < 0)
            error = "--voice-mode must be poly, mono or legato: " + value;
        // A name that was not found gives -1, which is raised to 0 so that the cast yields a real
        // mode. The value does not matter then, because parse stops on the error.
        play.voiceMode = (Play::VoiceMode) juce::jmax (i, 0);
    }
    else if (argument == "--glide")
    {
        // The check uses the limits in PlaySettings while the message spells them out, so a
        // changed limit needs a changed text too. The same goes for the other ranges below.
        if (! parseNumber (value, number) || number < 0.0 || number > Play::longestGlideSeconds)
            error = "--glide must be a number of seconds from 0 to 5: " + value;
        play.glideSeconds = (float) number;
    }
    else if (argument == "--glide-mode")
    {
        const int i = nameIndex (value, names::glideModeNames);
        if (i < 0)
            error = "--glide-mode must be always or legato: " + value;
        play.glideMode = (Play::GlideMode) juce::jmax (i, 0);
    }
    else if (argument == "--voices")
    {
        // Comparing with floor refuses fractions: 8.5 is an error rather than being cut to 8
        // voices.
        if (! parseNumber (value, number) || number < Play::fewestVoices || number > Play::mostVoices || number != std::floor (number))
            error = "--voices must be a whole number from 1 to 24: " + value;
        play.voices = (int) number;
    }
    else if (argument == "--velocity-curve")
    {
        const int i = nameIndex (value, names::velocityCurveNames);
        if (i < 0)
            error = "--velocity-curve must be soft, linear, hard or fixed: " + value;
        play.velocityCurve = (Play::VelocityCurve) juce::jmax (i, 0);
    }
    else if (argument == "--fixed-velocity")
    {
        if (! parseNumber (value, number) || number < Play::lowestVelocity || number > Play::highestVelocity || number != std::floor (number))
            error = "--fixed-velocity must be a whole number from 1 to 127: " + value;
        play.fixedVelocity = (int) number;
    }
    else if (argument == "--a4")
    {
        if (! parseNumber (value, number) || number < Play::lowestA4Hz || number > Play::highestA4Hz)
            error = "--a4 must be a frequency from 415 to 466 Hz: " + value;
        play.a4Hz = (float) number;
    }
    else
    {
        return false;
    }
    return true;
}

// The names must match the branches of parsePlayOption. One missing here ends as an unknown
// option; one missing there would have its value taken and silently dropped.
bool isPlayOption (const juce::String& argument)
{
    for (const char* name : { "--voice-mode", "--glide", "--glide-mode", "--voices", "--velocity-curve", "--fixed-velocity", "--a4" })
        if (argument == name)
            return true;
    return false;
}
} // namespace

juce::String usage()
{
    // The two MIDI limits are built from their constants, but the other ranges and defaults are
    // plain text and have to be changed by hand along with the checks in parse.
    return "usage: celvane-render [MIDI_FILE] [-o OUT.wav|-] [--rate HZ] [--block SAMPLES] [--tail SECONDS]\n"
           "                      [--sound NAME|INDEX] [--clv FILE] [--pattern N [--bars B] [--export-midi FILE]]\n"
           "                      [--pad N] [--set ID=VALUE ...] [--max-length SECONDS]\n"
           "                      [--tuning FILE.scl] [--keymap FILE.kbm] [--a4 HZ]\n"
           "                      [--voice-mode poly|mono|legato] [--glide SECONDS] [--glide-mode always|legato]\n"
           "                      [--voices N] [--velocity-curve soft|linear|hard|fixed] [--fixed-velocity V]\n"
           "                      [--list-sounds [--user]] [--list-params] [--list-patterns] [--version]\n"
           "Plays a standard MIDI file (or a built-in demo phrase) through Celvane and writes a 24-bit WAV file.\n"
           "A MIDI file may hold at most " + juce::String (mostMidiEvents) + " events in at most "
           + juce::String (mostMidiFileBytes / (1024 * 1024)) + " MB. It plays as a host plays a song: its tempo map\n"
           "(120 BPM until its first tempo event) is the transport the synced echo and a sequencer on the Host\n"
           "clock follow; --set seqClock=Internal --set seqTempo=BPM plays both at a tempo of your own instead.\n"
           "  -o FILE             the WAV file (default celvane-render.wav); - writes to standard output\n"
           "  --rate HZ           sample rate, 8000..384000 (default 48000)\n"
           "  --block SAMPLES     block size, 1..65536 (default 256)\n"
           "  --tail SECONDS      time rendered after the last event, 0..600 (default 3)\n"
           "  --sound NAME|INDEX  starts from a factory sound (see --list-sounds)\n"
           "  --clv FILE          applies a sound file\n"
           "  --list-sounds --user  lists your sound library (family, name, tags, file)\n"
           "  --tuning FILE.scl   plays in a Scala scale (default 12-tone equal)\n"
           "  --keymap FILE.kbm   maps keys to the scale's degrees with a Scala keyboard map\n"
           "  --a4 HZ             master tune: the pitch of A4, 415..466 (default 440); any tuning moves with it\n"
           "  --voice-mode MODE   poly (default); mono: one voice, each key restarts it; legato: one voice that\n"
           "                      moves to an overlapping key without restarting, gliding when --glide is set\n"
           "                      (in both mono modes a chord plays its top tone)\n"
           "  --glide SECONDS     glide time from one key to the next, 0..5 (default 0: none)\n"
           "  --glide-mode MODE   always (default), or legato: only between overlapping keys\n"
           "  --voices N          voices, 1..24 (default 24); a note past them takes the oldest\n"
           "  --velocity-curve C  soft, linear (default), hard, or fixed: every note at --fixed-velocity\n"
           "  --fixed-velocity V  the velocity of the fixed curve, 1..127 (default 100)\n"
           "  --pattern N         plays factory pattern N (see --list-patterns) on the internal clock\n"
           "  --bars B            bars of the pattern to play, 1..256 (default 2)\n"
           "  --export-midi FILE  also writes the pattern as a MIDI clip\n"
           "  --pad N             holds chord pad N (0..7) for two seconds from the start\n"
           "  --set ID=VALUE      sets a parameter in its own unit; a choice by index or name (see --list-params)\n"
           "  --max-length S      longest render allowed, in seconds (default 3600)\n";
}

// A repeated option overrides its earlier value, except --set, which collects. On failure options
// may already hold the arguments before the faulty one, so a caller should use it only when the
// result is true.
bool parse (const juce::StringArray& arguments, Options& options, juce::String& error)
{
    bool midiGiven = false;
    for (int i = 0; i < arguments.size(); ++i)
    {
        // Bound to the option's own element, so it still names the option after next has moved i
        // on to the value. The comparisons and messages further down depend on that.
        const auto& argument = arguments[i];
        // Takes the following argument whatever it looks like, even with a leading dash. That lets
        // "-o -" work, and "--tail -1" reaches the range check instead of being read as an option.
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
        // Parsing goes on after --help and the other flags, so a mistake later on the line is
        // still reported instead of the help.
        if (argument == "-h" || argument == "--help")
            options.help = true;
        else if (isPlayOption (argument))
        {
            // Both kinds of failure end here: a missing value, and a recognised option whose value
            // set the error.
            if (! next (value) || (parsePlayOption (argument, value, options.play, error) && error.isNotEmpty()))
                return false;
        }
        else if (argument == "-o" || argument == "--output")
        {
            if (! next (value))
                return false;
            // Kept as text instead of a File, because a single dash has a meaning of its own that
            // a path lookup would lose.
            options.output = value;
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
            // The range and whole-number tests come before the cast, so the conversion to int is
            // exact and cannot overflow.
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
        else if (argument == "--user")
            options.userSounds = true;
        else if (argument == "--list-params")
            options.listParameters = true;
        else if (argument == "--list-patterns")
            options.listPatterns = true;
        else if (argument == "--version")
            options.version = true;
        else if (argument == "--max-length")
        {
            if (! next (value))
                return false;
            // Zero is refused here though --tail accepts it. There is no upper bound, since the
            // option exists to allow renders beyond the default limit.
            if (! parseNumber (value, number) || number <= 0.0)
            {
                error = "--max-length must be a positive number of seconds: " + value;
                return false;
            }
            options.maxLengthSeconds = number;
        }
        else if (argument == "--sound")
        {
            if (! next (value))
                return false;
            // Stored as typed; whether it is an index or a name is decided when the sound is
            // looked up.
            options.sound = value;
        }
        else if (argument == "--clv")
        {
            if (! next (value))
                return false;
            // getChildFile resolves a relative path against the working directory and takes an
            // absolute path as it is.
            options.soundFile = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        }
        else if (argument == "--tuning" || argument == "--keymap")
        {
            // The two options differ only in the field that receives the path: the conditional
            // below yields a reference to one of them, which is then assigned.
            if (! next (value))
                return false;
            (argument == "--tuning" ? options.scaleFile : options.keymapFile) =
                juce::File::getCurrentWorkingDirectory().getChildFile (value);
        }
        else if (argument == "--export-midi")
        {
            if (! next (value))
                return false;
            // A dash is not special here: it is joined to the working directory and becomes a file
            // named "-", not standard output.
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
        else if (argument == "--pattern")
        {
            if (! next (value))
                return false;
            // The renderer checks the index against the factory set and names its range.
            if (! parseNumber (value, number) || number < 0.0 || number > 1.0e6 || number != std::floor (number))
            {
                error = "--pattern needs a factory pattern index (see --list-patterns): " + value;
                return false;
            }
            // The bound of one million is only there to keep this cast within int; it is not the
            // number of patterns.
            options.pattern = (int) number;
        }
        else if (argument == "--bars")
        {
            if (! next (value))
                return false;
            if (! parseNumber (value, number) || number < 1.0 || number > 256.0 || number != std::floor (number))
            {
                error = "--bars must be a whole number from 1 to 256: " + value;
                return false;
            }
            options.bars = (int) number;
            // Recorded separately because the bar count has a default, and --bars without a
            // pattern has to be told apart from not giving it.
            options.barsGiven = true;
        }
        else if (argument == "--set")
        {
            if (! next (value))
                return false;
            // Splits at the first equals sign, so "a=b=c" gives the id "a" and the text "b=c".
            // Spaces around either part are dropped.
            const auto id = value.upToFirstOccurrenceOf ("=", false, false).trim();
            const auto text = value.fromFirstOccurrenceOf ("=", false, false).trim();
            if (id.isEmpty() || text.isEmpty() || ! value.contains ("="))
            {
                error = "--set needs ID=VALUE: " + value;
                return false;
            }
            // Kept in the order given. The id and value are not looked up here, since that needs
            // the processor's parameters.
            options.settings.add ({ id, text });
        }
        else if (argument.startsWith ("-"))
        {
            // Must stay after the known options, as it catches whatever else starts with a dash, a
            // lone "-" included. A MIDI file whose name starts with one can be given as
            // "./-name.mid".
            error = "unknown option " + argument;
            return false;
        }
        else if (! midiGiven)
        {
            // Only the path is recorded, so a missing file is not noticed until the caller reads
            // it.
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
