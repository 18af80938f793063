// MIDI Tuning Standard messages, checked whole (length, data bytes, checksum, channels) before one
// frequency changes; nothing here allocates, since the audio thread calls it for every such message.
#include "MidiTuning.h"

#include <algorithm>
#include <cmath>

namespace tuning
{
namespace
{
    constexpr std::uint8_t realTime = 0x7F, nonRealTime = 0x7E;
    constexpr std::uint8_t tuningStandard = 0x08;
    constexpr std::uint8_t bulkDump = 0x01, singleNote = 0x02, octaveOneByte = 0x08, octaveTwoBytes = 0x09;
    constexpr int headerBytes = 5; // F0, real-time or not, device, 08, the message's own id
    constexpr int nameBytes = 16;
    constexpr int bulkDumpBytes = headerBytes + 1 + nameBytes + 3 * Table::numKeys + 2; // + program, checksum, F7

    /** A key's frequency from the standard's three bytes: semitone xx and a 14-bit fraction of the
        next one; false for 7F 7F 7F, "no change". */
    bool frequencyOf (const std::uint8_t* bytes, float& hz) noexcept
    {
        if (bytes[0] == 0x7F && bytes[1] == 0x7F && bytes[2] == 0x7F)
            return false;
        const double semitones = bytes[0] + (double) ((bytes[1] << 7) | bytes[2]) / 16384.0;
        hz = (float) std::clamp (440.0 * std::exp2 ((semitones - 69.0) / 12.0), (double) Table::lowestHz,
                                 (double) Table::highestHz);
        return true;
    }

    /** Offsets in cents per pitch class (C first) over equal temperament, for every key. */
    void applyOctave (const double (&cents)[12], Table& table) noexcept
    {
        for (int key = 0; key < Table::numKeys; ++key)
            table.hz[(std::size_t) key] =
                (float) (440.0 * std::exp2 (((double) (key - 69) + cents[key % 12] / 100.0) / 12.0));
    }

    /** The scale/octave messages' three channel bytes: channels 15-16, 8-14, 1-7, at least one set. */
    bool addressesAChannel (const std::uint8_t* mask) noexcept
    {
        return mask[0] <= 0x03 && (mask[0] | mask[1] | mask[2]) != 0;
    }
} // namespace

namespace
{
/** Checks the message and, when table is given, applies it. */
bool handle (const std::uint8_t* data, int size, Table* table) noexcept
{
    if (data == nullptr || size < headerBytes + 2 || data[0] != 0xF0 || data[size - 1] != 0xF7)
        return false;
    for (int i = 1; i < size - 1; ++i)
        if (data[i] > 0x7F)
            return false;
    if (data[3] != tuningStandard)
        return false;

    const auto kind = data[1];
    const auto message = data[4];
    const std::uint8_t* body = data + headerBytes;

    if (message == singleNote && kind == realTime)
    {
        // F0 7F dd 08 02 tt ll [kk xx yy zz] x ll F7
        const int changes = body[1];
        if (changes == 0 || size != headerBytes + 2 + 4 * changes + 1)
            return false;
        for (int c = 0; c < changes; ++c)
        {
            const std::uint8_t* change = body + 2 + 4 * c;
            float hz = 0.0f;
            if (table != nullptr && frequencyOf (change + 1, hz))
                table->hz[change[0]] = hz;
        }
        return true;
    }

    if (message == bulkDump && kind == nonRealTime)
    {
        // F0 7E dd 08 01 tt name[16] [xx yy zz] x 128 checksum F7; the checksum is the exclusive or of
        // every byte from 7E up to the last frequency byte.
        if (size != bulkDumpBytes)
            return false;
        std::uint8_t sum = 0;
        for (int i = 1; i < size - 2; ++i)
            sum ^= data[i];
        if ((sum & 0x7F) != data[size - 2])
            return false;
        const std::uint8_t* frequencies = body + 1 + nameBytes;
        for (int key = 0; key < Table::numKeys && table != nullptr; ++key)
        {
            float hz = 0.0f;
            if (frequencyOf (frequencies + 3 * key, hz))
                table->hz[(std::size_t) key] = hz;
        }
        return true;
    }

    if ((message == octaveOneByte || message == octaveTwoBytes) && (kind == realTime || kind == nonRealTime))
    {
        // F0 7x dd 08 08 ff gg hh [ss] x 12 F7: ss 00..7F is -64..+63 cents;
        // F0 7x dd 08 09 ff gg hh [ss tt] x 12 F7: 14 bits, 0x2000 centred, -100..+100 cents.
        const int perClass = message == octaveOneByte ? 1 : 2;
        if (size != headerBytes + 3 + 12 * perClass + 1 || ! addressesAChannel (body))
            return false;
        double cents[12] {};
        for (int p = 0; p < 12; ++p)
        {
            const std::uint8_t* value = body + 3 + perClass * p;
            cents[p] = perClass == 1 ? (double) value[0] - 64.0
                                     : ((double) ((value[0] << 7) | value[1]) - 8192.0) * 100.0 / 8192.0;
        }
        if (table != nullptr)
            applyOctave (cents, *table);
        return true;
    }

    return false;
}
} // namespace

bool isMidiTuning (const std::uint8_t* data, int size) noexcept
{
    return handle (data, size, nullptr);
}

bool applyMidiTuning (const std::uint8_t* data, int size, Table& table) noexcept
{
    return handle (data, size, &table);
}
} // namespace tuning
