// Switches the C library's number formatting to German (decimal comma) for one scope, as some hosts do,
// by building the locale into a temporary folder. Everything is put back when the scope ends.
#pragma once

#include <juce_core/juce_core.h>

#include <clocale>
#include <cstdlib>
#include <string>

namespace testing_support
{
class DecimalCommaLocale
{
public:
    DecimalCommaLocale()
    {
        juce::ChildProcess localedef;
        const auto target = folder.getChildFile ("de_DE.UTF-8");
        if (! folder.createDirectory()
            || ! localedef.start (juce::StringArray { "localedef", "-i", "de_DE", "-f", "UTF-8", target.getFullPathName() })
            || ! localedef.waitForProcessToFinish (60000) || ! target.isDirectory())
            return;

        const char* path = std::getenv ("LOCPATH");
        hadPath = path != nullptr;
        previousPath = hadPath ? path : "";
        previousLocale = std::setlocale (LC_NUMERIC, nullptr);
        setenv ("LOCPATH", folder.getFullPathName().toRawUTF8(), 1);
        switched = std::setlocale (LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    }

    ~DecimalCommaLocale()
    {
        if (! previousLocale.empty())
            std::setlocale (LC_NUMERIC, previousLocale.c_str());
        if (hadPath)
            setenv ("LOCPATH", previousPath.c_str(), 1);
        else if (! previousLocale.empty())
            unsetenv ("LOCPATH");
        folder.deleteRecursively();
    }

    /** False when the machine cannot build or select the locale; the test should then skip. */
    bool active() const { return switched; }

private:
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("celvane-locale-" + juce::Uuid().toString());
    std::string previousPath, previousLocale;
    bool hadPath = false, switched = false;
};
} // namespace testing_support
