// A set of MIDI notes 0..127 as two 64-bit words: the currency between harmony, engine and editor.
#pragma once

#include <bit>
#include <cstdint>

namespace theory
{
/** Plain value type; bit (note mod 64) of word (note / 64) stands for note. */
struct KeySet
{
    std::uint64_t words[2] {};

    constexpr bool has (int note) const noexcept
    {
        return note >= 0 && note < 128 && ((words[note >> 6] >> (note & 63)) & 1u) != 0;
    }

    /** Notes outside 0..127 are ignored. */
    constexpr void set (int note, bool on) noexcept
    {
        if (note < 0 || note > 127)
            return;
        const auto bit = std::uint64_t { 1 } << (note & 63);
        words[note >> 6] = on ? (words[note >> 6] | bit) : (words[note >> 6] & ~bit);
    }

    /** Lowest member, or -1 when empty. */
    constexpr int lowest() const noexcept { return above (-1); }

    /** Lowest member above note (a negative note searches from 0); -1 when there is none. */
    constexpr int above (int note) const noexcept
    {
        if (note >= 127)
            return -1;
        int start = note < 0 ? 0 : note + 1;
        for (int w = start >> 6; w < 2; ++w)
        {
            auto bits = words[w];
            if (w == (start >> 6))
                bits &= ~std::uint64_t { 0 } << (start & 63);
            if (bits != 0)
                return w * 64 + std::countr_zero (bits);
        }
        return -1;
    }

    constexpr int size() const noexcept { return std::popcount (words[0]) + std::popcount (words[1]); }
    constexpr bool empty() const noexcept { return (words[0] | words[1]) == 0; }

    friend constexpr bool operator== (const KeySet&, const KeySet&) = default;
};
} // namespace theory
