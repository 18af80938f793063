// Reading Scala keyboard maps: the seven header numbers, then the mapping; and where a key falls in it.
#include "KeyboardMap.h"

#include "TextLines.h"

namespace tuning
{
// Turns the text of a keyboard map into a KeyboardMap and answers where a key falls in one. The
// reader works in a fixed order: seven header values checked against a table, then the mapping
// entries, then a call to locate on the finished map to prove that the reference key sounds.
// Everything is gathered in a local map and handed over at the very end, so a refusal at any stage
// leaves the caller's map as it was and sets a reason with a line number.
bool KeyboardMap::locate (int key, int& degree, int& repetition) const noexcept
{
    const int offset = key - middleKey;
    // A linear map leaves here, before size is used as a divisor.
    if (size == 0)
    {
        degree = offset;
        repetition = 0;
        return true;
    }
    // Floor division, so the key just below the middle key is the last entry one repetition down.
    repetition = offset / size;
    int entry = offset % size;
    // C++ division rounds toward zero. With size 12 and middle key 60, key 59 has offset -1,
    // giving repetition 0 and entry -1, corrected here to entry 11 of repetition -1.
    if (entry < 0)
    {
        entry += size;
        --repetition;
    }
    // The mapping may be shorter than size, so the bounds test must come before the lookup. On
    // false, repetition has already been written but degree has not.
    if (entry >= (int) mapping.size() || mapping[(std::size_t) entry] == unmapped)
        return false;
    degree = mapping[(std::size_t) entry];
    return true;
}

namespace
{
    constexpr double highestReferenceHz = 100000.0;
    constexpr std::uint64_t largestDegree = 1u << 20; // far beyond any scale, small enough to add safely

    // Both bounds are inclusive, and they serve the range test as well as the error text.
    struct Field
    {
        const char* name;
        std::uint64_t lowest, highest;
    };

    // The header in file order; the reference frequency (the sixth) is read as a decimal instead.
    const Field header[] = {
        { "map size", 0, (std::uint64_t) KeyboardMap::mostEntries },
        { "first key to retune", 0, 127 },
        { "last key to retune", 0, 127 },
        { "middle key", 0, 127 },
        { "reference key", 0, 127 },
        { "reference frequency", 0, 0 },
        { "formal octave degree", 0, largestDegree },
    };
    // Must match the row's position in header; the copying into the result also relies on that
    // order.
    constexpr int frequencyField = 5;
} // namespace

bool readKeyboardMap (const juce::String& fileText, KeyboardMap& map, juce::String& reason)
{
    using namespace text;
    const std::string bytes = fileText.toStdString();
    auto all = std::string_view (bytes);
    if (all.substr (0, 3) == "\xEF\xBB\xBF")
        all.remove_prefix (3);
    const auto lines = dataLines (all);
    const int lastLine = lines.empty() ? 1 : lines.back().number;

    std::uint64_t numbers[std::size (header)] {};
    double referenceHz = 0.0;
    for (std::size_t f = 0; f < std::size (header); ++f)
    {
        if (f >= lines.size())
        {
            reason = at (lastLine, "the file ends before the " + juce::String (header[f].name));
            return false;
        }
        const auto word = firstWord (lines[f].content);
        if ((int) f == frequencyField)
        {
            // The negated comparison also refuses NaN, which a plain "<= 0" would let through.
            if (! readDecimal (word, referenceHz) || ! (referenceHz > 0.0) || referenceHz > highestReferenceHz)
            {
                reason = at (lines[f].number, quoted (word) + " is not a reference frequency in Hz (above 0, at most "
                                                  + juce::String ((int) highestReferenceHz) + ")");
                return false;
            }
            continue;
        }
        if (! readWhole (word, numbers[f]) || numbers[f] < header[f].lowest || numbers[f] > header[f].highest)
        {
            reason = at (lines[f].number, quoted (word) + " is not a " + header[f].name + " ("
                                              + juce::String ((juce::uint64) header[f].lowest) + " to "
                                              + juce::String ((juce::uint64) header[f].highest) + ")");
            return false;
        }
    }

    // The range checks above make these narrowing casts lossless.
    KeyboardMap result;
    result.size = (int) numbers[0];
    result.firstKey = (int) numbers[1];
    result.lastKey = (int) numbers[2];
    result.middleKey = (int) numbers[3];
    result.referenceKey = (int) numbers[4];
    result.referenceHz = referenceHz;
    result.octaveDegree = (int) numbers[6];
    if (result.lastKey < result.firstKey)
    {
        reason = at (lines[2].number, "the last key to retune lies below the first");
        return false;
    }

    for (std::size_t i = std::size (header); i < lines.size(); ++i)
    {
        const auto word = firstWord (lines[i].content);
        if (word.empty())
        {
            // Only trailing blank lines may follow the mapping: a blank inside it would shift every key after.
            bool restBlank = true;
            for (std::size_t j = i + 1; j < lines.size(); ++j)
                restBlank = restBlank && firstWord (lines[j].content).empty();
            if (restBlank)
                break;
            reason = at (lines[i].number, "a mapping entry is missing (a degree or x)");
            return false;
        }
        // Tested before the word is parsed, so a map of size 0 refuses its first entry.
        if ((int) result.mapping.size() == result.size)
        {
            reason = at (lines[i].number, "more mapping entries than the map size " + juce::String (result.size));
            return false;
        }
        std::uint64_t degree = 0;
        // Parsed degrees are unsigned, so none can collide with the -1 of unmapped.
        if (word == "x" || word == "X")
            result.mapping.push_back (KeyboardMap::unmapped);
        else if (readWhole (word, degree) && degree <= largestDegree)
            result.mapping.push_back ((int) degree);
        else
        {
            reason = at (lines[i].number, quoted (word) + " is not a scale degree or x");
            return false;
        }
    }

    int degree = 0, repetition = 0;
    // With size 12, middle key 60 and reference key 69, entry 9 is needed, so a mapping of only
    // nine entries fails here.
    if (! result.locate (result.referenceKey, degree, repetition))
    {
        reason = at (lines[4].number, "the reference key " + juce::String (result.referenceKey)
                                          + " falls on an unmapped key, so nothing anchors the tuning");
        return false;
    }

    map = std::move (result);
    return true;
}
} // namespace tuning
