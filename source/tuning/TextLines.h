// The line and number reading the two Scala formats share: physical lines (LF or CR LF), "!" comment
// lines, and numbers read without the C library's locale.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <juce_core/juce_core.h>

namespace tuning::text
{
struct Line
{
    int number = 0; // 1-based, as an editor counts them
    std::string_view content;
};

/** The lines that carry data: every line except "!" comments, with the line ending removed. */
inline std::vector<Line> dataLines (std::string_view all)
{
    std::vector<Line> lines;
    int number = 0;
    while (! all.empty())
    {
        const auto end = all.find ('\n');
        auto line = all.substr (0, end);
        all = end == std::string_view::npos ? std::string_view() : all.substr (end + 1);
        ++number;
        if (! line.empty() && line.back() == '\r')
            line.remove_suffix (1);
        if (! line.empty() && line.front() == '!')
            continue;
        lines.push_back ({ number, line });
    }
    return lines;
}

inline bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

/** The first word of a line: leading blanks skipped, up to the next blank; empty when there is none. */
inline std::string_view firstWord (std::string_view line) noexcept
{
    std::size_t start = 0;
    while (start < line.size() && isSpace (line[start]))
        ++start;
    std::size_t end = start;
    while (end < line.size() && ! isSpace (line[end]))
        ++end;
    return line.substr (start, end - start);
}

/** A whole word as a non-negative integer that fits; false for signs, other characters or overflow. */
inline bool readWhole (std::string_view word, std::uint64_t& value) noexcept
{
    if (word.empty() || word.front() < '0' || word.front() > '9')
        return false;
    const auto result = std::from_chars (word.data(), word.data() + word.size(), value);
    return result.ec == std::errc() && result.ptr == word.data() + word.size();
}

/** A whole word as a finite decimal number ("-12.5", "440", "100."), without an exponent. */
inline bool readDecimal (std::string_view word, double& value) noexcept
{
    // from_chars takes neither a leading plus nor a trailing point; the point form is Scala's own.
    std::string digits (word);
    if (! digits.empty() && digits.back() == '.')
        digits += '0';
    if (digits.find_first_of ("0123456789") == std::string::npos
        || digits.find_first_not_of ("-.0123456789") != std::string::npos)
        return false;
    const auto result = std::from_chars (digits.data(), digits.data() + digits.size(), value, std::chars_format::fixed);
    return result.ec == std::errc() && result.ptr == digits.data() + digits.size() && std::isfinite (value);
}

/** A word quoted for a reason, shortened so the reason stays one readable line. */
inline juce::String quoted (std::string_view word)
{
    constexpr std::size_t longestShown = 24;
    std::size_t cut = std::min (word.size(), longestShown);
    // Shortened between characters, never inside one: half a character would read as another.
    while (cut > 0 && cut < word.size() && (static_cast<unsigned char> (word[cut]) & 0xC0) == 0x80)
        --cut;
    const auto shown = juce::String::fromUTF8 (word.data(), (int) cut);
    return "\"" + shown + (cut < word.size() ? "...\"" : "\"");
}

inline juce::String at (int lineNumber, const juce::String& what)
{
    return "line " + juce::String (lineNumber) + ": " + what;
}
} // namespace tuning::text
