// The one plain sentence of every host parameter: present, one sentence, and about the right parameter.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "parameters/Sentences.h"
#include "support/ProcessorHarness.h"

namespace
{
/** The runs of digits in text, in order ("Step 12 gate" gives {"12"}). */
std::vector<std::string> numbersIn (const std::string& text)
{
    std::vector<std::string> numbers;
    std::string run;
    for (const char c : text + " ")
    {
        if (std::isdigit ((unsigned char) c))
            run += c;
        else if (! run.empty())
            numbers.push_back (std::exchange (run, {}));
    }
    return numbers;
}

bool containsWord (const std::string& text, const std::string& word)
{
    for (auto at = text.find (word); at != std::string::npos; at = text.find (word, at + 1))
    {
        const bool startsWord = at == 0 || ! std::isalnum ((unsigned char) text[at - 1]);
        const auto end = at + word.size();
        const bool endsWord = end == text.size() || ! std::isalnum ((unsigned char) text[end]);
        if (startsWord && endsWord)
            return true;
    }
    return false;
}
} // namespace

TEST (ParameterSentences, EveryHostParameterHasOnePlainSentenceAboutItself)
{
    CelvaneProcessor processor;
    const auto& list = processor.getParameters();
    ASSERT_EQ (list.size(), 250);

    std::set<std::string> seen;
    for (auto* parameter : list)
    {
        const auto id = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter)->getParameterID().toStdString();
        const std::string text { celvane::sentence (id) };
        SCOPED_TRACE (id + ": " + text);

        ASSERT_FALSE (text.empty());
        EXPECT_TRUE (std::isupper ((unsigned char) text.front()));
        EXPECT_EQ (text.back(), '.');
        // One sentence: no full stop before the last one ends another.
        EXPECT_EQ (text.find (". "), std::string::npos);
        EXPECT_TRUE (seen.insert (text).second) << "shares its sentence with another parameter";

        // A numbered parameter (pad, gap, step) names its own number, so a table built off by one shows.
        for (const auto& number : numbersIn (parameter->getName (100).toStdString()))
            EXPECT_TRUE (containsWord (text, number)) << "does not name " << number;
    }
}

TEST (ParameterSentences, UnknownIdsAndTheSameIdTwice)
{
    EXPECT_TRUE (celvane::sentence ("").empty());
    EXPECT_TRUE (celvane::sentence ("step33pitch").empty());
    EXPECT_TRUE (celvane::sentence ("Cutoff").empty()); // ids are case sensitive
    EXPECT_TRUE (celvane::sentence (std::string_view ("cutoffHz", 6)) == celvane::sentence ("cutoff"));

    // The text is stored, not rebuilt: two calls hand out the same characters.
    EXPECT_EQ (celvane::sentence ("step7gate").data(), celvane::sentence ("step7gate").data());
    EXPECT_EQ (celvane::sentence ("cutoff"), std::string_view (celvane::specs[celvane::sound::cutoff].description));
}
