// The renderer's MIDI input: a file of many events at one instant read and handed to blocks, by the
// framework's reader (MidiFile, then MidiBuffer::addEvent, as the renderer did) and by the renderer's
// own, side by side. Items are MIDI events: the framework's rate falls as the events grow.
#include <benchmark/benchmark.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include "../../tools/render/MidiInput.h"

namespace
{
/** A format-0 file of count note-ons, all at tick 0, written once per count. */
juce::File simultaneousNoteOns (int count)
{
    const auto file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                          .getChildFile ("celvane-bench-simultaneous-" + juce::String (count) + ".mid");
    if (file.existsAsFile())
        return file;
    juce::MemoryOutputStream track;
    for (int i = 0; i < count; ++i)
    {
        const char event[] = { 0, (char) (0x90 | (i % 16)), (char) (i % 128), (char) (1 + i % 127) };
        track.write (event, sizeof (event));
    }
    track.write ("\0\xff\x2f\0", 4);
    juce::MemoryOutputStream out;
    out.write ("MThd\0\0\0\6\0\0\0\1\0\x60", 14);
    out.write ("MTrk", 4);
    out.writeIntBigEndian ((int) track.getDataSize());
    out << track.getMemoryBlock();
    file.replaceWithData (out.getData(), out.getDataSize());
    return file;
}

void frameworkReader (benchmark::State& state)
{
    const auto file = simultaneousNoteOns ((int) state.range (0));
    for (auto _ : state)
    {
        juce::FileInputStream stream (file);
        juce::MidiFile midi;
        midi.readFrom (stream);
        midi.convertTimestampTicksToSeconds();
        juce::MidiMessageSequence sequence;
        for (int track = 0; track < midi.getNumTracks(); ++track)
            sequence.addSequence (*midi.getTrack (track), 0.0);
        sequence.sort();
        juce::MidiBuffer block;
        for (const auto* event : sequence)
            block.addEvent (event->message, 0);
        benchmark::DoNotOptimize (block.data.getRawDataPointer());
    }
    state.SetItemsProcessed (state.iterations() * state.range (0));
}
BENCHMARK (frameworkReader)->Arg (5000)->Arg (10000)->Arg (20000)->Unit (benchmark::kMillisecond);

void rendererReader (benchmark::State& state)
{
    const auto file = simultaneousNoteOns ((int) state.range (0));
    for (auto _ : state)
    {
        render::Timeline timeline;
        juce::String error;
        timeline.read (file, error);
        juce::MidiBuffer block;
        for (int i = 0; i < timeline.size(); ++i)
            render::appendInOrder (block, timeline.bytesOf (timeline.event (i)), timeline.event (i).size, 0);
        benchmark::DoNotOptimize (block.data.getRawDataPointer());
    }
    state.SetItemsProcessed (state.iterations() * state.range (0));
}
BENCHMARK (rendererReader)->Arg (5000)->Arg (10000)->Arg (20000)->Arg (40000)->Arg (999999)->Unit (benchmark::kMillisecond);
} // namespace
