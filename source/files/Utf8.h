// UTF-8 as the standard defines it: the framework's own check takes overlong forms (C0 8D for a
// carriage return, C0 BC for "<"), which its decoder then turns into the plain character, so text
// that passed a byte-level check could still carry a line break or markup. Every reader of outside
// text asks this first.
#pragma once

#include <cstddef>
#include <cstdint>

namespace celvane::utf8
{
/** True when the bytes are well-formed UTF-8: shortest forms only, no surrogates, nothing above
    U+10FFFF, no sequence cut short. */
inline bool isWellFormed (const char* text, std::size_t size) noexcept
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*> (text);
    std::size_t i = 0;
    while (i < size)
    {
        const auto lead = bytes[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        std::size_t length = 0;
        std::uint8_t low = 0x80, high = 0xBF; // the allowed range of the second byte
        if (lead >= 0xC2 && lead <= 0xDF)
            length = 2;
        else if (lead >= 0xE0 && lead <= 0xEF)
        {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;  // shortest form
            high = lead == 0xED ? 0x9F : 0xBF; // no surrogates
        }
        else if (lead >= 0xF0 && lead <= 0xF4)
        {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;  // shortest form
            high = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
        }
        else
            return false;
        if (size - i < length || bytes[i + 1] < low || bytes[i + 1] > high)
            return false;
        for (std::size_t k = 2; k < length; ++k)
            if (bytes[i + k] < 0x80 || bytes[i + k] > 0xBF)
                return false;
        i += length;
    }
    return true;
}
} // namespace celvane::utf8
