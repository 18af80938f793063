// The renderer's MIDI input: a standard MIDI file read in one pass into a compact, time-ordered list,
// in time and memory that grow with the file's events, never with their square.
#pragma once

#include <cstdint>
#include <vector>

#include <juce_audio_basics/juce_audio_basics.h>

namespace render
{
/** What the renderer takes: beyond either limit a file is refused with its reason. */
constexpr juce::int64 mostMidiFileBytes = 16 * 1024 * 1024;
constexpr int mostMidiEvents = 1000000;

/** MIDI messages in the order they play, with their times in seconds. */
class Timeline
{
public:
    struct Event
    {
        double seconds;
        std::uint32_t offset; // into the byte store
        std::uint32_t size;
    };

    /** Reads a standard MIDI file (formats 0, 1 and 2; a pipe or FIFO too); false with a one-line
        reason when it is unreadable, damaged, has timing that gives no finite times, or lies beyond
        mostMidiFileBytes or mostMidiEvents. Message thread; blocks while a FIFO has no writer. */
    bool read (const juce::File& file, juce::String& error);

    /** The events of a sequence made in memory (the built-in phrase). */
    static Timeline fromSequence (const juce::MidiMessageSequence& sequence);

    int size() const { return (int) events.size(); }
    const Event& event (int index) const { return events[(size_t) index]; }
    const std::uint8_t* bytesOf (const Event& e) const { return bytes.data() + e.offset; }

    /** The time of the last event, meta events such as a track's end included. */
    double endSeconds() const { return lastSeconds; }

private:
    std::vector<Event> events;
    std::vector<std::uint8_t> bytes;
    double lastSeconds = 0.0;
};

/** Adds an event at or after every event already in the buffer. MidiBuffer::addEvent looks for its
    place from the buffer's start, which makes a block of many simultaneous events cost the square
    of their number; appending in order costs each event its own bytes only. */
void appendInOrder (juce::MidiBuffer& buffer, const std::uint8_t* data, std::uint32_t size, int samplePosition);
} // namespace render
