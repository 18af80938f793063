/*
 * Lists parameters and patterns as aligned text, and turns a setting typed as an id and a text
 * into a parameter and a checked value. resolveSetting finds the parameter, reads the text by the
 * parameter's type and tests it against the choices or the range. For an unknown id it suggests
 * ids and names by edit distance, through the same scoring that nearestNames applies to names of
 * several words. Listings and range errors write their numbers through one formatter, so both show
 * a range alike. Nothing here changes a parameter: the value goes back to the caller in the
 * parameter's own units.
 */
#include "Catalogue.h"

#include "processor/CelvaneProcessor.h"
#include "sequence/Patterns.h"
#include "sequence/Sequence.h"

namespace render
{
namespace
{
/** Edits (insert, delete, replace) that turn a into b. */
int editDistance (const juce::String& a, const juce::String& b)
{
    // One row of the distance table is enough: after round i, row[j] is the distance from the
    // first i letters of a to the first j of b. From "ab" to "b" the row goes from 0 1 to 1 1 to 2
    // 1, and the last cell, 1, is the answer.
    std::vector<int> row ((size_t) b.length() + 1);
    // Before any letter of a, the first j letters of b cost j inserts; with an empty a this is
    // already the result.
    for (size_t j = 0; j < row.size(); ++j)
        row[j] = (int) j;
    for (int i = 1; i <= a.length(); ++i)
    {
        // Keeps the cell up and to the left, which the next line overwrites.
        int diagonal = row[0];
        row[0] = i;
        for (int j = 1; j <= b.length(); ++j)
        {
            // Read before the cell is replaced: it is the delete case now and the diagonal of the
            // next column.
            const int above = row[(size_t) j];
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            row[(size_t) j] = juce::jmin (above + 1, row[(size_t) j - 1] + 1, diagonal + cost);
            diagonal = above;
        }
    }
    return row.back();
}

// True only if the entire text is one finite number: "12x", "inf" and an empty text fail. whole is
// set only on true, and "3.0" counts as whole.
bool parseWhole (const juce::String& text, double& number, bool& whole)
{
    // Kept in a variable because end points into its characters.
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return false;
    char* end = nullptr;
    number = std::strtod (trimmed.toRawUTF8(), &end);
    if (end == nullptr || *end != '\0' || ! std::isfinite (number))
        return false;
    whole = number == std::floor (number);
    return true;
}

/** A parameter's number as the table gives it: a float carries six or seven significant digits, so a
    default of 2200 made from the normalised value reads 2200, not 2200.0002. */
juce::String formatted (float value)
{
    // Digits before the point and decimals share a budget of six, with at most four decimals: 2200
    // has 4 digits, so 2 decimals, "2200.00", trimmed to "2200"; 0.25 goes from "0.2500" to
    // "0.25".
    const auto magnitude = std::abs ((double) value);
    const int whole = magnitude >= 1.0 ? (int) std::floor (std::log10 (magnitude)) + 1 : 1;
    const int decimals = juce::jlimit (0, 4, 6 - whole);
    // Only text with a point is trimmed, or a number written without one, such as 100000, would
    // lose its own zeros. Zeros go before the point, so that "5.00" ends as "5".
    auto text = juce::String ((double) value, decimals, false);
    if (text.containsChar ('.'))
        text = text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
    // A tiny negative value such as -0.00001 rounds to "-0.0000" and is trimmed to "-0".
    return text == "-0" ? juce::String ("0") : text;
}

// A value typed at a range's end may differ from the float end in its last digits ("0.001" is not
// 0.001f); within the stored states' tolerance it counts as the end.
constexpr double rangeEndTolerance = 0.0001;

juce::String label (const juce::RangedAudioParameter& parameter)
{
    return parameter.getParameterID() + " (" + parameter.getName (64) + ")";
}

/** Up to three candidates near enough to wanted to be a slip (a third of its letters, at least two),
    closest first; distanceOf scores one lower-case candidate. */
template <typename Distance>
juce::StringArray closest (const juce::String& wanted, const juce::StringArray& candidates, Distance distanceOf)
{
    const int limit = juce::jmax (2, wanted.length() / 3);
    std::vector<std::pair<int, int>> scored; // distance, index
    for (int i = 0; i < candidates.size(); ++i)
        if (const int distance = distanceOf (candidates[i].toLowerCase()); distance <= limit)
            scored.emplace_back (distance, i);
    // Stable, so candidates at the same distance keep the order of the list they came from.
    std::stable_sort (scored.begin(), scored.end(), [] (auto& x, auto& y) { return x.first < y.first; });
    juce::StringArray result;
    // The cut to three comes after the sort; cutting while scoring would keep the first three
    // found, not the closest.
    for (const auto& [distance, index] : scored)
        if (result.size() < 3)
            result.add (candidates[index]);
    return result;
}
} // namespace

juce::StringArray nearest (const juce::String& text, const juce::StringArray& candidates)
{
    // closest lowers only the candidates, so the wanted text has to be lowered here; the result
    // keeps the candidates' own spelling.
    const auto wanted = text.toLowerCase();
    return closest (wanted, candidates, [&wanted] (const juce::String& candidate) { return editDistance (wanted, candidate); });
}

juce::StringArray nearestNames (const juce::String& text, const juce::StringArray& names)
{
    const auto wanted = text.trim().toLowerCase();
    return closest (wanted, names, [&wanted] (const juce::String& name) {
        // A part of a name ("lantern") is as good as the whole; a word of it may carry the slip.
        int distance = wanted.length() >= 3 && name.contains (wanted) ? 0 : editDistance (wanted, name);
        // Scoring each word lets "lantrn" find a long name with "lantern" in it: distance 1 to
        // that word, within the limit of 2, while the whole name would be too far off.
        for (const auto& word : juce::StringArray::fromTokens (name, " -/", {}))
            distance = juce::jmin (distance, editDistance (wanted, word));
        return distance;
    });
}

juce::String describeParameters (const juce::AudioProcessor& processor)
{
    juce::String text;
    text << juce::String ("id").paddedRight (' ', 18) << juce::String ("name").paddedRight (' ', 26)
         << juce::String ("range").paddedRight (' ', 24) << juce::String ("default").paddedRight (' ', 16) << "sound 0\n";
    for (auto* base : processor.getParameters())
    {
        const auto* parameter = dynamic_cast<const juce::RangedAudioParameter*> (base);
        if (parameter == nullptr)
            continue;
        const auto& range = parameter->getNormalisableRange();
        // Parameters hold normalised values from 0 to 1; the table shows them in the parameter's
        // own units.
        const auto defaultValue = range.convertFrom0to1 (parameter->getDefaultValue());
        // The processor's present value, printed under the heading "sound 0", so the caller has to
        // pass a processor with that sound loaded.
        const auto startValue = range.convertFrom0to1 (parameter->getValue());
        juce::String span, shown, start;
        juce::StringArray choices;
        if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (parameter))
        {
            span = "choice 0.." + juce::String (choice->choices.size() - 1);
            shown = juce::String ((int) defaultValue) + " " + choice->choices[(int) defaultValue];
            start = juce::String ((int) startValue) + " " + choice->choices[(int) startValue];
            for (int i = 0; i < choice->choices.size(); ++i)
                choices.add (juce::String (i) + " " + choice->choices[i]);
        }
        else
        {
            const bool whole = dynamic_cast<const juce::AudioParameterInt*> (parameter) != nullptr;
            span = formatted (range.start) + ".." + formatted (range.end);
            if (const auto unit = CelvaneProcessor::unitOf (*parameter); unit.isNotEmpty())
                span << " " << unit;
            if (whole)
                span << " (whole)";
            shown = formatted (defaultValue);
            start = formatted (startValue);
        }
        // Padding does not cut: a text longer than its column pushes the rest of the line to the
        // right.
        text << parameter->getParameterID().paddedRight (' ', 18) << parameter->getName (64).paddedRight (' ', 26)
             << span.paddedRight (' ', 24) << shown.paddedRight (' ', 16) << start << "\n";
        if (! choices.isEmpty())
            text << "    choices: " << choices.joinIntoString (" | ") << "\n";
    }
    return text;
}

juce::String describePatterns()
{
    const auto divisions = celvane::Sequence::divisions();
    juce::String text;
    const auto& patterns = celvane::patterns();
    for (size_t i = 0; i < patterns.size(); ++i)
    {
        const auto& pattern = patterns[i];
        // The number is the pattern's index, counted from 0. The root is spelled with sharps, and
        // its octave is numbered so that note 60 falls in middleCOctave.
        text << juce::String ((int) i).paddedLeft (' ', 2) << "  " << juce::String (pattern.name).paddedRight (' ', 24)
             << juce::String (pattern.length).paddedLeft (' ', 2) << " steps of " << divisions[pattern.division].paddedRight (' ', 13)
             << "root " << juce::MidiMessage::getMidiNoteName (pattern.root, true, true, middleCOctave).paddedRight (' ', 5)
             << "swing " << pattern.swing << " %\n";
    }
    return text;
}

bool resolveSetting (juce::AudioProcessorValueTreeState& parameters, const Setting& setting,
                     juce::RangedAudioParameter*& parameter, float& value, juce::String& error)
{
    // Null for an unknown id, but still set when the text is refused further down. value is
    // written only on success, as an index for a choice and not normalised for the others.
    parameter = parameters.getParameter (setting.id);
    if (parameter == nullptr)
    {
        // Suggest by id or by the name a host shows ("attack" finds rise).
        juce::StringArray words, labels;
        for (auto* each : parameters.processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (each))
            {
                // Each parameter enters twice, by id and by name, with the same label at both
                // positions, so an index in words also fits labels.
                for (const auto& word : { ranged->getParameterID(), ranged->getName (64) })
                {
                    words.add (word);
                    labels.add (label (*ranged));
                }
            }
        juce::StringArray suggestions;
        // Id and name may both be near and lead to the same label, which is listed once; three
        // matches can thus give fewer suggestions.
        for (const auto& word : nearest (setting.id, words))
            suggestions.addIfNotAlreadyThere (labels[words.indexOf (word)]);
        error = "unknown parameter id: " + setting.id
                + (suggestions.isEmpty() ? juce::String ("; see --list-params")
                                         : "; did you mean " + suggestions.joinIntoString (", ", 0, 3) + "?");
        return false;
    }

    const auto& range = parameter->getNormalisableRange();
    double number = 0.0;
    bool whole = false;
    const bool numeric = parseWhole (setting.text, number, whole);
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
    {
        // An index keeps its old meaning; anything else is looked up among the choices' names.
        if (numeric && ! whole)
        {
            error = setting.id + " is a choice: give its name or a whole index 0.." + juce::String (choice->choices.size() - 1)
                    + ", not " + setting.text;
            return false;
        }
        // A whole number is always read as an index, even if a choice has that number for its
        // name. Names match without regard to case, and one not found gives -1, which the test
        // below refuses along with indices out of range.
        const auto index = numeric ? (int) number : choice->choices.indexOf (setting.text.trim(), true);
        if (index < 0 || index >= choice->choices.size())
        {
            error = setting.id + " has no choice " + setting.text + " (0.." + juce::String (choice->choices.size() - 1)
                    + " or a name; see --list-params)";
            return false;
        }
        value = (float) index;
        return true;
    }

    const bool integer = dynamic_cast<juce::AudioParameterInt*> (parameter) != nullptr;
    // For a whole-number parameter "4.0" passes and "4.5" does not.
    if (! numeric || (integer && ! whole))
    {
        error = setting.id + " takes " + (integer ? "a whole number" : "a number") + ", not " + setting.text;
        return false;
    }
    if (number < range.start - rangeEndTolerance || number > range.end + rangeEndTolerance)
    {
        error = "value " + setting.text.trim() + " for " + setting.id + " is outside " + formatted (range.start) + ".."
                + formatted (range.end);
        return false;
    }
    // Brings a value accepted through the tolerance back into the range: with a start of 0.001, a
    // typed 0.00095 passes the test and becomes 0.001. The value is not snapped to the range's
    // steps here.
    value = juce::jlimit (range.start, range.end, (float) number);
    return true;
}
} // namespace render
