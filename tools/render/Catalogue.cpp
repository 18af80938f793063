#include "Catalogue.h"

#include "sequence/Patterns.h"
#include "sequence/Sequence.h"

namespace render
{
namespace
{
/** Edits (insert, delete, replace) that turn a into b. */
int editDistance (const juce::String& a, const juce::String& b)
{
    std::vector<int> row ((size_t) b.length() + 1);
    for (size_t j = 0; j < row.size(); ++j)
        row[j] = (int) j;
    for (int i = 1; i <= a.length(); ++i)
    {
        int diagonal = row[0];
        row[0] = i;
        for (int j = 1; j <= b.length(); ++j)
        {
            const int above = row[(size_t) j];
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            row[(size_t) j] = juce::jmin (above + 1, row[(size_t) j - 1] + 1, diagonal + cost);
            diagonal = above;
        }
    }
    return row.back();
}

bool parseWhole (const juce::String& text, double& number, bool& whole)
{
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

juce::String number (float value)
{
    return juce::String (value, 4, false).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
}

juce::String label (const juce::RangedAudioParameter& parameter)
{
    return parameter.getParameterID() + " (" + parameter.getName (64) + ")";
}
} // namespace

juce::StringArray nearest (const juce::String& text, const juce::StringArray& candidates)
{
    const auto wanted = text.toLowerCase();
    // Near enough to be a slip: a third of the word, and at least two letters.
    const int limit = juce::jmax (2, wanted.length() / 3);
    std::vector<std::pair<int, int>> scored; // distance, index
    for (int i = 0; i < candidates.size(); ++i)
    {
        const auto distance = editDistance (wanted, candidates[i].toLowerCase());
        if (distance <= limit)
            scored.emplace_back (distance, i);
    }
    std::stable_sort (scored.begin(), scored.end(), [] (auto& x, auto& y) { return x.first < y.first; });
    juce::StringArray result;
    for (const auto& [distance, index] : scored)
        if (result.size() < 3)
            result.add (candidates[index]);
    return result;
}

juce::String describeParameters (const juce::AudioProcessor& processor)
{
    juce::String text;
    text << juce::String ("id").paddedRight (' ', 18) << juce::String ("name").paddedRight (' ', 26)
         << juce::String ("range").paddedRight (' ', 24) << "default\n";
    for (auto* base : processor.getParameters())
    {
        const auto* parameter = dynamic_cast<const juce::RangedAudioParameter*> (base);
        if (parameter == nullptr)
            continue;
        const auto& range = parameter->getNormalisableRange();
        const auto defaultValue = range.convertFrom0to1 (parameter->getDefaultValue());
        juce::String span, shown;
        juce::StringArray choices;
        if (const auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (parameter))
        {
            span = "choice 0.." + juce::String (choice->choices.size() - 1);
            shown = juce::String ((int) defaultValue) + " " + choice->choices[(int) defaultValue];
            for (int i = 0; i < choice->choices.size(); ++i)
                choices.add (juce::String (i) + " " + choice->choices[i]);
        }
        else
        {
            const bool whole = dynamic_cast<const juce::AudioParameterInt*> (parameter) != nullptr;
            span = number (range.start) + ".." + number (range.end);
            if (parameter->getLabel().isNotEmpty())
                span << " " << parameter->getLabel();
            if (whole)
                span << " (whole)";
            shown = number (defaultValue);
        }
        text << parameter->getParameterID().paddedRight (' ', 18) << parameter->getName (64).paddedRight (' ', 26)
             << span.paddedRight (' ', 24) << shown << "\n";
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
        text << juce::String ((int) i).paddedLeft (' ', 2) << "  " << juce::String (pattern.name).paddedRight (' ', 24)
             << juce::String (pattern.length).paddedLeft (' ', 2) << " steps of " << divisions[pattern.division].paddedRight (' ', 13)
             << "root " << juce::MidiMessage::getMidiNoteName (pattern.root, true, true, 3).paddedRight (' ', 5)
             << "swing " << pattern.swing << " %\n";
    }
    return text;
}

bool resolveSetting (juce::AudioProcessorValueTreeState& parameters, const Setting& setting,
                     juce::RangedAudioParameter*& parameter, float& value, juce::String& error)
{
    parameter = parameters.getParameter (setting.id);
    if (parameter == nullptr)
    {
        // Suggest by id or by the name a host shows ("attack" finds rise).
        juce::StringArray words, labels;
        for (auto* each : parameters.processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (each))
            {
                for (const auto& word : { ranged->getParameterID(), ranged->getName (64) })
                {
                    words.add (word);
                    labels.add (label (*ranged));
                }
            }
        juce::StringArray suggestions;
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
    if (! numeric || (integer && ! whole))
    {
        error = setting.id + " takes " + (integer ? "a whole number" : "a number") + ", not " + setting.text;
        return false;
    }
    if (number < range.start || number > range.end)
    {
        error = "value " + setting.text.trim() + " for " + setting.id + " is outside " + juce::String (range.start) + ".."
                + juce::String (range.end);
        return false;
    }
    value = (float) number;
    return true;
}
} // namespace render
