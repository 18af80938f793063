// celvane-render: plays a MIDI file (or a built-in phrase) through the instrument offline into a WAV file.
// Everything the user gives is checked before rendering starts, so a failed run leaves no output file.
#include <iostream>

#include <juce_audio_formats/juce_audio_formats.h>

#include "content/Bank.h"
#include "sequence/Patterns.h"
#include "processor/CelvaneProcessor.h"
#include "RenderOptions.h"

namespace
{
int fail (const juce::String& message)
{
    std::cerr << "celvane-render: " << message << std::endl;
    return 1;
}

/** A short phrase that shows the instrument: a melody over held low notes, a chord, sustain and bend. */
juce::MidiMessageSequence demoPhrase()
{
    juce::MidiMessageSequence sequence;
    auto note = [&] (int key, double start, double length, float velocity) {
        sequence.addEvent (juce::MidiMessage::noteOn (1, key, velocity), start);
        sequence.addEvent (juce::MidiMessage::noteOff (1, key), start + length);
    };

    note (45, 0.0, 3.8, 0.8f);
    const int melody[] = { 69, 72, 76, 74, 72, 76, 79, 77 };
    for (int i = 0; i < 8; ++i)
        note (melody[i], 0.25 + i * 0.45, 0.4, 0.6f + 0.05f * (float) (i % 3));

    sequence.addEvent (juce::MidiMessage::controllerEvent (1, 64, 127), 4.0);
    for (int key : { 53, 57, 60, 64 })
        note (key, 4.0, 0.5, 0.7f);
    sequence.addEvent (juce::MidiMessage::controllerEvent (1, 1, 90), 4.2);
    for (int i = 0; i <= 16; ++i)
        sequence.addEvent (juce::MidiMessage::pitchWheel (1, 8192 + i * 200), 4.6 + i * 0.03);
    sequence.addEvent (juce::MidiMessage::controllerEvent (1, 64, 0), 6.5);
    sequence.addEvent (juce::MidiMessage::pitchWheel (1, 8192), 6.6);
    sequence.updateMatchedPairs();
    return sequence;
}

bool readMidi (const juce::File& file, juce::MidiMessageSequence& result, juce::String& error)
{
    if (! file.existsAsFile())
    {
        error = "MIDI file not found: " + file.getFullPathName();
        return false;
    }
    juce::FileInputStream stream (file);
    juce::MidiFile midi;
    if (! stream.openedOk() || ! midi.readFrom (stream))
    {
        error = "not a readable standard MIDI file: " + file.getFullPathName();
        return false;
    }
    midi.convertTimestampTicksToSeconds();
    for (int track = 0; track < midi.getNumTracks(); ++track)
        result.addSequence (*midi.getTrack (track), 0.0);
    result.sort();
    return true;
}

/** A factory sound by index or by name (case ignored); -1 when there is none. */
int findSound (const juce::String& text)
{
    const auto& sounds = celvane::bank();
    if (text.containsOnly ("0123456789"))
    {
        const auto index = text.getIntValue();
        return index >= 0 && index < (int) sounds.size() ? index : -1;
    }
    for (size_t i = 0; i < sounds.size(); ++i)
        if (text.equalsIgnoreCase (sounds[i].name))
            return (int) i;
    return -1;
}

void listSounds()
{
    const auto& sounds = celvane::bank();
    for (size_t i = 0; i < sounds.size(); ++i)
        std::cout << juce::String ((int) i).paddedLeft (' ', 3) << "  " << juce::String (sounds[i].family).paddedRight (' ', 18)
                  << sounds[i].name << "\n";
}

bool applySettings (CelvaneProcessor& processor, const juce::Array<render::Setting>& settings, juce::String& error)
{
    for (const auto& setting : settings)
    {
        auto* parameter = processor.parameters.getParameter (setting.id);
        if (parameter == nullptr)
        {
            error = "unknown parameter id: " + setting.id;
            return false;
        }
        const auto& range = parameter->getNormalisableRange();
        if (setting.value < range.start || setting.value > range.end)
        {
            error = "value " + juce::String (setting.value) + " for " + setting.id + " is outside "
                    + juce::String (range.start) + ".." + juce::String (range.end);
            return false;
        }
        parameter->setValueNotifyingHost (range.convertTo0to1 (setting.value));
    }
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    render::Options options;
    juce::String error;
    if (! render::parse (arguments, options, error))
        return fail (error + " (try --help)");
    if (options.help)
    {
        std::cout << render::usage();
        return 0;
    }
    if (options.listSounds)
    {
        listSounds();
        return 0;
    }

    const int sound = options.sound.isEmpty() ? 0 : findSound (options.sound);
    if (sound < 0)
        return fail ("no factory sound named " + options.sound + " (see --list-sounds)");

    if (options.pattern >= (int) celvane::patterns().size())
        return fail ("no factory pattern " + juce::String (options.pattern) + " (0.." + juce::String ((int) celvane::patterns().size() - 1) + ")");

    juce::MidiMessageSequence midi;
    if (options.midiFile != juce::File())
    {
        if (! readMidi (options.midiFile, midi, error))
            return fail (error);
    }
    else if (options.pattern < 0 && options.pad < 0)
        midi = demoPhrase();

    CelvaneProcessor processor;
    processor.factory (sound);
    if (options.soundFile != juce::File() && ! processor.readPatch (options.soundFile))
        return fail ("not a readable Celvane sound file: " + options.soundFile.getFullPathName());
    if (options.pattern >= 0)
    {
        processor.sequence.load (options.pattern);
        processor.sequence.set ("seqClock", 1.0f); // internal clock
    }
    if (! applySettings (processor, options.settings, error))
        return fail (error);

    if (options.midiExport != juce::File() && ! processor.sequence.exportMidi (options.midiExport))
        return fail ("cannot write the MIDI clip " + options.midiExport.getFullPathName());

    // Open the output before rendering: an unwritable path fails fast and leaves nothing behind.
    juce::TemporaryFile temporary (options.outputFile);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    {
        auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
        if (! stream->openedOk())
            return fail ("cannot write " + options.outputFile.getFullPathName());
        writer.reset (wav.createWriterFor (stream.get(), options.sampleRate, 2, 24, {}, 0));
        if (writer == nullptr)
            return fail ("cannot write a WAV file at this sample rate: " + options.outputFile.getFullPathName());
        stream.release(); // the writer owns it now
    }

    const int blockSize = options.blockSize;
    const double rate = options.sampleRate;
    processor.setPlayConfigDetails (0, 2, rate, blockSize);
    processor.prepareToPlay (rate, blockSize);

    double lastEvent = midi.getNumEvents() > 0 ? midi.getEndTime() : 0.0;
    if (options.pattern >= 0)
    {
        const auto tempo = (double) processor.parameters.getRawParameterValue ("seqTempo")->load();
        lastEvent = juce::jmax (lastEvent, options.bars * 4.0 * 60.0 / tempo);
    }
    if (options.pad >= 0)
    {
        lastEvent = juce::jmax (lastEvent, options.padSeconds);
        processor.padState.noteOn (1, options.pad, 0.8f); // as the harmony panel presses it
    }
    const auto padRelease = (juce::int64) std::llround (options.padSeconds * rate);
    const auto totalSamples = (juce::int64) std::ceil ((lastEvent + options.tailSeconds) * rate);
    const bool showProgress = totalSamples > (juce::int64) (rate * 20.0);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer events;
    int nextEvent = 0;
    int lastPercent = -1;
    for (juce::int64 position = 0; position < totalSamples; position += blockSize)
    {
        const int length = (int) juce::jmin ((juce::int64) blockSize, totalSamples - position);
        events.clear();
        while (nextEvent < midi.getNumEvents())
        {
            const auto& message = midi.getEventPointer (nextEvent)->message;
            const auto sample = (juce::int64) std::llround (message.getTimeStamp() * rate);
            if (sample >= position + length)
                break;
            events.addEvent (message, (int) juce::jmax ((juce::int64) 0, sample - position));
            ++nextEvent;
        }

        if (options.pad >= 0 && position <= padRelease && padRelease < position + length)
            processor.padState.noteOff (1, options.pad, 0.0f);

        buffer.setSize (2, length, false, false, true);
        processor.processBlock (buffer, events);
        if (! writer->writeFromAudioSampleBuffer (buffer, 0, length))
            return fail ("writing failed: " + options.outputFile.getFullPathName());

        const int percent = (int) (100 * (position + length) / totalSamples);
        if (showProgress && percent / 10 != lastPercent / 10)
        {
            std::cerr << "rendering " << percent << "%\r" << std::flush;
            lastPercent = percent;
        }
    }
    if (showProgress)
        std::cerr << std::endl;

    writer.reset();
    if (! temporary.overwriteTargetFileWithTemporary())
        return fail ("cannot replace " + options.outputFile.getFullPathName());

    std::cout << options.outputFile.getFullPathName() << std::endl;
    return 0;
}
