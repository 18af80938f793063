// The strummed-chord queue: chord tones waiting for their start sample, on the audio thread.
// The harmony model decides which keys sound; this only times them and hands them to the engine.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "../engine/Engine.h"
#include "../theory/KeySet.h"

namespace celvane
{
/** One strummed chord whose later tones have not all started. */
struct PendingChord
{
    static constexpr int maxTones = 7;

    std::int64_t times[maxTones] {}; // start samples on the processor's sample clock
    int keys[maxTones] {};
    unsigned long long noteId = 0;
    unsigned long long serial = 0;
    int channel = 0;
    int keyIndex = 0;
    int next = 0;
    int count = 0;
    float velocity = 0.0f;
};

/** The note that a chord belongs to. */
struct ChordNote
{
    int channel;
    int keyIndex;
    unsigned long long noteId;
    float velocity;
};

/** Fixed-size queue of waiting chord tones. Audio thread only; never allocates. */
class ChordQueue
{
public:
    static constexpr int capacity = 128;
    static constexpr int numGaps = 7; // gaps before chord tones 2..8

    /** Starts keys lowest first: tones due now sound at once, later ones wait at their strum times.
        gapSeconds[0] is the gap before tone 2, ... gapSeconds[6] before tone 8 and every tone after it. */
    void strum (const theory::KeySet& keys, const float (&gapSeconds)[numGaps], double sampleRate,
                std::int64_t clock, const ChordNote& note, Engine& engine);

    /** How far rendering may go from clock before a waiting tone falls due (at most step; 0 when one is due). */
    std::int64_t samplesUntilDue (std::int64_t clock, std::int64_t step) const noexcept;

    /** Starts every tone due at clock and drops entries that have started all their tones. */
    void startDue (std::int64_t clock, Engine& engine);

    void removeNote (int channel, int keyIndex, unsigned long long noteId) noexcept;
    void removeChannel (int channel) noexcept;
    void clear() noexcept { pendingCount = 0; }

    int size() const noexcept { return pendingCount; }
    const PendingChord& operator[] (int index) const noexcept { return pendingChords[(size_t) index]; }

private:
    void removeAt (int index) noexcept;

    std::array<PendingChord, capacity> pendingChords {};
    int pendingCount = 0;
    unsigned long long pendingSerial = 0;
};
} // namespace celvane
