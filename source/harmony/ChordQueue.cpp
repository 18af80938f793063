/*
 * Times the tones of strummed chords between the harmony model and the engine. strum() starts the
 * tones that are due at once and stores the others as one entry per chord; startDue() starts them
 * as the sample clock reaches their times, and samplesUntilDue() tells how far rendering may run
 * before startDue() is needed again. The entries share one fixed array in no order of age, so each
 * carries a serial number for finding the oldest.
 */
#include "ChordQueue.h"

#include <algorithm>
#include <cmath>

namespace celvane
{
void ChordQueue::strum (const theory::KeySet& keys, const float (&gapSeconds)[numGaps], double sampleRate,
                        std::int64_t clock, const ChordNote& note, Engine& engine)
{
    PendingChord entry;
    entry.noteId = note.noteId;
    entry.channel = note.channel;
    entry.keyIndex = note.keyIndex;
    entry.velocity = note.velocity;

    auto start = clock;
    int tone = 0;
    for (int key = keys.lowest(); key >= 0; key = keys.above (key), ++tone)
    {
        if (tone > 0)
        {
            // Each gap adds to the previous tone's start. At 48000 Hz, gaps of 0.01 s put tones 2
            // and 3 at clock + 480 and clock + 960; tones after the eighth reuse the last gap.
            const auto gap = gapSeconds[std::min (tone - 1, numGaps - 1)];
            start += (std::int64_t) std::llround ((double) gap * sampleRate);
        }

        if (start == clock)
            engine.noteOn (note.channel, key, note.velocity, note.keyIndex, note.noteId);
        else if (entry.count < PendingChord::maxTones)
        {
            entry.times[entry.count] = start;
            entry.keys[entry.count] = key;
            ++entry.count;
        }
    }

    if (entry.count == 0)
        return;

    entry.serial = ++pendingSerial;
    if (pendingCount < capacity)
    {
        pendingChords[(size_t) pendingCount++] = entry;
        return;
    }

    // The queue is full: the chord with the lowest serial gives up its place, and its waiting
    // tones never start.
    int oldest = 0;
    for (int i = 1; i < pendingCount; ++i)
        if (pendingChords[(size_t) i].serial < pendingChords[(size_t) oldest].serial)
            oldest = i;
    pendingChords[(size_t) oldest] = entry;
}

std::int64_t ChordQueue::samplesUntilDue (std::int64_t clock, std::int64_t step) const noexcept
{
    if (pendingCount == 0)
        return step;

    auto earliest = clock + step;
    for (int i = 0; i < pendingCount; ++i)
    {
        const auto& entry = pendingChords[(size_t) i];
        // Reading only the next tone suffices while gaps are not negative, as times then never
        // decrease. A stored entry has next below count.
        earliest = std::min (earliest, entry.times[entry.next]);
    }
    return earliest > clock ? earliest - clock : 0;
}

void ChordQueue::startDue (std::int64_t clock, Engine& engine)
{
    for (int i = 0; i < pendingCount;)
    {
        auto& entry = pendingChords[(size_t) i];
        // A loop, because zero gaps can make several tones due on the same sample.
        while (entry.next < entry.count && clock >= entry.times[entry.next])
        {
            engine.noteOn (entry.channel, entry.keys[entry.next], entry.velocity, entry.keyIndex, entry.noteId);
            ++entry.next;
        }

        if (entry.next >= entry.count)
            removeAt (i); // the entry moved into this place is examined next
        else
            ++i;
    }
}

void ChordQueue::removeNote (int channel, int keyIndex, unsigned long long noteId) noexcept
{
    for (int i = 0; i < pendingCount;)
    {
        const auto& entry = pendingChords[(size_t) i];
        if (entry.channel == channel && entry.keyIndex == keyIndex && entry.noteId == noteId)
            removeAt (i);
        else
            ++i;
    }
}

void ChordQueue::removeChannel (int channel) noexcept
{
    for (int i = 0; i < pendingCount;)
    {
        if (pendingChords[(size_t) i].channel == channel)
            removeAt (i);
        else
            ++i;
    }
}

void ChordQueue::removeAt (int index) noexcept
{
    // The last entry fills the hole, so a loop that removes must look at the same index again.
    pendingChords[(size_t) index] = pendingChords[(size_t) (pendingCount - 1)];
    --pendingCount;
}
} // namespace celvane
