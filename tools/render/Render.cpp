// celvane-render: plays a MIDI file (or a built-in phrase) through the instrument offline into a WAV file.
// Everything the user gives is checked before rendering starts, so a failed run leaves no output file.
#include <iostream>
#include <unistd.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include "Catalogue.h"
#include "MidiInput.h"
#include "Output.h"
#include "RenderOptions.h"
#include "content/Bank.h"
#include "content/UserSounds.h"
#include "processor/CelvaneProcessor.h"
#include "sequence/Patterns.h"

namespace
{
// Returns 1 so that a caller can report and leave in one statement, as in return fail (error). The
// text goes to standard error because standard output may be carrying the WAV data.
int fail (const juce::String& message)
{
    std::cerr << "celvane-render: " << message << std::endl;
    return 1;
}

/** h:mm:ss, for lengths a user compares with a song. */
juce::String clockTime (double seconds)
{
    // Rounds up, so a length just past a limit never reads as the limit's lower second: 3599.2
    // becomes 3600 whole seconds, which prints as 1:00:00.
    const auto whole = (juce::int64) std::ceil (seconds);
    return juce::String (whole / 3600) + ":" + juce::String ((whole / 60) % 60).paddedLeft ('0', 2) + ":"
           + juce::String (whole % 60).paddedLeft ('0', 2);
}

/** A short phrase that shows the instrument: a melody over held low notes, a chord, sustain and bend. */
juce::MidiMessageSequence demoPhrase()
{
    // Times are in seconds, the unit fromSequence is handed in run. Events with equal times keep
    // the order they were added in, which the pedal and chord below depend on.
    juce::MidiMessageSequence sequence;
    auto note = [&] (int key, double start, double length, float velocity) {
        sequence.addEvent (juce::MidiMessage::noteOn (1, key, velocity), start);
        sequence.addEvent (juce::MidiMessage::noteOff (1, key), start + length);
    };

    // The low note ends together with the melody: the eighth melody note starts at 0.25 + 7 * 0.45
    // = 3.4 and lasts 0.4, so both stop at 3.8.
    note (45, 0.0, 3.8, 0.8f);
    const int melody[] = { 69, 72, 76, 74, 72, 76, 79, 77 };
    for (int i = 0; i < 8; ++i)
        note (melody[i], 0.25 + i * 0.45, 0.4, 0.6f + 0.05f * (float) (i % 3));

    // Controller 64 is the sustain pedal. It goes down at 4.0, ahead of the chord added at the
    // same time, so the keys let go at 4.5 ring on until the pedal rises at 6.5.
    sequence.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 4.0);
    for (int key : { 53, 57, 60, 64 })
        note (key, 4.0, 0.5, 0.7f);
    sequence.addEvent (juce::MidiMessage::controllerEvent (1, 1, 90), 4.2);
    // The bend climbs in 17 steps from the centre, 8192, to 8192 + 16 * 200 = 11392 at 5.08
    // seconds, well inside the 14-bit limit of 16383.
    for (int i = 0; i <= 16; ++i)
        sequence.addEvent (juce::MidiMessage::pitchWheel (1, 8192 + i * 200), 4.6 + i * 0.03);
    sequence.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 6.5);
    // The wheel returns to the centre only after the pedal is up, so the held chord does not jump
    // in pitch while it is still sustained.
    sequence.addEvent (juce::MidiMessage::pitchWheel (1, 8192), 6.6);
    sequence.updateMatchedPairs();
    return sequence;
}

bool readMidi (const juce::File& file, render::Timeline& result, juce::String& error)
{
    // A folder also passes exists(), so it has to be ruled out first to get a message of its own.
    if (file.isDirectory())
    {
        error = file.getFullPathName() + " is a folder, not a MIDI file";
        return false;
    }
    if (! file.exists())
    {
        error = "MIDI file not found: " + file.getFullPathName();
        return false;
    }
    return result.read (file, error);
}

/** A factory sound by index or by name (case ignored); -1 with a one-line error when there is none. */
int findSound (const juce::String& text, juce::String& error)
{
    const auto& sounds = celvane::bank();
    const auto range = "0.." + juce::String ((int) sounds.size() - 1);
    // Text made of digits alone is taken as an index and never looked up as a name, so a sound
    // whose name is only digits could be reached by its index but not by that name.
    if (text.containsOnly ("0123456789"))
    {
        const auto index = text.getIntValue();
        // The length test guards the conversion: a number of more than six digits could overflow
        // int and wrap to a valid index. Seven digits are refused even when they are leading
        // zeros.
        if (text.length() <= 6 && index < (int) sounds.size())
            return index;
        error = "no factory sound " + text + ": the index range is " + range + " (see --list-sounds)";
        return -1;
    }
    juce::StringArray names;
    // Names are gathered while searching, so by the time the loop ends without a match the full
    // list is ready for the suggestions.
    for (size_t i = 0; i < sounds.size(); ++i)
    {
        if (text.equalsIgnoreCase (sounds[i].name))
            return (int) i;
        names.add (sounds[i].name);
    }
    const auto near = render::nearestNames (text, names);
    error = "no factory sound named " + text
            + (near.isEmpty() ? juce::String() : "; did you mean " + near.joinIntoString (", ") + "?")
            + " (a name or an index " + range + ", see --list-sounds)";
    return -1;
}

// The number in front of each line is the position in the bank, the same index that findSound
// accepts.
void listSounds()
{
    const auto& sounds = celvane::bank();
    for (size_t i = 0; i < sounds.size(); ++i)
        std::cout << juce::String ((int) i).paddedLeft (' ', 3) << "  " << juce::String (sounds[i].family).paddedRight (' ', 18)
                  << sounds[i].name << "\n";
}

/** The user library: each folder read, then one line per file (family, name, tags, file), or the
    reason a file cannot be loaded. */
void listUserSounds()
{
    namespace user = celvane::userSounds;
    const auto folders = user::libraryFolders();
    for (const auto& folder : folders)
        std::cout << "# " << folder.getFullPathName() << (folder.isDirectory() ? "" : " (not made yet)") << "\n";
    for (const auto& file : user::findFiles (folders))
    {
        // A file that cannot be loaded still gets its line, with the problem in place of the tags,
        // so one bad file does not hide the others.
        const auto sound = user::inspect (file);
        const auto family = sound.details.family.isNotEmpty() ? sound.details.family : juce::String (user::defaultFamily);
        std::cout << family.paddedRight (' ', 18) << sound.name;
        if (! sound.readable())
            std::cout << "  (unreadable: " << sound.problem << ")";
        else if (! sound.details.tags.isEmpty())
            std::cout << "  [" << sound.details.tags.joinIntoString (" ") << "]";
        std::cout << "  " << file.getFullPathName() << "\n";
    }
}

bool applySettings (CelvaneProcessor& processor, const juce::Array<render::Setting>& settings, juce::String& error)
{
    // Settings apply in command line order, so a later one for the same parameter wins. The first
    // that cannot be resolved stops the loop, leaving the earlier ones applied; run then gives up,
    // so the half-set processor is never rendered.
    for (const auto& setting : settings)
    {
        juce::RangedAudioParameter* parameter = nullptr;
        float value = 0.0f;
        if (! render::resolveSetting (processor.parameters, setting, parameter, value, error))
            return false;
        // The setting arrives in the parameter's own unit, while setValueNotifyingHost expects the
        // normalised 0 to 1 range, hence the conversion.
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }
    return true;
}

/** An output must not be one of the files the run reads, nor the other output. */
bool checkOverlaps (const render::Options& options, const render::Destination& output, const juce::File& clip, juce::String& error)
{
    struct Named
    {
        juce::File file;
        const char* what;
    };
    // An option that was not given leaves an empty File here. Both loops skip those, because an
    // empty path names nothing that could be overwritten.
    const Named inputs[] = { { options.midiFile, "the MIDI file" }, { options.soundFile, "the sound file" } };
    const Named outputs[] = { { output.file, "the WAV output" }, { clip, "the MIDI clip" } };
    for (const auto& target : outputs)
    {
        if (target.file == juce::File())
            continue;
        for (const auto& source : inputs)
            if (source.file != juce::File() && render::sameFile (source.file, target.file))
            {
                error = juce::String (target.what) + " would overwrite " + source.what + " " + source.file.getFullPathName();
                return false;
            }
    }
    // The two outputs are compared with each other only when both are regular files. Otherwise the
    // WAV moved into place last would replace the clip just written.
    if (output.file != juce::File() && clip != juce::File() && render::sameFile (output.file, clip))
    {
        error = "the WAV output and the MIDI clip are the same file: " + clip.getFullPathName();
        return false;
    }
    return true;
}

/** Progress on a terminal as one updating line; in a log a line per tenth, and only for long renders. */
class Progress
{
public:
    explicit Progress (bool longRender) : terminal (isatty (STDERR_FILENO) == 1), shown (longRender) {}

    void update (juce::int64 done, juce::int64 total)
    {
        // Done and total are 64-bit, so multiplying by 100 before dividing keeps the precision
        // without overflow. The lower bound of 1 avoids a division by zero for an empty render.
        const int percent = (int) (100 * done / juce::jmax ((juce::int64) 1, total));
        // In a log only a change of the tens digit prints. Since last starts at -1 and -1 / 10 is
        // 0 in integer division, 0 to 9 percent stay silent and the first line says 10%.
        if (! shown || percent == last || (! terminal && percent / 10 == last / 10))
            return;
        last = percent;
        if (terminal)
            std::cerr << "\rrendering " << percent << "%" << std::flush;
        else
            std::cerr << "rendering " << percent / 10 * 10 << "%" << std::endl;
    }

    /** Ends the terminal's progress line, so that what follows starts on a line of its own. */
    void end()
    {
        if (shown && terminal && last >= 0)
            std::cerr << std::endl;
        // Resetting last makes a second call do nothing, so a caller may end the line before an
        // error message and the destructor adds no blank line after it.
        last = -1;
    }

    ~Progress() { end(); }

private:
    bool terminal, shown;
    int last = -1;
};

// Returns the exit code. Options that only print leave first; then come the input checks, the
// processor's settings, the length limit, the output and the render loop. Early returns rely on
// destructors to close the stream and delete the temporary file, so what is opened here must stay
// owned by a local.
int run (const juce::StringArray& arguments)
{
    render::Options options;
    juce::String error;
    if (! render::parse (arguments, options, error))
        return fail (error + " (try --help)");
    if (options.help)
    {
        std::cout << render::usage();
        return 0;
    }
    if (options.version)
    {
        std::cout << "celvane-render " << JucePlugin_VersionString << std::endl;
        return 0;
    }
    if (options.userSounds && ! options.listSounds)
        return fail ("--user lists your sounds and needs --list-sounds");
    if (options.listSounds)
    {
        if (options.userSounds)
            listUserSounds();
        else
            listSounds();
        return 0;
    }
    // A processor is built even for the list of parameters, because describeParameters reads them
    // from a live instance.
    if (options.listParameters || options.listPatterns)
    {
        CelvaneProcessor processor;
        std::cout << (options.listParameters ? render::describeParameters (processor) : render::describePatterns());
        return 0;
    }

    // Without --sound the render starts from factory sound 0, so findSound never sees an empty
    // text.
    const int sound = options.sound.isEmpty() ? 0 : findSound (options.sound, error);
    if (sound < 0)
        return fail (error);

    const auto numPatterns = (int) celvane::patterns().size();
    if (options.pattern >= numPatterns)
        return fail ("no factory pattern " + juce::String (options.pattern) + ": the index range is 0.." + juce::String (numPatterns - 1)
                     + " (see --list-patterns)");
    // The bar count has a default, so its value cannot show whether the user typed it; barsGiven
    // records that.
    if (options.pattern < 0 && options.barsGiven)
        return fail ("--bars sets how long a factory pattern plays and needs --pattern N");
    if (options.pattern < 0 && options.midiExport != juce::File())
        return fail ("--export-midi writes the factory pattern as a MIDI clip and needs --pattern N");

    if (options.soundFile != juce::File())
    {
        if (options.soundFile.isDirectory())
            return fail (options.soundFile.getFullPathName() + " is a folder, not a sound file");
        if (! options.soundFile.existsAsFile())
            return fail ("sound file not found: " + options.soundFile.getFullPathName());
        // Opening the file here separates a file that cannot be read from one that is not a valid
        // sound, which readPatch reports later. The stream closes at the end of this block, before
        // readPatch opens the path.
        juce::FileInputStream stream (options.soundFile);
        if (! stream.openedOk())
            return fail ("cannot read the sound file " + options.soundFile.getFullPathName() + ": " + stream.getStatus().getErrorMessage());
    }

    render::Destination output, clip;
    if (! render::resolveDestination (options.output, output, error))
        return fail (error);
    if (options.midiExport != juce::File())
    {
        if (! render::resolveDestination (options.midiExport.getFullPathName(), clip, error))
            return fail (error);
        if (clip.kind != render::Destination::Kind::file)
            return fail ("--export-midi needs a file, not " + clip.path);
    }
    if (! checkOverlaps (options, output, clip.file, error))
        return fail (error);

    // With a pattern or a pad and no MIDI file the timeline stays empty, so the demo phrase does
    // not play over them.
    render::Timeline midi;
    if (options.midiFile != juce::File())
    {
        if (! readMidi (options.midiFile, midi, error))
            return fail (error);
    }
    else if (options.pattern < 0 && options.pad < 0)
        midi = render::Timeline::fromSequence (demoPhrase());

    CelvaneProcessor processor;
    // The state is built in layers, each able to override the one before: factory sound, sound
    // file, pattern, play settings, then --set. Moving --set earlier would let a sound file or
    // pattern undo what the user asked for.
    processor.factory (sound);
    if (options.soundFile != juce::File() && ! processor.readPatch (options.soundFile))
        return fail ("not a valid Celvane sound file: " + options.soundFile.getFullPathName());
    if (options.pattern >= 0)
    {
        processor.sequence.load (options.pattern);
        processor.sequence.set ("seqClock", 1.0f); // internal clock
    }
    processor.setPlay (options.play);
    if (! applySettings (processor, options.settings, error))
        return fail (error);
    if (options.scaleFile != juce::File() || options.keymapFile != juce::File())
    {
        celvane::SessionTuning tuning;
        // The tuples hold references, so assigning text and name in the loop fills the tuning
        // itself. A file that was not given leaves its fields at their defaults, and retune
        // receives scale and map together once both are loaded.
        for (const auto& [file, name, text] : { std::tie (options.scaleFile, tuning.scaleName, tuning.scaleText),
                                               std::tie (options.keymapFile, tuning.mapName, tuning.mapText) })
        {
            if (file == juce::File())
                continue;
            if (! celvane::SessionTuning::loadText (file, text, error))
                return fail (error);
            name = file.getFileName();
        }
        if (! processor.retune (tuning, error))
            return fail ("cannot use this tuning: " + error);
    }

    const double rate = options.sampleRate;
    double lastEvent = midi.endSeconds();
    if (options.pattern >= 0)
    {
        // The tempo is read after the settings are applied, so --set seqTempo changes the length.
        // With four beats to a bar, 2 bars at 120 BPM last 2 * 4 * 60 / 120 = 4 seconds.
        const auto tempo = (double) processor.parameters.getRawParameterValue ("seqTempo")->load();
        lastEvent = juce::jmax (lastEvent, options.bars * 4.0 * 60.0 / tempo);
    }
    if (options.pad >= 0)
        lastEvent = juce::jmax (lastEvent, options.padSeconds);
    const auto lengthSeconds = lastEvent + options.tailSeconds;
    // Checked before the output is opened, so a refused render touches no file.
    if (lengthSeconds > options.maxLengthSeconds)
        return fail ("the render would last " + clockTime (lengthSeconds) + " (the last event is at " + clockTime (lastEvent)
                     + "), longer than the limit of " + clockTime (options.maxLengthSeconds)
                     + "; allow it with --max-length SECONDS");

    // Open the output before rendering: an unwritable path fails fast and leaves nothing behind.
    const auto totalSamples = (juce::int64) std::ceil (lengthSeconds * rate);
    // Declared before the stream and the writer because locals are destroyed in reverse: on an
    // early return the file is closed first and only then deleted.
    std::unique_ptr<juce::TemporaryFile> temporary;
    render::DirectStream* direct = nullptr;
    std::unique_ptr<juce::OutputStream> stream;
    if (output.kind == render::Destination::Kind::file)
    {
        temporary = std::make_unique<juce::TemporaryFile> (output.file);
        // Armed before the file exists, so that no moment leaves it behind.
        render::removeOnStop (temporary->getFile(), "interrupted; nothing was written to " + output.path);
        auto file = std::make_unique<juce::FileOutputStream> (temporary->getFile());
        if (! file->openedOk())
            return fail ("cannot write " + output.file.getFullPathName() + ": " + file->getStatus().getErrorMessage());
        stream = std::move (file);
    }
    else
    {
        auto pipe = std::make_unique<render::DirectStream> (output.descriptor);
        // A plain pointer is kept for the later call to start, since ownership passes to the
        // stream and then to the writer. It stays valid for as long as the writer lives.
        direct = pipe.get();
        stream = std::move (pipe);
    }
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 2, 24, {}, 0));
    // createWriterFor takes ownership only when it succeeds. On failure the stream still belongs
    // to its unique_ptr, so release must wait until after this test.
    if (writer == nullptr)
        return fail ("cannot write a WAV file at this sample rate: " + output.path);
    stream.release(); // the writer owns it now
    // Comes after the writer is made, whose own header is swallowed, and before any samples. The
    // length announced must equal what the loop writes, which is exactly totalSamples once the
    // latency is left out.
    if (direct != nullptr && ! direct->start (rate, 2, 24, totalSamples))
        return fail ("writing failed: " + output.path);

    const int blockSize = options.blockSize;
    processor.setPlayConfigDetails (0, 2, rate, blockSize);
    processor.prepareToPlay (rate, blockSize);
    if (options.pad >= 0)
        processor.padState.noteOn (1, options.pad, 0.8f); // as the harmony panel presses it
    const auto padRelease = (juce::int64) std::llround (options.padSeconds * rate);

    // A MIDI file plays as a host plays a song: its tempo map is the transport the echo and the
    // sequencer follow. The demo phrase and patterns keep the instrument's own clock.
    render::Transport transport (midi.tempoMap());
    if (options.midiFile != juce::File())
        processor.setPlayHead (&transport);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer events;
    int nextEvent = 0;
    Progress progress (totalSamples > (juce::int64) (rate * 20.0));
    // The instrument's output follows its input by a fixed latency; as a host's delay compensation does,
    // the file leaves out that much of the start, so its notes sit on their times.
    const auto latency = (juce::int64) processor.getLatencySamples();
    const auto renderedSamples = totalSamples + latency;
    for (juce::int64 position = 0; position < renderedSamples; position += blockSize)
    {
        const int length = (int) juce::jmin ((juce::int64) blockSize, renderedSamples - position);
        events.clear();
        while (nextEvent < midi.size())
        {
            const auto& event = midi.event (nextEvent);
            // Event times become sample positions in the whole render. At 48000 Hz an event at 1
            // second is sample 48000; with blocks of 256 it falls in the block starting at 47872,
            // at offset 128.
            const auto sample = (juce::int64) std::llround (event.seconds * rate);
            if (sample >= position + length)
                break;
            render::appendInOrder (events, midi.bytesOf (event), event.size, (int) juce::jmax ((juce::int64) 0, sample - position));
            ++nextEvent;
        }

        // The pad is let go at the start of the block that holds its release sample, so a larger
        // block can end it earlier. The range test is true for exactly one block.
        if (options.pad >= 0 && position <= padRelease && padRelease < position + length)
            processor.padState.noteOff (1, options.pad, 0.0f);

        // The transport must stand at the block's first sample before processBlock, which may ask
        // the play head for its position.
        transport.moveTo ((double) position / rate, position);
        buffer.setSize (2, length, false, false, true);
        processor.processBlock (buffer, events);
        // With a latency of 300 and blocks of 256, the first block is skipped whole, the second
        // skips 300 - 256 = 44 samples and writes 212, and later blocks skip nothing.
        const int skipped = (int) juce::jlimit ((juce::int64) 0, (juce::int64) length, latency - position);
        if (skipped < length && ! writer->writeFromAudioSampleBuffer (buffer, skipped, length - skipped))
        {
            progress.end();
            return fail ("writing failed: " + output.path);
        }
        progress.update (juce::jmax ((juce::int64) 0, position + length - latency), totalSamples);
    }

    // Destroying the writer completes the WAV header and closes the file, so it has to happen
    // before the temporary file is moved into place.
    writer.reset();
    {
        // The clip comes last, so a failed or interrupted render leaves neither output behind; a
        // stop asked for while both move into place is answered once they are there.
        const render::StopSignalsHeld held;
        if (clip.file != juce::File() && ! processor.sequence.exportMidi (clip.file))
            return fail ("cannot write the MIDI clip " + clip.file.getFullPathName());
        if (temporary != nullptr && ! temporary->overwriteTargetFileWithTemporary())
            return fail ("cannot replace " + output.file.getFullPathName());
        // Disarmed while signals are still held. Otherwise a stop that arrived during the move
        // would be answered with the message that nothing was written.
        render::keepOnStop();
    }

    // Standard output carries the audio itself; anywhere else, say where it went.
    if (! output.isStandardOutput)
        std::cout << (temporary != nullptr ? output.file.getFullPathName() : output.path) << std::endl;
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    // Installed before anything is read, so a stop during argument or file handling is caught as
    // well.
    render::catchStopSignals();
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    // Sets up JUCE's message thread, which audio processors rely on. It outlives run, so the
    // processor created there is gone before JUCE shuts down.
    juce::ScopedJuceInitialiser_GUI juce;
    return run (arguments);
}
