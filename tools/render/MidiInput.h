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

    /** Where the file's tempo map stands at a time: from each point on, quarters pass at bpm. */
    struct TempoPoint
    {
        double seconds, quarters, bpm;
    };

    /** The file's tempo map, in order and never empty: 120 beats per minute until its first tempo
        event, as the format says (and always, for SMPTE timing). */
    const std::vector<TempoPoint>& tempoMap() const { return tempos; }

private:
    std::vector<Event> events;
    std::vector<TempoPoint> tempos { { 0.0, 0.0, 120.0 } };
    std::vector<std::uint8_t> bytes;
    double lastSeconds = 0.0;
};

/** Adds an event at or after every event already in the buffer. MidiBuffer::addEvent looks for its
    place from the buffer's start, which makes a block of many simultaneous events cost the square
    of their number; appending in order costs each event its own bytes only. */
/** The transport a host gives while it plays a song: playing from the start, on the file's tempo map.
    Set the time before each block, as a host does; the processor reads it during the block. */
class Transport : public juce::AudioPlayHead
{
public:
    explicit Transport (const std::vector<Timeline::TempoPoint>& map) : tempos (map) {}

    /** The block about to play starts at this time; times must not decrease. */
    void moveTo (double seconds, juce::int64 samples);

    juce::Optional<PositionInfo> getPosition() const override { return info; }

private:
    const std::vector<Timeline::TempoPoint>& tempos;
    size_t current = 0;
    PositionInfo info;
};

void appendInOrder (juce::MidiBuffer& buffer, const std::uint8_t* data, std::uint32_t size, int samplePosition);
} // namespace render
