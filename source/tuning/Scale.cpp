// Reading Scala scale files line by line, refusing the whole file at the first line that breaks the
// format; and the pitch of any degree across periods.
#include "Scale.h"

#include "TextLines.h"

#include <cmath>

namespace tuning
{
double Scale::centsOf (long long degree) const noexcept
{
    const auto n = (long long) cents.size();
    if (n == 0)
        return 100.0 * (double) degree;
    // Floor division, so degree -1 is the last degree of the period below.
    long long periods = degree / n;
    long long within = degree % n;
    if (within < 0)
    {
        within += n;
        --periods;
    }
    return (double) periods * periodCents() + (within == 0 ? 0.0 : cents[(std::size_t) (within - 1)]);
}

Scale equalTemperament()
{
    Scale scale;
    scale.description = "12-tone equal temperament";
    for (int degree = 1; degree <= 12; ++degree)
        scale.cents.push_back (100.0 * degree);
    return scale;
}

namespace
{
    // Whole-number ratios reach 76,800 cents at most; a wider pitch is no scale, and multiplied by
    // the degrees and repetitions a map can ask for it would overflow to infinity and NaN keys.
    constexpr double widestCents = 100000.0;

    /** One pitch line's value in cents, or an empty reason. */
    juce::String readPitch (std::string_view word, double& cents)
    {
        using namespace text;
        if (word.empty())
            return "a pitch is missing (cents with a point, or a ratio)";

        if (word.find ('.') != std::string_view::npos)
        {
            if (! readDecimal (word, cents))
                return quoted (word) + " is not a number of cents";
            if (std::abs (cents) > widestCents)
                return quoted (word) + " lies beyond " + juce::String ((int) widestCents) + " cents either way";
            return {};
        }

        const auto slash = word.find ('/');
        std::uint64_t numerator = 0, denominator = 1;
        const auto top = word.substr (0, slash);
        const auto bottom = slash == std::string_view::npos ? std::string_view ("1") : word.substr (slash + 1);
        if (! readWhole (top, numerator) || ! readWhole (bottom, denominator))
            return quoted (word) + " is neither cents (with a point) nor a ratio of whole numbers";
        if (numerator == 0 || denominator == 0)
            return "the ratio " + quoted (word) + " must be above zero";
        cents = 1200.0 * (std::log2 ((double) numerator) - std::log2 ((double) denominator));
        return {};
    }
} // namespace

bool readScale (const juce::String& fileText, Scale& scale, juce::String& reason)
{
    using namespace text;
    const std::string bytes = fileText.toStdString();
    auto all = std::string_view (bytes);
    if (all.substr (0, 3) == "\xEF\xBB\xBF") // a byte order mark some editors put first
        all.remove_prefix (3);
    const auto lines = dataLines (all);
    const int lastLine = lines.empty() ? 1 : lines.back().number;

    if (lines.empty())
    {
        reason = at (1, "the file has no description line");
        return false;
    }
    if (lines.size() < 2)
    {
        reason = at (lastLine, "the number of degrees is missing after the description");
        return false;
    }

    const auto& countLine = lines[1];
    const auto countWord = firstWord (countLine.content);
    std::uint64_t count = 0;
    if (! readWhole (countWord, count))
    {
        reason = at (countLine.number, quoted (countWord) + " is not a number of degrees");
        return false;
    }
    if (count < 1 || count > (std::uint64_t) Scale::mostDegrees)
    {
        reason = at (countLine.number, "a scale has 1 to " + juce::String (Scale::mostDegrees) + " degrees, not "
                                           + juce::String ((juce::uint64) count));
        return false;
    }

    Scale result;
    result.description = juce::String::fromUTF8 (lines[0].content.data(), (int) lines[0].content.size()).trim();
    for (std::size_t i = 2; i < lines.size(); ++i)
    {
        const auto word = firstWord (lines[i].content);
        if (result.cents.size() == count)
        {
            if (word.empty())
                continue; // blank lines after the last pitch are harmless
            reason = at (lines[i].number, "more pitches than the " + juce::String ((juce::uint64) count) + " announced");
            return false;
        }
        double cents = 0.0;
        if (const auto problem = readPitch (word, cents); problem.isNotEmpty())
        {
            reason = at (lines[i].number, problem);
            return false;
        }
        result.cents.push_back (cents);
    }

    if (result.cents.size() < count)
    {
        reason = at (lastLine, "the file ends after " + juce::String ((int) result.cents.size()) + " of the "
                                   + juce::String ((juce::uint64) count) + " pitches");
        return false;
    }
    if (! (result.periodCents() > 0.0))
    {
        // The last line read is the period's own.
        int periodLine = lastLine;
        for (auto it = lines.rbegin(); it != lines.rend(); ++it)
            if (! firstWord (it->content).empty())
            {
                periodLine = it->number;
                break;
            }
        reason = at (periodLine, "the period (the last pitch) must be above 1/1");
        return false;
    }

    scale = std::move (result);
    return true;
}
} // namespace tuning
