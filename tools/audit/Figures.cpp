// Level summaries and the text record of an audit's figures.
#include "Figures.h"

#include "Phrases.h"

#include "content/Bank.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <numeric>
#include <sstream>

namespace audit
{
namespace
{

    // Succeeds only when strtod consumes the whole text, so "1.5x" fails because the end pointer
    // stops at the x. NaN is refused, but infinities pass, which lets the "-inf" of a silent sound
    // be read back; callers that need a finite value check for it themselves.
    bool number (const std::string& text, double& value)
    {
        char* end = nullptr;
        value = std::strtod (text.c_str(), &end);
        return ! text.empty() && end == text.c_str() + text.size() && ! std::isnan (value);
    }

    // Parses as a double first, so "3.5", "-1" and numSounds itself are all refused before the
    // cast, and a huge number cannot overflow the int. On failure value keeps what it held.
    bool index (const std::string& text, int numSounds, int& value)
    {
        double v = 0.0;
        if (! number (text, v) || v != std::floor (v) || v < 0.0 || v >= numSounds)
            return false;
        value = (int) v;
        return true;
    }
} // namespace

double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    // Sorts the by-value copy, so the caller's order is untouched.
    std::sort (values.begin(), values.end());
    const auto n = values.size();
    // An even count averages the two middle values: {1, 2, 3, 10} gives 0.5 * (2 + 3) = 2.5.
    return n % 2 == 1 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// Works in two passes, because each family's median must be known before a deviation can be taken.
// Levels are matched to the bank by index; entries past the end of the bank keep a deviation of 0
// and are not counted.
LevelSummary summariseLevels (const std::vector<double>& levels)
{
    const auto& bank = celvane::bank();
    std::map<std::string, std::vector<double>> families;
    std::vector<double> kicks, otherDrums;
    for (size_t i = 0; i < levels.size() && i < bank.size(); ++i)
    {
        // One -infinity could drag a median to -infinity, and a NaN would break the ordering that
        // the sort in median relies on.
        if (! std::isfinite (levels[i]))
            continue;
        // The fixed kick is not skipped here, so its level still shapes its family's median
        // although the second pass does not judge it.
        families[bank[i].family].push_back (levels[i]);
        if (std::strcmp (bank[i].family, kickFamily) == 0)
            kicks.push_back (levels[i]);
        else if (isDrumFamily (bank[i].family))
            otherDrums.push_back (levels[i]);
    }
    std::map<std::string, double> familyMedian;
    for (const auto& [family, values] : families)
        familyMedian[family] = median (values);

    LevelSummary summary;
    summary.deviation.assign (levels.size(), 0.0);
    bool everySound = true;
    for (size_t i = 0; i < levels.size() && i < bank.size(); ++i)
    {
        // A silent sound keeps -infinity as its deviation, so it is counted below but can never be
        // within tolerance. Only finite levels look up a median, so the family is sure to have an
        // entry.
        summary.deviation[i] = std::isfinite (levels[i]) ? levels[i] - familyMedian[bank[i].family] : levels[i];
        // Not a number: a sound left out of this audit.
        if ((int) i == fixedKick || std::isnan (levels[i]))
            continue;
        ++summary.count;
        const bool inside = std::abs (summary.deviation[i]) <= levelToleranceDb;
        summary.within += inside ? 1 : 0;
        everySound = everySound && inside;
    }
    summary.kickMedian = median (kicks);
    summary.otherDrumsMedian = median (otherDrums);
    // An empty group has a median of 0, which is no real level, so the comparison is made only
    // when both groups hold something.
    const bool kicksBeside = kicks.empty() || otherDrums.empty()
                             || std::abs (summary.kickMedian - summary.otherDrumsMedian) <= kickToleranceDb;
    summary.holds = everySound && kicksBeside;
    return summary;
}

std::vector<int> farthest (const LevelSummary& summary, int n)
{
    std::vector<int> order ((size_t) summary.deviation.size());
    std::iota (order.begin(), order.end(), 0);
    // Silent sounds (an infinite deviation) come first: they are the farthest of all; sounds left out
    // of the audit come last.
    auto distance = [&summary] (int i) {
        const double d = summary.deviation[(size_t) i];
        // NaN must become an ordinary number: it compares false with everything, which would break
        // the strict ordering the sort requires. Real distances are at least 0, so -1 puts it
        // last.
        return std::isnan (d) ? -1.0 : std::abs (d);
    };
    // Stable, so equal distances stay in bank order. Deviations of 0.2, -infinity, NaN and -1.5
    // give the order 1, 3, 0, 2.
    std::stable_sort (order.begin(), order.end(), [&] (int a, int b) { return distance (a) > distance (b); });
    // A negative n yields an empty list, and an n beyond the bank yields every index.
    order.resize (std::min (order.size(), (size_t) std::max (n, 0)));
    return order;
}

// The format is shared with readFigures, so a change here needs its match there. A NaN level is
// written out but refused on reading, so a record with a sound left out of the audit does not load
// again.
bool writeFigures (const Figures& figures, const std::string& path)
{
    std::ostringstream text;
    text.precision (6);
    text << "# celvane-audit figures: level INDEX LUFS, missed LINE, typical DB, pair A B DB, nearest A B DB\n";
    // std::fixed stays set on the stream, so once a level has been written, the distances further
    // down also get six decimals.
    for (size_t i = 0; i < figures.levels.size(); ++i)
        text << "level " << i << " " << std::fixed << figures.levels[i] << "\n";
    // The text goes out as it is and must not contain a line break, since the reader takes one
    // entry per line.
    for (const auto& line : figures.missed)
        text << "missed " << line << "\n";
    text << "typical " << figures.typicalDistanceDb << "\n";
    for (const auto& pair : figures.closest)
        text << "pair " << pair.a << " " << pair.b << " " << pair.distanceDb << "\n";
    for (const auto& pair : figures.nearest)
        text << "nearest " << pair.a << " " << pair.b << " " << pair.distanceDb << "\n";

    const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    // The old record is replaced only after the new text is completely written, so a failed write
    // leaves it as it was. The temporary file is deleted when this object goes out of scope.
    juce::TemporaryFile temporary (target);
    if (! temporary.getFile().replaceWithText (text.str(), false, false, "\n"))
        return false;
    return temporary.overwriteTargetFileWithTemporary();
}

std::optional<Figures> readFigures (const std::string& path, int numSounds)
{
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (path);
    if (! file.existsAsFile())
        return std::nullopt;
    Figures figures;
    // NaN marks a level not read yet. Together with the negative distances below, it exposes both
    // repeated and missing entries.
    figures.levels.assign ((size_t) numSounds, std::nan (""));
    figures.nearest.assign ((size_t) numSounds, { 0, 0, -1.0 }); // a negative distance: not read yet
    bool hasTypical = false;
    std::istringstream lines (file.loadFileAsString().toStdString());
    for (std::string line; std::getline (lines, line);)
    {
        if (line.empty() || line.front() == '#')
            continue;
        std::istringstream words (line);
        std::string kind, first, second, third, rest;
        words >> kind;
        if (kind == "missed")
        {
            // Takes everything after the first space instead of splitting into words, so the
            // spacing inside the claim survives.
            const auto at = line.find (' ');
            if (at == std::string::npos || at + 1 >= line.size())
                return std::nullopt;
            figures.missed.push_back (line.substr (at + 1));
            continue;
        }
        // Words that are absent stay empty, so each branch checks its word count by testing the
        // next one: "level 3 -18.2 x" fills third and is refused.
        words >> first >> second >> third >> rest;
        int a = 0, b = 0;
        double value = 0.0;
        // The bound lets -infinity through for a silent sound but refuses +infinity. The NaN test
        // refuses a second level for the same index.
        if (kind == "level" && third.empty() && index (first, numSounds, a) && number (second, value)
            && value < HUGE_VAL && std::isnan (figures.levels[(size_t) a]))
            figures.levels[(size_t) a] = value;
        else if (kind == "typical" && second.empty() && ! hasTypical && number (first, value) && std::isfinite (value))
        {
            figures.typicalDistanceDb = value;
            hasTypical = true;
        }
        else if ((kind == "pair" || kind == "nearest") && rest.empty() && index (first, numSounds, a)
                 && index (second, numSounds, b) && number (third, value) && std::isfinite (value))
        {
            // Closest pairs are appended in file order, while a nearest entry goes into the slot
            // of its first sound and may fill it only once. A negative distance read from the file
            // leaves the slot looking unread, so the final check refuses the record.
            if (kind == "pair")
                figures.closest.push_back ({ a, b, value });
            else if (figures.nearest[(size_t) a].distanceDb < 0.0)
                figures.nearest[(size_t) a] = { a, b, value };
            else
                return std::nullopt;
        }
        else
            return std::nullopt;
    }
    // Every sound's level and nearest neighbour once, or the record belongs to another bank.
    if (! hasTypical || std::any_of (figures.levels.begin(), figures.levels.end(), [] (double v) { return std::isnan (v); })
        || std::any_of (figures.nearest.begin(), figures.nearest.end(), [] (const Pair& p) { return p.distanceDb < 0.0; }))
        return std::nullopt;
    return figures;
}
} // namespace audit
