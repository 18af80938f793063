#include "MidiInput.h"

#include <algorithm>
#include <cmath>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace render
{
namespace
{
constexpr double defaultMicrosecondsPerQuarter = 500000.0; // 120 beats per minute until a tempo event
constexpr std::uint32_t largestDelta = 0x0fffffff;       // four bytes of a variable-length number
constexpr std::uint8_t metaEvent = 0xff, endOfTrack = 0x2f, setTempo = 0x51;
constexpr std::uint8_t systemExclusive = 0xf0, escape = 0xf7;
constexpr size_t readChunkBytes = 65536;

/** A message read from a track, before its time in seconds is known. */
struct Pending
{
    std::uint64_t tick;
    std::uint32_t track;
    std::uint32_t offset;
    std::uint32_t size;
    bool noteOn;
};

struct TempoChange
{
    std::uint64_t tick;
    double microsecondsPerQuarter;
};

/** The whole file or stream, at most mostMidiFileBytes + 1 bytes (one more tells that it is larger).
    Read with the system's calls so a FIFO works and a stop signal ends a read that waits. */
bool readBytes (const juce::File& file, std::vector<std::uint8_t>& result, juce::String& error)
{
    const auto path = file.getFullPathName();
    int descriptor = -1;
    do
        descriptor = ::open (path.toRawUTF8(), O_RDONLY | O_CLOEXEC);
    while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
    {
        error = "cannot read " + path + ": " + juce::String (std::strerror (errno));
        return false;
    }

    struct stat info {};
    const auto tooLarge = "the MIDI file " + path + " is larger than the renderer's limit of "
                          + juce::String (mostMidiFileBytes / (1024 * 1024)) + " MB";
    if (fstat (descriptor, &info) == 0 && S_ISREG (info.st_mode) && info.st_size > mostMidiFileBytes)
    {
        ::close (descriptor);
        error = tooLarge;
        return false;
    }

    bool failed = false;
    for (;;)
    {
        const auto have = result.size();
        const auto want = std::min (readChunkBytes, (size_t) mostMidiFileBytes + 1 - have);
        if (want == 0)
            break;
        result.resize (have + want);
        const auto got = ::read (descriptor, result.data() + have, want);
        result.resize (have + (size_t) std::max<ssize_t> (got, 0));
        if (got == 0)
            break;
        if (got < 0 && errno != EINTR)
        {
            error = "cannot read " + path + ": " + juce::String (std::strerror (errno));
            failed = true;
            break;
        }
    }
    ::close (descriptor);
    if (! failed && (juce::int64) result.size() > mostMidiFileBytes)
    {
        error = tooLarge;
        failed = true;
    }
    return ! failed;
}

/** Refuses time divisions that give no finite event times: 0 ticks per quarter note, 0 ticks per
    SMPTE frame, or an SMPTE frame rate the standard does not have (24, 25, 29.97 and 30). */
bool validTiming (int division, juce::String& problem)
{
    if (division == 0)
        problem = "a time division of 0 ticks per quarter note";
    if (division < 0)
    {
        const int framesPerSecond = -(division >> 8), ticksPerFrame = division & 0xff;
        if (ticksPerFrame == 0)
            problem = "SMPTE timing with 0 ticks per frame";
        else if (framesPerSecond != 24 && framesPerSecond != 25 && framesPerSecond != 29 && framesPerSecond != 30)
            problem = "SMPTE timing at " + juce::String (framesPerSecond) + " frames per second";
    }
    return problem.isEmpty();
}

/** Walks the bytes of one file; every read is checked against the end of what it reads. */
class Parser
{
public:
    Parser (const std::vector<std::uint8_t>& file, std::vector<std::uint8_t>& store) : data (file), bytes (store) {}

    std::vector<Pending> messages;
    std::vector<TempoChange> tempos;
    std::uint64_t lastTick = 0;
    int division = 0;
    int events = 0; // every event, meta events included: each costs time and memory

    enum class Result { read, damaged, tooMany };

    Result parse()
    {
        size_t position = 0;
        std::uint32_t headerBytes = 0;
        if (! chunk (position, "MThd", headerBytes) || headerBytes < 6)
            return Result::damaged;
        const int format = word (position);
        const int tracks = word (position + 2);
        division = (std::int16_t) word (position + 4);
        position += headerBytes;
        if (format > 2)
            return Result::damaged;

        for (int track = 0; track < tracks;)
        {
            std::uint32_t trackBytes = 0;
            const auto chunkStart = position;
            if (! chunk (position, nullptr, trackBytes))
                return Result::damaged;
            const bool isTrack = std::memcmp (data.data() + chunkStart, "MTrk", 4) == 0;
            if (isTrack)
            {
                const auto result = readTrack (position, position + trackBytes, (std::uint32_t) track);
                if (result != Result::read)
                    return result;
                ++track;
            }
            position += trackBytes; // chunks of other kinds are skipped, as the standard asks
        }
        return Result::read;
    }

private:
    const std::vector<std::uint8_t>& data;
    std::vector<std::uint8_t>& bytes;

    int word (size_t at) const { return (data[at] << 8) | data[at + 1]; }

    /** A chunk header at position, its body wholly inside the file; position moves to the body. */
    bool chunk (size_t& position, const char* type, std::uint32_t& length) const
    {
        if (data.size() - position < 8 || (type != nullptr && std::memcmp (data.data() + position, type, 4) != 0))
            return false;
        length = (std::uint32_t) data[position + 4] << 24 | (std::uint32_t) data[position + 5] << 16
                 | (std::uint32_t) data[position + 6] << 8 | data[position + 7];
        position += 8;
        return length <= data.size() - position;
    }

    static bool variableLength (const std::uint8_t* at, const std::uint8_t* end, const std::uint8_t*& next, std::uint32_t& value)
    {
        value = 0;
        for (int i = 0; i < 4 && at < end; ++i)
        {
            const auto byte = *at++;
            value = (value << 7) | (byte & 0x7fu);
            if ((byte & 0x80) == 0)
            {
                next = at;
                return true;
            }
        }
        return false;
    }

    void keep (std::uint64_t tick, std::uint32_t track, const std::uint8_t* message, size_t size, bool noteOn)
    {
        messages.push_back ({ tick, track, (std::uint32_t) bytes.size(), (std::uint32_t) size, noteOn });
        bytes.insert (bytes.end(), message, message + size);
    }

    Result readTrack (size_t from, size_t to, std::uint32_t track)
    {
        const auto* at = data.data() + from;
        const auto* end = data.data() + to;
        std::uint64_t tick = 0;
        std::uint8_t running = 0;
        while (at < end)
        {
            if (++events > mostMidiEvents)
                return Result::tooMany;
            std::uint32_t delta = 0;
            if (! variableLength (at, end, at, delta) || delta > largestDelta || at >= end)
                return Result::damaged;
            tick += delta;
            lastTick = std::max (lastTick, tick);

            std::uint8_t status = *at;
            if ((status & 0x80) != 0)
                ++at;
            else if (running != 0)
                status = running; // running status: the data bytes follow at once
            else
                return Result::damaged;

            if (status == metaEvent)
            {
                std::uint32_t length = 0;
                if (at >= end)
                    return Result::damaged;
                const auto type = *at++;
                if (! variableLength (at, end, at, length) || length > (size_t) (end - at))
                    return Result::damaged;
                if (type == endOfTrack)
                    return Result::read;
                if (type == setTempo && length == 3)
                    tempos.push_back ({ tick, (double) (at[0] << 16 | at[1] << 8 | at[2]) });
                at += length;
            }
            else if (status == systemExclusive || status == escape)
            {
                std::uint32_t length = 0;
                if (! variableLength (at, end, at, length) || length > (size_t) (end - at))
                    return Result::damaged;
                // Complete system-exclusive messages play; escaped packets are no messages of their own.
                if (status == systemExclusive && length + 1 <= 0xffff)
                {
                    messages.push_back ({ tick, track, (std::uint32_t) bytes.size(), length + 1, false });
                    bytes.push_back (systemExclusive);
                    bytes.insert (bytes.end(), at, at + length);
                }
                at += length;
                running = 0;
            }
            else if (status > systemExclusive)
                return Result::damaged; // real-time and common messages have no place in a file
            else
            {
                const auto kind = status & 0xf0;
                const size_t dataBytes = kind == 0xc0 || kind == 0xd0 ? 1 : 2;
                if ((size_t) (end - at) < dataBytes)
                    return Result::damaged;
                std::uint8_t message[3] = { status, 0, 0 };
                for (size_t i = 0; i < dataBytes; ++i)
                {
                    if ((at[i] & 0x80) != 0)
                        return Result::damaged;
                    message[i + 1] = at[i];
                }
                at += dataBytes;
                running = status;
                keep (tick, track, message, dataBytes + 1, kind == 0x90 && message[2] != 0);
            }
        }
        return Result::read; // a track may end without its end-of-track event
    }
};

/** Seconds of ticks in order: the tempo map is walked once, however many events there are. */
class Clock
{
public:
    Clock (int division, std::vector<TempoChange> changes) : tempos (std::move (changes))
    {
        if (division < 0)
        {
            const int framesPerSecond = -(division >> 8);
            smpteSecondsPerTick = 1.0 / ((framesPerSecond == 29 ? 29.97 : framesPerSecond) * (division & 0xff));
        }
        ticksPerQuarter = division;
        std::stable_sort (tempos.begin(), tempos.end(), [] (const auto& a, const auto& b) { return a.tick < b.tick; });
    }

    /** Ticks must not decrease from one call to the next. */
    double seconds (std::uint64_t tick)
    {
        if (smpteSecondsPerTick > 0.0)
            return (double) tick * smpteSecondsPerTick;
        while (next < tempos.size() && tempos[next].tick <= tick)
        {
            segmentSeconds += secondsOver (tempos[next].tick - segmentTick);
            segmentTick = tempos[next].tick;
            microsecondsPerQuarter = tempos[next].microsecondsPerQuarter;
            ++next;
        }
        return segmentSeconds + secondsOver (tick - segmentTick);
    }

private:
    double secondsOver (std::uint64_t ticks) const { return (double) ticks * microsecondsPerQuarter / (1.0e6 * ticksPerQuarter); }

    std::vector<TempoChange> tempos;
    size_t next = 0;
    double smpteSecondsPerTick = 0.0;
    int ticksPerQuarter = 1;
    double microsecondsPerQuarter = defaultMicrosecondsPerQuarter;
    std::uint64_t segmentTick = 0;
    double segmentSeconds = 0.0;
};
} // namespace

bool Timeline::read (const juce::File& file, juce::String& error)
{
    std::vector<std::uint8_t> fileBytes;
    if (! readBytes (file, fileBytes, error))
        return false;

    std::vector<std::uint8_t> store;
    Parser parser (fileBytes, store);
    const auto result = parser.parse();
    if (result == Parser::Result::tooMany)
    {
        error = file.getFullPathName() + " holds more than " + juce::String (mostMidiEvents)
                + " MIDI events, the renderer's limit";
        return false;
    }
    if (result != Parser::Result::read)
    {
        error = "not a readable standard MIDI file: " + file.getFullPathName();
        return false;
    }
    juce::String problem;
    if (! validTiming (parser.division, problem))
    {
        error = "broken MIDI timing in " + file.getFullPathName() + ": " + problem;
        return false;
    }
    fileBytes = {};

    // Tracks play together; at one instant the earlier track comes first, and within a track the
    // note-ons come last, so a key struck again at the instant its last note ends sounds, and a
    // controller or program change at a note's instant applies to that note.
    auto& messages = parser.messages;
    std::stable_sort (messages.begin(), messages.end(), [] (const Pending& a, const Pending& b) {
        if (a.tick != b.tick)
            return a.tick < b.tick;
        if (a.track != b.track)
            return a.track < b.track;
        return ! a.noteOn && b.noteOn;
    });

    // The tempo map as a transport: seconds and quarters at each change, in the file's order.
    tempos.assign (1, { 0.0, 0.0, 120.0 });
    if (parser.division > 0)
    {
        auto changes = parser.tempos;
        std::stable_sort (changes.begin(), changes.end(), [] (const auto& a, const auto& b) { return a.tick < b.tick; });
        Clock mapClock (parser.division, changes);
        for (const auto& change : changes)
        {
            // A tempo of zero microseconds per quarter puts its events at one instant; as a tempo it
            // is the fastest a quarter can be written.
            const double bpm = 60.0e6 / std::max (change.microsecondsPerQuarter, 1.0);
            const TempoPoint point { mapClock.seconds (change.tick), (double) change.tick / parser.division, bpm };
            if (point.seconds == tempos.back().seconds)
                tempos.back() = point;
            else
                tempos.push_back (point);
        }
    }

    Clock clock (parser.division, std::move (parser.tempos));
    events.clear();
    events.reserve (messages.size());
    for (const auto& m : messages)
        events.push_back ({ clock.seconds (m.tick), m.offset, m.size });
    lastSeconds = clock.seconds (parser.lastTick);
    bytes = std::move (store);
    return true;
}

Timeline Timeline::fromSequence (const juce::MidiMessageSequence& sequence)
{
    Timeline timeline;
    for (const auto* holder : sequence)
    {
        const auto& message = holder->message;
        timeline.events.push_back ({ message.getTimeStamp(), (std::uint32_t) timeline.bytes.size(), (std::uint32_t) message.getRawDataSize() });
        timeline.bytes.insert (timeline.bytes.end(), message.getRawData(), message.getRawData() + message.getRawDataSize());
    }
    timeline.lastSeconds = sequence.getNumEvents() > 0 ? sequence.getEndTime() : 0.0;
    return timeline;
}

void Transport::moveTo (double seconds, juce::int64 samples)
{
    while (current + 1 < tempos.size() && tempos[current + 1].seconds <= seconds)
        ++current;
    const auto& point = tempos[current];
    const double quarters = point.quarters + (seconds - point.seconds) * point.bpm / 60.0;
    info.setIsPlaying (true);
    info.setBpm (point.bpm);
    info.setTimeInSeconds (seconds);
    info.setTimeInSamples (samples);
    info.setPpqPosition (quarters);
    info.setTimeSignature (TimeSignature { 4, 4 });
    info.setPpqPositionOfLastBarStart (std::floor (quarters / 4.0) * 4.0);
}

void appendInOrder (juce::MidiBuffer& buffer, const std::uint8_t* data, std::uint32_t size, int samplePosition)
{
    // The buffer's layout per event: its sample position, its size, its bytes.
    constexpr int header = (int) (sizeof (juce::int32) + sizeof (juce::uint16));
    if (size == 0 || size > 0xffff)
        return;
    const int start = buffer.data.size();
    buffer.data.resize (start + header + (int) size);
    auto* at = buffer.data.begin() + start;
    juce::writeUnaligned<juce::int32> (at, samplePosition);
    juce::writeUnaligned<juce::uint16> (at + sizeof (juce::int32), (juce::uint16) size);
    std::memcpy (at + header, data, size);
}
} // namespace render
